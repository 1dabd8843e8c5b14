/*
 * Loads small levels of temperature rays, mirrors and icicles, then checks what the loader wired,
 * how beams change over whole frames and what ends up on screen. Each test lists its objects as
 * entries, which become the level's XML and are loaded into a fresh world by the fixture. The test
 * then finds its objects by name, steps the world by hand and reads their fields directly. Beam
 * paths are read only after the world has been stepped.
 */
#include "WorldTestSupport.h"

#include "Data/GameSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/IcyHot.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Mirror.h"
#include "Interactive/TemperatureRay.h"
#include "World/Fluids.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {

// Time moves by this fixed amount and not by the clock, so the speed of the machine does not
// change how far a test gets.
const float kStep = 1.0f / 60.0f;

// One level object entry.
struct Entry {
    const char* name;
    int column, row;
    // A map writes the properties in key order, whatever order an entry lists them in.
    std::map<std::string, std::string> properties;
};

// Names and values go into the XML unescaped, so entries must not contain quotes, ampersands or
// angle brackets. Column comes before row: the entry "ray", 5, 30 gets the grid location 5,30.
std::string objectsXml(const std::vector<Entry>& entries) {
    std::string xml = "<Objects>\n";
    for (const Entry& e : entries) {
        xml += std::string("<Object name=\"") + e.name + "\"><GridLocation value=\"" + std::to_string(e.column) +
               "," + std::to_string(e.row) + "\"/><Properties>";
        for (const auto& p : e.properties)
            xml += "<Property name=\"" + p.first + "\" value=\"" + p.second + "\"/>";
        xml += "</Properties></Object>\n";
    }
    return xml + "</Objects>\n";
}

// The first object with the name wins, and an unknown name gives null. Callers cast and use the
// result at once, so they must ask only for names they put in their own entries.
InteractiveObject* named(World& world, const std::string& name) {
    for (InteractiveObject* object : world.mObjects) {
        if (name == object->getName()) return object;
    }
    return nullptr;
}

class WorldRaysTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        // The settings are shared by the whole process, so they are reset here to keep one test's
        // changes out of the next.
        GameSettings::resetToDefaults();
    }

    std::unique_ptr<World> load(const std::vector<Entry>& entries, int columns = 40, int rows = 40) {
        std::unique_ptr<World> world(new World(0.8f, 90));
        DoneCounter done;
        // The level is a plain grid of '0' cells, one string per row. The count is checked
        // straight after the call, so the load has to finish inside loadLevel; the counter also
        // lives only as long as this function.
        world->loadLevel(writeLevel(std::vector<std::string>(size_t(rows), std::string(size_t(columns), '0')),
                                    objectsXml(entries)),
                         done.callback());
        EXPECT_EQ(done.calls, 1);
        return world;
    }

    // One display frame as the play screen runs it.
    void frame(World& world) {
        // The corruption test makes these three calls itself to look at the beam before
        // postUpdate, so both places must keep the same order.
        world.preUpdate(kStep);
        world.update(kStep);
        world.postUpdate(kStep);
    }
};

}  // namespace

TEST_F(WorldRaysTest, LoaderMakesTheKindsAndWiresThem) {
    // The two icicles differ only in their temperature, which lets the mIcyHots check below tell
    // whether the hot one was left out.
    const std::vector<Entry> entries = {
        {"ray", 5, 30, {{"Type", "temperatureray"}, {"Filename", "/Tovik/Objects/temperature_ray.hs"},
                        {"TemperatureType", "hot"}, {"ButtonIndex", "9"}}},
        {"mirror", 20, 10, {{"Type", "mirror"}, {"Filename", "/Tovik/Objects/mirror.hs"}}},
        {"stopper", 30, 10, {{"Type", "mirror_stopper"}, {"Filename", "/Tovik/Objects/mirror_stopper.hs"}}},
        {"icicle", 10, 5, {{"Type", "icyhot"}, {"Filename", "/Tovik/Objects/icyhot.hs"}, {"ObjectType", "icicle"}}},
        {"hot", 15, 5, {{"Type", "icyhot"}, {"Filename", "/Tovik/Objects/icyhot.hs"}, {"ObjectType", "icicle"},
                        {"TemperatureType", "hot"}}},
    };
    std::unique_ptr<World> world = load(entries);
    ASSERT_EQ(world->mObjects.size(), entries.size());
    auto* ray = static_cast<TemperatureRay*>(named(*world, "ray"));
    // The cast above is unchecked, so the kind is asserted before any field that only a ray has is
    // read.
    ASSERT_EQ(ray->mObjectType, InteractiveObject::OT_TEMPERATURE_RAY);
    EXPECT_EQ(ray->mTemperatureType, TemperatureRay::TT_HOT);
    EXPECT_TRUE(ray->mStateCallback);
    EXPECT_EQ(ray->mButtonIndex, -1) << "an index with no sprite is refused";
    EXPECT_EQ(ray->mRayIndex, 1);
    EXPECT_EQ(ray->mCellSize, Vector2(world->mGrid->mCellWidthAbs, world->mGrid->mCellHeightAbs));
    EXPECT_TRUE(ray->mBeamTextures[TemperatureRay::TT_HOT]);
    EXPECT_NE(ray->mImpactSprites[0], nullptr);
    EXPECT_EQ(named(*world, "mirror")->mObjectType, InteractiveObject::OT_MIRROR);
    EXPECT_EQ(named(*world, "stopper")->mObjectType, InteractiveObject::OT_MIRROR_STOPPER);
    auto* icicle = static_cast<IcyHot*>(named(*world, "icicle"));
    EXPECT_TRUE(icicle->mStateCallback);
    EXPECT_EQ(world->mIcyHots, std::vector<IcyHot*>{icicle}) << "only the cold icicle";
    // The ray's switches reach the world's laser sounds: the hot ray starts on.
    EXPECT_EQ(world->mLaserSoundStates[TemperatureRay::TT_HOT], 1);
}

