// Material blocks: the connected bodies of one terrain material, melted back
// into fluid, turned into fluid or into another material, and discs of new
// material painted into empty cells.

#include "World/World.h"

#include "Graphics/Particles/ParticleSet.h"
#include "Math/Random.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Tovik {

using Quendal::randomRange;
using Quendal::randomChance;
using Quendal::Logger;
using Quendal::Vector2;

namespace {

const char* const kWorldBlocksTag = "JDQ";

// Blocks smaller than this change without a sound.
const size_t kBlockSoundMinimum = 8;
const int kBlockSoundGroup = 51;

// A vector of length 1e-8 or less comes back unchanged instead of being divided, so a zero vector
// stays zero and never turns into NaN.
Vector2 unit(const Vector2& v) {
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

// A plain range test, which relies on the material values running without gaps from MT_Empty to
// MT_Material6. The writers below call it before narrowing a material to uint8_t, so an
// out-of-range value is rejected rather than wrapped.
bool isMaterial(int material) { return material >= TK::MT_Empty && material <= TK::MT_Material6; }

// Called once per block after its cells have changed, so a large block makes one sound instead of
// one per cell. A block of 7 cells is silent, one of 8 is heard.
void playBlockSound(const std::set<GridCell>& block) {
    if (block.size() >= kBlockSoundMinimum)
        Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kBlockSoundGroup, 1.0f, 1.0f);
}

}  // namespace

// Covers the null grids as well as the bounds, so callers that pass this test index mMaterialGrid
// and use mGrid without further checks.
bool World::_isCellInGrid(const GridCell& cell) const {
    return mGrid != nullptr && mMaterialGrid != nullptr && cell.X >= 0 && cell.X < mGrid->mColumns && cell.Y >= 0 &&
           cell.Y < mGrid->mRows;
}

// Any traversal finds the same block, since it is a set; an explicit stack
// keeps a large block from nesting as deep as its size.
void World::_findMaterialPool(const GridCell& cell, TK::MaterialType material, std::set<GridCell>& block) {
    // The start cell joins the block without a test of its own material, so callers pass the
    // material read from that very cell. An outside cell leaves the block as it was.
    if (!_isCellInGrid(cell)) return;
    const int columns = mGrid->mColumns;
    const int rows = mGrid->mRows;
    // Does no bounds check; each call below tests the grid border first, and that order must stay.
    auto sameMaterial = [&](int x, int y) { return mMaterialGrid->mData[x + y * columns].mMaterial == material; };
    std::vector<GridCell> open(1, cell);
    while (!open.empty()) {
        const GridCell c = open.back();
        open.pop_back();
        // A cell can be pushed by several neighbours before it is popped. The failed insert drops
        // the repeats, and this is also what ends the walk. Only the four side neighbours are
        // followed, so cells touching at a corner belong to separate blocks.
        if (!block.insert(c).second) continue;
        if (c.Y > 0 && sameMaterial(c.X, c.Y - 1)) open.push_back(GridCell(c.X, c.Y - 1));
        if (c.Y < rows - 1 && sameMaterial(c.X, c.Y + 1)) open.push_back(GridCell(c.X, c.Y + 1));
        if (c.X > 0 && sameMaterial(c.X - 1, c.Y)) open.push_back(GridCell(c.X - 1, c.Y));
        if (c.X < columns - 1 && sameMaterial(c.X + 1, c.Y)) open.push_back(GridCell(c.X + 1, c.Y));
    }
}

// Returns the size of the connected block whether or not anything melted; 0 means the cell was
// outside the grid.
int World::changeMaterialPoolTemperature(const GridCell& cell, TempChange change) {
    if (!_isCellInGrid(cell)) return 0;
    const int material = mMaterialGrid->mData[cell.X + cell.Y * mGrid->mColumns].mMaterial;
    std::set<GridCell> block;
    _findMaterialPool(cell, TK::MaterialType(material), block);
    if (change != TC_HEAT || material != TK::MT_Ice) return int(block.size());

    // The block was collected in full beforehand, so clearing cells here cannot cut off parts not
    // yet reached.
    for (const GridCell& c : block) {
        auto held = mIceParticleCells.find(c);
        if (held != mIceParticleCells.end()) {
            Logger::printf(kWorldBlocksTag, Logger::SEV_DEBUG, "water count for cell [%d,%d] --> %d\n", c.X, c.Y,
                           held->second);
            const Vector2 centre = mGrid->getCellPos(c);
            // One particle back whatever the count: the ice held the water,
            // not every particle that froze into it.
            if (held->second > 0 && mFluids != nullptr)
                mFluids->addParticle(TK::FT_Water, TK::FluidDescriptions[TK::FT_Water].mMass, centre, 0.0f);
            // Effects appear only where the cell had an entry in mIceParticleCells, even one with
            // a count of 0; other ice cells just vanish.
            _addMeltEffects(centre);
            mIceParticleCells.erase(held);
        }
        _clearCell(c);
    }
    playBlockSound(block);
    return int(block.size());
}

