// Terrain meshing: each visual block's cells of dirt, rock and ice become a
// fill strip (the fewest axis-aligned quads a greedy search finds, plus
// triangles that turn the staircase of cell edges into slopes) and an outline
// band of constant width along the smoothed edge. The same outline walk, run
// over the collision masks, hands the fluid its collision segments.
//
// The walk keeps its nodes and points in the world's fixed scratch arrays and
// its cell marks in mCollisionGrid, stamped with a pass number instead of
// being cleared: a pass starts by taking a new stamp, so clearing costs
// nothing however large the level.

#include "World/World.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatchVertex.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tovik {

using Quendal::Logger;
using Quendal::PositionTwoTextureColorVert;
using Quendal::SharedPtr;
using Quendal::Texture;
using Quendal::Vector2;

namespace {

const char* const kWorldMeshingTag = "SVK";
// Blocks on the right and bottom border of the level can be cut short, so the loops below clamp
// their end to the grid size instead of trusting a full block.
const int kBlockCells = 1 << TK::VIS_BLOCK_SHIFT_SIZE;
// How far past its block a block's strip passes start walks.
const int kStripMargin = 5;
// Squared, so it can be compared without a root: points less than 0.1 world units apart count as
// one point. Without this limit, nearly coincident points would give segments too short for a
// usable normal.
const float kMinPointDistanceSquared = 0.01f;

// Row numbers grow downwards, so D_TOP lowers Y here, while world Y grows upwards. The result
// isn't checked against the grid, so callers must test it before they use it as an index.
GridCell stepCell(const GridCell& c, int direction) {
    switch (direction) {
        case World::D_TOP: return GridCell(c.X, c.Y - 1);
        case World::D_RIGHT: return GridCell(c.X + 1, c.Y);
        case World::D_BOTTOM: return GridCell(c.X, c.Y + 1);
        case World::D_LEFT: return GridCell(c.X - 1, c.Y);
        default: return c;
    }
}

// Sense 0 turns counter-clockwise on screen, sense 1 clockwise.
int turnDirection(int direction, int sense) {
    switch (direction) {
        case World::D_RIGHT: return sense == 0 ? World::D_TOP : World::D_BOTTOM;
        case World::D_TOP: return sense == 0 ? World::D_LEFT : World::D_RIGHT;
        case World::D_BOTTOM: return sense == 0 ? World::D_RIGHT : World::D_LEFT;
        case World::D_LEFT: return sense == 0 ? World::D_BOTTOM : World::D_TOP;
        default: return direction;
    }
}

// Picks which of the cell's precomputed side masks the walk follows. A mask of 0 means the cell
// has no side on that outline, and any flag other than the first two selects the collision mask.
int selectedMask(const World::MaterialInfo& info, int flag) {
    if (flag == World::ETF_SMOOTH) return info.mSmoothEdges;
    if (flag == World::ETF_OUTLINE) return info.mOutlineEdges;
    return info.mCollisionEdges;
}

// A corner of three exposed-side cells where the outline turns sharply.
bool isSharpCorner(int mask, int previous, int next) {
    // The masks are sets of the side bits 1, 2, 4 and 8, so 3, 6, 12 and 9 are cells with two
    // adjoining sides. Mask 3 with 1 before it and 2 after it is a run along one side that turns
    // onto the other. When both neighbours are corner cells too, as in 9, 3, 6, the case is left
    // out, because no straight run adjoins the corner.
    switch (mask) {
        case 3: return (previous == 1 && (next == 2 || next == 6)) || (previous == 9 && next == 2);
        case 6: return (previous == 2 && (next == 4 || next == 12)) || (previous == 3 && next == 4);
        case 12: return (previous == 4 && (next == 8 || next == 9)) || (previous == 6 && next == 8);
        case 9: return (previous == 8 && (next == 1 || next == 3)) || (previous == 12 && next == 1);
        default: return false;
    }
}

// A vector too short to have a direction comes back as it is, not divided by nearly zero. Callers
// must therefore expect a result of length 0, as the outline band does where a path doubles back
// on itself.
Vector2 unit(const Vector2& v) {
    const float length = v.length();
    return length > 1e-8f ? v * (1.0f / length) : v;
}

// Red sits in the lowest byte and alpha in the highest. setColor takes the bytes out in the same
// order, so the two have to change together.
unsigned packColor(const Quendal::Color& c) {
    return unsigned(c.r) | (unsigned(c.g) << 8) | (unsigned(c.b) << 16) | (unsigned(c.a) << 24);
}

void setColor(PositionTwoTextureColorVert& v, unsigned colour) {
    v.r = uint8_t(colour);
    v.g = uint8_t(colour >> 8);
    v.b = uint8_t(colour >> 16);
    v.a = uint8_t(colour >> 24);
}

// A segment around an empty cell closed in on all four sides (a pocket left
// when water froze round it, say) is traced with its normal facing the solid:
// pushing a particle out along it would push it in. Such a segment is not
// offered; the cells round the pocket stay solid and the trail rule keeps a
// particle in the pocket.
bool facesIntoSolidFromSealedPocket(const Grid& grid, const IndexGrid<World::MaterialInfo>& cells, float cellSize,
                                    const Vector2& a, const Vector2& b) {
    const Vector2 d = b - a;
    const float length = d.length();
    // Written as a negated comparison so that a NaN length is turned away here as well as a zero
    // one.
    if (!(length > 1e-8f)) return false;
    // The direction turned a quarter counter-clockwise in world space: a segment along (1, 0) has
    // the normal (0, 1). The cells tested below lie half a cell to either side of the segment's
    // middle.
    const Vector2 n(-d.Y / length, d.X / length);
    const Vector2 middle = (a + b) * 0.5f;
    auto materialAt = [&](const GridCell& c) {
        // Off the grid the answer is -1, which differs from MT_Empty. The border of the level
        // therefore counts as solid, and a pocket that touches it can still be sealed.
        if (c.X < 0 || c.Y < 0 || c.X >= cells.mWidth || c.Y >= cells.mHeight) return -1;
        return int(cells.mData[c.X + c.Y * cells.mWidth].mMaterial);
    };
    const GridCell front = grid.getCellForPosNoClip(middle + n * (0.5f * cellSize));
    const GridCell back = grid.getCellForPosNoClip(middle - n * (0.5f * cellSize));
    // Only a segment with solid ahead of its normal and an empty cell behind it can belong to a
    // pocket. An ordinary edge fails this test and skips the look at the neighbours.
    if (materialAt(front) == TK::MT_Empty || materialAt(back) != TK::MT_Empty) return false;
    const GridCell sides[4] = {GridCell(back.X, back.Y - 1), GridCell(back.X + 1, back.Y),
                               GridCell(back.X, back.Y + 1), GridCell(back.X - 1, back.Y)};
    for (const GridCell& side : sides) {
        if (materialAt(side) == TK::MT_Empty) return false;
    }
    return true;
}

}  // namespace