// A frame of the world with rays: a ray's beam corrupted by a sludge beam
// settles in the step's re-check passes, and the water past the crossing
// turns to black ooze at the frame's end.
TEST_F(WorldRaysTest, WorldFrameSettlesCorruptionsAndActs) {
    // The cold beam runs along row 20 from column 5 and the sludge beam along column 15, so they
    // cross in cell (15, 20). The zero start offsets keep the cold beam at the height of its
    // object, which the check on the path's Y relies on.
    std::unique_ptr<World> world =
        load({{"cold", 5, 20, {{"Type", "temperatureray"}, {"Filename", "/Tovik/Objects/temperature_ray.hs"},
                               {"RayAngle", "0"}, {"RayStartOffset", "0 0"}}},
              {"sludge", 15, 35, {{"Type", "temperatureray"}, {"Filename", "/Tovik/Objects/temperature_ray.hs"},
                                  {"TemperatureType", "sludge"}, {"RayStartOffset", "0 0"}}}});
    auto* cold = static_cast<TemperatureRay*>(named(*world, "cold"));
    const Vector2 start = cold->getWorldPosition();
    // Ten cells past the crossing and in the cold beam's row, so the particle lies in the
    // corrupted stretch.
    world->mFluids->addParticle(TK::FT_Water, TK::FluidDescriptions[TK::FT_Water].mMass,
                                world->mGrid->getCellPos(GridCell(25, 20)), 0.0f);
    world->preUpdate(kStep);
    world->update(kStep);
    // Three points are the start, the crossing and the end; without the corruption there would be
    // no middle point to check.
    ASSERT_EQ(cold->mPath.size(), 3u);
    EXPECT_NEAR(cold->mPath[1].X, world->mGrid->getCellPos(GridCell(15, 20)).X, 1e-3f);
    EXPECT_NEAR(cold->mPath[1].Y, start.Y, 1e-3f);
    // One more re-check finds nothing to change, which shows that the passes inside update ran
    // until the path was settled.
    EXPECT_FALSE(cold->worldRecheckForCorruptions());
    world->postUpdate(kStep);
    EXPECT_EQ(world->mFluids->getParticlesForFluid(TK::FT_BlackOoze)->mCount, 1);
    frame(*world);
    EXPECT_FALSE(cold->mActive) << "the effect fired the ray";
}

