/*
 * Sends numbered messages through the broadcast manager to a forwarder and its view controller,
 * and checks which ones the bridge consumes, answers or passes on. A recorder registered after the
 * forwarder hears the replies and what was not consumed; one registered before it also hears what
 * the bridge takes, so the order of construction decides what a test can observe. Replies are
 * broadcast while the request is still being handled. Settings, links, push registration, language
 * and reachability belong to the process, so tests reset or restore them around their changes.
 */
#include "Classes/LocalAdInterstitial.h"
#include "Classes/TovikGameMessageForwarder.h"
#include "Classes/TovikGameViewController.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"
#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/PList.h"
#include "System/App.h"
#include "System/ShellScript.h"
#include "System/ShellScriptPlayer.h"
#include "System/BuildInfo.h"
#include "System/GuidedAccess.h"
#include "System/LinkOpener.h"
#include "System/PushRegistry.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "support/Messages.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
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
class BridgeRecorder : public Quendal::MessageReceiver {
public:
    // Listens in all categories, so a message missing from the record was consumed before it got
    // here, not filtered out by its category.
    BridgeRecorder() : MessageReceiver(Quendal::MC_ALL) {}
    bool messageRx(const Message& message) override {
        heard.push_back(message.mID);
        // Entry n here belongs to entry n of the ids; both lists grow and are cleared together.
        properties.push_back(message.mProperties);
        // Never consumes, which matters most for a recorder placed ahead of the forwarder: true
        // would keep the message from the bridge under test.
        return false;
    }
    void clear() {
        heard.clear();
        properties.clear();
    }
    std::vector<int> heard;
    std::vector<PropertyList> properties;
};

// The notification layer lives for the process once a test has made it, and
// takes 1053 for its notice ahead of the forwarder: while a bridge is under
// test it hears nothing, so the table does not depend on the tests' order.
struct QuietNotificationLayer {
    // The members are initialised in the order they are declared, layer before saved, whatever
    // this list suggests. Swapping the declarations would read the mask through a pointer not yet
    // set.
    QuietNotificationLayer() : saved(layer->mCategoryMask) { layer->mCategoryMask = Quendal::MessageCategory(0); }
    ~QuietNotificationLayer() { layer->mCategoryMask = saved; }
    Tovik::NotificationSingleton* layer = Tovik::NotificationSingleton::getInstancePtr();
    Quendal::MessageCategory saved;
};

// The member order is the set-up order: the notification layer is silenced first, the folder
// exists before the controller gets its path, the forwarder takes the controller's address, and
// the recorder registers last. Destruction runs the other way, so the layer gets its mask back
// after the bridge is gone.
struct Bridge {
    QuietNotificationLayer quietLayer;
    TestSupport::TempDir library;
    TovikGameViewController controller{nullptr, nullptr, {"", library.path()}};
    TovikGameMessageForwarder forwarder{&controller};
    BridgeRecorder recorder;
};

// Sends the message and returns when the receivers have had it, so callers can look at their
// recorders on the next line.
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
        // Dialogue 3 is not one the bridge answers, which is why the table lists 1014 and 1015 as
        // passed on. With 17 both would be consumed.
        case 1015: list.setValueForKey("ID", Property(3)); break;
        case 1033:
        case 1082: list.setValueForKey("URLName", Property(1)); break;
        case 1042: list.setValueForKey("ScreenName", Property(519)); break;
        case 1044: list.setValueForKey("BIAL", Property(1)); break;
        case 1104:
            list.setValueForKey("LevelPackID", Property("1"));
            list.setValueForKey("LevelID", Property("2"));
            break;
        // An id with no case of its own is sent with an empty property list.
        default: break;
    }
    return list;
}

// The replies leave out the request itself; the test adds it when the message is not consumed.
struct BridgeExpected {
    bool consumed;
    std::vector<int> replies;
};

