// The first step of a level load: the terrain image becomes the level
// rectangle, the cell grid with its materials, the visual-block grids, the
// fluids with their initial particles, the algae and coal decorations and the
// cells that hold frozen particles.

#include "World/World.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/Random.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <cstdlib>

namespace Tovik {

using Quendal::randomRange;
using Quendal::Color;
using Quendal::FileManager;
using Quendal::Logger;
using Quendal::SharedPtr;
using Quendal::Texture;
using Quendal::TextureDataParameters;
using Quendal::TextureManager;
using Quendal::Vector2;

namespace {

const char* const kWorldTerrainTag = "JDQ";

// Original decorations of algae and coal cells: each dot picks one.
const char* const kAlgaeDotTextures[] = {
    "/Tovik/Textures/world_algae_dot_1.png",
    "/Tovik/Textures/world_algae_dot_2.png",
    "/Tovik/Textures/world_algae_dot_3.png",
};
const char* const kCoalDotTextures[] = {
    "/Tovik/Textures/world_coal_dot_1.png",
    "/Tovik/Textures/world_coal_dot_2.png",
    "/Tovik/Textures/world_coal_dot_3.png",
};

// One terrain code: what the cell becomes and what else it adds.
struct TerrainCode {
    // Goes into the cell's mMaterial, which decides what digging and _clearCell later do with it.
    uint8_t material;
    uint8_t collisionStatus;
    // Index into TK::FluidDescriptions. Cells with a fluid stay empty, because the fluid is
    // simulated as particles and not as a material.
    int particleFluid;  // -1: none
    float particleTemperature;
};

// Indexed by terrain code, which is the index of the palette colour nearest to the pixel, so the
// rows must keep the order of TK::LevelEditorPalette. The case numbers in _applyTerrainCode rely
// on the same order. Code 8, for instance, leaves the cell empty and adds steam.
const TerrainCode kTerrainCodes[TK::NumColorsInLevelEditorPalette] = {
    {TK::MT_Empty, World::CS_EMPTY, -1, 0.0f},
    {TK::MT_Dirt, World::CS_SOLID, -1, 0.0f},
    {TK::MT_Rock, World::CS_SOLID, -1, 0.0f},
    {TK::MT_Ice, World::CS_SOLID, -1, 0.0f},
    {TK::MT_Algae, World::CS_SOLID, -1, 0.0f},
    {TK::MT_Coal, World::CS_SOLID, -1, 0.0f},
    {TK::MT_Material6, World::CS_SOLID, -1, 0.0f},
    {TK::MT_Empty, World::CS_EMPTY, TK::FT_Water, 0.0f},
    {TK::MT_Empty, World::CS_EMPTY, TK::FT_Steam, 0.0f},
    {TK::MT_Empty, World::CS_EMPTY, TK::FT_BlackOoze, 0.0f},
    {TK::MT_Empty, World::CS_EMPTY, TK::FT_BlackOoze, TK::TEMP_THRESHOLD},
    {TK::MT_Empty, World::CS_EMPTY, TK::FT_BlackOoze, -TK::TEMP_THRESHOLD},
};

// One particle, or one held particle, on every third cell of a row, in a
// diagonal pattern.
bool onFrozenParticleDiagonal(const GridCell& cell) {
    // With a spacing of 3, cell (4, 1) qualifies since both remainders are 1, while (5, 1) does
    // not, as 2 differs from 1. Each row shifts the pattern by one cell, which spreads the
    // particles evenly.
    return cell.X % TK::CELLS_PER_FROZEN_PARTICLE == cell.Y % TK::CELLS_PER_FROZEN_PARTICLE;
}

}  // namespace

// Starts a load. The dot textures come first because the decorations made in the data callback
// pick an index from the loaded lists. Success or failure is known on return, since the callback
// runs inside getData.
void World::createGridFromFile(const std::string& imageName) {
    _loadDotTextures();
    SharedPtr<Texture> texture = TextureManager::getManager()->getTexture(imageName, SharedPtr<Quendal::Callback>(),
                                                                          FileManager::PP_EXACT_NAME, false);
    // Raised before getData, because the callback ignores any answer that arrives while the flag
    // is down.
    mWaitingForTerrain = true;
    texture->getData(Quendal::makeCallback(this, &World::createGridFromFileDataCallback));
    // Every texture answers inside getData, except a compressed one, which
    // never does: without an answer by now there are no pixels to build from.
    if (mWaitingForTerrain) {
        mWaitingForTerrain = false;
        _failLoad("the terrain image gave no pixels");
    }
}

// Builds the level from the pixels. Every step leans on the one before it: codes need the crop,
// fluids need the bounds from _buildGrids, and the cell loop needs both the grids and the fluids.
// A failed check returns before the old grids are touched.
void World::createGridFromFileDataCallback(void* parameters) {
    // Accepts one answer for each request, so a repeated or late one cannot rebuild a level that
    // is already in place.
    if (!mWaitingForTerrain) return;
    mWaitingForTerrain = false;
    const TextureDataParameters& data = *static_cast<TextureDataParameters*>(parameters);
    if (!_terrainImageUsable(data.texture, data.data.get())) return;

    const int width = int(data.texture->getSize().X);
    const int rows = int(data.texture->getSize().Y);
    int columns = width;
    int cropX = 0;
    // An image that is too wide loses the same amount on both sides. At 100 pixels with a limit of
    // 80, cropX is 10 and pixel columns 10 to 89 are used. Rows are not limited.
    if (width > mMaxGridWidth) {
        cropX = (width - mMaxGridWidth) / 2;
        columns = mMaxGridWidth;
    }
    // Reached when mMaxGridWidth is zero or negative, as the image itself has been checked to be
    // at least one pixel wide.
    if (columns < 1) {
        _failLoad("the level is allowed no columns");
        return;
    }
    std::vector<uint8_t> codes;
    _readTerrainCodes(*data.texture, *data.data, columns, rows, cropX, codes);

    _buildGrids(columns, rows);
    _allocateMeshScratch();
    // Based on the widest level allowed and not on this one's columns, so the backdrop keeps its
    // scale from level to level. A cell size of 2 and a limit of 99 give 1/200.
    mBackdropTexScale = 1.0f / (mCellSize * float(mMaxGridWidth + 1));

    Logger::printf(kWorldTerrainTag, Logger::SEV_DEBUG, "World::createGridFromFileDataCallback() - pre gl error check");
    Quendal::GraphicsGL::checkForError();

    // Takes mBounds, so it must follow _buildGrids, and it must exist before the cell loop, whose
    // fluid codes add particles to it.
    mFluids = new Fluids(TK::NUM_PARTICLES, mBounds);
    _attachFluidDrawing();
    _setupFluidCollisions();

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const GridCell cell(c, r);
            const Vector2 centre = mGrid->getCellPos(cell);
            const TerrainCode& code = kTerrainCodes[codes[size_t(c) + size_t(r) * columns]];
            // Adds only the extras of the code, such as dots, held particles and fluid. The cell's
            // own record is filled in below.
            _applyTerrainCode(codes[size_t(c) + size_t(r) * columns], cell, centre);
            MaterialInfo& info = mMaterialGrid->mData[c + r * columns];
            info.mSegmentStart = centre;
            info.mSegmentEnd = Vector2(0.0f, 0.0f);
            // Each cell starts as its own nearest edge cell, stored as the same row-by-row index
            // that addresses the grid.
            info.mNearestEdgeCell = c + r * columns;
            info.mMaterial = code.material;
            info.mCollisionStatus = code.collisionStatus;
            info.mAlgaeFeed = 0;
        }
    }

    mCutInProgress = false;
    mCutCount = 0;
    mLevelTime = 0.0f;
    // Comes last, when the grids, fluids and decorations are in place. A load that failed earlier
    // never gets here.
    loadLevelMetaFile();
}

