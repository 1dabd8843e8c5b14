// The story characters the world loads are real content: each one loads
// through the character manager from the paths the world asks for, with the
// animations and groups the play screens call by name, and draws.

#include "WorldTestSupport.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/SharedNames.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Utilities/Logger.h"
#include "support/GLTestContext.h"
#include "support/SpriteDrawing.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Quendal::CharacterManager;
using Quendal::SkeletonActor;
using Quendal::Vector2;

// Every test loads under this one id, and load() and TearDown() both remove whatever holds it. One
// character exists at a time, so a pointer from an earlier load is finished with once the next
// load begins.
const int kActorId = 9460;

// Held as a vector so that plus() can append these names to a character's own.
const std::vector<std::string> kTalkNames(std::begin(TK::TalkAnimationNames), std::end(TK::TalkAnimationNames));

// The first list is taken by value and extended as a copy, so the lists passed in stay as they
// were. Order is kept and duplicates are not removed.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The file stem gives both the skeleton path and the animation path in load(). An empty animation
// list, as the props have, skips the by-name check, but the groups and the actor's own listed
// names are still checked.
struct CharacterCase {
    const char* file;
    std::vector<std::string> animations;  // actor names
    std::vector<std::string> groups;      // groups with at least one member
};

// The table is built on the first call and reused afterwards. The agent and prop lists must stay
// declared before the case table, because its entries copy them.
const std::vector<CharacterCase>& characters() {
    static const std::vector<std::string> kAgentAnimations =
        plus({"TubeFall", "TubeLand", "TubeExitRock", "TubeEnterRock", "ExplosionOccurred"}, kTalkNames);
    static const std::vector<std::string> kAgentGroups = {"Idle",    "IdleVariation", "IdleTap",  "TubeLand",
                                                          "Win",     "Fail",          "FailCold", "FailHot",
                                                          "FailSludge", "Explosion",  "GnomeKilled"};
    static const std::vector<std::string> kPropGroups = {"Idle"};
    static const std::vector<CharacterCase> kCases = {
        {"tovik-skel",
         plus({"TubeFallHeadUp", "TubeFallHeadDown", "TubeExitRockHeadUp", "TubeExitRockHeadDown", "TubeEnterRock",
               "FailCold", "FailSludge", "ExplosionOccurred"},
              kTalkNames),
         {"Idle", "IdleVariation", "IdleTap", "TubeLandHeadUp", "TubeLandHeadDown", "Win", "Fail", "FailHot",
          "Explosion", "GnomeKilled"}},
        {"Zorb_IAP",
         {"TalkIn_fail_hot", "TalkLoop_fail_hot", "TalkIn_fail_cold", "TalkLoop_fail_cold", "TalkIn_fail_water",
          "TalkLoop_fail_water", "TalkIn_fail_water_klunder", "TalkIn_fail_water_klunder_1",
          "TalkLoop_fail_water_klunder", "TalkIn", "TalkKlunderLoop", "TalkVelshaLoop", "TalkOut", "TalkZorbIn",
          "TalkZorbLoop", "TalkZorbOut"},
         {"Idle", "IdleVariation", "IdleTap", "Interrupted", "Win"}},
        {"panda", kAgentAnimations, kAgentGroups},
        {"snibb", kAgentAnimations, kAgentGroups},
        {"frog", kAgentAnimations, kAgentGroups},
        {"turtle", kAgentAnimations, kAgentGroups},
        {"goose", kAgentAnimations, kAgentGroups},
        {"cat", kAgentAnimations, kAgentGroups},
        {"doll_interacts", {}, kPropGroups},
        {"radio_interacts", {}, kPropGroups},
        {"sunflower_interacts", {}, kPropGroups},
        {"lamp_interacts", {}, kPropGroups},
        {"cactus_interacts", {}, kPropGroups},
        {"computer_interacts", {}, kPropGroups},
    };
    return kCases;
}