// What the bridge answers for a controller given no achievements service and
// no cloud store (nobody signed in: 1 answers 2; 1097 answers 0), on a
// platform without the social and developer services. The answers with the
// services present are the achievements-view and cloud-copy tests'.
std::map<int, BridgeExpected> expectedAnswers() {
    std::map<int, BridgeExpected> table;
    const int consumedQuietly[] = {1005, 1009, 1010, 1013, 1025, 1033, 1038, 1040, 1041, 1042, 1043, 1044,
                                   1045, 1046, 1047, 1048, 1049, 1050, 1051, 1054, 1076, 1077, 1081, 1082,
                                   1102, 1103, 1106, 1108, 1115, 1128, 1129, 1131, 1134, 1141, 1144};
    // Consumed without a reply means that the recorder hears nothing at all.
    for (int id : consumedQuietly) table[id] = {true, {}};
    // These do not differ in outcome from an id with no row. Listing them records that passing
    // them on is intended.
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
    // A reply together with false means that two messages are heard: for 1027 the recorder must
    // get 1028 and then 1027 itself.
    table[1027] = {false, {1028}};
    table[1034] = {true, {1035}};
    table[1052] = {true, {1053}};
    table[1058] = {true, {1059}};
    table[1065] = {false, {1066}};
    table[1072] = {false, {1073}};
    table[1074] = {true, {1075}};
    table[1097] = {true, {1098}};
    // A level whose likes are not cached is not answered: the cache is filled instead.
    table[1104] = {true, {}};
    table[1119] = {true, {1120}};
    // 1127, 1130 and 1140 do send something, namely 1128, 1131 and 1141, but the bridge consumes
    // those too, so no reply shows up behind it.
    table[1127] = {true, {}};
    table[1130] = {true, {}};
    table[1140] = {true, {}};
    table[1174] = {true, {1175}};
    return table;
}

TEST(MessageBridgeTest, EveryIdGetsItsVerdictAndItsRepliesArriveBeforeTheRequestGoesOn) {
    Bridge bridge;
    const std::map<int, BridgeExpected> table = expectedAnswers();
    std::vector<int> ids;
    // The whole range is walked rather than the table's keys, so an id that starts being consumed
    // or answered without a row fails the test. 50000 stands for ids far beyond the range.
    for (int id = 0; id <= 1176; ++id) ids.push_back(id);
    ids.push_back(50000);
    for (int id : ids) {
        bridge.recorder.clear();
        sendWith(id, validProperties(id));
        const auto row = table.find(id);
        // No row means that the message must go on unanswered.
        const BridgeExpected expected = row == table.end() ? BridgeExpected{false, {}} : row->second;
        std::vector<int> heard = expected.replies;
        // The request goes at the end because its replies must come first; comparing whole lists
        // checks the order as well as the content.
        if (!expected.consumed) heard.push_back(id);
        EXPECT_EQ(bridge.recorder.heard, heard) << "message " << id;
    }
}

TEST(MessageBridgeTest, IdZeroIsAnAchievementInAnyCategoryAndReportsItsOwnEvent) {
    // Ahead of the forwarder, to hear the event the bridge itself consumes.
    BridgeRecorder ahead;
    Bridge bridge;
    // All category bits except the general one, to show that id 0 is recognised without it.
    sendWith(0, validProperties(0), Quendal::MC_ALL & ~Quendal::MC_GENERAL);
    // The request is heard first and the event second, since the bridge sends 1013 from within its
    // handling of 0. An assertion is used because the second entry is read below.
    ASSERT_EQ(ahead.heard, (std::vector<int>{0, 1013}));
    EXPECT_TRUE(bridge.recorder.heard.empty());
    const PropertyList& event = ahead.properties[1];
    EXPECT_EQ(event["Event"].asString(), "game_action");
    EXPECT_EQ(event["player_id"].asString(), "NULL");
    EXPECT_EQ(event["context"].asString(), "achievement");
    EXPECT_EQ(event["action"].asString(), "unlocked");
    EXPECT_EQ(event["type"].asString(), "ach.first");
}