// One node of the strip being shaped, by its place in strip order: the
// backward nodes (stored from the end of the scratch array down) from the
// last recorded to the first, then the forward nodes; closed strips wrap.
struct World::StripView {
    // Points into the world's scratch array and does not own it, so a view is valid only until the
    // next strip is traced. The field order matters because _walkStrip fills the struct with a
    // brace list.
    StripNode* nodes;
    int capacity;
    int backward;
    int count;
    bool closed;

    // With capacity 100, 3 backward and 5 forward nodes, k = 0 reads nodes[97], k = 2 reads
    // nodes[99], k = 3 reads nodes[0] and k = 7 reads nodes[4]. An index off the end of an open
    // strip gives its end node, so strip[k + 1] can be read without a test. The count must not be
    // 0, as both the modulo and the clamp depend on it.
    StripNode& operator[](int k) const {
        if (closed) {
            k %= count;
            if (k < 0) k += count;
        } else {
            k = std::clamp(k, 0, count - 1);
        }
        return k < backward ? nodes[capacity - backward + k] : nodes[k - backward];
    }
};

// ---------------------------------------------------------------------------
// Rebuilds

void World::rebuildPolygonsForGrid() {
    // Takes in every block, flagged or not, by way of the overload with a material list; the
    // overload without arguments handles only blocks flagged in mVisBlockRedraw.
    static const std::vector<TK::MaterialType> kDrawn = {TK::MT_Dirt, TK::MT_Rock, TK::MT_Ice};
    createPolygonsForGrid(kDrawn);
}

void World::createPolygonsForGrid(const std::vector<TK::MaterialType>& materials) {
    _rebuildVisBlocks(materials, false);
}

void World::createPolygonsForGrid() {
    static const std::vector<TK::MaterialType> kDrawn = {TK::MT_Dirt, TK::MT_Rock, TK::MT_Ice};
    _rebuildVisBlocks(kDrawn, true);
}

// Each stage runs over every block before the next starts, so a clean-up in
// one block is seen by its neighbours' walks; a block flagged by a clean-up
// joins the stages still to come.
void World::_rebuildVisBlocks(const std::vector<TK::MaterialType>& materials, bool flaggedOnly) {
    if (mGrid == nullptr || mMaterialGrid == nullptr || mVisBlockGrid == nullptr || mVisBlockRedraw == nullptr) return;
    const int blockColumns = mVisBlockGrid->mColumns;
    const int blockRows = mVisBlockGrid->mRows;
    auto forBlocks = [&](auto&& stage) {
        for (int by = 0; by < blockRows; ++by) {
            for (int bx = 0; bx < blockColumns; ++bx) {
                if (flaggedOnly && mVisBlockRedraw->mData[bx + by * blockColumns] == 0) continue;
                stage(GridCell(bx, by));
            }
        }
    };
    // The order matters: statuses are reset from the materials first, the collision calculation
    // runs next, the walk that offers segments follows, and the drawn meshes come last. A reset
    // mixed into a later stage would wipe cells that a neighbouring block's walk had already
    // reached across the border.
    forBlocks([&](const GridCell& block) { _resetBlockCollisionStatus(block); });
    forBlocks([&](const GridCell& block) { calculateCollisionForGrid(mFillVerts, mEdgeVerts, block); });
    forBlocks([&](const GridCell& block) { createCollisionForGrid(mFillVerts, mEdgeVerts, block); });
    forBlocks([&](const GridCell& block) {
        for (TK::MaterialType material : materials) {
            // Both vectors are shared by all blocks and materials, and the upload sends their
            // whole content. Without the clear, each mesh would also carry the geometry of those
            // before it; clearing keeps the allocated memory for reuse.
            mFillVerts.clear();
            mEdgeVerts.clear();
            createPolygonsForGrid(mFillVerts, mEdgeVerts, block, material);
        }
        _calculateClosestEdgeCellsForVisBlock(block);
    });
    // The uploads leave the last block's buffer bound. While one is bound, GL reads client vertex
    // pointers as offsets into it, so the binding is dropped before other drawing code runs.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void World::_resetBlockCollisionStatus(const GridCell& block) {
    const int columns = mGrid->mColumns;
    const int x1 = std::min(columns, (block.X + 1) * kBlockCells);
    const int y1 = std::min(mGrid->mRows, (block.Y + 1) * kBlockCells);
    for (int y = block.Y * kBlockCells; y < y1; ++y) {
        for (int x = block.X * kBlockCells; x < x1; ++x) {
            MaterialInfo& info = mMaterialGrid->mData[x + y * columns];
            info.mCollisionStatus = uint8_t(info.mMaterial != TK::MT_Empty ? CS_SOLID : CS_EMPTY);
            info.mSegmentMaterial = 0;
        }
    }
}