class CharacterContentTest : public WorldTest::WorldGLTest {
protected:
    void SetUp() override {
        WorldTest::WorldGLTest::SetUp();
        // The severity threshold is static, shared by the whole process, so it is saved here and
        // put back in TearDown(). Otherwise later tests in the same run would log errors only.
        mSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    }
    void TearDown() override {
        CharacterManager::getInstancePtr()->removeSkeletonActorWithID(kActorId);
        Quendal::Logger::mMinimalSeverityToLog = mSeverity;
    }

    // As the world loads a story character.
    static SkeletonActor* load(const std::string& file) {
        // Frees the id first, since a test that loops over characters calls this repeatedly. The
        // first call may find no actor under the id, so removal has to tolerate that.
        CharacterManager::getInstancePtr()->removeSkeletonActorWithID(kActorId);
        SkeletonActor* actor = CharacterManager::getInstancePtr()->createSkeletonActorWithID(kActorId);
        // For "panda" this asks for /Tovik/Skeletons/panda.skeleton and
        // /Tovik/Animations/panda.xml. No result is returned, so callers check isLoaded() before
        // using the actor.
        actor->loadSkeletonWithAnimationDescriptions(file, "/Tovik/Skeletons/" + file + ".skeleton",
                                                     "/Tovik/Animations/" + file + ".xml");
        return actor;
    }

    // Looks up in two steps: the actor name is mapped to an armature name, and that name is sought
    // in the skeleton's animation manager. Tests read null as a missing animation. The actor must
    // already be loaded, because its skeleton is dereferenced.
    static const Quendal::Animation* armature(SkeletonActor* actor, const std::string& actorName) {
        return actor->getSkeleton()->getAnimationManager().getAnimation(actor->getArmatureNameForAnimation(actorName));
    }

    int mSeverity = 0;
};

}  // namespace

TEST_F(CharacterContentTest, EveryStoryCharacterLoadsWithTheAnimationsAndGroupsItIsCalledBy) {
    for (const CharacterCase& c : characters()) {
        SCOPED_TRACE(c.file);
        SkeletonActor* actor = load(c.file);
        ASSERT_TRUE(actor->isLoaded());
        // Both scenes are tried on the same actor. A failure here does not end the test, so the
        // names below are still checked.
        EXPECT_TRUE(actor->init(Vector2(0.0f, 0.0f), "FirstLevel", Vector2(0.075f, 0.075f), false));
        EXPECT_TRUE(actor->init(Vector2(0.0f, 0.0f), "GeneralLevel", Vector2(0.075f, 0.075f), false));
        for (const std::string& name : c.animations) {
            EXPECT_NE(armature(actor, name), nullptr) << name;
        }
        for (const std::string& group : c.groups) {
            // A group name maps to an id, and the id to its member names. Each lookup is asserted
            // because the iterator is dereferenced next; a failed one ends the test, leaving later
            // characters unchecked.
            auto bit = actor->getGroupMap().find(group);
            ASSERT_NE(bit, actor->getGroupMap().end()) << group;
            auto members = actor->getGroupMembers().find(bit->second);
            ASSERT_NE(members, actor->getGroupMembers().end()) << group;
            for (const std::string& member : members->second) EXPECT_NE(armature(actor, member), nullptr) << member;
        }
        // Every listed animation has its skeletal animation.
        for (const std::string& name : actor->getActorNames()) EXPECT_NE(armature(actor, name), nullptr) << name;
        // The call names a group and not an animation, so the check asks for membership rather
        // than a particular name. Every case in the table lists "Idle".
        actor->playAnimationFromGroup("Idle", Quendal::APM_ONCE, 1, false);
        EXPECT_TRUE(actor->isCurrentAnimationMemberOfGroup("Idle"));
    }
}

