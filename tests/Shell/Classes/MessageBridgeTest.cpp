#include "Classes/TovikGameMessageForwarder.h"
#include "Classes/TovikGameViewController.h"
#include "Data/GameSettings.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"
#include "support/Messages.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Quendal::Message;
using Quendal::Property;
using Quendal::PropertyList;
using Tovik::TovikGameMessageForwarder;
using Tovik::TovikGameViewController;

// Registered after the forwarder: hears what the bridge passes on and every
// reply it broadcasts, in order.
class Recorder : public Quendal::MessageReceiver {
public:
    Recorder() : MessageReceiver(Quendal::MC_ALL) {}
    bool messageRx(const Message& message) override {
        heard.push_back(message.mID);
        properties.push_back(message.mProperties);
        return false;
    }
    void clear() {
        heard.clear();
        properties.clear();
    }
    std::vector<int> heard;
    std::vector<PropertyList> properties;
};

struct Bridge {
    TestSupport::TempDir library;
    TovikGameViewController controller{nullptr, nullptr, {"", library.path()}};
    TovikGameMessageForwarder forwarder{&controller};
    Recorder recorder;
};

void sendWith(int id, const PropertyList& properties, int category = Quendal::MC_GENERAL) {
    Message message(category, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The properties each request that has required ones is sent with, so every
// handler takes its main path.
PropertyList validProperties(int id) {
    PropertyList list;
    switch (id) {
        case 0:
            list.setValueForKey("ach_identifier", Property("ach.first"));
            list.setValueForKey("ach_percent", Property(100.0f));
            break;
        case 1003:
            list.setValueForKey("extension", Property("xml"));
            list.setValueForKey("dir", Property("Levels"));
            break;
        case 1005:
            list.setValueForKey("src", Property("a.xml"));
            list.setValueForKey("dest", Property("b.xml"));
            break;
        case 1014:
        case 1015: list.setValueForKey("ID", Property(3)); break;
        case 1033:
        case 1082: list.setValueForKey("URLName", Property(1)); break;
        case 1042: list.setValueForKey("ScreenName", Property(519)); break;
        case 1044: list.setValueForKey("BIAL", Property(1)); break;
        case 1104:
            list.setValueForKey("LevelPackID", Property("1"));
            list.setValueForKey("LevelID", Property("2"));
            break;
        default: break;
    }
    return list;
}

struct Expected {
    bool consumed;
    std::vector<int> replies;
};

// What the bridge answers on this platform, where the services behind the
// social, achievements, cloud and developer messages are absent.
std::map<int, Expected> expectedAnswers() {
    std::map<int, Expected> table;
    const int consumedQuietly[] = {1005, 1009, 1010, 1013, 1025, 1033, 1038, 1040, 1041, 1042, 1043, 1044,
                                   1045, 1046, 1047, 1048, 1049, 1050, 1051, 1054, 1076, 1077, 1081, 1082,
                                   1102, 1103, 1106, 1108, 1115, 1128, 1129, 1131, 1134, 1141, 1144};
    for (int id : consumedQuietly) table[id] = {true, {}};
    const int passedQuietly[] = {1006, 1012, 1029, 1031, 1032, 1036, 1037, 1071, 1079,
                                 1096, 1117, 1139, 1149, 1150, 1170, 1173, 1014, 1015};
    for (int id : passedQuietly) table[id] = {false, {}};
    // 1013, 1128, 1131 and 1141 are the bridge's own: a later receiver never hears them.
    table[0] = {true, {}};
    table[1] = {true, {2}};
    table[1003] = {true, {1004}};
    table[1007] = {true, {1008}};
    table[1017] = {true, {1018}};
    table[1019] = {true, {1020}};
    table[1021] = {true, {1022}};
    table[1023] = {true, {1024}};
    table[1027] = {false, {1028}};
    table[1034] = {true, {1035}};
    table[1052] = {true, {1053}};
    table[1058] = {true, {1059}};
    table[1065] = {false, {1066}};
    table[1072] = {false, {1073}};
    table[1074] = {true, {1075}};
    table[1097] = {true, {1098}};
    table[1104] = {true, {1105}};
    table[1119] = {true, {1120}};
    table[1127] = {true, {}};
    table[1130] = {true, {}};
    table[1140] = {true, {}};
    table[1174] = {true, {1175}};
    return table;
}

TEST(MessageBridgeTest, EveryIdGetsItsVerdictAndItsRepliesArriveBeforeTheRequestGoesOn) {
    Bridge bridge;
    const std::map<int, Expected> table = expectedAnswers();
    std::vector<int> ids;
    for (int id = 0; id <= 1176; ++id) ids.push_back(id);
    ids.push_back(50000);
    for (int id : ids) {
        bridge.recorder.clear();
        sendWith(id, validProperties(id));
        const auto row = table.find(id);
        const Expected expected = row == table.end() ? Expected{false, {}} : row->second;
        std::vector<int> heard = expected.replies;
        if (!expected.consumed) heard.push_back(id);
        EXPECT_EQ(bridge.recorder.heard, heard) << "message " << id;
    }
}

TEST(MessageBridgeTest, IdZeroIsAnAchievementInAnyCategoryAndReportsItsOwnEvent) {
    // Ahead of the forwarder, to hear the event the bridge itself consumes.
    Recorder ahead;
    Bridge bridge;
    sendWith(0, validProperties(0), Quendal::MC_ALL & ~Quendal::MC_GENERAL);
    ASSERT_EQ(ahead.heard, (std::vector<int>{0, 1013}));
    EXPECT_TRUE(bridge.recorder.heard.empty());
    const PropertyList& event = ahead.properties[1];
    EXPECT_EQ(event["Event"].asString(), "game_action");
    EXPECT_EQ(event["player_id"].asString(), "NULL");
    EXPECT_EQ(event["context"].asString(), "achievement");
    EXPECT_EQ(event["action"].asString(), "unlocked");
    EXPECT_EQ(event["type"].asString(), "ach.first");
}

TEST(MessageBridgeTest, DialogueAnswersAreTheBridgesOnlyForTheCloudSyncQuestion) {
    TestSupport::TestDatabase db;
    ASSERT_TRUE(db.openShipped());
    Tovik::GameSettings::setCloudSyncSetting(false);
    ASSERT_FALSE(Tovik::GameSettings::getCloudSyncSetting());
    Bridge bridge;
    struct Case {
        int id;
        int dialogue;
        bool consumed;
        bool cloudSyncAfter;
    } cases[] = {{1014, 3, false, false}, {1014, 17, true, true}, {1015, 3, false, true}, {1015, 17, true, false}};
    for (const Case& c : cases) {
        bridge.recorder.clear();
        PropertyList properties;
        properties.setValueForKey("ID", Property(c.dialogue));
        sendWith(c.id, properties);
        EXPECT_EQ(bridge.recorder.heard.empty(), c.consumed) << c.id << " ID " << c.dialogue;
        EXPECT_EQ(Tovik::GameSettings::getCloudSyncSetting(), c.cloudSyncAfter) << c.id << " ID " << c.dialogue;
    }
}

TEST(MessageBridgeTest, MissingOrMistypedRequiredPropertiesAreLoggedAndNothingIsDone) {
    Bridge bridge;
    PropertyList textId;
    textId.setValueForKey("ID", Property("17"));
    PropertyList floatPercentMissing;
    floatPercentMissing.setValueForKey("ach_identifier", Property("ach.first"));
    PropertyList farLink;
    farLink.setValueForKey("URLName", Property(9));
    PropertyList negativeBial;
    negativeBial.setValueForKey("BIAL", Property(-1));
    struct Case {
        int id;
        PropertyList properties;
        std::vector<int> heard;
        const char* logged;
    } cases[] = {
        {0, floatPercentMissing, {}, "\"ach_percent\" missing"},
        {1003, PropertyList(), {}, "\"extension\" missing"},
        {1014, textId, {1014}, "\"ID\" mistyped"},
        {1015, PropertyList(), {1015}, "\"ID\" missing"},
        {1033, farLink, {}, "\"URLName\" 9 is outside"},
        {1042, PropertyList(), {}, "\"ScreenName\" missing"},
        {1044, negativeBial, {}, "\"BIAL\" -1 is outside"},
    };
    for (const Case& c : cases) {
        bridge.recorder.clear();
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        sendWith(c.id, c.properties);
        const std::string logged = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
        EXPECT_EQ(bridge.recorder.heard, c.heard) << c.id;
        EXPECT_NE(logged.find("message " + std::to_string(c.id)), std::string::npos) << logged;
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    }
}

TEST(MessageBridgeTest, ForwardedRequestsReachTheBridgeBeforeTheOuterOneEnds) {
    Recorder ahead;
    Bridge bridge;
    struct Case {
        int request;
        int inner;
    } cases[] = {{1127, 1128}, {1130, 1131}, {1140, 1141}};
    for (const Case& c : cases) {
        ahead.clear();
        bridge.recorder.clear();
        sendWith(c.request, PropertyList());
        EXPECT_EQ(ahead.heard, (std::vector<int>{c.request, c.inner}));
        EXPECT_TRUE(bridge.recorder.heard.empty()) << c.request;
    }
}

TEST(MessageBridgeTest, GuidedAccessIsReportedAsItStands) {
    Bridge bridge;
    for (bool on : {false, true}) {
        bridge.controller.setGuidedAccess(on);
        bridge.recorder.clear();
        sendWith(1174, PropertyList());
        ASSERT_EQ(bridge.recorder.heard, std::vector<int>{1175});
        EXPECT_EQ(bridge.recorder.properties[0]["enabled"].asInt(), on ? 1 : 0);
    }
}

TEST(MessageBridgeTest, FixedAnswersCarryTheirValues) {
    Bridge bridge;
    struct Case {
        int request;
        const char* key;
        int value;
    } cases[] = {{1058, "exists", 0}, {1119, "height", 0}, {1003, "count", 0}, {1007, "loggedIn", 0},
                 {1097, "iCloudAvailable", 0}, {1074, "isLoggedIn", 0}, {1052, "isDownloadAvailable", 0}};
    for (const Case& c : cases) {
        bridge.recorder.clear();
        sendWith(c.request, validProperties(c.request));
        ASSERT_FALSE(bridge.recorder.properties.empty()) << c.request;
        EXPECT_EQ(bridge.recorder.properties[0][c.key].asInt(), c.value) << c.request;
    }
}

}  // namespace