void World::createCollisionForGrid(std::vector<PositionTwoTextureColorVert>& fill,
                                   std::vector<PositionTwoTextureColorVert>& edge, GridCell block) {
    if (mGrid == nullptr) return;
    const GridCell from(block.X * kBlockCells, block.Y * kBlockCells);
    const GridCell to(std::min((block.X + 1) * kBlockCells, mGrid->mColumns),
                      std::min((block.Y + 1) * kBlockCells, mGrid->mRows));
    // ConsiderSameAll decides which cells belong, so MT_Dirt serves here mainly to choose the span
    // used for wrapping closed strips; the smoothing at each step looks up the materials of the
    // real cells. With only SO_COLLISION set, nothing is added to fill or edge. The upper bound is
    // inclusive for the walk, so a strip may start one column or row past the block.
    _processSmoothingStrips(from, to, TK::MT_Dirt, ConsiderSameAll(), ETF_COLLISION, fill, edge, SO_COLLISION, -1);
}

// ---------------------------------------------------------------------------
// One material of one block

void World::createPolygonsForGrid(std::vector<PositionTwoTextureColorVert>& fill,
                                  std::vector<PositionTwoTextureColorVert>& edge, GridCell block,
                                  TK::MaterialType material) {
    if (mGrid == nullptr || mMaterialGrid == nullptr || mCollisionGrid == nullptr) return;
    // The material is used as an index into the texture, colour, offset and width tables, so a
    // value outside the drawn range has to stop here.
    if (material < TK::MT_Dirt || material > TK::MT_Ice) {
        Logger::printf(kWorldMeshingTag, Logger::SEV_ERROR, "terrain material %d has no mesh\n", int(material));
        return;
    }
    const int columns = mGrid->mColumns;
    const int rows = mGrid->mRows;
    const int endX = std::min(columns, (block.X + 1) * kBlockCells);
    const int endY = std::min(rows, (block.Y + 1) * kBlockCells);
    // Drawing skips a material without its fill texture; meshing it still
    // gives the collision walk and the rock mask their geometry.
    const SharedPtr<Texture> fillTexture =
        material >= 1 && size_t(material) <= mFillTextures.size() ? mFillTextures[size_t(material) - 1]
                                                                  : SharedPtr<Texture>();
    // Has to come before the first vertex: quads, triangles and the outline band all read the
    // rotation and target size stored by this call, and the rotation differs by material.
    _prepareMeshTexCoords(material);

    _clearMeshMarks();
    for (int y = block.Y * kBlockCells; y < endY; ++y) {
        int x = block.X * kBlockCells;
        while (x < endX) {
            const int index = x + y * columns;
            // A cell is skipped when an earlier quad of this pass covers it. The first cell of a
            // quad is not marked itself, which does no harm: the scan moves on to the right and
            // down, and quads grow only that way, so no later quad can reach back to it.
            if (mMaterialGrid->mData[index].mMaterial != material || mCollisionGrid->mData[index] == mMeshMarkStamp) {
                ++x;
                continue;
            }
            int width = 1, height = 1;
            const GridCell start(x, y);
            _findLargestQuadFromStartingGridCell(*mCollisionGrid, start, index, material, width, height, endX, endY);
            _createPolyWithGridCells(material, fillTexture, fill, start, GridCell(x + width - 1, y + height - 1));
            // The rest of the quad's top row is already covered, so the scan jumps over it. Its
            // lower rows are recognised by their marks when the scan gets there.
            x += width;
        }
    }

    const GridCell from(block.X * kBlockCells, block.Y * kBlockCells);
    // Strips that start a little to the right of or below the block are drawn by this block too.
    // The overlap lets the slopes and band near a border see enough of the edge to join up with
    // the neighbour's. The quads above stay strictly inside the block.
    const GridCell to(std::min(columns, endX + kStripMargin), std::min(rows, endY + kStripMargin));
    switch (material) {
        case TK::MT_Dirt:
        case TK::MT_Ice:
            _processSmoothingStrips(from, to, material, ConsiderSameDefault(), ETF_SMOOTH, fill, edge,
                                    SO_TRIANGLES | SO_OUTLINE, -1);
            break;
        case TK::MT_Rock:
            _processSmoothingStrips(from, to, material, ConsiderSameDefault(), ETF_SMOOTH, fill, edge,
                                    SO_TRIANGLES, -1);
            // Rock needs a second walk because its band follows another mask and another rule of
            // belonging than its slopes do. Each walk takes a fresh stamp, so the marks of the
            // first don't stop the second.
            _processSmoothingStrips(from, to, material, ConsiderSameRockOutline(), ETF_OUTLINE, fill, edge,
                                    SO_OUTLINE, -1);
            break;
        default:
            break;
    }

    _uploadBlockMesh(*mEdgeVBOs, block, material, edge, TK::MATERIAL_EDGE_MAX_VERTS);
    _uploadBlockMesh(*mFillVBOs, block, material, fill, TK::MATERIAL_FILL_MAX_VERTS);
}

// Only what fits is uploaded; the count keeps the full size so a block that
// overflowed can be told from one that did not.
void World::_uploadBlockMesh(IndexGrid<std::map<int, VBOData>>& buffers, const GridCell& block, int material,
                             const std::vector<PositionTwoTextureColorVert>& verts, int capacity) {
    if (block.X < 0 || block.Y < 0 || block.X >= buffers.mWidth || block.Y >= buffers.mHeight) return;
    std::map<int, VBOData>& entries = buffers.mData[block.X + block.Y * buffers.mWidth];
    auto it = entries.find(material);
    if (it == entries.end()) return;
    VBOData& data = it->second;
    // Set before the early return, so a block that has lost its last cell of this material records
    // 0 and not its former size. As the count can exceed what was uploaded, whoever draws from it
    // has to limit it to the capacity.
    data.mVertexCount = int(verts.size());
    if (data.mVBO == 0 || verts.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, data.mVBO);
    // glBufferSubData cannot enlarge a buffer, and a write past its end fails as a whole, so the
    // excess is cut off. Quads are put into the fill vector before the smoothing triangles, so an
    // overflow costs the triangles first.
    const size_t count = std::min(verts.size(), size_t(capacity));
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(PositionTwoTextureColorVert)), verts.data());
}