// The villain's gadgets stand in a level's portal under the scene every
// level uses, the first included; without it the actor is not placed.
TEST_F(CharacterContentTest, TheVillainsGadgetsStandInThePortalsScene) {
    // These are separate content from the props in the table: "radio" and "lamp" here load
    // different files from "radio_interacts" and "lamp_interacts".
    for (const char* gadget : {"radio", "kettle", "clock", "toaster", "lamp", "bellows"}) {
        SCOPED_TRACE(gadget);
        SkeletonActor* actor = load(gadget);
        ASSERT_TRUE(actor->isLoaded());
        EXPECT_TRUE(actor->init(Vector2(-100.0f, -100.0f), "GeneralLevel", Vector2(0.15f, 0.15f), false));
    }
}

// The hero's Win animations open the doors at a marker; one of them is the
// dive that sends him down head first.
TEST_F(CharacterContentTest, HeroWinsWithDoorMarkersAndADive) {
    SkeletonActor* actor = load("tovik-skel");
    ASSERT_TRUE(actor->isLoaded());
    const int win = actor->getGroupMap().at("Win");
    std::vector<std::string> armatures;
    for (const std::string& member : actor->getGroupMembers().at(win)) {
        // Armature names are collected, not actor names, because the dive is recognised below by
        // its armature, "win_4_dive".
        armatures.push_back(actor->getArmatureNameForAnimation(member));
        const Quendal::Animation* animation = armature(actor, member);
        ASSERT_NE(animation, nullptr);
        EXPECT_FALSE(animation->getMarkers().empty()) << member;
        // The first marker must come strictly before the end; one placed exactly at the
        // animation's length fails.
        EXPECT_LT(animation->getMarkers().front().time, animation->getLength()) << member;
    }
    EXPECT_NE(std::find(armatures.begin(), armatures.end(), "win_4_dive"), armatures.end());
    EXPECT_GE(armatures.size(), 2u) << "a dive and a head-up exit to choose from";
}

// Each fail line's talk-in fires the beam at its marker; the list numbers
// markers across the character, and the first fail talk-in holds marker 0.
TEST_F(CharacterContentTest, VillainFailTalkInsCarryTheBeamMarker) {
    SkeletonActor* actor = load("Zorb_IAP");
    ASSERT_TRUE(actor->isLoaded());
    for (const char* key : {"fail_hot", "fail_cold", "fail_water", "fail_water_klunder"}) {
        SCOPED_TRACE(key);
        const Quendal::Animation* in = armature(actor, std::string("TalkIn_") + key);
        ASSERT_NE(in, nullptr);
        // Exactly one marker is required. The later read of marker 0 from "TalkIn_fail_hot" relies
        // on this having passed.
        ASSERT_EQ(in->getMarkers().size(), 1u);
        EXPECT_NE(armature(actor, std::string("TalkLoop_") + key), nullptr);
    }
    EXPECT_EQ(armature(actor, "TalkIn_fail_hot")->getMarkers()[0].id, 0);
    EXPECT_TRUE(armature(actor, "TalkIn_fail_water_klunder_1")->getMarkers().empty()) << "the beam fires once";
}

