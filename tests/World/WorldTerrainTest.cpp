#include "WorldTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "World/Fluids.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include "support/PngFiles.h"

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {

const float kTerrainCellSize = 0.8f;

std::unique_ptr<World> loadWorld(const std::string& image, int maxWidth, DoneCounter& done) {
    std::unique_ptr<World> world(new World(kTerrainCellSize, maxWidth));
    world->loadLevel(image, done.callback());
    return world;
}

int liveParticles(World& world, int fluid) {
    Quendal::FluidParticleSet* set = world.mFluids->getParticlesForFluid(fluid);
    return set->mCount;
}

const World::MaterialInfo& terrainCellInfo(World& world, int column, int row) {
    return world.mMaterialGrid->mData[column + row * world.mMaterialGrid->mWidth];
}

// What the terrain step must make of each code: material, collision status,
// the fluid of a particle on the diagonal cells (-1: none) and its temperature.
struct CodeEffect {
    int material;
    int status;
    int fluid;
    float temperature;
};
const CodeEffect kEffects[12] = {
    {0, 0, -1, 0}, {1, 2, -1, 0}, {2, 2, -1, 0}, {3, 2, -1, 0}, {4, 2, -1, 0}, {5, 2, -1, 0},
    {6, 2, -1, 0}, {0, 0, 1, 0},  {0, 0, 0, 0},  {0, 0, 2, 0},  {0, 0, 2, 4},  {0, 0, 2, -4},
};

bool onDiagonal(int column, int row) { return column % 3 == row % 3; }

// The terrain codes of a committed level image, read straight from the PNG.
bool readImageCodes(const std::string& path, int& width, int& height, std::vector<int>& codes) {
    std::vector<uint8_t> data;
    if (!TestSupport::readPngRgba(path, width, height, data)) return false;
    bool ok = true;
    for (int i = 0; i < width * height; ++i) {
        const int code = exactPaletteIndex(data[size_t(i) * 4], data[size_t(i) * 4 + 1], data[size_t(i) * 4 + 2]);
        ok = ok && code >= 0;
        codes.push_back(code);
    }
    return ok;
}

// The terrain codes of a level's text source, so that an image painted from
// an older source shows up here.
bool readSourceCodes(const std::string& path, std::vector<int>& codes) {
    std::map<char, int> legend;
    std::vector<std::string> files = {std::string(TOVIK_SOURCE_DIR) + "/tools/levelpaint/sources/palette.txt", path};
    for (const std::string& file : files) {
        std::ifstream in(file);
        if (!in) return false;
        std::string line;
        bool picture = false;
        while (std::getline(in, line)) {
            if (picture) {
                for (char ch : line) {
                    if (legend.count(ch) == 0) return false;
                    codes.push_back(legend[ch]);
                }
            } else if (line == "picture") {
                picture = true;
            } else if (line.rfind("colour ", 0) == 0) {
                int r, g, b;
                std::istringstream(line.substr(8)) >> r >> g >> b;
                legend[line[7]] = exactPaletteIndex(uint8_t(r), uint8_t(g), uint8_t(b));
            }
        }
    }
    return true;
}

class WorldTerrainTest : public WorldGLTest {};

// ---------------------------------------------------------------------------
// The original levels, checked cell by cell against their images.

struct OriginalLevel {
    const char* name;
    bool hasWater, hasSteam, hasOoze, hasIce;
    size_t objects;
};

class WorldOriginalLevelTest : public WorldGLTest, public ::testing::WithParamInterface<OriginalLevel> {};

TEST_P(WorldOriginalLevelTest, TerrainImageBecomesGridMaterialsAndParticles) {
    const OriginalLevel& level = GetParam();
    const std::string file = std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/" + level.name + ".png";
    int width = 0, height = 0;
    std::vector<int> codes;
    ASSERT_TRUE(readImageCodes(file, width, height, codes)) << file << " holds colours outside the level palette";
    std::vector<int> sourceCodes;
    ASSERT_TRUE(readSourceCodes(std::string(TOVIK_SOURCE_DIR) + "/tools/levelpaint/sources/" + level.name + ".txt",
                                sourceCodes));
    EXPECT_EQ(codes, sourceCodes) << level.name << ".png was not painted from its current source";

    DoneCounter done;
    std::unique_ptr<World> world = loadWorld(std::string("/Tovik/Levels/") + level.name + ".png", 90, done);
    ASSERT_EQ(done.calls, 1);
    ASSERT_FALSE(world->mLevelLoadFailed);
    EXPECT_EQ(world->mObjects.size(), level.objects);
    EXPECT_EQ(world->getWorldlocationTag(), level.name);

    // Grid and level rectangle.
    ASSERT_EQ(world->mGrid->mColumns, width);
    ASSERT_EQ(world->mGrid->mRows, height);
    EXPECT_FLOAT_EQ(world->mBounds.Max.X, width * kTerrainCellSize / 2);
    EXPECT_FLOAT_EQ(world->mBounds.Min.Y, -height * kTerrainCellSize / 2);
    const Vector2 firstCentre = world->mGrid->getCellPos(GridCell(0, 0));
    EXPECT_NEAR(firstCentre.X, -width * kTerrainCellSize / 2 + kTerrainCellSize / 2, 1e-4);
    EXPECT_NEAR(firstCentre.Y, height * kTerrainCellSize / 2 - kTerrainCellSize / 2, 1e-4);

    // Block grid: one block more than the whole 32-cell blocks in each direction.
    EXPECT_EQ(world->mVisBlockGrid->mColumns, (width >> 5) + 1);
    EXPECT_EQ(world->mVisBlockGrid->mRows, (height >> 5) + 1);
    EXPECT_EQ(world->mVisBlockRedraw->mWidth, (width >> 5) + 1);
    EXPECT_EQ(world->mFillVBOs->mHeight, (height >> 5) + 1);
    EXPECT_NEAR(world->mVisBlockGrid->mCellWidthAbs, 32 * kTerrainCellSize, 1e-4);

    // Materials, statuses and what each cell adds, against the image.
    std::array<int, 7> expectedMaterials{}, materials{};
    std::array<int, 3> expectedParticles{};
    int expectedHot = 0, expectedCold = 0, expectedIceHeld = 0, expectedDirtHeld = 0, algae = 0, coal = 0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const int code = codes[size_t(r) * width + c];
            const CodeEffect& effect = kEffects[code];
            const World::MaterialInfo& info = terrainCellInfo(*world, c, r);
            ++expectedMaterials[size_t(effect.material)];
            ++materials[info.mMaterial];
            // The levels have no terrain too thin to keep, so the first mesh
            // build leaves every cell's material as painted.
            ASSERT_EQ(info.mMaterial, effect.material) << "cell " << c << "," << r;
            if (effect.fluid >= 0 && onDiagonal(c, r)) {
                ++expectedParticles[size_t(effect.fluid)];
                expectedHot += effect.temperature > 0;
                expectedCold += effect.temperature < 0;
            }
            expectedIceHeld += code == 3 && onDiagonal(c, r);
            expectedDirtHeld += code == 1 && onDiagonal(c, r);
            algae += code == 4;
            coal += code == 5;
        }
    }
    EXPECT_EQ(materials, expectedMaterials);
    for (int fluid = 0; fluid < 3; ++fluid) EXPECT_EQ(liveParticles(*world, fluid), expectedParticles[size_t(fluid)]);
    EXPECT_EQ(expectedParticles[1] > 0, level.hasWater);
    EXPECT_EQ(expectedParticles[0] > 0, level.hasSteam);
    EXPECT_EQ(expectedParticles[2] > 0, level.hasOoze);
    EXPECT_EQ(expectedMaterials[3] > 0, level.hasIce);

    Quendal::FluidParticleSet* ooze = world->mFluids->getParticlesForFluid(TK::FT_BlackOoze);
    int hot = 0, cold = 0;
    for (int i = 0; i <= ooze->mHighestIndex; ++i) {
        if (!ooze->mAlive[size_t(i)]) continue;
        hot += ooze->mTemperature[size_t(i)] == TK::TEMP_THRESHOLD;
        cold += ooze->mTemperature[size_t(i)] == -TK::TEMP_THRESHOLD;
    }
    EXPECT_EQ(hot, expectedHot);
    EXPECT_EQ(cold, expectedCold);
    EXPECT_EQ(int(world->mIceParticleCells.size()), expectedIceHeld);
    EXPECT_EQ(int(world->mDirtParticleCells.size()), expectedDirtHeld);
    EXPECT_EQ(int(world->mAlgaeDots.size()), algae);
    EXPECT_EQ(int(world->mCoalDots.size()), coal);
}

