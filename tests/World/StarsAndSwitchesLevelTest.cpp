// The shipped level "stars_and_switches" loaded as the game loads it: every
// object of the family gets its callbacks, the switch drives the plank and
// the hider grows its algae.

#include "WorldTestSupport.h"

#include "Interactive/AlgaeHider.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "World/IndexGrid.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {

// Walks the world's object list and returns the first object with this type code, or null when
// none has it. The cast is not checked at run time, so Kind must be the class that belongs to the
// code passed in.
template <typename Kind>
Kind* firstOfKind(World& world, int type) {
    for (InteractiveObject* object : world.mObjects) {
        if (object->mObjectType == type) return static_cast<Kind*>(object);
    }
    return nullptr;
}

using StarsAndSwitchesLevelTest = WorldGLTest;

TEST_F(StarsAndSwitchesLevelTest, LoadsItsObjectsWiredToTheWorld) {
    World world(0.8f, 90);
    DoneCounter done;
    world.loadLevel("/Tovik/Levels/stars_and_switches.png", done.callback());
    ASSERT_EQ(done.calls, 1);
    StarSeed* seed = firstOfKind<StarSeed>(world, InteractiveObject::OT_STAR_SEED);
    Switch* flip = firstOfKind<Switch>(world, InteractiveObject::OT_SWITCH);
    Bomb* bomb = firstOfKind<Bomb>(world, InteractiveObject::OT_BOMB);
    Collectible* kettle = firstOfKind<Collectible>(world, InteractiveObject::OT_COLLECTIBLE);
    AlgaeHider* hider = firstOfKind<AlgaeHider>(world, InteractiveObject::OT_ALGAE_HIDER);
    // Stops the test when a lookup came back null, because the checks below dereference these
    // pointers.
    ASSERT_TRUE(seed && flip && bomb && kettle && hider);

    EXPECT_EQ(world.mStarSeeds, std::vector<StarSeed*>{seed});
    EXPECT_TRUE(seed->mStateListener && seed->mGoalListener);
    EXPECT_EQ(seed->mGnomeSprites[0], 2) << "the gnome pair of the object file";
    EXPECT_TRUE(flip->mStateCallback && bomb->mStateCallback && kettle->mCollectedListener);
    // The count must be asserted first, since the next check reads element 0 and an empty list has
    // none.
    ASSERT_EQ(flip->mConnectedObjects.size(), 1u);
    EXPECT_STREQ(flip->mConnectedObjects[0]->getName(), "plank");
    EXPECT_EQ(kettle->mCollectibleID, "COLL_KETTLE");

    EXPECT_EQ(hider->mCells.size(), 8u);
    int algae = 0;
    // The material array is stored row after row, so a cell sits at X + Y * width: in a grid 20
    // wide, cell (3, 2) is element 43. Each comparison adds 1 when true, which makes the sum a
    // count of algae cells.
    for (const GridCell& cell : hider->mCells)
        algae += world.mMaterialGrid->mData[cell.X + cell.Y * world.mMaterialGrid->mWidth].mMaterial == TK::MT_Algae;
    EXPECT_EQ(algae, 8);
}

}  // namespace
