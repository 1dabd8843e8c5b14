// The world's side of star seeds, switches, collectibles and algae hiders:
// the hollow a flip switch gets, the algae a hider grows, the finger the
// seeds follow, a dug-out collectible reported to the play screen, and the
// switches' links.

#include "WorldDiggingSupport.h"

#include "Interactive/AlgaeHider.h"
#include "Interactive/Collectible.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Utilities/PropertyList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace DigTest;
using Quendal::Vector2;

namespace {

std::vector<Vector2> square(const Vector2& centre, float half) {
    return {centre + Vector2(-half, -half), centre + Vector2(-half, half), centre + Vector2(half, half),
            centre + Vector2(half, -half)};
}

template <typename Kind>
Kind* place(World& world, const Vector2& at, float half) {
    Kind* object = new Kind(at, 0.0f, Vector2(1, 1));
    object->addShape(square(Vector2(), half));
    object->_updateGlobalShape(true);
    world.mObjects.push_back(object);
    return object;
}

using WorldStarsAndSwitchesTest = DigGLTest;

// A flip switch sits in a hollow of radius 3 centred 5 x |scale| in front of
// it (its up, turned by its angle); a momentary switch digs none.
TEST_F(WorldStarsAndSwitchesTest, FlipSwitchGetsItsHollow) {
    struct Case {
        const char* name;
        const char* type;
        bool dug;
    };
    const Case cases[] = {
        {.name = "flip", .type = "flip", .dug = true},
        {.name = "momentary", .type = "momentary", .dug = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<World> world = makeWorld(std::vector<std::string>(30, std::string(30, 'd')));
        Switch* s = place<Switch>(*world, Vector2(0.5f, -5.5f), 0.5f);
        Quendal::PropertyList properties;
        properties.setValueForKey("SwitchType", Quendal::Property(std::string(c.type)));
        s->setProperties(properties);
        world->_digSwitchHollow(s);
        // 5 x sqrt(2) above the switch: the hollow's centre cell, and one just
        // past its radius.
        const GridCell centre = world->mGrid->getCellForPos(Vector2(0.5f, -5.5f + 7.07f));
        EXPECT_EQ(cellAt(*world, centre.X, centre.Y).mMaterial, c.dug ? TK::MT_Empty : TK::MT_Dirt);
        EXPECT_EQ(cellAt(*world, centre.X, centre.Y + 3).mMaterial, TK::MT_Dirt);
        const GridCell own = world->mGrid->getCellForPos(Vector2(0.5f, -5.5f));
        EXPECT_EQ(cellAt(*world, own.X, own.Y).mMaterial, TK::MT_Dirt);
    }
}

// The hider's empty cells become algae, bottom row first, up to its count;
// with more count than empty cells inside, the nearest empty cells around
// its centre follow.
TEST_F(WorldStarsAndSwitchesTest, AlgaeHiderGrowsItsCount) {
    struct Case {
        const char* name;
        const char* count;
        int inside;  // algae cells inside its 2 x 2 cells
        int total;
    };
    const Case cases[] = {
        {.name = "fewer than its cells", .count = "3", .inside = 3, .total = 3},
        {.name = "as many as its cells", .count = "4", .inside = 4, .total = 4},
        {.name = "more than its cells", .count = "6", .inside = 4, .total = 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<World> world = makeWorld(std::vector<std::string>(10, std::string(10, '.')));
        AlgaeHider* hider = place<AlgaeHider>(*world, Vector2(0.0f, 0.0f), 1.0f);
        Quendal::PropertyList properties;
        properties.setValueForKey("AlgaeCount", Quendal::Property(std::string(c.count)));
        hider->setProperties(properties);
        world->_addAlgaeHiderAlgaeDots(hider);
        int inside = 0, total = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                if (cellAt(*world, x, y).mMaterial != TK::MT_Algae) continue;
                total += 1;
                if (x >= 4 && x <= 5 && y >= 4 && y <= 5) inside += 1;
            }
        }
        EXPECT_EQ(inside, c.inside);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(int(world->mAlgaeDots.size()), c.total);
        EXPECT_EQ(cellAt(*world, 4, 5).mMaterial, TK::MT_Algae) << "the bottom row goes first";
    }
}

// Downs and moves of any finger are followed by every seed; an up ends it.
TEST_F(WorldStarsAndSwitchesTest, SeedsFollowTheDiggingFinger) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(10, std::string(10, '.')));
    StarSeed* seed = place<StarSeed>(*world, Vector2(0.0f, 0.0f), 1.0f);
    world->mStarSeeds.push_back(seed);
    world->handleTouchDown(1, Vector2(3.0f, 3.0f));
    world->handleTouchMoved(1, Vector2(3.0f, 2.0f), Vector2(3.0f, 3.0f));
    world->_processTouchQueue();
    EXPECT_TRUE(seed->mTrackFinger);
    EXPECT_EQ(seed->mFingerPosition, Vector2(3.0f, 2.0f));
    world->handleTouchUp(1, Vector2(3.0f, 2.0f));
    world->_processTouchQueue();
    EXPECT_FALSE(seed->mTrackFinger);
}