INSTANTIATE_TEST_SUITE_P(Levels, WorldOriginalLevelTest,
                         ::testing::Values(OriginalLevel{"sandbox", true, false, false, false, 8},
                                           OriginalLevel{"fluids_and_ice", true, true, true, true, 7},
                                           OriginalLevel{"goal_basin", false, false, false, false, 10}),
                         [](const ::testing::TestParamInfo<OriginalLevel>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Rules of the terrain step on small painted images.

// Wider images lose columns on both sides, one more on the right when the
// excess is odd; rock marks the first and last column the grid must keep.
TEST_F(WorldTerrainTest, WideImagesAreCroppedEquallyOnBothSides) {
    struct Case {
        int width, maxWidth, firstKept, lastKept;
    };
    const Case cases[] = {{100, 90, 5, 94}, {81, 80, 0, 79}, {60, 90, 0, 59}};
    for (const Case& c : cases) {
        std::string row(size_t(c.width), '1');
        row[size_t(c.firstKept)] = '2';
        row[size_t(c.lastKept)] = '2';
        DoneCounter done;
        std::unique_ptr<World> world = loadWorld(writeLevel({row, row}), c.maxWidth, done);
        ASSERT_EQ(done.calls, 1);
        const int columns = c.lastKept - c.firstKept + 1;
        ASSERT_EQ(world->mGrid->mColumns, columns) << c.width;
        for (int x = 0; x < columns; ++x) {
            const bool edge = x == 0 || x == columns - 1;
            EXPECT_EQ(terrainCellInfo(*world, x, 1).mMaterial, edge ? TK::MT_Rock : TK::MT_Dirt) << c.width << " col " << x;
        }
    }
}

TEST_F(WorldTerrainTest, BlockGridHasOneBlockMoreThanWholeBlocks) {
    for (int columns : {31, 32, 64, 65}) {
        DoneCounter done;
        std::unique_ptr<World> world = loadWorld(writeLevel({std::string(size_t(columns), '0')}), 90, done);
        EXPECT_EQ(world->mVisBlockGrid->mColumns, columns / 32 + 1) << columns;
        EXPECT_EQ(world->mVisBlockGrid->mRows, 1);
    }
}

// Particles and held particles sit on the cells where column mod 3 equals row
// mod 3; their cells stay empty.
TEST_F(WorldTerrainTest, ParticlesFollowTheDiagonalPattern) {
    DoneCounter done;
    std::unique_ptr<World> world = loadWorld(writeLevel({"000000", "000070", "000070", "300030"}), 90, done);
    ASSERT_EQ(done.calls, 1);
    EXPECT_EQ(liveParticles(*world, TK::FT_Water), 1);  // (4, 1) only
    Quendal::FluidParticleSet* water = world->mFluids->getParticlesForFluid(TK::FT_Water);
    const Vector2 expected = world->mGrid->getCellPos(GridCell(4, 1));
    EXPECT_FLOAT_EQ(water->mPos[0].X, expected.X);
    EXPECT_FLOAT_EQ(water->mPos[0].Y, expected.Y);
    EXPECT_FLOAT_EQ(water->mMass[0], TK::FluidDescriptions[TK::FT_Water].mMass);
    EXPECT_EQ(terrainCellInfo(*world, 4, 1).mMaterial, TK::MT_Empty);
    EXPECT_EQ(terrainCellInfo(*world, 4, 2).mMaterial, TK::MT_Empty);
    // Ice at (0, 3) is on the pattern and holds a particle; (4, 3) is not.
    EXPECT_EQ(world->mIceParticleCells.count(GridCell(0, 3)), 1u);
    EXPECT_EQ(world->mIceParticleCells.count(GridCell(4, 3)), 0u);
    EXPECT_EQ(terrainCellInfo(*world, 4, 3).mMaterial, TK::MT_Ice);
    EXPECT_NE(terrainCellInfo(*world, 4, 3).mCollisionStatus, World::CS_EMPTY);
}

TEST_F(WorldTerrainTest, EveryThirdCoalDotGlows) {
    DoneCounter done;
    std::unique_ptr<World> world = loadWorld(writeLevel({"55555"}), 90, done);
    ASSERT_EQ(world->mCoalDots.size(), 5u);
    const bool expected[] = {true, false, false, true, false};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(world->mCoalDots[GridCell(x, 0)].glowing, expected[x]) << x;
}

// Dots pick their texture from the world's own dot textures, so every index
// names a texture that exists.
TEST_F(WorldTerrainTest, AlgaeAndCoalDotsIndexLoadedTextures) {
    DoneCounter done;
    std::unique_ptr<World> world = loadWorld(writeLevel({"4545454545", "5454545454"}), 90, done);
    ASSERT_FALSE(world->mAlgaeTextures.empty());
    ASSERT_FALSE(world->mCoalTextures.empty());
    for (auto& entry : world->mAlgaeDots) {
        EXPECT_LT(entry.second.textureIndex, int(world->mAlgaeTextures.size()));
        EXPECT_GE(entry.second.scale[0], 1.8f);
    }
    for (auto& entry : world->mCoalDots) EXPECT_LT(entry.second.textureIndex, int(world->mCoalTextures.size()));
    EXPECT_EQ(world->mAlgaeTextures[0]->getSize().X, 8.0f);
}

// Every pixel is read as its nearest palette entry, however far off it is
// (a re-encoded image, a soft brush): none refuses the image.
TEST_F(WorldTerrainTest, ColoursAreMatchedToTheNearestPaletteEntry) {
    struct Case {
        const char* label;
        Quendal::Color pixel;
        int material;  // of the middle cell once loaded
        int water;     // water particles the level starts with
    };
    const Case cases[] = {
        {.label = "dirt, one channel rounded", .pixel = {114, 91, 49, 255}, .material = TK::MT_Dirt, .water = 0},
        {.label = "between dirt and rock, nearer dirt", .pixel = {100, 80, 58, 255}, .material = TK::MT_Dirt, .water = 0},
        {.label = "a pale ice", .pixel = {90, 190, 230, 255}, .material = TK::MT_Ice, .water = 0},
        {.label = "half-transparent ice", .pixel = {64, 208, 255, 40}, .material = TK::MT_Ice, .water = 0},
        // Nearest to the water colour: an empty cell on the diagonal with a particle.
        {.label = "magenta", .pixel = {200, 0, 200, 255}, .material = TK::MT_Empty, .water = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Dirt all round, so that the clean-up at the end of the load keeps an
        // ice or dirt middle cell whatever it is read as.
        std::vector<Quendal::Color> pixels = paletteImage({"111", "111", "111"});
        pixels[4] = c.pixel;
        const std::string image = uniquePath("soft", ".png");
        writePng(image, 3, 3, pixels);
        writeFile(image.substr(0, image.size() - 4) + ".xml", "<Objects/>");
        DoneCounter done;
        std::unique_ptr<World> world = loadWorld(image, 90, done);
        ASSERT_EQ(done.calls, 1);
        ASSERT_FALSE(world->mLevelLoadFailed);
        EXPECT_EQ(terrainCellInfo(*world, 1, 1).mMaterial, c.material);
        EXPECT_EQ(liveParticles(*world, TK::FT_Water), c.water);
    }
}

// A level that cannot be built is logged and never reported loaded, and the
// world stays safe to step and delete.
TEST_F(WorldTerrainTest, UnusableImagesFailTheLoad) {
    const std::string garbage = uniquePath("garbage", ".png");
    writeFile(garbage, "not an image at all");
    const std::string compressed = uniquePath("compressed", ".pvr");
    writeFile(compressed, "PVR!");
    struct Case {
        std::string image;
        int maxWidth;
    };
    const Case cases[] = {
        {tempDir() + "/missing_level.png", 90},
        {garbage, 90},
        {compressed, 90},
        {writeLevel({"0120"}), 0},  // a level allowed no columns
    };
    for (const Case& c : cases) {
        DoneCounter done;
        std::unique_ptr<World> world = loadWorld(c.image, c.maxWidth, done);
        EXPECT_EQ(done.calls, 0) << c.image;
        EXPECT_TRUE(world->mLevelLoadFailed) << c.image;
        EXPECT_EQ(world->mFluids, nullptr);
        world->preUpdate(1.0f / 60);
        world->update(1.0f / 60);
        world->postUpdate(1.0f / 60);
    }
}

TEST_F(WorldTerrainTest, ObjectFileIsTheImageNameWithXml) {
    DoneCounter done;
    const std::string image = writeLevel({"00"});
    std::unique_ptr<World> world = loadWorld(image, 90, done);
    EXPECT_EQ(world->mLevelXmlName, image.substr(0, image.size() - 4) + ".xml");
    EXPECT_EQ(world->mLevelImageName, image);
}

}  // namespace