void World::_clearMeshMarks() {
    // Adding one to the largest int would overflow. At that value all marks go to 0 and the stamp
    // restarts at 1, so a cleared cell cannot match it.
    if (mMeshMarkStamp == 0x7fffffff) {
        // Wrapped: old stamps could match again.
        const int cells = mCollisionGrid->mWidth * mCollisionGrid->mHeight;
        if (cells > 0) std::memset(mCollisionGrid->mData, 0, sizeof(int) * size_t(cells));
        mMeshMarkStamp = 0;
    }
    ++mMeshMarkStamp;
}

// ---------------------------------------------------------------------------
// Greedy quads

void World::_findLargestQuadFromStartingGridCell(IndexGrid<int>& marks, GridCell start, int startIndex, int material,
                                                 int& width, int& height, int endX, int endY) {
    // A direction that has failed is not tried again: growth the other way only adds cells to the
    // row or column that failed, so it would fail again. Taking turns keeps the quad roughly
    // square. A free patch 3 wide and 2 high grows from 1x1 to 2x1, 2x2 and 3x2, and then both
    // directions stop.
    bool right = true, down = true;
    for (;;) {
        bool grew = false;
        if (right) {
            if (_searchRightWithHeight(marks, start, startIndex, material, height, width, endX)) {
                grew = true;
            } else {
                right = false;
            }
        }
        if (down) {
            if (_searchDownWithWidth(marks, start, startIndex, material, width, height, endY)) {
                grew = true;
            } else {
                down = false;
            }
        }
        if (!grew) return;
    }
}

bool World::_searchRightWithHeight(IndexGrid<int>& marks, GridCell start, int startIndex, int material, int height,
                                   int& width, int endX) {
    if (start.X + width >= endX) return false;
    const int columns = marks.mWidth;
    const int first = startIndex + width;
    // The whole column is tested before any of it is marked. Marking during the test would leave
    // stray marks after a failed try, and those cells would end up in no quad.
    for (int row = 0; row < height; ++row) {
        const int index = first + row * columns;
        if (mMaterialGrid->mData[index].mMaterial != material || marks.mData[index] == mMeshMarkStamp) return false;
    }
    for (int row = 0; row < height; ++row) marks.mData[first + row * columns] = mMeshMarkStamp;
    ++width;
    return true;
}

bool World::_searchDownWithWidth(IndexGrid<int>& marks, GridCell start, int startIndex, int material, int width,
                                 int& height, int endY) {
    // Stops at the block's end, so a quad never runs into the next block, which builds its own.
    // The index step uses the width of the mark grid, which must equal the column count that
    // startIndex was computed with.
    if (start.Y + height >= endY) return false;
    const int first = startIndex + height * marks.mWidth;
    for (int column = 0; column < width; ++column) {
        const int index = first + column;
        if (mMaterialGrid->mData[index].mMaterial != material || marks.mData[index] == mMeshMarkStamp) return false;
    }
    for (int column = 0; column < width; ++column) marks.mData[first + column] = mMeshMarkStamp;
    ++height;
    return true;
}

// ---------------------------------------------------------------------------
// Vertices

void World::_prepareMeshTexCoords(int material) {
    MeshTexCoords& t = mMeshTexCoords;
    // The sine and cosine are computed once per material here and reused for every vertex. A
    // material outside the table gets no rotation.
    const float angle = material >= 0 && material < 4 ? mRockTexAngle[material] : 0.0f;
    t.cosA = std::cos(angle);
    t.sinA = std::sin(angle);
    if (mRockTarget && mRockTarget->width_ > 0 && mRockTarget->height_ > 0) {
        t.rockWidth = float(mRockTarget->width_);
        t.rockHeight = float(mRockTarget->height_);
        t.rockRange = mRockTarget->getMaxUV() - mRockTarget->getMinUV();
    } else {
        // Before the target exists: the sizes it will have, which fill it.
        t.rockWidth = float(_rockTargetSize(mGrid->mColumns));
        t.rockHeight = float(_rockTargetSize(mGrid->mRows));
        t.rockRange = Vector2(1.0f, 1.0f);
    }
}

Vector2 World::_rockTexCoord(const Vector2& p, const Vector2& origin, const Vector2& rockOffset) const {
    const MeshTexCoords& t = mMeshTexCoords;
    // The turn is about the world's zero point, not the level's origin, so the pattern depends on
    // world position alone and runs on across block borders.
    const Vector2 turned(p.X * t.cosA - p.Y * t.sinA, p.X * t.sinA + p.Y * t.cosA);
    // The offset is in texels of the rock target, hence the division by its size. V runs against
    // world Y: with no rotation or offset, a point at origin.Y gives the full range, and one at
    // origin.Y plus the level height gives 0.
    return Vector2(rockOffset.X / t.rockWidth + ((turned.X - origin.X) / mGrid->mWidth) * t.rockRange.X,
                   rockOffset.Y / t.rockHeight + ((origin.Y - turned.Y) / mGrid->mHeight + 1.0f) * t.rockRange.Y);
}

void World::_setFillVertex(PositionTwoTextureColorVert& v, const Vector2& p, const Texture* fillTexture,
                           const Vector2& origin, unsigned colour, const Vector2& rockOffset, int material) const {
    // A missing fill texture maps the level onto the full UV square.
    Vector2 minUV(0.0f, 0.0f), maxUV(1.0f, 1.0f);
    if (fillTexture != nullptr) {
        minUV = fillTexture->getMinUV();
        maxUV = fillTexture->getMaxUV();
    }
    const Vector2 f(minUV.X + (maxUV.X - minUV.X) * ((p.X - origin.X) * mFillTexScaleX),
                    minUV.Y + (maxUV.Y - minUV.Y) * ((p.Y - origin.Y) * mFillTexScaleY));
    const Vector2 r = _rockTexCoord(p, origin, rockOffset);
    // Dirt and rock carry the rock coordinates in the first set and the fill coordinates in the
    // second; ice has them the other way round. The order has to match the texture units used when
    // the mesh is drawn.
    const bool rockFirst = material == TK::MT_Dirt || material == TK::MT_Rock;
    const Vector2& first = rockFirst ? r : f;
    const Vector2& second = rockFirst ? f : r;
    v.x = p.X;
    v.y = p.Y;
    v.u0 = first.X;
    v.v0 = first.Y;
    v.u1 = second.X;
    v.v1 = second.Y;
    setColor(v, colour);
}