// Digging the last dirt off a collectible tells it so; its next update
// reports it, and the world hands the play screen its id, size and colour.
TEST_F(WorldStarsAndSwitchesTest, DugOutCollectibleIsReported) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(10, std::string(10, 'd')));
    Collectible* item = place<Collectible>(*world, Vector2(0.0f, 0.0f), 0.9f);
    item->mCollectibleID = "HAT";
    world->_installStarAndSwitchCallbacks(item);
    struct Seen {
        int calls = 0;
        World::CollectedCallbackParameters record;
        void collected(void* parameters) {
            record = *static_cast<World::CollectedCallbackParameters*>(parameters);
            calls += 1;
        }
    } seen;
    world->mCollectedCallback = Quendal::makeCallback(&seen, &Seen::collected);
    world->_clearMaterialInCapsule(Vector2(-0.5f, -0.5f), Vector2(-0.5f, -0.5f), 0.6f, {TK::MT_Dirt}, false, false);
    EXPECT_EQ(item->mExposedState, Collectible::ES_PARTLY);
    world->_clearMaterialInCapsule(Vector2(-1.0f, 0.0f), Vector2(1.0f, 0.0f), 1.6f, {TK::MT_Dirt}, false, false);
    EXPECT_EQ(item->mExposedState, Collectible::ES_EXPOSED);
    EXPECT_EQ(seen.calls, 0);
    item->update(1.0f / 60.0f);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.record.collectibleId, "HAT");
    EXPECT_EQ(seen.record.position, Vector2(0.0f, 0.0f));
    EXPECT_EQ(seen.record.color, Collectible::NORMAL_COLOR);
    EXPECT_EQ(world->mCollectedState, 2);
}

// Switch links from the level file: a switch drives the object it names; a
// link from something that is no switch, or to a missing name, is left out.
TEST_F(WorldStarsAndSwitchesTest, SwitchesDriveTheObjectsTheyName) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(10, std::string(10, '.')));
    Switch* s = place<Switch>(*world, Vector2(), 0.5f);
    InteractiveObject* door = new InteractiveObject(Vector2(), 0.0f, Vector2(1, 1), true, false);
    world->mObjects.push_back(door);
    world->mObjectNames = {{"switch", s}, {"door", door}};
    world->mConnections.switches = {{"switch", "door"}, {"switch", "gone"}, {"door", "switch"}};
    world->_linkSwitches();
    EXPECT_EQ(s->mConnectedObjects, std::vector<InteractiveObject*>{door});
    s->_setState(true);
    EXPECT_EQ(door->mMotorOnRequests, 1);
}

}  // namespace