// The quit question's yes ends the program, and is the program tests' to
// check (QuitQuestionTest); its no is left to the screens like any other.
TEST(MessageBridgeTest, OfTheDialogueAnswersTheBridgeTakesTheCloudSyncQuestionsAndPassesOthersOn) {
    TestSupport::TestDatabase db;
    ASSERT_TRUE(db.openShipped());
    // Starting from off makes the true expected in the second case a real change.
    Tovik::GameSettings::setCloudSyncSetting(false);
    ASSERT_FALSE(Tovik::GameSettings::getCloudSyncSetting());
    Bridge bridge;
    // The cases share one setting and depend on their order. Dialogue 17 turns it on with 1014 and
    // off with 1015, while 3 and 7 leave it as it was: the third case expects true because the
    // second set it.
    struct Case {
        int id;
        int dialogue;
        bool consumed;
        bool cloudSyncAfter;
    } cases[] = {{1014, 3, false, false},  {1014, 17, true, true}, {1015, 3, false, true},
                 {1015, 17, true, false}, {1015, 7, false, false}};
    for (const Case& c : cases) {
        bridge.recorder.clear();
        PropertyList properties;
        properties.setValueForKey("ID", Property(c.dialogue));
        sendWith(c.id, properties);
        // For a consumed answer the recorder must stay empty, so this also rules out a reply of
        // any kind.
        EXPECT_EQ(bridge.recorder.heard.empty(), c.consumed) << c.id << " ID " << c.dialogue;
        EXPECT_EQ(Tovik::GameSettings::getCloudSyncSetting(), c.cloudSyncAfter) << c.id << " ID " << c.dialogue;
    }
}

TEST(MessageBridgeTest, MissingOrMistypedRequiredPropertiesAreLoggedAndNothingIsDone) {
    Bridge bridge;
    // The number 17 would be taken as the cloud sync question. The same digits as text count as
    // mistyped, and the message goes on.
    PropertyList textId;
    textId.setValueForKey("ID", Property("17"));
    PropertyList floatPercentMissing;
    floatPercentMissing.setValueForKey("ach_identifier", Property("ach.first"));
    // 8 is the highest link name that opens anything in the link test below, so 9 lies just past
    // the range.
    PropertyList farLink;
    farLink.setValueForKey("URLName", Property(9));
    PropertyList negativeBial;
    negativeBial.setValueForKey("BIAL", Property(-1));
    // A bad property does not change the verdict: 1014 and 1015 still go on to the recorder, while
    // the other five are consumed although nothing was done.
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
        // Both streams are joined, so the check does not depend on which of them the log line goes
        // to.
        const std::string logged = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
        EXPECT_EQ(bridge.recorder.heard, c.heard) << c.id;
        // The line must name the message as well as the property, so that the sender can be found
        // from the log.
        EXPECT_NE(logged.find("message " + std::to_string(c.id)), std::string::npos) << logged;
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    }
}

TEST(MessageBridgeTest, ForwardedRequestsReachTheBridgeBeforeTheOuterOneEnds) {
    BridgeRecorder ahead;
    Bridge bridge;
    struct Case {
        int request;
        int inner;
    } cases[] = {{1127, 1128}, {1130, 1131}, {1140, 1141}};
    for (const Case& c : cases) {
        ahead.clear();
        bridge.recorder.clear();
        sendWith(c.request, PropertyList());
        // For 1127 the recorder in front hears 1127 and then 1128. The one behind the bridge hears
        // neither, since the outer and the inner message are both consumed.
        EXPECT_EQ(ahead.heard, (std::vector<int>{c.request, c.inner}));
        EXPECT_TRUE(bridge.recorder.heard.empty()) << c.request;
    }
}

TEST(MessageBridgeTest, GuidedAccessIsReportedAsItStands) {
    Bridge bridge;
    for (bool on : {false, true}) {
        bridge.controller.setGuidedAccess(on);
        // Cleared after the switch and before the request, so the one message heard is the answer
        // to 1174.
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
        // Asserted, not merely expected, because the next line reads the first entry and an empty
        // list has none.
        ASSERT_FALSE(bridge.recorder.properties.empty()) << c.request;
        // Entry 0 is the reply, since replies arrive ahead of anything that is passed on.
        EXPECT_EQ(bridge.recorder.properties[0][c.key].asInt(), c.value) << c.request;
    }
}


// The analytics events the bridge forwards, as the client would be handed them.
struct AnalyticsRecord {
    std::string name;
    std::map<std::string, std::string> context;
};