void World::_createPolyWithGridCells(TK::MaterialType material, const SharedPtr<Texture>& fillTexture,
                                     std::vector<PositionTwoTextureColorVert>& fill, GridCell topLeft,
                                     GridCell bottomRight) {
    const float hw = mGrid->mCellWidthAbs * 0.5f, hh = mGrid->mCellHeightAbs * 0.5f;
    const Vector2 c1 = mGrid->getCellPos(topLeft), c2 = mGrid->getCellPos(bottomRight);
    const float left = c1.X - hw, right = c2.X + hw, top = c1.Y + hh, bottom = c2.Y - hh;
    // The first and last corners are doubled so that all quads can share one triangle strip: the
    // repeated points give triangles without area that link one quad to the next. The four corners
    // in between follow strip order, left pair before right pair.
    const Vector2 corners[6] = {{left, top}, {left, top}, {left, bottom}, {right, top}, {right, bottom},
                                {right, bottom}};
    const unsigned colour = packColor(mMaterialColors[material]);
    const size_t first = fill.size();
    fill.resize(first + 6);
    for (int i = 0; i < 6; ++i) {
        _setFillVertex(fill[first + size_t(i)], corners[i], fillTexture.get(), mGrid->mOrigin, colour,
                       mRockTexOffset[material], material);
    }
}

void World::_addSmoothingTriangle(const SharedPtr<Texture>& fillTexture,
                                  std::vector<PositionTwoTextureColorVert>& fill, const Vector2& origin,
                                  const Vector2& a, const Vector2& b, const Vector2& c, unsigned colour,
                                  const Vector2& rockOffset, TK::MaterialType material) {
    // The doubled ends link it into the strip in the same way as a quad. Five is an odd number,
    // though, so each such triangle swaps the winding of what comes after it, and the mesh cannot
    // rely on a constant winding.
    const Vector2* points[5] = {&a, &a, &b, &c, &c};
    const size_t first = fill.size();
    fill.resize(first + 5);
    for (int i = 0; i < 5; ++i) {
        _setFillVertex(fill[first + size_t(i)], *points[i], fillTexture.get(), origin, colour, rockOffset, material);
    }
}

// ---------------------------------------------------------------------------
// Strips

template <typename Policy>
void World::_processSmoothingStrips(GridCell from, GridCell to, int material, Policy policy, EdgeTypeFlag flag,
                                    std::vector<PositionTwoTextureColorVert>& fill,
                                    std::vector<PositionTwoTextureColorVert>& edge, int outputs, int span) {
    if (mGrid == nullptr || mMaterialGrid == nullptr || mCollisionGrid == nullptr || mMeshScratch == nullptr) return;
    // A fresh stamp for each call, so marks left by the quads or by an earlier walk count as
    // unvisited.
    _clearMeshMarks();
    const int columns = mGrid->mColumns;
    from.X = std::max(from.X, 0);
    from.Y = std::max(from.Y, 0);
    // From here on the upper bound is inclusive, so a caller that passes one past the last cell
    // gets one more column and row of start cells, as far as the grid allows.
    to.X = std::min(to.X, columns - 1);
    to.Y = std::min(to.Y, mGrid->mRows - 1);
    for (int x = from.X; x <= to.X; ++x) {
        for (int y = from.Y; y <= to.Y; ++y) {
            const int index = x + y * columns;
            const MaterialInfo& info = mMaterialGrid->mData[index];
            // Walking a strip stamps each cell it records, so the remaining cells of that strip
            // are passed over here and don't start it a second time.
            if (!Policy::belongs(info.mMaterial, material) || mCollisionGrid->mData[index] == mMeshMarkStamp ||
                selectedMask(info, flag) == 0) {
                continue;
            }
            _walkStrip(GridCell(x, y), from, to, material, policy, flag, fill, edge, outputs, span);
        }
    }
}