// An ice shard flying off and a puff of white rising from a melting cell.
void World::_addMeltEffects(const Vector2& centre) {
    if (randomChance(0.3f)) {
        const float x = randomRange(-1.0f, 1.0f);
        const float y = randomRange(-1.0f, 1.0f);
        const Vector2 u = unit(Vector2(x, y));
        const float life = randomRange(0.5f, 1.0f);
        const float spin = randomRange(-3.0f, 3.0f);
        const int texture = 59 + std::rand() % 2;
        int added = -1;
        // The null test comes first and short-circuits; added is used as an index only after
        // addParticle has succeeded.
        if (mEffectParticles != nullptr && mEffectParticles->addParticle(1.0f, centre, centre - u * 0.1f, 0.0f,
                                                                         Vector2(5.0f, 5.0f), Vector2(), Vector2(),
                                                                         life, spin, texture, added)) {
            Quendal::Particle& shard = mEffectParticles->mParticles[size_t(added)];
            shard.mAngle = randomRange(0.0f, 360.0f);
            shard.mUserFlag = false;
            shard.mEndSize = Vector2(0.0f, 0.0f);
        }
    }
    if (randomChance(0.4f)) {
        // The angle tilts the offset slightly away from the negative y axis: a = 0 with l = 0.2
        // gives (0, -0.2), and the largest sideways part is about sin(0.1) * 0.22 = 0.022.
        const float a = randomRange(-0.1f, 0.1f);
        const float l = randomRange(0.13f, 0.22f);
        const float life = randomRange(0.5f, 0.8f);
        const float spin = randomRange(-3.0f, 3.0f);
        int added = -1;
        if (mEffectParticles != nullptr &&
            mEffectParticles->addParticle(1.0f, centre, centre + Vector2(std::sin(a) * l, -std::cos(a) * l), 0.0f,
                                          Vector2(5.0f, 5.0f), Vector2(), Vector2(), life, spin, 36, added)) {
            Quendal::Particle& puff = mEffectParticles->mParticles[size_t(added)];
            puff.mAngle = randomRange(0.0f, 360.0f);
            puff.mUserFlag = false;
            puff.mEndSize = Vector2(0.0f, 0.0f);
        }
    }
}

// The block is found from the cell's own material, while the material argument only selects which
// map of held particles is consulted, so the two need to agree for the counts to be found.
int World::changeMaterialToPoolType(const GridCell& cell, TK::MaterialType material, TK::FluidType fluid) {
    if (!_isCellInGrid(cell)) return 0;
    std::set<GridCell> block;
    _findMaterialPool(cell, TK::MaterialType(mMaterialGrid->mData[cell.X + cell.Y * mGrid->mColumns].mMaterial),
                      block);
    std::map<GridCell, int>* heldCells =
        material == TK::MT_Ice ? &mIceParticleCells : (material == TK::MT_Dirt ? &mDirtParticleCells : nullptr);
    // Only ice and dirt have held particles to give back; for another material the block is
    // counted but left standing.
    if (heldCells == nullptr) return int(block.size());
    // Checked before the loop because fluid indexes FluidDescriptions; a bad value leaves the
    // terrain untouched.
    if (fluid < 0 || fluid >= TK::NumFluidTypes) {
        Logger::printf(kWorldBlocksTag, Logger::SEV_ERROR, "World::changeMaterialToPoolType: no fluid %d\n",
                       int(fluid));
        return int(block.size());
    }

    for (const GridCell& c : block) {
        auto held = heldCells->find(c);
        if (held != heldCells->end()) {
            if (fluid == TK::FT_BlackOoze)
                Logger::printf(kWorldBlocksTag, Logger::SEV_DEBUG, "sludge count for cell [%d,%d] --> %d\n", c.X, c.Y,
                               held->second);
            // A cell holding 5 particles yields one, just as a cell holding 1 does. Cells with no
            // entry are cleared without yielding fluid.
            if (held->second > 0 && mFluids != nullptr)
                mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, mGrid->getCellPos(c), 0.0f);
            heldCells->erase(held);
        }
        _clearCell(c);
    }
    playBlockSound(block);
    return int(block.size());
}

