#include "GoalObjectsTestSupport.h"
#include "ObjectSoundTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/Bomb.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/ParticleDescription.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Vector2;

namespace {

const float kFlashHz = 500.0f;    // group 60
const float kExplodeHz = 900.0f;  // group 61

class BombTest : public ObjectSoundTest::GroupTonesTest {
protected:
    static constexpr const char* kAllAnimations = "all";

    void SetUp() override {
        GroupTonesTest::SetUp();
        useGroups({{Bomb::kFlashSoundGroup, kFlashHz}, {Bomb::kExplodeSoundGroup, kExplodeHz}});
        mFluids.reset(new Fluids(8, Quendal::AABB(Vector2(-20, -20), Vector2(20, 20))));
        freshBomb();
    }
    // kAllAnimations, one animation of that name, or (null) no foreground
    // sprite at all.
    void freshBomb(const char* onlyAnimation = kAllAnimations) {
        mReports.clear();
        mBomb.reset(new Bomb(Vector2(0, 0), 0.0f, Vector2(1, 1)));
        mBomb->addShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
        if (onlyAnimation == kAllAnimations) {
            addForeground(*mBomb, Vector2(), {"BOMB_IDLE_0", "BOMB_IDLE_1", "BOMB_FLASH", "BOMB_EXPLODE"});
        } else if (onlyAnimation != nullptr) {
            addForeground(*mBomb, Vector2(), {onlyAnimation});
        }
        mBomb->_initFinished();
        mBomb->mStateCallback = Quendal::makeCallback(this, &BombTest::report);
    }
    void report(void* parameters) {
        const World::BombStateChange& record = *static_cast<World::BombStateChange*>(parameters);
        EXPECT_EQ(record.bomb, mBomb.get());
        mReports.push_back(record.state);
    }
    // A water particle just inside the right edge, moving in.
    bool touch(float& x) {
        const int index = mFluids->addParticle(TK::FT_Water, 1.0f, Vector2(0.9f, 0.0f), Vector2(1.0f, 0.0f), 0.0f);
        bool absorbed = false;
        mBomb->particleHasCollided(mFluids.get(), ParticleDescription(TK::FT_Water, index), 0, absorbed);
        x = mFluids->getParticlesForFluid(TK::FT_Water)->mPos[size_t(index)].X;
        mFluids->removeParticle(ParticleDescription(TK::FT_Water, index));
        return absorbed;
    }
    // The sprite reports that its current animation has ended.
    void finishAnimation() {
        Quendal::SpriteCallbackParameters event;
        event.sprite = sprite();
        event.animation = sprite()->getCurrentAnimation();
        event.event = Quendal::SpriteAnimation::EVENT_STOPPED;
        mBomb->_explosionAnimationFinished(&event);
    }
    Quendal::Sprite* sprite() { return mBomb->mForegroundSprites[0].sprite; }

