/*
 * Feeds doors from generators and checks the order, sharing, timing and colours of their twenty
 * lights, then the frame's fade, opening, and the handling of lost generators and bad sprite
 * indices. Fluid enters through Generator::addParticles(); the door's update() moves it into the
 * collected count of the matching input and lights the bank bit by bit. The tests therefore
 * connect a generator first, add particles next and then run many short updates before they read
 * the result.
 */
#include "GoalObjectsTestSupport.h"

#include "Interactive/Door.h"
#include "Interactive/Generator.h"
#include "World/GameConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Color;
using Quendal::Vector2;

namespace {

const float kStep = 1.0f / 60.0f;

// Foreground sprites: 0 frame, 1 door, 2 and 3 the grid corners, 4 to 7 the
// strip corners (upper left 1, lower right 1, upper left 2, lower right 2).
std::unique_ptr<Door> makeDoor(bool strips = false) {
    // The sprites must be added before setProperties(), which drops indices that point at no
    // sprite. Their order here fixes the numbers used in the property list.
    std::unique_ptr<Door> door(new Door(Vector2(0, 0), 0.0f, Vector2(1, 1)));
    addForeground(*door, Vector2(0, 0));
    addForeground(*door, Vector2(0, 0), {"CLOSED", "OPEN"});
    addForeground(*door, Vector2(-2, 5));
    addForeground(*door, Vector2(2, -5));
    addForeground(*door, Vector2(-3, 4));
    addForeground(*door, Vector2(3, 3));
    addForeground(*door, Vector2(-3, -3));
    addForeground(*door, Vector2(3, -4));
    Quendal::PropertyList list = props({{"DoorFrameIndex", "0"}, {"DoorSpriteIndex", "1"}});
    if (strips) {
        // This replaces the whole list, so a door with strips is given no DoorSpriteIndex.
        list = props({{"DoorFrameIndex", "0"}, {"LightUpperLeft1", "4"}, {"LightLowerRight1", "5"},
                      {"LightUpperLeft2", "6"}, {"LightLowerRight2", "7"}});
    } else {
        list.setValueForKey("LightUpperLeft", Quendal::Property(std::string("2")));
        list.setValueForKey("LightLowerRight", Quendal::Property(std::string("3")));
    }
    door->setProperties(list);
    return door;
}

std::unique_ptr<Generator> makeGenerator(const char* allowed = "water") {
    std::unique_ptr<Generator> generator(new Generator(Vector2(0, 0), 0.0f, Vector2(1, 1)));
    generator->setProperties(props({{"AllowedFluids", allowed}}));
    return generator;
}

void run(Door& door, int steps, float dt = kStep) {
    for (int i = 0; i < steps; ++i) door.update(dt);
}

TEST(DoorTest, LightsComeOnColumnByColumnOrStripByStrip) {
    struct Case {
        const char* name;
        bool strips;
        std::vector<int> order;
    };
    // In the grid, blocks of five run from the last to the first and rise within a block: k = 7 is
    // the third light of the second block, 10 + 2 = 12. In the strips each block of ten runs
    // downwards: k = 12 is the third light of the second strip, 19 - 2 = 17.
    const Case cases[] = {
        {.name = "grid", .strips = false, .order = {15, 16, 17, 18, 19, 10, 11, 12, 13, 14, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4}},
        {.name = "strips", .strips = true, .order = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto door = makeDoor(c.strips);
        EXPECT_EQ(c.strips, door->stripMode());
        std::vector<int> order;
        for (int k = 0; k < 20; ++k) order.push_back(door->lightOrder(k));
        EXPECT_EQ(c.order, order);
    }
}

// Each input needs 20 / inputs lit lights; the lights an input can light
// are its share of the 20, so three inputs light 6, 6 and 7 at most.
TEST(DoorTest, InputsShareTheLightsAndEachNeedsItsPart) {
    struct Case {
        const char* name;
        int inputs;
        int fedInputs;  // the first ones get 40 particles each
        int required;
        int lit;        // once the lights have caught up
        bool satisfied;
    };
    // The division drops the remainder, 20 / 3 = 6, and the result is at least 1, which matters
    // with 21 inputs, where 20 / 21 is 0. One input with its part is enough to make the door
    // active, as the case with one of two fed shows.
    const Case cases[] = {
        {.name = "one input", .inputs = 1, .fedInputs = 1, .required = 20, .lit = 20, .satisfied = true},
        {.name = "two inputs, one fed", .inputs = 2, .fedInputs = 1, .required = 10, .lit = 10, .satisfied = true},
        {.name = "three inputs", .inputs = 3, .fedInputs = 3, .required = 6, .lit = 19, .satisfied = true},
        {.name = "three inputs, two fed", .inputs = 3, .fedInputs = 2, .required = 6, .lit = 12, .satisfied = true},
        {.name = "more inputs than lights", .inputs = 21, .fedInputs = 21, .required = 1, .lit = 1, .satisfied = true},
        {.name = "nothing fed", .inputs = 2, .fedInputs = 0, .required = 10, .lit = 0, .satisfied = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto door = makeDoor();
        std::vector<std::unique_ptr<Generator>> generators;
        for (int i = 0; i < c.inputs; ++i) {
            generators.emplace_back(makeGenerator());
            door->addGenerator(generators.back().get());
        }
        // Adding a generator sets the requirement of the earlier inputs anew: with two inputs the
        // first one goes from 20 down to 10.
        for (const Door::InputData& input : door->mInputs) EXPECT_EQ(c.required, input.required);
        for (int i = 0; i < c.fedInputs; ++i) generators[size_t(i)]->addParticles(TK::FT_Water, 40, 0.0f);
        run(*door, 120);
        EXPECT_EQ(c.lit, door->mLitCount);
        EXPECT_EQ(c.satisfied, door->mActive);
        // Overflow is measured against the required count, not against the lights an input may
        // light. With three fed inputs it is 3 x (40 - 6) = 102, although 19 lights are on.
        EXPECT_EQ(c.fedInputs * (40 - c.required), door->getOverflow());
    }
}

// A burst of fluid lights the bank over several steps: a light, then a
// wait of 0.025 s before the next.
TEST(DoorTest, LightsComeOnAtMostOnePerLightStep) {
    auto door = makeDoor();
    auto generator = makeGenerator();
    door->addGenerator(generator.get());
    generator->addParticles(TK::FT_Water, 20, 0.0f);
    const float dt = 0.01f;
    std::vector<int> lit;
    for (int i = 0; i < 9; ++i) {
        door->update(dt);
        lit.push_back(door->mLitCount);
    }
    // With steps of 0.01 s the wait of 0.025 s runs out during the third step after a light, and
    // the next light comes one step later. Lights thus come on in steps 1, 5 and 9. The first two
    // are 15 and 16, the start of the grid order.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2, 3}), lit);
    EXPECT_TRUE(door->isLightOn(15));
    EXPECT_TRUE(door->isLightOn(16));
    EXPECT_FALSE(door->mActive);
}

TEST(DoorTest, FluidArrivingTwoSecondsAfterTheDoorIsFullIsNotCounted) {
    auto door = makeDoor();
    auto generator = makeGenerator();
    door->addGenerator(generator.get());
    generator->addParticles(TK::FT_Water, 20, 0.0f);
    // At 1/60 s a light comes about every third step, so the twentieth is due near step 58 and 70
    // steps leave a small margin, well inside the two seconds.
    run(*door, 70);
    ASSERT_EQ(20, door->mLitCount);
    const float fullFor = door->mAllLitTime;
    generator->addParticles(TK::FT_Water, 5, 0.0f);
    door->update(kStep);
    EXPECT_EQ(25, door->mInputs[0].collected) << "counted " << fullFor << " s after the last light";
    // The cast rounds down, so one more step is added to be sure that the two seconds have passed.
    run(*door, int((2.0f - fullFor) / kStep) + 1);
    generator->addParticles(TK::FT_Water, 5, 0.0f);
    // These five particles are lost to the door: collected stays at 25, and the overflow is 25 -
    // 20 = 5 from the earlier burst alone.
    door->update(kStep);
    EXPECT_EQ(25, door->mInputs[0].collected);
    EXPECT_EQ(5, door->getOverflow());
}

// The last input's generator picks the colours, the highest fluid deciding.
TEST(DoorTest, LightColoursFollowTheLastGeneratorsFluids) {
    struct Case {
        const char* name;
        std::vector<const char*> generators;
        Color top;
        Color bottom;
    };
    // The colours are read without an update, so addGenerator() itself must set them. In the last
    // case the water generator replaces the steam colours because it was added later.
    const Case cases[] = {
        {.name = "water", .generators = {"water"}, .top = Door::COLOR_TOP_COOL, .bottom = Door::COLOR_BOTTOM_COOL},
        {.name = "steam", .generators = {"steam"}, .top = Door::COLOR_TOP_HEAT, .bottom = Door::COLOR_BOTTOM_HEAT},
        {.name = "water and ooze", .generators = {"water blackooze"}, .top = Door::COLOR_TOP_BLKOOZE,
         .bottom = Door::COLOR_BOTTOM_BLKOOZE},
        {.name = "steam then water", .generators = {"steam", "water"}, .top = Door::COLOR_TOP_COOL,
         .bottom = Door::COLOR_BOTTOM_COOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto door = makeDoor();
        std::vector<std::unique_ptr<Generator>> generators;
        for (const char* allowed : c.generators) {
            generators.emplace_back(makeGenerator(allowed));
            door->addGenerator(generators.back().get());
        }
        EXPECT_EQ(c.top, door->mTopColor);
        EXPECT_EQ(c.bottom, door->mBottomColor);
    }
}

// Off, then on in colour a; off; on in a colour between a and b; off; on
// nearer b; off, and the normal colours are back. 0.5 s apart.
TEST(DoorTest, FlashAllLightsFlashesTogetherAndRestoresTheColours) {
    auto door = makeDoor();
    auto generator = makeGenerator("steam");
    door->addGenerator(generator.get());
    // Has to follow addGenerator(), which sets this value itself.
    door->mInputs[0].required = 100;  // stays unsatisfied: no ready pattern
    const Color a(255, 255, 255, 255), b(0, 0, 0, 255);
    door->flashAllLights(a, b, 3, true);
    EXPECT_EQ(0u, door->mLightBits);
    const float dt = 0.06f;
    std::vector<bool> on;
    std::vector<Color> colours;
    // Nine steps of 0.06 s make 0.54 s, just over the 0.5 s of a turn, so one reading falls into
    // each of the seven turns.
    for (int i = 0; i < 7 * 9; ++i) {
        door->update(dt);
        if (i % 9 == 8) {  // each turn, 0.54 s apart
            on.push_back(door->mLightBits == (1u << 20) - 1u);
            colours.push_back(door->mTopColor);
        }
    }
    EXPECT_EQ((std::vector<bool>{true, false, true, false, true, false, false}), on);
    EXPECT_EQ(a, colours[0]);
    // Each flash moves a third of the way from a to b: 255, then 255 x 2/3 = 170, then 255 x 1/3 =
    // 85. The colour b itself is not reached.
    EXPECT_EQ(Color(170, 170, 170, 255), colours[2]);
    EXPECT_EQ(Color(85, 85, 85, 255), colours[4]);
    EXPECT_EQ(Door::COLOR_TOP_HEAT, colours[5]) << "normal colours after the third flash";
    EXPECT_EQ(0, door->mFlashesLeft);
}

TEST(DoorTest, FadeDoorFadesTheFrameOutAndBackIn) {
    auto door = makeDoor();
    Quendal::Sprite* frame = door->mForegroundSprites[0].sprite;
    door->fadeDoor(true);
    door->update(kStep);
    EXPECT_EQ(Color(255, 255, 255, 255), frame->mColor) << "already in: the fade ends at once";
    EXPECT_EQ(Door::FS_NONE, door->mFadeState);

    door->fadeDoor(false);
    door->update(0.125f);
    // The fade takes 0.5 s and scales all four channels: after 0.125 s 255 x 0.75 = 191.25 is cut
    // to 191, and after 0.375 s 63.75 is cut to 63. The third step goes past the end and must stop
    // at 0.
    EXPECT_EQ(Color(191, 191, 191, 191), frame->mColor);
    door->update(0.25f);
    EXPECT_EQ(Color(63, 63, 63, 63), frame->mColor);
    door->update(0.25f);
    EXPECT_EQ(Color(0, 0, 0, 0), frame->mColor);
    EXPECT_EQ(Door::FS_NONE, door->mFadeState);
    door->fadeDoor(true);
    door->update(0.5f);
    EXPECT_EQ(Color(255, 255, 255, 255), frame->mColor);
}

TEST(DoorTest, OpensOnceWithADoorSprite) {
    auto door = makeDoor();
    EXPECT_EQ("CLOSED", currentAnimation(door->mForegroundSprites[1]));
    door->open();
    EXPECT_TRUE(door->mOpened);
    EXPECT_EQ("OPEN", currentAnimation(door->mForegroundSprites[1]));
    door->close();
    EXPECT_FALSE(door->mClosed) << "no zorb door to close";

    // With no sprites there is nothing to open, so open() must leave the flag unset instead of
    // marking the door as opened.
    Door bare(Vector2(), 0.0f, Vector2(1, 1));
    bare.open();
    EXPECT_FALSE(bare.mOpened);
}

TEST(DoorTest, DestroyedGeneratorLeavesTheInputs) {
    auto door = makeDoor();
    auto a = makeGenerator(), b = makeGenerator();
    door->addGenerator(a.get());
    door->addGenerator(b.get());
    // Only the notice is sent, the generator itself is still alive. The door must drop the input
    // at once, since it holds a plain pointer that the next update would use.
    door->notifyObjectDestroyed(a.get());
    ASSERT_EQ(1u, door->mInputs.size());
    EXPECT_EQ(b.get(), door->mInputs[0].generator);
    EXPECT_EQ(10, door->mInputs[0].required) << "the other input keeps its share";
    run(*door, 2);
    // Unlike the notice above, this is checked on both sides: the generator's own list must lose
    // the door too.
    EXPECT_TRUE(door->removeGenerator(b.get()));
    EXPECT_FALSE(door->hasGenerator(b.get()));
    EXPECT_TRUE(b->mDoors.empty());
}

TEST(DoorTest, BadSpriteIndicesAreDroppedAtLoad) {
    Door door(Vector2(), 0.0f, Vector2(1, 1));
    addForeground(door, Vector2());
    // The only sprite has index 0. LightUpperLeft names it correctly but is dropped together with
    // its bad partner 9, so the lights are not left with a single corner.
    door.setProperties(props({{"DoorSpriteIndex", "4"}, {"LightUpperLeft", "0"}, {"LightLowerRight", "9"},
                              {"SmokeSpriteIndex", "-3"}}));
    EXPECT_EQ(-1, door.mDoorSprite);
    EXPECT_EQ(-1, door.mLightUpperLeftSprite);
    EXPECT_EQ(-1, door.mLightLowerRightSprite);
    EXPECT_EQ(-1, door.mSmokeSprite);
    EXPECT_EQ(Vector2(0, 0), door.getSmokeEmitterPos());
    // Nothing is checked afterwards: the step only has to run with all of these indices at -1.
    door.update(kStep);
}

}  // namespace
