/*
 * Checks what the world does while the portal door closes: markers on the closing animation reach
 * a world callback, which makes the villain celebrate, turns the evil object, places the agent and
 * starts the smoke. The fixture loads a tiny level, builds the goals, door, evil object and two
 * recording characters itself, and hands them to the world as plain pointers before setting up the
 * smoke emitter. Tests then let the door sprite run or send marker events by hand, and read the
 * result from the sprites, the recorded calls and the emitter.
 */
#include "WorldTestSupport.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Interactive/Door.h"
#include "Interactive/EvilObject.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Portal.h"
#include "Utilities/PlatformManager.h"
#include "World/WorldCharacter.h"

#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace WorldTest;
using Quendal::SharedPtr;
using Quendal::Sprite;
using Quendal::SpriteAnimation;
using Quendal::Vector2;

namespace {

// A sprite with these animations, the first current.
Sprite* makeSprite(const std::vector<std::string>& animations) {
    // The list must not be empty. Its first name goes to the constructor, so the loop adds the
    // rest from 1 on.
    Sprite* sprite = new Sprite("s", SharedPtr<Quendal::Texture>(), Vector2(), Vector2(1, 1), 0.0f, animations[0], 0);
    for (size_t i = 1; i < animations.size(); ++i) {
        sprite->addAnimation(SharedPtr<SpriteAnimation>(
            new SpriteAnimation(animations[i], SharedPtr<Quendal::Texture>(), Vector2(), Vector2(), Vector2(1, 1))));
    }
    return sprite;
}

// Plays both the villain and the agent. It notes the calls it gets instead of acting on them, so a
// test can check what the world asked for without real animations.
class RecordingCharacter : public WorldCharacter {
public:
    void update(float) override {}
    void setPosition(const Vector2& p) override { position = p; }
    void playAnimationFromGroup(const std::string& group, bool loop) override {
        // Group and loop flag become one string, so a single comparison checks both: \"Win\"
        // without looping is noted as \"Win once\".
        groups.push_back(group + (loop ? " loop" : " once"));
    }
    Vector2 position{-1.0f, -1.0f};
    std::vector<std::string> groups;
};

class WorldPortalDoorTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        // A global setting, made before the world loads its level and undone in TearDown so that
        // later tests do not inherit it.
        GameSettings::currentStoryline = TK::SL_Zorb;
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel(writeLevel({"0000", "0000"}), done.callback());
        // A goal without doors first: the door is the next goal's. Its
        // sprites: the villain's door that closes with markers, the smoke
        // point, the purple smoke waiting hidden.
        mEmptyGoal.reset(new Portal(Vector2(), 0.0f, Vector2(1, 1)));
        mGoal.reset(new Portal(Vector2(), 0.0f, Vector2(1, 1)));
        mDoor.reset(new Door(Vector2(), 0.0f, Vector2(1, 1)));
        mDoor->addSprite(makeSprite({"OPEN", "CLOSED"}), Vector2(), 0.0f, Vector2(1, 1), true, InteractiveObject::DL_BACK);
        mDoor->addSprite(makeSprite({"IDLE"}), Vector2(4.0f, -2.0f), 0.0f, Vector2(1, 1), true, InteractiveObject::DL_BACK);
        mDoor->addSprite(makeSprite({"IDLE", "DEFAULT"}), Vector2(), 0.0f, Vector2(1, 1), true, InteractiveObject::DL_BACK);
        Quendal::PropertyList indices;
        // The numbers are the order of the addSprite calls above, passed as text: 0 is the door, 1
        // the smoke point, 2 the purple smoke. Reordering those calls means changing these too.
        indices.setValueForKey("ZorbDoorSpriteIndex", Quendal::Property(std::string("0")));
        indices.setValueForKey("SmokeSpriteIndex", Quendal::Property(std::string("1")));
        indices.setValueForKey("PurpleSmokeSpriteIndex", Quendal::Property(std::string("2")));
        // Comes after the sprites are added, so the indices refer to sprites that exist.
        mDoor->setProperties(indices);
        mGoal->mDoors.push_back(mDoor.get());
        mEvil.reset(new EvilObject(Vector2(), 0.0f, Vector2(1, 1)));
        mEvil->addSprite(makeSprite({"NORMAL"}), Vector2(), 0.0f, Vector2(1, 1), true, InteractiveObject::DL_BACK);
        mWorld->mGoals = {mEmptyGoal.get(), mGoal.get()};
        mWorld->mEvilObject = mEvil.get();
        mWorld->mVillainActor = &mVillain;
        mWorld->mPortalDoorActor = &mAgent;
        // Not the origin, so the agent's position shows that the goal's place was added to the
        // offset.
        mWorld->mFirstGoalPos = Vector2(10.0f, 20.0f);
        // As the end of the load sets it up once the goals are known.
        mWorld->_setupPortalDoorEmitter();
    }
    void TearDown() override {
        // The fixture owns these objects, so the world has to let go of them before it is
        // destroyed.
        mWorld->mGoals.clear();
        mWorld->mEvilObject = nullptr;
        mWorld->mVillainActor = nullptr;
        mWorld->mPortalDoorActor = nullptr;
        mWorld.reset();
        GameSettings::resetToDefaults();
    }

    Sprite* doorSprite() { return mDoor->mForegroundSprites[0].sprite; }
    Sprite* smokeSprite() { return mDoor->mForegroundSprites[2].sprite; }

    // A marker of the door's current animation, as the sprite reports it.
    void marker(int id) {
        Quendal::SpriteCallbackParameters event;
        event.sprite = doorSprite();
        // Taken from the sprite at the time of the call, so the same marker id arrives with OPEN
        // or CLOSED depending on what the test played last.
        event.animation = doorSprite()->getCurrentAnimation();
        event.event = SpriteAnimation::EVENT_MARKER;
        event.markerId = id;
        mWorld->_portalDoorAnimCallback(&event);
    }

    // Members are destroyed in reverse order, so the world, declared last, goes before the objects
    // it points to even if TearDown did not reset it.
    RecordingCharacter mVillain, mAgent;
    std::unique_ptr<Portal> mEmptyGoal, mGoal;
    std::unique_ptr<Door> mDoor;
    std::unique_ptr<EvilObject> mEvil;
    std::unique_ptr<World> mWorld;
};