// The argument from does not filter the block; it only decides how the held particle counts are
// carried over when the target is dirt.
int World::changeMaterialToDifferentMaterialType(const GridCell& cell, TK::MaterialType from, TK::MaterialType to) {
    if (!_isCellInGrid(cell)) return 0;
    if (!isMaterial(to)) {
        Logger::printf(kWorldBlocksTag, Logger::SEV_ERROR,
                       "World::changeMaterialToDifferentMaterialType: no material %d\n", int(to));
        return 0;
    }
    std::set<GridCell> block;
    _findMaterialPool(cell, TK::MaterialType(mMaterialGrid->mData[cell.X + cell.Y * mGrid->mColumns].mMaterial),
                      block);
    for (const GridCell& c : block) {
        // The material is overwritten in place rather than through _clearCell, so the cell has to
        // be flagged for redraw here.
        mMaterialGrid->mData[c.X + c.Y * mGrid->mColumns].mMaterial = uint8_t(to);
        _flagCellForRedraw(c);
        if (to != TK::MT_Dirt) continue;
        // Held particles follow the cell into its new material.
        if (from == TK::MT_Ice) {
            auto held = mIceParticleCells.find(c);
            if (held != mIceParticleCells.end()) {
                mDirtParticleCells[c] = held->second;
                mIceParticleCells.erase(held);
            }
        } else if (from == TK::MT_Empty) {
            // A missing entry starts at 0, so a newly filled cell ends up holding 1.
            mDirtParticleCells[c] += 1;
        }
    }
    playBlockSound(block);
    return int(block.size());
}

void World::createAreaOfMaterialAtPosition(const Vector2& position, TK::MaterialType material, float radius) {
    // A radius of zero, below it or not a number reaches no cell.
    if (mGrid == nullptr || mMaterialGrid == nullptr || !(radius > 0.0f)) return;
    if (!isMaterial(material)) {
        Logger::printf(kWorldBlocksTag, Logger::SEV_ERROR, "World::createAreaOfMaterialAtPosition: no material %d\n",
                       int(material));
        return;
    }
    // Half-width of the search window in cells. With square cells of side 1, a radius of 2.5 gives
    // n = 3, a window of 7 by 7 cells around the centre.
    const int n = int(std::ceil(radius / std::max(mGrid->mCellWidthAbs, mGrid->mCellHeightAbs)));
    const GridCell c = mGrid->getCellForPos(position);
    const float radiusSquared = radius * radius;
    // Clamping both ends keeps the index valid when the disc hangs over the grid border.
    for (int x = std::max(0, c.X - n); x <= std::min(mGrid->mColumns - 1, c.X + n); ++x) {
        for (int y = std::max(0, c.Y - n); y <= std::min(mGrid->mRows - 1, c.Y + n); ++y) {
            const GridCell cell(x, y);
            MaterialInfo& info = mMaterialGrid->mData[x + y * mGrid->mColumns];
            // Measured to the cell centre, and strict: a centre exactly one radius away stays out.
            if ((mGrid->getCellPos(cell) - position).lengthSquared() >= radiusSquared) continue;
            // Existing terrain inside the disc keeps its material and its held particle count.
            if (info.mMaterial != TK::MT_Empty) continue;
            info.mMaterial = uint8_t(material);
            // One dirt cell in three, on diagonals, holds a particle.
            if (material == TK::MT_Dirt && x % 3 == y % 3) mDirtParticleCells[cell] = 1;
            // Marks the visual block of the cell, and neighbouring blocks too when the cell lies
            // near their shared side.
            _flagCellForRedraw(cell);
        }
    }
}

}  // namespace Tovik