template <typename Policy>
void World::_walkStrip(GridCell start, GridCell from, GridCell to, int material, Policy, EdgeTypeFlag flag,
                       std::vector<PositionTwoTextureColorVert>& fill, std::vector<PositionTwoTextureColorVert>& edge,
                       int outputs, int span) {
    const int columns = mGrid->mColumns;
    const int rows = mGrid->mRows;
    const MaterialInfo* cells = mMaterialGrid->mData;
    int* marks = mCollisionGrid->mData;
    const int stamp = mMeshMarkStamp;
    StripNode* nodes = mMeshScratch;
    const int capacity = mMeshScratchSize;
    int forward = 0, backward = 0;
    // Drawn dirt strips get an extra node on the cell where they run into foreign or already
    // walked ground, which carries the band up to that cell. Collision walks leave it out because
    // the node's cell is not part of the strip.
    const bool endNodes = material == TK::MT_Dirt && (outputs & SO_COLLISION) == 0;

    auto index = [&](const GridCell& c) { return c.X + c.Y * columns; };
    auto inGrid = [&](const GridCell& c) { return c.X >= 0 && c.Y >= 0 && c.X < columns && c.Y < rows; };
    auto belongs = [&](const GridCell& c) { return Policy::belongs(cells[index(c)].mMaterial, material); };
    auto maskAt = [&](const GridCell& c) { return selectedMask(cells[index(c)], flag); };
    // Forward nodes fill the array from the front and backward nodes from the end, so neither
    // needs to be moved when the strip grows both ways. The node is reset first because the array
    // still holds the points and kinds of the previous strip.
    auto record = [&](int pass, const GridCell& cell, int mask) {
        StripNode& node = pass == 0 ? nodes[forward++] : nodes[capacity - 1 - backward++];
        node = StripNode();
        node.cell = cell;
        node.anchorCell = cell;
        node.mask = mask;
    };

    // One pass of the tracing; true when it came back to the start cell. The
    // forward and backward nodes share the scratch array from its two ends,
    // so a pass stops when they would meet.
    auto trace = [&](int pass, GridCell cell, GridCell cameFrom, int direction) -> bool {
        bool turned = false;
        for (;;) {
            // Checked before the mask is read, so the walk ends at another material as well as at
            // a cell of an earlier strip. The cell must be inside the grid, which each step below
            // makes sure of.
            if (!belongs(cell) || marks[index(cell)] == stamp) {
                if (endNodes && forward + backward < capacity) {
                    record(pass, cell, _stripEndSide(maskAt(cameFrom), pass));
                }
                return false;
            }
            const int mask = maskAt(cell);
            // A cell with no outlined side lies behind an inner corner. It isn't recorded; the
            // walk turns once and steps on to the cell that carries the edge. A second turn
            // without a recorded cell in between means the edge is lost, and the pass ends.
            if (mask == 0) {
                if (turned) return false;
                direction = turnDirection(direction, mEdgeLookup[0].turnSense[pass]);
                turned = true;
            } else {
                if (forward + backward >= capacity) {
                    Logger::printf(kWorldMeshingTag, Logger::SEV_WARN, "terrain strip at (%d, %d) cut at %d cells\n",
                                   start.X, start.Y, capacity);
                    return false;
                }
                record(pass, cell, mask);
                marks[index(cell)] = stamp;
                turned = false;
                direction = mEdgeLookup[mask].walkDir[pass];
            }
            const GridCell candidate = stepCell(cell, direction);
            // The walk may go one cell beyond the start region, but no further, so a long edge is
            // cut up between blocks and isn't followed across the level.
            if (candidate.X < from.X - 1 || candidate.X > to.X + 1 || candidate.Y < from.Y - 1 ||
                candidate.Y > to.Y + 1 || !inGrid(candidate)) {
                return false;
            }
            GridCell next = candidate;
            // If the neighbour's own backward direction doesn't lead to this cell, the two lie on
            // different stretches of the edge. The walk then goes diagonally. From (5, 5) heading
            // right, the neighbour is (6, 5), and a counter-clockwise turn makes the next cell (6,
            // 4). Such a diagonal step is what _shapeStrip later classifies as an outward step.
            if (mask != 0 && belongs(candidate)) {
                const int candidateMask = maskAt(candidate);
                if (candidateMask != 0 &&
                    stepCell(candidate, mEdgeLookup[candidateMask].walkDir[1 - pass]) != cell) {
                    // The neighbour does not lead back here: cut the corner.
                    if (turned) return false;
                    direction = turnDirection(direction, mEdgeLookup[mask].turnSense[pass]);
                    turned = true;
                    next = stepCell(candidate, direction);
                    if (!inGrid(next)) return false;
                }
            }
            cameFrom = cell;
            cell = next;
            // Tested after the move and before the loop's stamp check, so a full loop is reported
            // as closed and the start cell isn't recorded twice.
            if (cell == start) return true;
        }
    };

    const int startMask = maskAt(start);
    bool closed = trace(0, start, start, mEdgeLookup[startMask].walkDir[0]);
    // An open strip was probably entered somewhere in its middle, so the part behind the start is
    // traced as well. A closed one already holds all its cells.
    if (!closed && forward + backward < capacity) {
        const int direction = mEdgeLookup[startMask].walkDir[1];
        const GridCell back = stepCell(start, direction);
        if (back.X >= from.X && back.X < to.X && back.Y >= from.Y && back.Y < to.Y) {
            closed = trace(1, back, start, direction);
        }
    }
    const int n = forward + backward;
    // Only a scratch array without room can leave no nodes, and an empty strip cannot be indexed.
    if (n == 0) return;
    const StripView strip = {nodes, capacity, backward, n, closed};
    _shapeStrip(strip, material, fill, edge, outputs, span);
}