TEST(MessageBridgeTest, AnalyticsEventsGoOutWithTheirContextAndNeverWithoutAName) {
    Bridge bridge;
    std::vector<AnalyticsRecord> records;
    // The sink takes the place of the analytics client, so the test sees the event name and
    // context exactly as they are handed over.
    bridge.controller.setAnalyticsSink([&records](const std::string& name, const Tovik::PList& context) {
        AnalyticsRecord record{name, {}};
        // Values are turned into text so that a record can be compared with a plain map of
        // strings.
        for (const auto& [key, value] : context.dictValue()) record.context[key] = value.stringValue();
        records.push_back(record);
    });
    typedef std::map<std::string, std::string> Context;
    // The context always has a device_id and a player_id, with the text NULL where the event
    // brings none. So page_view alone goes out with two entries, while game_action keeps its own
    // p-42 beside action and the filled-in device_id. The Event key becomes the name and is not
    // repeated in the context.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> properties;
        std::vector<AnalyticsRecord> sent;
        bool errorLine;
    } cases[] = {
        {"own player_id wins",
         {{"Event", "game_action"}, {"player_id", "p-42"}, {"action", "won"}},
         {{"game_action", Context{{"action", "won"}, {"device_id", "NULL"}, {"player_id", "p-42"}}}},
         false},
        {"page_view alone", {{"Event", "page_view"}}, {{"page_view", Context{{"device_id", "NULL"}, {"player_id", "NULL"}}}}, false},
        {"no Event", {{"player_id", "p-42"}}, {}, true},
    };
    for (const Case& c : cases) {
        records.clear();
        bridge.recorder.clear();
        PropertyList properties;
        for (const auto& [key, value] : c.properties) properties.setValueForKey(key, Property(value));
        testing::internal::CaptureStdout();
        sendWith(Tovik::MID_LogAnalyticsEvent, properties);
        const std::string printed = testing::internal::GetCapturedStdout();
        // The message is consumed whether or not it had a name.
        EXPECT_TRUE(bridge.recorder.heard.empty()) << c.name;
        // Asserted because the loop below indexes both lists by the expected size.
        ASSERT_EQ(records.size(), c.sent.size()) << c.name;
        for (size_t k = 0; k < c.sent.size(); ++k) {
            EXPECT_EQ(records[k].name, c.sent[k].name) << c.name;
            EXPECT_EQ(records[k].context, c.sent[k].context) << c.name;
        }
        // Compared as a yes or no, so the error line must appear for the nameless event and must
        // be absent for the others.
        EXPECT_EQ(printed.find("Analytics error, no key 'Event' in message property list!") != std::string::npos,
                  c.errorLine)
            << c.name;
    }
}

TEST(MessageBridgeTest, VersionTextsAreFormattedOnlyForVerboseOne) {
    Bridge bridge;
    // The expected texts are built from the build's own values, so a new version or date does not
    // break the test.
    const std::string v = Tovik::BuildInfo::version(), b = Tovik::BuildInfo::buildNumber();
    const std::string d = Tovik::BuildInfo::buildDate(), i = Tovik::BuildInfo::buildInfo();
    // Empty values would let a missing part go unnoticed in the comparisons below.
    for (const std::string& value : {v, b, d, i}) EXPECT_FALSE(value.empty());
    // Only the value 1 picks the long texts; an absent value and a 2 both give the bare version.
    // For a version 1.0, build 7 and date D, the first reply would read v1.0 BUILD 7 (D), and the
    // second would put D on a line of its own.
    struct Case {
        const char* name;
        PropertyList properties;
        std::string appVersion;
        std::string buildVersion;
    } cases[] = {
        {"absent", PropertyList(), v, v},
        {"verbose 1", TestSupport::props({{"verbose", 1}}), "v" + v + " BUILD " + b + " (" + d + ")",
         "Version: " + v + " - PCL: " + b + "\n" + d},
        {"verbose 2", TestSupport::props({{"verbose", 2}}), v, v},
    };
    for (const Case& c : cases) {
        bridge.recorder.clear();
        sendWith(Tovik::MID_RequestAppVersion, c.properties);
        sendWith(Tovik::MID_RequestBuildInfo, c.properties);
        ASSERT_EQ(bridge.recorder.heard, (std::vector<int>{1020, 1022})) << c.name;
        EXPECT_EQ(bridge.recorder.properties[0]["version"].asString(), c.appVersion) << c.name;
        EXPECT_EQ(bridge.recorder.properties[1]["version"].asString(), c.buildVersion) << c.name;
        // The build information comes with the second reply in all three cases, whatever verbose
        // says.
        EXPECT_EQ(bridge.recorder.properties[1]["buildInfo"].asString(), i) << c.name;
    }
}

