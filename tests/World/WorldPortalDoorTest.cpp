#include "WorldTestSupport.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Interactive/InteractiveObject.h"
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

// A door of the first goal: its sprite closes with markers, a purple smoke
// sprite waits hidden, and the smoke leaves from a point of its own.
class DoorKinds : public World::ObjectKinds {
public:
    DoorKinds()
        : doorSprite_("door", SharedPtr<Quendal::Texture>(), Vector2(), Vector2(1, 1), 0.0f, "OPEN", 0),
          smokeSprite_("smoke", SharedPtr<Quendal::Texture>(), Vector2(), Vector2(1, 1), 0.0f, "DEFAULT", 0) {
        SharedPtr<SpriteAnimation> closed(
            new SpriteAnimation("CLOSED", SharedPtr<Quendal::Texture>(), Vector2(), Vector2(), Vector2(1, 1)));
        doorSprite_.addAnimation(closed);
        smokeSprite_.mVisible = false;
    }
    InteractiveObject* firstDoor(InteractiveObject* goal) override { return goal == goal_ ? door : nullptr; }
    Sprite* doorSprite(InteractiveObject* d) override { return d == door ? &doorSprite_ : nullptr; }
    Sprite* purpleSmokeSprite(InteractiveObject* d) override { return d == door ? &smokeSprite_ : nullptr; }
    Vector2 smokeEmitterPos(InteractiveObject*) override { return Vector2(4.0f, -2.0f); }
    void transformToEvil(InteractiveObject* object) override { turnedEvil.push_back(object); }

    InteractiveObject* goal_ = nullptr;
    InteractiveObject* door = nullptr;
    Sprite doorSprite_;
    Sprite smokeSprite_;
    std::vector<InteractiveObject*> turnedEvil;
};

class RecordingCharacter : public WorldCharacter {
public:
    void update(float) override {}
    void setPosition(const Vector2& p) override { position = p; }
    void playAnimationFromGroup(const std::string& group, bool loop) override {
        groups.push_back(group + (loop ? " loop" : " once"));
    }
    Vector2 position{-1.0f, -1.0f};
    std::vector<std::string> groups;
};

class WorldPortalDoorTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        World::sObjectKinds = &mKinds;
        GameSettings::currentStoryline = TK::SL_Zorb;
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel(writeLevel({"0000", "0000"}), done.callback());
        mGoal.reset(new InteractiveObject(Vector2(), 0.0f, Vector2(1, 1), true, false));
        mDoor.reset(new InteractiveObject(Vector2(), 0.0f, Vector2(1, 1), true, false));
        mEvil.reset(new InteractiveObject(Vector2(), 0.0f, Vector2(1, 1), true, false));
        mKinds.goal_ = mGoal.get();
        mKinds.door = mDoor.get();
        mWorld->mGoals.push_back(static_cast<Portal*>(static_cast<void*>(mGoal.get())));
        mWorld->mEvilObject = static_cast<EvilObject*>(static_cast<void*>(mEvil.get()));
        mWorld->mVillainActor = &mVillain;
        mWorld->mPortalDoorActor = &mAgent;
        mWorld->mFirstGoalPos = Vector2(10.0f, 20.0f);
        // As the end of the load sets it up once the goals are known.
        mWorld->_setupPortalDoorEmitter();
    }
    void TearDown() override {
        mWorld->mGoals.clear();
        mWorld->mEvilObject = nullptr;
        mWorld->mVillainActor = nullptr;
        mWorld->mPortalDoorActor = nullptr;
        mWorld.reset();
        World::sObjectKinds = nullptr;
        GameSettings::resetToDefaults();
    }

    // A marker of the door's current animation, as the sprite reports it.
    void marker(int id) {
        Quendal::SpriteCallbackParameters event;
        event.sprite = &mKinds.doorSprite_;
        event.animation = mKinds.doorSprite_.getCurrentAnimation();
        event.event = SpriteAnimation::EVENT_MARKER;
        event.markerId = id;
        mWorld->_portalDoorAnimCallback(&event);
    }

    DoorKinds mKinds;
    RecordingCharacter mVillain, mAgent;
    std::unique_ptr<InteractiveObject> mGoal, mDoor, mEvil;
    std::unique_ptr<World> mWorld;
};

TEST_F(WorldPortalDoorTest, DoorOfTheFirstGoalWithDoors) {
    EXPECT_EQ(mWorld->getPortalDoorSprite(), &mKinds.doorSprite_);
    EXPECT_EQ(mWorld->getPurpleSmokeSprite(), &mKinds.smokeSprite_);
    EXPECT_EQ(mWorld->showSmoke(), Vector2(4.0f, -2.0f));
    mWorld->mGoals.clear();
    EXPECT_EQ(mWorld->getPortalDoorSprite(), nullptr);
    EXPECT_EQ(mWorld->showSmoke(), Vector2(0.0f, 0.0f));
}

// Markers count only while the door plays its closing animation.
TEST_F(WorldPortalDoorTest, MarkersOfAnOpenDoorDoNothing) {
    mKinds.doorSprite_.playAnimation("OPEN");
    for (int id : {499, 500, 501}) marker(id);
    EXPECT_TRUE(mVillain.groups.empty());
    EXPECT_TRUE(mKinds.turnedEvil.empty());
    EXPECT_FALSE(mWorld->mPortalDoorEmitter->mActive);
}

TEST_F(WorldPortalDoorTest, ClosingDoorsMarkersPlayTheirPartsInTurn) {
    // The first marker comes from the door sprite itself, through the
    // callback the load gave it.
    mKinds.doorSprite_.getAnimation("CLOSED")->addMarkerEvent(0.01f, 499);
    mKinds.doorSprite_.playAnimation("CLOSED");
    mKinds.doorSprite_.update(0.05f);
    EXPECT_EQ(mVillain.groups, std::vector<std::string>{"Win once"});

    marker(500);
    ASSERT_EQ(mKinds.turnedEvil.size(), 1u);
    EXPECT_EQ(mKinds.turnedEvil[0], mEvil.get());
    EXPECT_EQ(mAgent.position, Vector2(10.0f, 20.0f) + TK::ZORB_EVIL_OBJ_OFFSET);
    EXPECT_TRUE(mKinds.smokeSprite_.mVisible);
    EXPECT_EQ(mKinds.smokeSprite_.getCurrentAnimation()->getName(), "DEFAULT");

    Quendal::ParticleEmitter& smoke = *mWorld->mPortalDoorEmitter;
    EXPECT_FALSE(smoke.mActive);
    marker(501);
    EXPECT_TRUE(smoke.mActive);
    EXPECT_EQ(smoke.mBurstsLeft, 60);
    EXPECT_EQ(smoke.getLocalPosition(), Vector2(4.0f, -2.0f));
    ASSERT_EQ(smoke.mZones.size(), 1u);
    EXPECT_EQ(smoke.mZones[0].rect, Vector2(7.0f, 14.0f)) << "a phone's smoke";
    for (int i = 0; i < 30; ++i) mWorld->update(TK::PhysicsUpdateRate);
    EXPECT_GT(smoke.mParticles.mCount, 0) << "the smoke runs with the level";
}

}  // namespace