// Drawn through the engine: standing, the cap is above the boots; in the
// head-down fall it is below them.
TEST_F(CharacterContentTest, HeroDrawsUprightAndHeadDown) {
    SkeletonActor* actor = load("tovik-skel");
    ASSERT_TRUE(actor->isLoaded());
    // The scale of 2 is about 27 times the 0.075 used in the loading test. The minimum pixel
    // counts below depend on how large the figure is drawn.
    actor->init(Vector2(0.0f, -60.0f), "GeneralLevel", Vector2(2.0f, 2.0f), false);
    actor->setColor(Quendal::Color::White);
    const struct {
        const char* animation;
        bool capAbove;
    } kCases[] = {{"TubeFallHeadUp", true}, {"TubeFallHeadDown", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.animation);
        actor->playAnimation(c.animation, 0.0f, Quendal::APM_LOOP, -1, false);
        // Advances the animation so that the pose compared is the one 0.1 into the loop.
        actor->update(0.1f);
        TestSupport::beginSpriteDrawing();
        Quendal::SpriteBatch batch;
        batch.start(Quendal::SpriteBatch::BM_IMMEDIATE_LAYERED);
        actor->draw(&batch, true, true);
        batch.flush();
        const std::vector<uint8_t> pixels = TestSupport::GLTestContext::readPixels(0, 0, 256, 256);
        // Mean heights of the cap's red and the boots' brown.
        double capY = 0, bootY = 0;
        int caps = 0, boots = 0;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                // Four bytes per pixel, row by row: x = 3, y = 2 starts at byte (2 * 256 + 3) * 4
                // = 2060. Row 0 is the bottom of the picture, so a larger y is higher up.
                const uint8_t* p = &pixels[(size_t(y) * 256 + size_t(x)) * 4];
                // Each channel may differ by up to 7, so a red of 200 accepts 193 to 207; alpha is
                // ignored. The cap and boot ranges do not overlap, so no pixel counts as both.
                auto near = [p](int r, int g, int b) {
                    return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
                };
                if (near(200, 50, 40)) capY += y, ++caps;
                if (near(90, 60, 40)) bootY += y, ++boots;
            }
        }
        // These minimums keep a few stray pixels from deciding the result, and keep the divisions
        // below from dividing by zero.
        ASSERT_GT(caps, 50);
        ASSERT_GT(boots, 20);
        // Compares mean heights: a cap mean of 150 against a boot mean of 60 gives true, which
        // fits "TubeFallHeadUp" and fails "TubeFallHeadDown".
        EXPECT_EQ(capY / caps > bootY / boots, c.capAbove) << capY / caps << " " << bootY / boots;
    }
}

// The villain's voice lines name his talk chains: a fail key has its
// "TalkIn_" and "TalkLoop_" animations, any other key is itself an
// animation he loops.
TEST_F(CharacterContentTest, VillainVoiceLinesNameAnimationsHeHas) {
    SkeletonActor* actor = load("Zorb_IAP");
    ASSERT_TRUE(actor->isLoaded());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(TOVIK_BUILT_DATABASE, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    // A bare underscore in LIKE matches any single character, so it is escaped: "Zorb_x" matches
    // and "Zorbax" does not. Dropping NULL animations also matters because the loop builds a
    // std::string straight from that column.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT Filename, Animation FROM VoiceInfo WHERE LineType LIKE 'Zorb\\_%' ESCAPE '\\' "
                                 "AND Animation IS NOT NULL AND Animation != ''",
                                 -1, &query, nullptr),
              SQLITE_OK);
    const std::vector<std::string> failKeys = {"fail_hot", "fail_cold", "fail_water", "fail_water_klunder"};
    std::vector<std::string> seen;
    while (sqlite3_step(query) == SQLITE_ROW) {
        const std::string file = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
        SCOPED_TRACE(file + ": " + key);
        seen.push_back(key);
        // "fail_hot" is checked as "TalkIn_fail_hot" and "TalkLoop_fail_hot", while a key such as
        // "TalkVelshaLoop" is looked up unchanged.
        if (std::find(failKeys.begin(), failKeys.end(), key) != failKeys.end()) {
            EXPECT_NE(armature(actor, "TalkIn_" + key), nullptr);
            EXPECT_NE(armature(actor, "TalkLoop_" + key), nullptr);
        } else {
            EXPECT_NE(armature(actor, key), nullptr);
        }
    }
    // The statement is finalized before the close, since sqlite3_close refuses to close a
    // connection that still has one open. The loop uses only non-fatal checks, so a missing
    // animation does not skip this cleanup.
    sqlite3_finalize(query);
    sqlite3_close(db);
    // The loop above passes when the query returns no rows, so this requires each fail key to have
    // appeared at least once.
    for (const std::string& key : failKeys) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), key), seen.end()) << "a line plays " << key;
    }
}