// Links are opened through the shared opener, headless: recorded, never shown.
struct Links {
    Links() {
        Tovik::LinkOpener::shared().reset();
        Tovik::LinkOpener::shared().setHeadless(true);
    }
    ~Links() { Tovik::LinkOpener::shared().reset(); }
    // Asks the opener anew on each call, so a reset between cases shows here at once.
    const std::vector<std::string>& opened() const { return Tovik::LinkOpener::shared().opened(); }
};

TEST(MessageBridgeTest, EachLinkNameOpensItsAddressUnlessGuidedAccessIsOn) {
    Links links;
    Bridge bridge;
    const Tovik::BridgeLinks& to = bridge.controller.links();
    // The expected addresses come from the controller's own links, so changing a link there needs
    // no change here.
    const std::string fallback = to.redirectBase + "/jdq/fb";
    // Names 1 and 9 open nothing even without guided access. Name 5 appears twice, once free and
    // once guided, so the empty result of the last case can only come from guided access.
    struct Case {
        int link;
        bool guided;
        std::vector<std::string> opened;
    } cases[] = {
        {0, false, {fallback}},  // the social network's application is not on the desktop
        {1, false, {}},
        {2, false, {to.redirectBase + "/svk/gift"}},
        {3, false, {to.siblingStorePage}},
        {4, false, {to.redirectBase + "/jdq/playmore"}},
        {5, false, {to.redirectBase + "/svk/rate"}},
        {6, false, {to.termsOfUse}},
        {7, false, {to.privacyPolicy}},
        {8, false, {to.helpSite}},
        {9, false, {}},
        {5, true, {}},
    };
    for (const Case& c : cases) {
        // Forgets the links of the case before, so each list holds what this one request opened.
        Tovik::LinkOpener::shared().reset();
        bridge.recorder.clear();
        bridge.controller.setGuidedAccess(c.guided);
        sendWith(Tovik::MID_OpenURL, TestSupport::props({{"URLName", c.link}}));
        // The request is consumed even when no link is opened.
        EXPECT_TRUE(bridge.recorder.heard.empty()) << "URLName " << c.link;
        EXPECT_EQ(links.opened(), c.opened) << "URLName " << c.link << (c.guided ? " guided" : "");
    }
    // The last case left guided access on, and with it the links below would stay closed.
    bridge.controller.setGuidedAccess(false);

    // With the social application there, its profile link; in Russian, the web page.
    Tovik::LinkOpener::shared().reset();
    // Name 0 opened the fallback page above. Once the scheme can be opened, the same request goes
    // to the application's profile instead.
    Tovik::LinkOpener::shared().addOpenableScheme("socialapp");
    sendWith(Tovik::MID_OpenURL, TestSupport::props({{"URLName", 0}}));
    EXPECT_EQ(links.opened(), std::vector<std::string>{to.socialAppProfile});
    // The language belongs to the process, so it is put back right after the one request that
    // needs Russian.
    const Quendal::Language language = Quendal::TextManager::mCurrentLanguage;
    Quendal::TextManager::mCurrentLanguage = Quendal::RUSSIAN;
    sendWith(Tovik::MID_OpenURL, TestSupport::props({{"URLName", 0}}));
    Quendal::TextManager::mCurrentLanguage = language;
    // There was no reset since the profile link, so both addresses are in the list, in the order
    // they were opened.
    EXPECT_EQ(links.opened(), (std::vector<std::string>{to.socialAppProfile, to.socialRussianPage}));

    Tovik::LinkOpener::shared().reset();
    sendWith(Tovik::MID_OpenAffiliateLink, PropertyList());
    EXPECT_EQ(links.opened(), std::vector<std::string>{to.affiliateStoreLink});
}

TEST(MessageBridgeTest, TheSiblingGamesSecondSchemeIsAskedOnlyWhenTheFirstFails) {
    Links links;
    Bridge bridge;
    const std::vector<std::string> schemes = bridge.controller.links().siblingSchemes;
    // Asserted because the cases index the schemes, and their literal names assume that the full
    // game comes first and the lite one second.
    ASSERT_EQ(schemes.size(), 2u);
    // The list of schemes asked tells the cases apart, not the answer alone: the full game is
    // found with one question, while the lite game and no game at all take two.
    struct Case {
        const char* name;
        std::vector<std::string> openable;
        std::vector<std::string> asked;
        int installed;
    } cases[] = {
        {"neither", {}, schemes, 0},
        {"full game", {"tremblix3"}, {schemes[0]}, 1},
        {"lite game", {"tremblix3lite"}, schemes, 1},
    };
    for (const Case& c : cases) {
        Tovik::LinkOpener::shared().reset();
        for (const std::string& scheme : c.openable) Tovik::LinkOpener::shared().addOpenableScheme(scheme);
        bridge.recorder.clear();
        sendWith(Tovik::MID_RequestOtherGameInstalled, PropertyList());
        EXPECT_EQ(Tovik::LinkOpener::shared().asked(), c.asked) << c.name;
        ASSERT_EQ(bridge.recorder.heard, std::vector<int>{1018}) << c.name;
        EXPECT_EQ(bridge.recorder.properties[0]["installed"].asInt(), c.installed) << c.name;
    }
}