// The smoothing, outline points, collision segments and outline band of one
// traced strip.
void World::_shapeStrip(const StripView& strip, int material, std::vector<PositionTwoTextureColorVert>& fill,
                        std::vector<PositionTwoTextureColorVert>& edge, int outputs, int span) {
    const int n = strip.count;
    const bool closed = strip.closed;
    // A span of -1 asks for the material's own setting.
    const int S = span == -1 ? mSmoothingSpan[material] : span;
    // An open strip stops one short, as its last node has no successor. A closed one runs past its
    // seam: with 10 nodes and a span of 3, nodes 0 to 2 are visited again as 10 to 12. On the
    // first visit node 0 has no previous mask, so a sharp corner there is found only on the
    // second.
    const int K = closed ? n + std::min(n, S) : n - 1;
    const float hw = mGrid->mCellWidthAbs * 0.5f, hh = mGrid->mCellHeightAbs * 0.5f;
    const int columns = mGrid->mColumns;
    auto centre = [&](const StripNode& node) { return mGrid->getCellPos(node.cell); };
    auto corner = [&](const StripNode& node, bool start) {
        const Vector2& c = start ? mEdgeLookup[node.mask].cornerStart : mEdgeLookup[node.mask].cornerEnd;
        return centre(node) + Vector2(c.X * hw, c.Y * hh);
    };
    auto cellMaterial = [&](const GridCell& c) { return int(mMaterialGrid->mData[c.X + c.Y * columns].mMaterial); };

    // Classification.
    int previousMask = -1;
    for (int k = 0; k < K; ++k) {
        StripNode& node = strip[k];
        const StripNode& next = strip[k + 1];
        const int d = mEdgeLookup[node.mask].walkDir[0];
        // The walk goes one way while the next cell also lies to the side, for instance walking
        // right with the next cell one row higher. That is the inner corner of a stair, and the
        // slope is laid across it.
        const bool outward = (d == D_TOP && next.cell.X < node.cell.X) ||
                             (d == D_RIGHT && next.cell.Y < node.cell.Y) ||
                             (d == D_BOTTOM && next.cell.X > node.cell.X) || (d == D_LEFT && next.cell.Y > node.cell.Y);
        if (outward) {
            node.kind = StripNode::SN_OUTWARD_STEP;
        } else if (isSharpCorner(node.mask, previousMask, next.mask)) {
            node.kind = StripNode::SN_SHARP_CORNER;
            node.pointOut = corner(node, true);
            node.hasPointOut = true;
        }
        previousMask = node.mask;
    }

    // Smoothing around every outward step.
    const SharedPtr<Texture> fillTexture =
        material >= 1 && size_t(material) <= mFillTextures.size() ? mFillTextures[size_t(material) - 1]
                                                                  : SharedPtr<Texture>();
    const unsigned colour = packColor(mMaterialColors[std::clamp(material, 0, 3)]);
    const Vector2 rockOffset = mRockTexOffset[std::clamp(material, 0, 3)];
    const TK::MaterialType fillMaterial = TK::MaterialType(material);
    for (int k = 0; k < K; ++k) {
        StripNode& node = strip[k];
        if (node.kind != StripNode::SN_OUTWARD_STEP) continue;
        StripNode& next = strip[k + 1];
        // Where the two cells differ in material, the shorter span of the two applies, so neither
        // side is smoothed further than its own setting allows.
        const int localSpan =
            span != -1 ? span
                       : std::min(mSmoothingSpan[cellMaterial(node.cell)], mSmoothingSpan[cellMaterial(next.cell)]);
        const EdgeWalkInfo& info = mEdgeLookup[node.mask];
        // The limit for b is one lower because node k itself already belongs to the near side.
        // With a span of 3 and long runs, the slope covers k - 2 to k and k + 1 to k + 3, three
        // nodes each way.
        const int a = std::min(_forwardRun(strip, k, info.runSide[0], localSpan), localSpan);
        const int b = std::min(_backwardRun(strip, k, info.runSide[1], localSpan), localSpan - 1);
        // The two cells touch only at a corner, and the midpoint of their centres is that corner.
        // All triangles of this step meet there.
        const Vector2 middle = (centre(node) + centre(next)) * 0.5f;
        // With enough run on both sides, the slope bends through an extra point in the notch and
        // takes two triangles. Shorter runs get one straight cut.
        if (a >= 2 && b >= 1) {
            GridCell notch = node.cell;
            switch (node.mask) {
                case D_BOTTOM: notch.Y += 1; break;
                case D_RIGHT: notch.X += 1; break;
                case D_TOP: notch.Y -= 1; break;
                default: notch.X -= 1; break;
            }
            const Vector2 p = mGrid->getCellPos(notch) + Vector2(info.cornerStart.X * hw, info.cornerStart.Y * hh);
            node.pointOut = p;
            node.hasPointOut = true;
            // The new point lies on the notch cell, not on the node's own cell. Moving the anchor
            // makes the box of cells in _offerCollisionSegment take in the notch, while the
            // segment's material still comes from node.cell.
            node.anchorCell = notch;
            StripNode& first = strip[k - b];
            first.pointOut = corner(first, true);
            first.hasPointOut = true;
            StripNode& last = strip[k + a];
            last.pointIn = corner(last, false);
            last.hasPointIn = true;
            if (outputs & SO_TRIANGLES) {
                _addSmoothingTriangle(fillTexture, fill, mGrid->mOrigin, first.pointOut, p, middle, colour,
                                      rockOffset, fillMaterial);
                _addSmoothingTriangle(fillTexture, fill, mGrid->mOrigin, p, last.pointIn, middle, colour,
                                      rockOffset, fillMaterial);
            }
        } else {
            // The fallbacks keep the cut on the two nodes of the step when a run is too short.
            // With a span of 0, a is 0 and b is -1, and plain indexing would pick nodes on the
            // wrong side.
            StripNode& first = b < 1 ? node : strip[k - b];
            first.pointOut = corner(first, true);
            first.hasPointOut = true;
            StripNode& last = a < 2 ? next : strip[k + a];
            last.pointIn = corner(last, false);
            last.hasPointIn = true;
            if (outputs & SO_TRIANGLES) {
                _addSmoothingTriangle(fillTexture, fill, mGrid->mOrigin, first.pointOut, last.pointIn, middle, colour,
                                      rockOffset, fillMaterial);
            }
        }
    }

    // Outline points, with the collision segments between them.
    Vector2* points = mMeshScratchIndices;
    const int pointCapacity = mMeshScratchSize;
    int np = 0;
    int previousNode = 0;
    auto append = [&](const Vector2& p, int k, bool testDistance) {
        // Once the array is full, further points are dropped, so the outline and its collision
        // segments end early.
        if (np >= pointCapacity) return;
        if (testDistance && np > 0 && (p - points[np - 1]).lengthSquared() <= kMinPointDistanceSquared) return;
        // Ends of a strip are appended without the distance test, so the length is checked again
        // here to keep a nearly zero segment away from collision.
        if (np > 0 && (outputs & SO_COLLISION) != 0 &&
            (p - points[np - 1]).lengthSquared() > kMinPointDistanceSquared) {
            _offerCollisionSegment(strip[previousNode], strip[k], points[np - 1], p);
        }
        points[np++] = p;
        previousNode = k;
    };
    // A closed strip visits its first S nodes again, so the last segment joins the beginning and
    // the band overlaps itself at the seam.
    const int visits = n + (closed ? S : 0);
    for (int k = 0; k < visits; ++k) {
        const StripNode& node = strip[k];
        // The incoming point goes before the outgoing one, as they lie in that order along the
        // strip. A node with neither adds nothing, so a straight run becomes one long segment.
        if (node.hasPointIn) {
            append(node.pointIn, k, true);
        } else {
            if (k == 0) append(corner(node, true), k, false);
            if (k == visits - 1) append(corner(node, false), k, false);
        }
        if (node.hasPointOut) append(node.pointOut, k, true);
    }

    if ((outputs & SO_OUTLINE) != 0 && np >= 2) _addOutlineBand(points, np, material, edge);
}