TEST_F(WorldPortalDoorTest, DoorOfTheFirstGoalWithDoors) {
    EXPECT_EQ(mWorld->getPortalDoorSprite(), doorSprite());
    EXPECT_EQ(mWorld->getPurpleSmokeSprite(), smokeSprite());
    // The offset given to sprite 1, the smoke point, when it was added to the door.
    EXPECT_EQ(mWorld->showSmoke(), Vector2(4.0f, -2.0f));
    EXPECT_FALSE(smokeSprite()->mVisible) << "the door hides its purple smoke";
    // Without goals there is no door to find; the lookups answer with null and a zero vector.
    mWorld->mGoals.clear();
    EXPECT_EQ(mWorld->getPortalDoorSprite(), nullptr);
    EXPECT_EQ(mWorld->showSmoke(), Vector2(0.0f, 0.0f));
}

// Markers count only while the door plays its closing animation.
TEST_F(WorldPortalDoorTest, MarkersOfAnOpenDoorDoNothing) {
    doorSprite()->playAnimation("OPEN");
    // The same ids that drive the closing sequence, so it is the animation, not the number, that
    // holds them back.
    for (int id : {499, 500, 501}) marker(id);
    EXPECT_TRUE(mVillain.groups.empty());
    EXPECT_TRUE(mEvil->mForegroundSprites[0].sprite->mVisible) << "the evil object keeps its normal look";
    EXPECT_FALSE(mWorld->mPortalDoorEmitter->mActive);
}

TEST_F(WorldPortalDoorTest, ClosingDoorsMarkersPlayTheirPartsInTurn) {
    // The first marker comes from the door sprite itself, through the
    // callback the load gave it.
    // The first marker comes from the door sprite itself: the door put its
    // markers on its closing animation, and the load gave the sprite the
    // world's callback.
    doorSprite()->playAnimation("CLOSED");
    // One short step is enough to reach the first marker; the later two are sent by hand.
    doorSprite()->update(0.05f);
    EXPECT_EQ(mVillain.groups, std::vector<std::string>{"Win once"});

    marker(500);
    EXPECT_FALSE(mEvil->mForegroundSprites[0].sprite->mVisible) << "the evil object turned";
    // The agent is placed relative to the first goal's position, not to the door.
    EXPECT_EQ(mAgent.position, Vector2(10.0f, 20.0f) + TK::ZORB_EVIL_OBJ_OFFSET);
    EXPECT_TRUE(smokeSprite()->mVisible);
    // The second of its two animations, so the smoke was started and not merely made visible.
    EXPECT_EQ(smokeSprite()->getCurrentAnimation()->getName(), "DEFAULT");

    Quendal::ParticleEmitter& smoke = *mWorld->mPortalDoorEmitter;
    EXPECT_FALSE(smoke.mActive);
    marker(501);
    EXPECT_TRUE(smoke.mActive);
    // Read before the world is updated, while the full number of bursts is still left.
    EXPECT_EQ(smoke.mBurstsLeft, 60);
    EXPECT_EQ(smoke.getLocalPosition(), Vector2(4.0f, -2.0f));
    ASSERT_EQ(smoke.mZones.size(), 1u);
    EXPECT_EQ(smoke.mZones[0].rect, Vector2(7.0f, 14.0f)) << "a phone's smoke";
    // The test updates just the world, so particles can appear only if the world drives the
    // emitter.
    for (int i = 0; i < 30; ++i) mWorld->update(TK::PhysicsUpdateRate);
    EXPECT_GT(smoke.mParticles.mCount, 0) << "the smoke runs with the level";
}

}  // namespace