TEST(MessageBridgeTest, LoggedMessagesShowTheirRepliesAndVerdicts) {
    Bridge bridge;
    bridge.controller.setLogMessages(true);
    testing::internal::CaptureStdout();
    sendWith(Tovik::MID_CheckLocalizedVoice, PropertyList());
    sendWith(Tovik::MID_RequestGuidedAccess, PropertyList());
    sendWith(1016, PropertyList());  // not the bridge's: nothing printed
    const std::string printed = testing::internal::GetCapturedStdout();
    // The text is compared whole, so indentation counts: two spaces for each level of nesting.
    // 1128 is sent while 1127 is being handled, so it appears one step in and its verdict two
    // steps in, before the verdict of 1127. 1175 has a reply line but no message line, since it is
    // not one of the ids the bridge handles.
    EXPECT_EQ(printed,
              "message 1127 {}\n"
              "  reply 1128 {}\n"
              "  message 1128 {}\n"
              "    1128 consumed\n"
              "  1127 consumed\n"
              "message 1174 {}\n"
              "  reply 1175 {enabled=0}\n"
              "  1174 consumed\n");
}

TEST(MessageBridgeTest, OnlyTheDownloadButtonOfTheAlertAnnouncesTheDownload) {
    Bridge bridge;
    for (int button : {0, 1, 2}) {
        bridge.recorder.clear();
        // Index 1 is the download button; 0 and 2 must leave the recorder empty.
        bridge.controller.alertViewWillDismissWithButtonIndex(button);
        EXPECT_EQ(bridge.recorder.heard, button == 1 ? std::vector<int>{1055} : std::vector<int>{}) << button;
    }
}