// Reports the failure itself through _failLoad, so the caller only has to return. The size tests
// are negated comparisons, which makes a NaN side fail as well.
bool World::_terrainImageUsable(const Texture* texture, const std::vector<Color>* pixels) {
    if (texture == nullptr || pixels == nullptr || pixels->empty()) {
        _failLoad("the image has no pixels");
        return false;
    }
    const float w = texture->getSize().X;
    const float h = texture->getSize().Y;
    const size_t stride = texture->width_;
    // The pixel copy is the image padded to power-of-two sides: at least as
    // wide as the image and holding every row of it.
    if (!(w >= 1.0f) || !(h >= 1.0f) || stride < size_t(w) || pixels->size() < stride * size_t(h)) {
        Logger::printf(kWorldTerrainTag, Logger::SEV_ERROR, "level image '%s' is %g x %g with %zu pixels\n",
                       mLevelImageName.c_str(), w, h, pixels->size());
        _failLoad("the image has the wrong size");
        return false;
    }
    return true;
}

// Fills codes row by row with one palette index for each kept cell. Rows are stepped by the padded
// texture width and not by the image width: if a 100 pixel image is padded to 128, row 2 starts at
// pixel 256.
void World::_readTerrainCodes(const Texture& texture, const std::vector<Color>& pixels, int columns, int rows,
                              int cropX, std::vector<uint8_t>& codes) {
    codes.assign(size_t(columns) * rows, 0);
    const size_t stride = texture.width_;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Every pixel takes the nearest palette colour, so an image that
            // was re-encoded or painted with a soft brush still reads.
            const Color& pixel = pixels[size_t(c + cropX) + size_t(r) * stride];
            int index = 0;
            Color::getClosestColor(pixel, index, TK::LevelEditorPalette, TK::NumColorsInLevelEditorPalette);
            // An index past the palette counts as empty.
            codes[size_t(c) + size_t(r) * columns] =
                uint8_t(index >= 0 && index < TK::NumColorsInLevelEditorPalette ? index : 0);
        }
    }
}