// Mirrors turning a cold beam twice, a matter beam with water on it, and a
// hot beam crossing a sludge one, drawn to rays.png beside the test binary.
TEST_F(WorldRaysTest, RaysPicture) {
    const std::string ray = "/Tovik/Objects/temperature_ray.hs";
    // The cold beam climbs column 6 from row 30 to the mirror in row 8, crosses to the mirror in
    // column 20 and is turned again: start, two mirrors and end make the four points expected
    // below. The hot beam climbs column 26 and meets the sludge beam running along row 16.
    std::unique_ptr<World> world = load({
        {"cold", 6, 30, {{"Type", "temperatureray"}, {"Filename", ray}, {"TemperatureType", "cold"}}},
        {"turn1", 6, 8, {{"Type", "mirror"}, {"Filename", "/Tovik/Objects/mirror.hs"}, {"Angle", "225"}}},
        {"turn2", 20, 8, {{"Type", "mirror"}, {"Filename", "/Tovik/Objects/mirror.hs"}, {"Angle", "135"}}},
        {"matter", 1, 37, {{"Type", "temperatureray"}, {"Filename", ray}, {"TemperatureType", "matter"},
                           {"Angle", "-90"}}},
        {"hot", 26, 30, {{"Type", "temperatureray"}, {"Filename", ray}, {"TemperatureType", "hot"}}},
        {"sludge", 38, 16, {{"Type", "temperatureray"}, {"Filename", ray}, {"TemperatureType", "sludge"},
                            {"Angle", "90"}}},
    });
    auto* matter = static_cast<TemperatureRay*>(named(*world, "matter"));
    auto* cold = static_cast<TemperatureRay*>(named(*world, "cold"));
    auto* hot = static_cast<TemperatureRay*>(named(*world, "hot"));
    frame(*world);
    ASSERT_GE(matter->mPath.size(), 2u);
    // Water poured onto the matter beam runs along it.
    const Vector2 a = matter->mPath[0];
    // Eight drops, 0.8 apart, start 2.5 above the beam and from 1.0 to 6.6 along it.
    for (int k = 0; k < 8; ++k) {
        const Vector2 p = a + Vector2(1.0f + 0.8f * float(k), 2.5f);
        world->mFluids->addParticle(TK::FT_Water, TK::FluidDescriptions[TK::FT_Water].mMass, p, 0.0f);
    }
    for (int i = 0; i < 20; ++i) frame(*world);
    EXPECT_GE(cold->mPath.size(), 4u) << "turned by both mirrors";
    EXPECT_TRUE(cold->mReflected);
    EXPECT_TRUE(hot->mCorrupted);
    EXPECT_GT(matter->mLocalShapes.size(), 1u);
    // None of the water fell through the beam.
    const Quendal::FluidParticleSet& water = *world->mFluids->getParticlesForFluid(TK::FT_Water);
    // mHighestIndex is itself a valid slot, hence the <=, and slots below it can be dead, so each
    // is tested before its position counts.
    for (int i = 0; i <= water.mHighestIndex; ++i) {
        if (water.mAlive[size_t(i)]) {
            EXPECT_GT(water.mPos[size_t(i)].Y, a.Y) << i;
        }
    }

    GameSettings::loadFluidTextures();
    TestSupport::GLTestContext& gl = TestSupport::GLTestContext::get();
    const Quendal::AABB& bounds = world->mBounds;
    // The camera takes in exactly the level's bounds, which is what lets the lambda below turn a
    // world position into a pixel by simple proportion.
    Vector2 centre = (bounds.Min + bounds.Max) * 0.5f;
    Vector2 size = bounds.Max - bounds.Min;
    Quendal::GraphicsGL::setViewport(0, 0, gl.width(), gl.height());
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Quendal::SpriteBatch batch;
    Quendal::SpriteBatch::setCameraProjectionMatrix(centre, size);
    // This blend adds the source colour as it is, so it expects colours already multiplied by
    // their alpha.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    world->draw(&batch, centre, size, World::DP_TERRAIN | World::DP_FLUID | World::DP_OBJECTS);
    batch.flush();
    const std::vector<uint8_t> raw = TestSupport::GLTestContext::readPixels(0, 0, gl.width(), gl.height());
    std::vector<Quendal::Color> pixels;
    int lit = 0;
    // OpenGL hands back the bottom row first while the picture starts at the top, so rows are
    // copied from last to first.
    for (int y = gl.height() - 1; y >= 0; --y) {
        for (int x = 0; x < gl.width(); ++x) {
            const uint8_t* p = &raw[(size_t(y) * size_t(gl.width()) + size_t(x)) * 4];
            pixels.push_back(Quendal::Color(p[0], p[1], p[2], 255));
            // The background's brightest channel is 0.12, about 31 of 255, so it stays far below
            // 120 and is not counted.
            if (p[0] > 120 || p[1] > 120 || p[2] > 120) ++lit;
        }
    }
    // On Linux this link names the running binary, so the picture's folder does not depend on the
    // working directory.
    const std::filesystem::path out = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "rays.png";
    writePng(out.string(), gl.width(), gl.height(), pixels);
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_GT(lit, 500) << "the beams show";
    // The hot beam shows its heat texture up to the sludge beam and the
    // sludge texture past it.
    auto at = [&](const Vector2& p) {
        const int x = int((p.X - (centre.X - size.X * 0.5f)) / size.X * float(gl.width()));
        // Measured down from the top edge to match the flipped rows: a point at centre.Y lands at
        // half the height. Points must lie inside the bounds, as the index is not clamped.
        const int y = int(((centre.Y + size.Y * 0.5f) - p.Y) / size.Y * float(gl.height()));
        return pixels[size_t(y) * size_t(gl.width()) + size_t(x)];
    };
    // The sludge beam is level, so the height of its start is also the height at which the hot
    // beam meets it.
    const float crossing = static_cast<TemperatureRay*>(named(*world, "sludge"))->mPath[0].Y;
    const Quendal::Color before = at(Vector2(hot->mPath[0].X, (hot->mPath[0].Y + crossing) * 0.5f));
    const Quendal::Color after = at(Vector2(hot->mPath[0].X, crossing + 6.0f));
    // Only the order of red and green is compared, so the check does not hang on exact texture or
    // blend values.
    EXPECT_GT(before.r, before.g);
    EXPECT_GT(after.g, after.r);
}