// The age gate. Each step stores an age (or leaves the stored one), sends 1173
// and checks what followed; steps run in order on one run of the game, a boot
// putting currentAge back to -1 as a restart does.
TEST(MessageBridgeTest, TheStoredAgeDecidesTheFeaturesPushAndTheSocialLogout) {
    TestSupport::TestDatabase db;
    ASSERT_TRUE(db.openShipped());
    // Settings left over from an earlier test would decide the first step, so it starts from the
    // defaults.
    Tovik::GameSettings::resetToDefaults();
    Tovik::PushRegistry::shared().reset();
    // Registered before the bridge, because the logout message 1077 is consumed there and cannot
    // be heard behind it.
    BridgeRecorder ahead;
    Bridge bridge;
    bridge.controller.awakeFromNib({}, {"publisher", "launch", "boot", "story", {}, {}});
    const std::string language = Quendal::TextManager::getISOCodeForCurrentLanguage();
    typedef std::vector<std::string> Calls;
    // Each outcome depends on the step before. Age 30 right after a boot makes no push call, while
    // the same 30 after age 8 registers; going from 30 to 40 changes nothing, as both are adult
    // ages.
    struct Step {
        const char* name;
        int storedAge;  // -1: no row at all
        bool boot;
        Calls push;
        bool logout;
        bool adult;
    } steps[] = {
        {"first boot, no age", -1, true, {"unregister"}, true, false},
        {"adult at the next boot", 30, true, {}, false, true},
        {"adult to child", 8, false, {"unregister", "unregister"}, true, false},
        {"child to adult", 30, false, {"register 6"}, false, true},
        {"adult again", 40, false, {}, false, true},
    };
    for (const Step& step : steps) {
        // The old row is deleted in both cases, so the insert leaves one age in the table, and a
        // negative age leaves none.
        ASSERT_TRUE(db.run(step.storedAge < 0 ? "DELETE FROM PlayerData WHERE EventName = 'EDOB';"
                                               : "DELETE FROM PlayerData WHERE EventName = 'EDOB';"
                                                 "INSERT INTO PlayerData (EventName, EventValue) VALUES ('EDOB', " +
                                                     std::to_string(step.storedAge) + ");"));
        if (step.boot) Tovik::GameSettings::currentAge = -1;
        // Set to 1 before each step, so that the -1 left by a logout differs from a value nobody
        // touched.
        Tovik::GameSettings::setAllowFacebookPublishing(1);
        // Everything is cleared after the preparation, so the records below hold only what the
        // 1173 set off.
        Tovik::PushRegistry::shared().reset();
        ahead.clear();
        bridge.recorder.clear();
        sendWith(Tovik::MID_AgeChanged, PropertyList());

        EXPECT_EQ(Tovik::PushRegistry::shared().registrationHistory(), step.push) << step.name;
        const std::vector<int> heard = step.logout ? std::vector<int>{1173, 1077} : std::vector<int>{1173};
        EXPECT_EQ(ahead.heard, heard) << step.name;
        EXPECT_EQ(bridge.recorder.heard, std::vector<int>{1173}) << step.name << ": 1173 goes on";
        EXPECT_EQ(Tovik::GameSettings::getAllowFacebookPublishing(), step.logout ? -1 : 1) << step.name;
        // A missing row counts as age 0: for the first step the larger of -1 and 0 is 0, which
        // also shows that currentAge no longer has its boot value of -1.
        EXPECT_EQ(Tovik::GameSettings::currentAge, std::max(step.storedAge, 0)) << step.name;
        EXPECT_EQ(Tovik::GameSettings::aboveMinAge, step.adult) << step.name;
        // The first feature stays on at any age; the ones from index 1 upwards follow the age.
        EXPECT_TRUE(Tovik::GameSettings::enabledFeatures[0]) << step.name;
        for (int i = 1; i < Tovik::GameSettings::mEnabledFeatureCount; ++i) {
            EXPECT_EQ(Tovik::GameSettings::enabledFeatures[i], step.adult) << step.name << ", feature " << i;
        }
        const std::string targeting = "language='" + language + "',gate=" + (step.adult ? "1" : "0");
        // The adult's own change of age leaves the targeting as it was. The
        // ad client's configuration answer is the gate alone.
        EXPECT_EQ(bridge.controller.targetingText(), step.adult ? "gate=1" : "gate=0") << step.name;
        // Without an interstitial the loop below would pass without checking anything.
        ASSERT_FALSE(bridge.controller.interstitials().empty());
        for (const auto& ad : bridge.controller.interstitials()) {
            EXPECT_EQ(ad->targetingParameters(), targeting) << step.name;
        }
    }
    // The features and the age are static and would carry over into later tests.
    Tovik::GameSettings::resetToDefaults();
}

TEST(MessageBridgeTest, GuidedAccessTakesSharingAwayAndTheAgeGivesItBack) {
    TestSupport::TestDatabase db;
    // The stored age is 30, so the features are on to begin with and guided access has something
    // to take away.
    ASSERT_TRUE(db.openShipped("UPDATE PlayerData SET EventValue = 30 WHERE EventName = 'EDOB';"));
    Tovik::GameSettings::resetToDefaults();
    Bridge bridge;
    // From here the controller follows the shared guided access state, so the steps switch that
    // state and not the controller.
    bridge.controller.observeGuidedAccess();
    sendWith(Tovik::MID_AgeChanged, PropertyList());
    ASSERT_TRUE(Tovik::GameSettings::aboveMinAge);
    // Switching on sends 1175 alone and takes the features away. Switching off sends 1173 first,
    // which applies the stored age again and brings them back, and then 1175 with the new state.
    struct Step {
        bool on;
        std::vector<int> heard;
        bool sharing;
    } steps[] = {
        {true, {1175}, false},
        {true, {}, false},  // no change, no notice
        {false, {1173, 1175}, true},
    };
    for (const Step& step : steps) {
        bridge.recorder.clear();
        Tovik::GuidedAccess::shared().setEnabled(step.on);
        EXPECT_EQ(bridge.controller.guidedAccess(), step.on);
        EXPECT_EQ(bridge.recorder.heard, step.heard) << (step.on ? "on" : "off");
        // The notice of the state is the last message in both lists, so it is read from the back.
        // The silent step has nothing to read.
        if (!step.heard.empty()) {
            EXPECT_EQ(bridge.recorder.properties.back()["enabled"].asInt(), step.on ? 1 : 0);
        }
        EXPECT_TRUE(Tovik::GameSettings::enabledFeatures[0]);
        for (int i = 1; i < Tovik::GameSettings::mEnabledFeatureCount; ++i) {
            EXPECT_EQ(Tovik::GameSettings::enabledFeatures[i], step.sharing) << "feature " << i;
        }
    }
    Tovik::GameSettings::resetToDefaults();
}

}  // namespace