// Centres the level on the origin and replaces all grids. Row 0 is the top row: the grids start at
// the top left corner and get a negative height, so a growing row number means a falling Y.
void World::_buildGrids(int columns, int rows) {
    const float s = mCellSize;
    const Vector2 halfSize(float(columns) * s * 0.5f, float(rows) * s * 0.5f);
    mBounds = Quendal::AABB(Vector2(-halfSize.X, -halfSize.Y), halfSize);
    const Vector2 topLeft(mBounds.Min.X, mBounds.Max.Y);

    delete mGrid;
    delete mMaterialGrid;
    delete mCollisionGrid;
    mGrid = new Grid(topLeft, float(columns) * s, -float(rows) * s, columns, rows);
    mMaterialGrid = new IndexGrid<MaterialInfo>(columns, rows);
    mCollisionGrid = new IndexGrid<int>(columns, rows);

    const int blockCells = 1 << TK::VIS_BLOCK_SHIFT_SIZE;
    // The extra block holds the cells left over by the shift. If blocks were 16 cells wide, 40
    // columns would need 3 blocks, and 32 columns would also get 3, the last one empty.
    const int blockColumns = (columns >> TK::VIS_BLOCK_SHIFT_SIZE) + 1;
    const int blockRows = (rows >> TK::VIS_BLOCK_SHIFT_SIZE) + 1;
    delete mVisBlockGrid;
    delete mVisBlockRedraw;
    // A reloaded world gives back the buffers of its earlier level first.
    _cleanupVboVao();
    delete mFillVBOs;
    delete mEdgeVBOs;
    // Sized from whole blocks, so this grid can reach past the level's right and bottom edges
    // while its top left corner stays aligned with the cell grid.
    mVisBlockGrid = new Grid(topLeft, float(blockCells) * s * float(blockColumns),
                             -(float(blockCells) * s * float(blockRows)), blockColumns, blockRows);
    mVisBlockRedraw = new IndexGrid<int>(blockColumns, blockRows);
    mFillVBOs = new IndexGrid<std::map<int, VBOData>>(blockColumns, blockRows);
    mEdgeVBOs = new IndexGrid<std::map<int, VBOData>>(blockColumns, blockRows);
}

// The mesher's work buffers are sized for one visual block and kept for the
// life of the world.
void World::_allocateMeshScratch() {
    // The size depends only on a constant, so a reload with other dimensions can keep using the
    // same buffers.
    if (mMeshScratch != nullptr) return;
    const int n = (1 << TK::VIS_BLOCK_SHIFT_SIZE) * (1 << TK::VIS_BLOCK_SHIFT_SIZE);
    mMeshScratch = new StripNode[n];
    mMeshScratchIndices = new Vector2[n];
    mMeshScratchSize = n;
}

