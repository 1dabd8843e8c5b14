/*
 * Checks what a World holds after construction, and how it takes in a level's requirement text and
 * object file. The first two tests work on a World that has loaded nothing. The others run on
 * WorldGLTest and pass loadLevel a small image painted by writeLevel, where each digit is a
 * terrain code such as '0' for empty or '7' for water. The load is expected to end inside
 * loadLevel, so the DoneCounter is checked straight after the call and the world's members are
 * then read directly.
 */
#include "WorldTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/InteractiveObject.h"
#include "World/Fluids.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "Utilities/Logger.h"

#include <cmath>
#include <memory>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {

TEST(WorldTest, RequirementTokensSetTheStoryFlagsAndAllowedFluids) {
    struct Case {
        const char* requirements;
        bool steamGnomes, flippedGnomes;
        std::vector<std::string> allowed;
    };
    // Tokens are split at spaces and matched as whole words, so "steamgnome" sets no flag. A
    // repeated allowedFluids replaces the earlier list instead of adding to it: water and steam
    // followed by blackooze leaves blackooze alone. Without a colon and names the token leaves the
    // list empty.
    const Case cases[] = {
        {"steamgnomes flippedgnomes", true, true, {}},
        {"allowedFluids:water,steam", false, false, {"water", "steam"}},
        {"allowedFluids:water,steam allowedFluids:blackooze", false, false, {"blackooze"}},
        {"allowedFluids", false, false, {}},
        {"gnomes:2 touches:3 steamgnome", false, false, {}},
    };
    for (const Case& c : cases) {
        World world(0.8f, 90);
        std::string requirements = c.requirements;
        world.setLevelRequirements(requirements);
        EXPECT_EQ(world.mRequirements, c.requirements);
        EXPECT_EQ(world.mSteamGnomes, c.steamGnomes) << c.requirements;
        EXPECT_EQ(world.mFlippedGnomes, c.flippedGnomes) << c.requirements;
        EXPECT_EQ(world.mAllowedFluids, c.allowed) << c.requirements;
    }
}

TEST(WorldTest, ConstructionStartsFromTheDocumentedValues) {
    World world(0.8f, 89);
    EXPECT_EQ(world.mDigTouchId, -1);
    EXPECT_EQ(world.mCollectedState, -1);
    EXPECT_FLOAT_EQ(world.mSimTime, -1.0f);
    EXPECT_EQ(world.mCellsPerFrozenParticle, 3);
    EXPECT_EQ(world.mVillainDrawLayer, 1);
    EXPECT_TRUE(world.mRockTargetDirty);
    // The world was given 89 columns, but the scale is expected for 90: 0.8 * 90 = 72, so one
    // world unit spans 1/72 of the texture, about 0.0139. The Y scale has the same size with the
    // sign turned.
    EXPECT_FLOAT_EQ(world.mFillTexScaleX, 1.0f / (0.8f * 90));
    EXPECT_FLOAT_EQ(world.mFillTexScaleY, -1.0f / (0.8f * 90));
    EXPECT_EQ(world.mFillVerts.size(), size_t(TK::MATERIAL_FILL_MAX_VERTS));
    EXPECT_EQ(world.mEdgeVerts.size(), size_t(TK::MATERIAL_EDGE_MAX_VERTS));
    EXPECT_EQ(world.mMaterialColors[2].a, 255);
    EXPECT_EQ(world.mGameState->mWorld, &world);
    EXPECT_EQ(world.getWorldlocationTag(), "");
}

class WorldLoadTest : public WorldGLTest {};