    std::unique_ptr<Fluids> mFluids;
    std::unique_ptr<Bomb> mBomb;
    std::vector<int> mReports;
};

// Water in the first 0.1 s is only pushed out; the first particle after it
// arms the bomb; an armed bomb counts nothing more and pushes particles out.
TEST_F(BombTest, AbsorbsOnlyAfterItsFirstTenthOfASecondAndOnlyWhileIdle) {
    float x = 0.0f;
    EXPECT_FALSE(touch(x));
    EXPECT_GE(x, 1.0f - 1e-5f) << "pushed out to the surface";
    EXPECT_EQ(mBomb->mState, Bomb::BS_IDLE);
    mBomb->update(0.1f);
    EXPECT_TRUE(touch(x));
    EXPECT_EQ(mBomb->mState, Bomb::BS_ARMED);
    EXPECT_EQ(currentAnimation(mBomb->mForegroundSprites[0]), "BOMB_FLASH");
    EXPECT_EQ(mReports, std::vector<int>{Bomb::BS_ARMED});
    mBomb->update(0.2f);
    EXPECT_FALSE(touch(x)) << "an armed bomb counts no more particles";
    EXPECT_GE(x, 1.0f - 1e-5f);
    EXPECT_EQ(mBomb->mAbsorbedCount, 0);
}

// Slowly armed it flashes (group 60), then explodes (group 61); a blast arms
// it straight into its explosion with group 61. Either way it reports 2, 3
// and 4 and is dead after the step that follows the explosion.
TEST_F(BombTest, ArmsFlashesExplodesAndDies) {
    struct Case {
        const char* name;
        bool immediately;
        const char* first;
        float firstHz;
    };
    const Case cases[] = {
        {.name = "slowly", .immediately = false, .first = "BOMB_FLASH", .firstHz = kFlashHz},
        {.name = "in a blast", .immediately = true, .first = "BOMB_EXPLODE", .firstHz = kExplodeHz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshBomb();
        mBomb->setToExplode(c.immediately);
        EXPECT_EQ(currentAnimation(mBomb->mForegroundSprites[0]), c.first);
        EXPECT_NEAR(playedTone(), c.firstHz, c.firstHz * 0.03);
        mBomb->setToExplode(true);
        EXPECT_EQ(playedTone(), 0.0) << "arming an armed bomb changes nothing";
        if (!c.immediately) {
            finishAnimation();
            EXPECT_EQ(currentAnimation(mBomb->mForegroundSprites[0]), "BOMB_EXPLODE");
            EXPECT_NEAR(playedTone(), kExplodeHz, kExplodeHz * 0.03);
        }
        EXPECT_EQ(mReports, std::vector<int>{Bomb::BS_ARMED});
        finishAnimation();
        EXPECT_EQ(mReports, (std::vector<int>{Bomb::BS_ARMED, Bomb::BS_EXPLODED}));
        EXPECT_FALSE(mBomb->mDead);
        mBomb->update(1.0f / 60.0f);
        EXPECT_EQ(mReports, (std::vector<int>{Bomb::BS_ARMED, Bomb::BS_EXPLODED, Bomb::BS_FINISHED}));
        EXPECT_TRUE(mBomb->mDead);
    }
}

// A bomb with nothing to animate its fuse still goes off: armed, it explodes
// in the next step and is gone in the one after, as an animated bomb does
// once its animations end.
TEST_F(BombTest, ABombWithoutItsFuseAnimationsStillExplodes) {
    struct Case {
        const char* name;
        const char* onlyAnimation;
        bool flashEnds;  // the flash plays and must end first
    };
    const Case cases[] = {
        {.name = "no foreground sprite", .onlyAnimation = nullptr, .flashEnds = false},
        {.name = "a sprite without the fuse animations", .onlyAnimation = "BOMB_IDLE_0", .flashEnds = false},
        {.name = "a flash but no explosion", .onlyAnimation = "BOMB_FLASH", .flashEnds = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshBomb(c.onlyAnimation);
        mBomb->setToExplode(false);
        EXPECT_EQ(mReports, std::vector<int>{Bomb::BS_ARMED});
        if (c.flashEnds) {
            mBomb->update(1.0f / 60.0f);
            EXPECT_EQ(mReports, std::vector<int>{Bomb::BS_ARMED}) << "the flash still plays";
            finishAnimation();
        }
        mBomb->update(1.0f / 60.0f);
        EXPECT_EQ(mReports, (std::vector<int>{Bomb::BS_ARMED, Bomb::BS_EXPLODED}));
        EXPECT_FALSE(mBomb->mDead);
        mBomb->update(1.0f / 60.0f);
        EXPECT_EQ(mReports, (std::vector<int>{Bomb::BS_ARMED, Bomb::BS_EXPLODED, Bomb::BS_FINISHED}));
        EXPECT_TRUE(mBomb->mDead);
    }
}

}  // namespace