// Codes 0, 2 and 6 reach the default branch and add nothing, because their table row has no fluid.
// Dirt and ice only mark the cells that hold a frozen particle, and the marks go when _clearCell
// removes the cell.
void World::_applyTerrainCode(int code, const GridCell& cell, const Vector2& centre) {
    switch (code) {
        case 1:
            if (onFrozenParticleDiagonal(cell)) mDirtParticleCells[cell] = 1;
            break;
        case 3:
            if (onFrozenParticleDiagonal(cell)) mIceParticleCells[cell] = 1;
            break;
        case 4:
            // Overwrites the zero phase that _addAlgaeDot sets, so that algae from the image do
            // not all move in step.
            _addAlgaeDot(cell).phase = randomRange(0.5f, 30.5f);
            break;
        case 5:
            _addCoalDot(cell);
            break;
        default: {
            const TerrainCode& info = kTerrainCodes[code];
            if (info.particleFluid >= 0 && onFrozenParticleDiagonal(cell)) {
                const float mass = TK::FluidDescriptions[info.particleFluid].mMass;
                mFluids->addParticle(info.particleFluid, mass, centre, info.particleTemperature);
            }
            break;
        }
    }
}

// Makes or resets the dot of a cell and returns the stored entry, so that a caller can still
// adjust it. With no textures loaded the index is drawn from 0 to 4 instead, which avoids a
// remainder by zero.
World::AlgaeDot& World::_addAlgaeDot(const GridCell& cell) {
    const int count = int(mAlgaeTextures.size());
    const int textureIndex = count > 0 ? rand() % count : rand() % 5;
    const int angleSeed = rand();
    const int scaleSeed = rand();
    const int speedSeed = rand();

    AlgaeDot& dot = mAlgaeDots[cell];
    dot.position = mGrid->getCellPos(cell);
    dot.textureIndex = textureIndex;
    // Whole degrees turned into radians: 90 becomes about 1.571.
    dot.angle = float(angleSeed % 360) * 0.017453292f;
    dot.angle2 = dot.angle;
    // Gives 1.8 to 3.087 in steps of 0.013, and all parts of the scale start equal.
    const float scale = float(scaleSeed % 100) * 0.013f + 1.8f;
    for (float& s : dot.scale) s = scale;
    dot.phase = 0.0f;
    dot.speed = float(speedSeed % 25) * 0.0001f + 0.01f;
    return dot;
}

// Works like _addAlgaeDot, but also gives the dot a glow. The random draws come before the map is
// touched, in a fixed order.
World::CoalDot& World::_addCoalDot(const GridCell& cell) {
    const int count = int(mCoalTextures.size());
    const int textureIndex = count > 0 ? rand() % count : rand() % 5;
    const int angleSeed = rand();
    const int scaleSeed = rand();
    const int phaseSeed = rand();
    // Counted before the entry is made, so that a cell drawn again does not
    // count itself.
    const size_t dotsBefore = mCoalDots.size() - (mCoalDots.count(cell) != 0 ? 1 : 0);

    CoalDot& dot = mCoalDots[cell];
    dot.position = mGrid->getCellPos(cell);
    dot.textureIndex = textureIndex;
    dot.angle = float(angleSeed % 360) * 0.017453292f;
    const float scale = float(scaleSeed % 100) * 0.013f + 1.8f;
    dot.scale[0] = scale;
    dot.scale[1] = scale;
    dot.color = Color(255, 255, 255, 255);
    // Lies between 0 and 0.4, so glowing dots start at different points of their rise.
    dot.phase = float(phaseSeed % 10001) * 0.00004f;
    dot.glowRising = true;
    // One dot in three glows: those made when 0, 3, 6 and so on others exist.
    dot.glowing = dotsBefore % 3 == 0;
    return dot;
}

// Each list is filled once and then kept, so loading another level in the same world does not ask
// for the textures again.
void World::_loadDotTextures() {
    TextureManager* textures = TextureManager::getManager();
    if (mAlgaeTextures.empty()) {
        for (const char* name : kAlgaeDotTextures) mAlgaeTextures.push_back(textures->getTexture(name));
    }
    if (mCoalTextures.empty()) {
        for (const char* name : kCoalDotTextures) mCoalTextures.push_back(textures->getTexture(name));
    }
}

// Logs and raises the flag but does not stop anything: the caller must return by itself.
void World::_failLoad(const char* reason) {
    Logger::printf(kWorldTerrainTag, Logger::SEV_ERROR, "level '%s' failed to load: %s\n", mLevelImageName.c_str(),
                   reason);
    mLevelLoadFailed = true;
}

}  // namespace Tovik