// The object file gives the level its properties and its objects; an object
// whose definition cannot be read is dropped and the level loads without it.
TEST_F(WorldLoadTest, ObjectFileGivesPropertiesAndObjects) {
    const std::string definition = uniquePath("block", ".hs");
    writeFile(definition,
              "<InteractiveObject><Shapes><Shape><Point pos=\"-1 -1\"/><Point pos=\"-1 1\"/>"
              "<Point pos=\"1 1\"/><Point pos=\"1 -1\"/></Shape></Shapes></InteractiveObject>");
    // One object is placed by cell and one by world position, both sharing the definition above.
    // The third names a definition that does not exist, and the unknown element must be passed
    // over without spoiling the rest.
    const std::string objects =
        "<Objects>"
        "<Properties><Property name=\"LevelTag\" value=\"cavern\"/><Property name=\"BonusLevel\" "
        "value=\"1\"/></Properties>"
        "<Object name=\"block\"><GridLocation value=\"1,0\"/><Properties>"
        "<Property name=\"Filename\" value=\"" +
        definition +
        "\"/><Property name=\"Angle\" value=\"90\"/>"
        "</Properties></Object>"
        "<Object><AbsoluteLocation value=\"2.5 -1.5\"/><Properties>"
        "<Property name=\"Filename\" value=\"" +
        definition +
        "\"/></Properties></Object>"
        "<Object name=\"lost\"><Properties><Property name=\"Filename\" value=\"/Tovik/Objects/no_such.hs\"/>"
        "</Properties></Object>"
        "<Unknown/>"
        "</Objects>";
    World world(0.8f, 90);
    DoneCounter done;
    world.loadLevel(writeLevel({"0000", "0000"}, objects), done.callback());
    ASSERT_EQ(done.calls, 1);
    EXPECT_EQ(world.getWorldlocationTag(), "cavern");
    EXPECT_TRUE(world.mBonusLevel);
    // The object that failed has to come off the pending count too, not just the two that loaded.
    EXPECT_EQ(world.mPendingObjects, 0);
    ASSERT_EQ(world.mObjects.size(), 2u);
    EXPECT_STREQ(world.mObjects[0]->getName(), "block");
    // The second object has no name attribute and gets a number instead, here the same as its
    // index in mObjects.
    EXPECT_STREQ(world.mObjects[1]->getName(), "1");
    EXPECT_EQ(world.mObjects[0]->mWorld, &world);
    // Four columns of 0.8 centred on zero start at X = -1.6, so the centre of column 1 lies at
    // -1.6 + 1.5 * 0.8 = -0.4.
    const Vector2 cell = world.mGrid->getCellPos(GridCell(1, 0));
    EXPECT_FLOAT_EQ(world.mObjects[0]->getLocalPosition().X, cell.X);
    // The file gives angles in degrees while the node holds radians, so 90 becomes pi / 2.
    EXPECT_NEAR(world.mObjects[0]->getLocalAngle(), M_PI / 2, 1e-5);
    EXPECT_FLOAT_EQ(world.mObjects[1]->getLocalPosition().X, 2.5f);
    // The file sets no scale, so the object takes the cell size, and its shape of 2 by 2 units
    // covers two cells each way.
    EXPECT_FLOAT_EQ(world.mObjects[0]->getLocalScale().X, 0.8f);
}

// A missing or malformed object file leaves a level without objects, which
// still loads.
TEST_F(WorldLoadTest, LevelLoadsWithoutAUsableObjectFile) {
    for (const char* objects : {"", "<Things/>", "<Objects"}) {
        const std::string image = writeLevel({"11", "22"}, objects);
        // The entry without text stands for a missing file, so the XML beside the image is removed
        // before the load. The other two stay on disk, one with the wrong root element and one cut
        // off inside its tag.
        if (std::string(objects).empty()) std::remove((image.substr(0, image.size() - 4) + ".xml").c_str());
        World world(0.8f, 90);
        DoneCounter done;
        world.loadLevel(image, done.callback());
        EXPECT_EQ(done.calls, 1) << objects;
        EXPECT_TRUE(world.mObjects.empty());
        EXPECT_EQ(world.getWorldlocationTag(), "");
    }
}

// A region gives its fluid's particles inside it a start velocity.
TEST_F(WorldLoadTest, RegionsGiveTheirFluidAStartVelocity) {
    const std::string objects =
        "<Objects><Region tlCell=\"0,0\" brCell=\"2,2\"><Properties>"
        "<Property name=\"FluidType\" value=\"water\"/><Property name=\"InitialVelocity\" value=\"6 0\"/>"
        "</Properties></Region></Objects>";
    World world(0.8f, 90);
    DoneCounter done;
    world.loadLevel(writeLevel({"777777", "777777", "777777"}, objects), done.callback());
    ASSERT_EQ(done.calls, 1);
    ASSERT_EQ(world.mRegions.size(), 1u);
    Quendal::FluidParticleSet* water = world.mFluids->getParticlesForFluid(TK::FT_Water);
    int moving = 0, resting = 0;
    // mHighestIndex is itself a valid slot, hence the inclusive bound.
    for (int i = 0; i <= water->mHighestIndex; ++i) {
        // Velocity is not stored as such: it is the distance between the present and the previous
        // position, so 6 units per second shows up as 6 * PhysicsUpdateRate for one step.
        const Vector2 step = water->mPos[size_t(i)] - water->mOldPos[size_t(i)];
        // Half a cell (0.4) left of the centre of column 3 is the region's right edge. X alone
        // decides, because the region covers all three rows.
        const bool inside = water->mPos[size_t(i)].X < world.mGrid->getCellPos(GridCell(3, 0)).X - 0.4f;
        if (inside) {
            EXPECT_NEAR(step.X, 6.0f * TK::PhysicsUpdateRate, 1e-5);
            ++moving;
        } else {
            EXPECT_FLOAT_EQ(step.X, 0.0f);
            ++resting;
        }
    }
    // Water fills all 18 cells, but particles start only where column mod 3 equals row mod 3:
    // (0,0), (1,1) and (2,2) inside the region, (3,0), (4,1) and (5,2) outside.
    EXPECT_EQ(moving, 3);
    EXPECT_EQ(resting, 3);
}