// Nodes after k along the strip that share k's forward run side.
int World::_forwardRun(const StripView& strip, int k, int side, int span) const {
    int run = 0;
    // The bound lets a closed strip be followed round once at most, even if all its nodes share
    // the side.
    for (int j = k + 1; j <= k + strip.count; ++j) {
        if (!strip.closed && j >= strip.count) break;
        const StripNode& node = strip[j];
        ++run;
        if (node.mask != side) break;
        // Two steps at the ends of one run share it. With 6 nodes from the one after k up to the
        // next step, this gives 3, and _backwardRun from that step counts 5 and returns 2, which
        // with the step itself makes 3. With 5 nodes the split is 3 and 2, so the two slopes meet
        // without overlapping.
        if (node.kind == StripNode::SN_OUTWARD_STEP) return (run + 1) / 2;
        if (run > 2 * span) break;
    }
    return run;
}

// Nodes before k that share k's backward run side; 0 when k itself does not.
int World::_backwardRun(const StripView& strip, int k, int side, int span) const {
    // Without this test a step whose own cell is a corner would be smoothed over a side it doesn't
    // lie on.
    if (strip[k].mask != side) return 0;
    int run = 0;
    for (int j = k - 1; j >= k - strip.count; --j) {
        if (!strip.closed && j < 0) break;
        const StripNode& node = strip[j];
        if (node.mask == side) {
            ++run;
        } else if (node.kind != StripNode::SN_OUTWARD_STEP) {
            // The node that ends the run still touches it with one of its sides, so it is counted
            // too.
            return run + 1;
        } else if (strip[j + 1].mask == side) {
            return (run + 1) / 2 - 1;
        }
        if (run > 2 * span) break;
    }
    return run;
}

void World::_offerCollisionSegment(const StripNode& from, const StripNode& to, const Vector2& a, const Vector2& b) {
    // Every cell in the box around both anchors gets the segment, since a slope passes through
    // cells between its end nodes. The clamp is needed because a notch cell can lie off the grid.
    const int x0 = std::max(0, std::min(from.anchorCell.X, to.anchorCell.X));
    const int x1 = std::min(mGrid->mColumns - 1, std::max(from.anchorCell.X, to.anchorCell.X));
    const int y0 = std::max(0, std::min(from.anchorCell.Y, to.anchorCell.Y));
    const int y1 = std::min(mGrid->mRows - 1, std::max(from.anchorCell.Y, to.anchorCell.Y));
    const uint8_t material = mMaterialGrid->mData[from.cell.X + from.cell.Y * mGrid->mColumns].mMaterial;
    if (facesIntoSolidFromSealedPocket(*mGrid, *mMaterialGrid, mCellSize, a, b)) return;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) _considerOutlineForCollision(GridCell(x, y), a, b, b, material);
    }
}

void World::_addOutlineBand(const Vector2* points, int count, int material,
                            std::vector<PositionTwoTextureColorVert>& edge) {
    const int m = std::clamp(material, 0, 3);
    const float w = mOutlineWidth[m] * 0.5f;
    const unsigned colour = packColor(mMaterialColors[m]);
    auto put = [&](const Vector2& p) {
        PositionTwoTextureColorVert v;
        const Vector2 r = _rockTexCoord(p, mGrid->mOrigin, mRockTexOffset[m]);
        v.x = p.X;
        v.y = p.Y;
        v.u0 = r.X;
        v.v0 = r.Y;
        // The band takes a single fixed point of the second texture, so its look along the edge
        // comes from the rock coordinates and the colour.
        v.u1 = 0.5f;
        v.v1 = 0.5f;
        setColor(v, colour);
        edge.push_back(v);
    };
    Vector2 d;
    for (int i = 0; i + 1 < count; ++i) {
        // The band needs at least two points, which the caller checks; d keeps the last direction
        // for the end cap below the loop.
        d = unit(points[i + 1] - points[i]);
        const Vector2 e = i == 0 ? d : unit(points[i] - points[i - 1]);
        const Vector2 t = unit(d + e);
        const Vector2 normal(-t.Y, t.X);
        const float c = d.X * t.X + d.Y * t.Y;
        float length = w;
        // Dividing by the cosine of half the turn keeps the band's width constant through a bend:
        // at a right angle c is about 0.707 and the offset grows to 1.41 w. If the path reverses,
        // d + e is zero, so the normal is zero too and both vertices fall on the point itself.
        if (c > -1.0f && std::min(c, 1.0f) > 0.0f) length = w / std::min(c, 1.0f);
        if (i == 0) put(points[i] + normal * length);
        put(points[i] + normal * length);
        put(points[i] - normal * length);
    }
    const Vector2 side(-d.Y * w, d.X * w);
    // The doubled first and last vertices link this band to the next one in the same strip. A band
    // of n points takes 2n + 2 vertices, for instance 8 for 3 points.
    put(points[count - 1] + side);
    put(points[count - 1] - side);
    put(points[count - 1] - side);
}

unsigned World::_rockTargetSize(int cells) {
    // Rounds four texels per cell up to a power of two by filling all bits below the highest one.
    // 100 cells give 399, then 511, then 512; the 1 taken off first keeps 128 cells at 512 and not
    // 1024. For 0 cells the value wraps round to 0 at the end, and the clamp makes it 2.
    uint32_t n = uint32_t(cells) * 4u - 1u;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return std::clamp(n + 1u, 2u, 1024u);
}

// The template bodies live in this source file, so other files can link only against the policies
// instantiated here. A new policy used elsewhere needs its own entry.
template void World::_processSmoothingStrips(GridCell, GridCell, int, ConsiderSameDefault, EdgeTypeFlag,
                                             std::vector<PositionTwoTextureColorVert>&,
                                             std::vector<PositionTwoTextureColorVert>&, int, int);
template void World::_processSmoothingStrips(GridCell, GridCell, int, ConsiderSameRockOutline, EdgeTypeFlag,
                                             std::vector<PositionTwoTextureColorVert>&,
                                             std::vector<PositionTwoTextureColorVert>&, int, int);
template void World::_processSmoothingStrips(GridCell, GridCell, int, ConsiderSameAll, EdgeTypeFlag,
                                             std::vector<PositionTwoTextureColorVert>&,
                                             std::vector<PositionTwoTextureColorVert>&, int, int);

}  // namespace Tovik