// Each "network" line of a play script, played as the window's loop plays it
// (the script's refresh, then the main queue), changes the shell's status and
// the network test's answer before the next refresh. A loss of the network
// leaves the shell's last status as it was, but the test answers from the
// network as it is.
TEST(MessageBridgeTest, TheScriptsNetworkLinesReachTheStatusAndTheConnectionTestAtOnce) {
    // The machine's own provider is held here while others take its place, and it is put back
    // after the inner block has ended the bridge that was observing them.
    const std::shared_ptr<Tovik::ReachabilityProvider> machine = Tovik::ReachabilityProvider::sharedPointer();
    {
        auto offline = std::make_shared<Tovik::FakeReachability>();
        // The network is down before the controller starts to observe, so the status 2 of the
        // first line must come from the script.
        offline->setNetworkStatus(0);
        Tovik::ReachabilityProvider::setShared(offline);
        Bridge bridge;
        bridge.controller.setReachabilityHost("probe.example");
        bridge.controller.observeReachability();
        Tovik::MainQueue::shared().pump();
        // Declared outside the loop, so the four steps work through the same pointer and do not
        // start afresh.
        std::shared_ptr<Tovik::FakeReachability> scriptNetwork;
        struct Step {
            const char* line;
            int status;
            int connected;
            int wifi;
        };
        // The third line shows the difference: the status keeps the 1 of the line before, while
        // the connection test already answers 0. The last line shows that both recover.
        const Step steps[] = {
            {.line = "network 2", .status = 2, .connected = 1, .wifi = 1},
            {.line = "network 1", .status = 1, .connected = 1, .wifi = 0},
            {.line = "network 0", .status = 1, .connected = 0, .wifi = 0},
            {.line = "network 2", .status = 2, .connected = 1, .wifi = 1},
        };
        for (const Step& step : steps) {
            Tovik::ShellScript script;
            ASSERT_TRUE(script.parse(step.line)) << script.error();
            Tovik::ShellScriptPlayer::Target target;
            target.network = [&](int status) { Tovik::App::setScriptNetworkStatus(scriptNetwork, status); };
            Tovik::ShellScriptPlayer player(script, target);
            // A script of one line is finished after one refresh, so the status is not yet
            // checked; the pump that follows lets queued changes reach the controller.
            EXPECT_EQ(player.refresh(), Tovik::ShellScriptPlayer::Finished);
            Tovik::MainQueue::shared().pump();
            EXPECT_EQ(bridge.controller.reachabilityStatus(), step.status) << step.line;
            // Cleared so that messages set off by the change of network are not taken for the
            // answer to 1034.
            bridge.recorder.clear();
            sendWith(1034, PropertyList());
            ASSERT_EQ(bridge.recorder.heard, std::vector<int>{1035}) << step.line;
            EXPECT_EQ(bridge.recorder.properties[0]["IsConnected"].asInt(), step.connected) << step.line;
            EXPECT_EQ(bridge.recorder.properties[0]["IsConnectedToWifi"].asInt(), step.wifi) << step.line;
        }
    }
    Tovik::ReachabilityProvider::setShared(machine);
}

// The activation message wakes the frame loop's suspension flag before the
// screens hear it.
TEST(MessageBridgeTest, BecomingActiveClearsTheSuspension) {
    Bridge bridge;
    bridge.controller.suspended();
    // Makes sure that the flag was really set, since otherwise the check after the message would
    // prove nothing.
    ASSERT_TRUE(bridge.controller.isSuspended());
    sendWith(1012, PropertyList());
    EXPECT_FALSE(bridge.controller.isSuspended());
    // 1012 is not consumed: the bridge clears the flag and leaves the message to the receivers
    // behind it.
    EXPECT_EQ(bridge.recorder.heard, std::vector<int>{1012});
}