// A region's or the level's number that no level means (not finite, or
// beyond what an object's numbers may be) is logged and left out, so its
// reader keeps the default: the region's water starts at rest instead of
// being frozen by a start velocity of not-a-number.
TEST_F(WorldLoadTest, RegionAndLevelNumbersOutOfRangeAreLoggedAndKeepTheirDefaults) {
    // One bad component is enough to drop the whole pair, as "6 inf" shows, and -1e9 is finite but
    // out of range. The last case proves that a good value is neither dropped nor logged.
    const struct {
        const char* velocity;
        bool kept;
    } cases[] = {
        {.velocity = "nan nan", .kept = false},
        {.velocity = "6 inf", .kept = false},
        {.velocity = "-1e9 0", .kept = false},
        {.velocity = "6 0", .kept = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.velocity);
        const std::string objects =
            std::string("<Objects><Properties><Property name=\"ShowTopEdge\" value=\"nan\"/>"
                        "<Property name=\"LevelTag\" value=\"cavern\"/></Properties>"
                        "<Region tlCell=\"0,0\" brCell=\"2,2\"><Properties>"
                        "<Property name=\"FluidType\" value=\"water\"/><Property name=\"InitialVelocity\" value=\"") +
            c.velocity + "\"/></Properties></Region></Objects>";
        World world(0.8f, 90);
        DoneCounter done;
        const int savedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        world.loadLevel(writeLevel({"777777", "777777", "777777"}, objects), done.callback());
        const std::string log = testing::internal::GetCapturedStderr();
        // The severity is shared by the whole test program, so it is put back before the first
        // ASSERT, which would leave the test at once on failure.
        Quendal::Logger::mMinimalSeverityToLog = savedSeverity;
        ASSERT_EQ(done.calls, 1);
        ASSERT_EQ(world.mRegions.size(), 1u);
        EXPECT_EQ(world.mRegions[0].properties.keyExists("InitialVelocity"), c.kept);
        EXPECT_EQ(log.find("InitialVelocity") != std::string::npos, !c.kept) << log;
        EXPECT_FALSE(world.mLevelProperties.keyExists("ShowTopEdge"));
        EXPECT_NE(log.find("ShowTopEdge"), std::string::npos) << log;
        EXPECT_EQ(world.getWorldlocationTag(), "cavern") << "a word is no number";
        Quendal::FluidParticleSet* water = world.mFluids->getParticlesForFluid(TK::FT_Water);
        for (int i = 0; i <= water->mHighestIndex; ++i) {
            const Vector2 step = water->mPos[size_t(i)] - water->mOldPos[size_t(i)];
            ASSERT_TRUE(std::isfinite(step.X) && std::isfinite(step.Y)) << i;
            if (!c.kept) {
                EXPECT_FLOAT_EQ(step.X, 0.0f) << i;
            }
        }
    }
}

// Requirements reach the game state when the load ends.
TEST_F(WorldLoadTest, RequirementsReachTheGameStateAtTheEndOfTheLoad) {
    World world(0.8f, 90);
    std::string requirements = "touches:3 steamgnomes";
    // The requirements must be set before loadLevel, since the touch limit is handed to the game
    // state during the load.
    world.setLevelRequirements(requirements);
    DoneCounter done;
    world.loadLevel(writeLevel({"00"}), done.callback());
    ASSERT_EQ(done.calls, 1);
    EXPECT_EQ(world.mGameState->mMaxTouches, 3);
    EXPECT_TRUE(world.mSteamGnomes);
}

}  // namespace
