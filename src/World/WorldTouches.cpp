// The player's fingers: queued touches, who owns each finger, the capsule dig
// with its debris and sounds, cut counting, and the cell operations that
// remove terrain.

#include "World/World.h"

#include "Achievements/AchievementManager.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/Collectible.h"
#include "Interactive/InteractiveObject.h"
#include "Math/Random.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tovik {

using Quendal::randomSpin;
using Quendal::randomRange;
using Quendal::randomUnit;
using Quendal::ParticleSet;
using Quendal::SoundEffectInstance;
using Quendal::Vector2;

// The three handlers only queue. Nothing in the world changes until _processTouchQueue runs. A
// down or up event has no movement, so its previous position equals its position.
void World::handleTouchDown(int touchId, const Vector2& p) {
    mTouchQueue.push_back(TouchEvent{TouchEvent::TE_DOWN, touchId, p, p});
}

void World::handleTouchMoved(int touchId, const Vector2& p, const Vector2& previous) {
    mTouchQueue.push_back(TouchEvent{TouchEvent::TE_MOVED, touchId, p, previous});
}

void World::handleTouchUp(int touchId, const Vector2& p) {
    mTouchQueue.push_back(TouchEvent{TouchEvent::TE_UP, touchId, p, p});
}

namespace {

// Only dirt counts towards a cut. Clearing other materials alone leaves the cut counter as it is.
bool containsDirt(const std::vector<TK::MaterialType>& cleared) {
    return std::find(cleared.begin(), cleared.end(), TK::MT_Dirt) != cleared.end();
}

// Two fingers digging in one frame: the queue being applied holds at least
// two down or moved events.
bool twoFingersDigging(const std::vector<World::TouchEvent>& queue) {
    int fingers = 0;
    for (const World::TouchEvent& e : queue) {
        if (e.type == World::TouchEvent::TE_DOWN || e.type == World::TouchEvent::TE_MOVED) ++fingers;
    }
    return fingers >= 2;
}

}  // namespace

// Events are read by index and copied, so that a handler that queues a touch
// cannot invalidate the event being applied.
void World::_processTouchQueue() {
    // The size is read again on each pass, so a touch queued by a handler is applied in this same
    // run and not lost in the clear at the end.
    for (size_t i = 0; i < mTouchQueue.size(); ++i) {
        const TouchEvent e = mTouchQueue[i];
        // Star seeds follow every finger, whether it later turns out to dig or to hold an object.
        _trackFingerOnStars(e);
        switch (e.type) {
            case TouchEvent::TE_DOWN:
                _applyTouchDown(e);
                break;
            case TouchEvent::TE_MOVED:
                _applyTouchMoved(e);
                break;
            case TouchEvent::TE_UP:
                _applyTouchUp(e);
                break;
            default:
                break;
        }
    }
    mTouchQueue.clear();
}

// Decides who owns the finger. An interactive object takes it; on free ground the first hole is
// dug at once, as a capsule of zero length.
void World::_applyTouchDown(const TouchEvent& e) {
    // A touch id that was never released ends first.
    auto held = mTouchOwners.find(e.touchId);
    // Lets the earlier owner finish its gesture, since its entry is about to be replaced and no
    // release would reach it.
    if (held != mTouchOwners.end() && held->second.kind == TouchOwner::TO_OBJECT && held->second.owner != nullptr)
        held->second.owner->handleTouchUp(e.position);

    void* found = nullptr;
    TouchOwner owner;
    if (_getTouchOwnerForPos(e.position, found) == TouchOwner::TO_OBJECT) {
        InteractiveObject* object = static_cast<InteractiveObject*>(found);
        // A non-interactive owner (a revealed collectible) passes the finger
        // to digging from its next move.
        if (object->mInteractive) {
            object->handleTouchDown(e.position);
            owner.kind = TouchOwner::TO_OBJECT;
            owner.owner = object;
        }
    } else if (containsDirt(_clearMaterialInCapsule(e.position, e.position))) {
        _countCut(e);
    }
    // Stored for digging fingers too, because _applyTouchMoved and _applyTouchUp ignore a touch id
    // without an entry.
    mTouchOwners[e.touchId] = owner;
}

// A held object gets the move first and may then lose the finger; a digging finger clears the
// ground it passed over. A finger that digs never passes to an object before its release.
void World::_applyTouchMoved(const TouchEvent& e) {
    auto entry = mTouchOwners.find(e.touchId);
    if (entry == mTouchOwners.end()) return;
    if (entry->second.kind == TouchOwner::TO_OBJECT) {
        InteractiveObject* held = entry->second.owner;
        // An object entry whose owner is gone swallows its moves and does not turn into digging.
        if (held == nullptr) return;
        held->handleTouchMoved(e.position, e.previousPosition);
        void* found = nullptr;
        const int kind = _getTouchOwnerForPos(e.position, found);
        InteractiveObject* under = static_cast<InteractiveObject*>(found);
        // The finger has left the object. A true answer from handleLostTouch lets the object keep
        // it, as for a drag that may run outside its shape.
        if ((under == nullptr || under != held) && !held->handleLostTouch()) {
            // Looked up afresh, so this does not depend on the iterator surviving the handlers
            // called above.
            TouchOwner& owner = mTouchOwners[e.touchId];
            if (kind == TouchOwner::TO_OBJECT && under->mInteractive) {
                // The new owner gets no touch-down call: it first hears of the finger at its next
                // move or release.
                owner.owner = under;
            } else {
                // Digging starts with the next move, as this event returns below without clearing
                // anything.
                owner.kind = TouchOwner::TO_DIGGING;
                owner.owner = nullptr;
            }
        }
        return;
    }
    // The capsule spans the whole way since the last event, so a fast swipe leaves no gaps between
    // its sample points.
    if (containsDirt(_clearMaterialInCapsule(e.previousPosition, e.position))) _countCut(e);
}

// Ends a touch: the holder is told, the entry goes, the dig sound rests and an open cut is
// counted. A release without an entry only frees mDigTouchId.
void World::_applyTouchUp(const TouchEvent& e) {
    if (mDigTouchId == e.touchId) mDigTouchId = -1;
    auto entry = mTouchOwners.find(e.touchId);
    if (entry == mTouchOwners.end()) return;
    InteractiveObject* held = entry->second.kind == TouchOwner::TO_OBJECT ? entry->second.owner : nullptr;
    if (held != nullptr) held->handleTouchUp(e.position);
    mTouchOwners.erase(e.touchId);
    // Paused and not stopped, so that the next swipe resumes it in _clearMaterialInCapsule.
    if (!mDigSound.isNull() && mDigSound->getState() == SoundEffectInstance::SS_PLAYING) mDigSound->pause();
    // Any finger's release closes the cut. If another finger is still digging, its next dirt
    // removal opens a new one.
    if (mCutInProgress) {
        ++mCutCount;
        mCutInProgress = false;
    }
    if (mGameState != nullptr) mGameState->_notifyTouch();
}

// A cut runs from a finger's first dirt removal to its release.
void World::_countCut(const TouchEvent& e) {
    // The first finger to remove dirt is remembered until it is released; a negative id means
    // there is none.
    if (mDigTouchId < 0) {
        mDigTouchId = e.touchId;
    } else if (e.type == TouchEvent::TE_DOWN || (e.type == TouchEvent::TE_MOVED && e.touchId != mDigTouchId)) {
        if (twoFingersDigging(mTouchQueue))
            Quendal::AchievementManager::getInstancePtr()->reportAchievement("ACH_EFFICIENT_CUT", 100.0f, true);
    }
    mCutInProgress = true;
}

// Objects added later lie on top, so the walk runs from the last object.
// An object claims the point at once when the point lies inside it;
// otherwise the nearest object within reach takes it, and the reach of the
// nearest so far (its own touch slop) limits the objects after it.
int World::_getTouchOwnerForPos(const Vector2& p, void*& object) {
    // Writes object only when it returns TO_OBJECT, so callers set it to null beforehand. The
    // starting reach applies until a first candidate brings its own.
    float slop = TK::INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS;
    float best = 9999.9f;
    InteractiveObject* candidate = nullptr;
    // Counting down inside the condition keeps the unsigned index from wrapping and copes with an
    // empty list.
    for (size_t i = mObjects.size(); i-- > 0;) {
        InteractiveObject* o = mObjects[i];
        const bool collectible = o->mObjectType == InteractiveObject::OT_COLLECTIBLE;
        // A collectible still partly buried does not take the finger, so the player can go on
        // digging it out. The check also refreshes its exposed state.
        if (collectible && _collectibleIsRevealedCheck(o) != 2) continue;
        if (!o->mInteractive && !collectible) continue;
        if (o->mInteractive && _matterBeamPassesTouch(o, p, slop)) continue;
        const Quendal::AABB& box = o->mBoundingBox;
        // A cheap test before the shape tests, widened by the current reach on each side.
        if (!box.Valid || p.X < box.Min.X - slop || p.X > box.Max.X + slop || p.Y < box.Min.Y - slop ||
            p.Y > box.Max.Y + slop)
            continue;
        int shape = -1;
        // A revealed collectible that is not interactive cannot claim the point here, so it only
        // competes by distance below.
        if (o->mInteractive && o->contains(p, shape)) {
            object = o;
            return TouchOwner::TO_OBJECT;
        }
        Vector2 closest = p + Vector2(1000.0f, 1000.0f);
        Vector2 normal(0.0f, 1.0f);
        const float d = o->getClosestPoint(p, closest, normal);
        if (d < best) {
            best = d;
            candidate = o;
            slop = o->getTouchRadiusSlop();
        }
    }
    if (candidate == nullptr) {
        mTouchNearObject = false;
        return TouchOwner::TO_DIGGING;
    }
    // The box test lets corners through, so the true distance is checked against the reach of the
    // winner. A distance of 6 with a reach of 5 means digging.
    if (best > slop) return TouchOwner::TO_DIGGING;
    mTouchNearObject = true;
    object = candidate;
    return TouchOwner::TO_OBJECT;
}

// The player's own dig: wider or narrower by level kind, limited to the materials this level lets
// fingers remove, with debris and sound.
std::vector<TK::MaterialType> World::_clearMaterialInCapsule(const Vector2& a, const Vector2& b) {
    const float radius = mBonusLevel ? TK::TOUCH_RADIUS_BONUS : TK::TOUCH_RADIUS;
    return _clearMaterialInCapsule(a, b, radius, mDiggableMaterials, false, true);
}

// Empties every cell of the given materials whose centre lies closer than radius to the segment
// from a to b. Returns each removed material once, in the order met, which callers use to detect
// dirt. Without effects there is no debris or sound and mHasDug stays as it is.
std::vector<TK::MaterialType> World::_clearMaterialInCapsule(const Vector2& a, const Vector2& b, float radius,
                                                             std::vector<int> materials, bool, bool effects) {
    std::vector<TK::MaterialType> cleared;
    if (mGrid == nullptr || mMaterialGrid == nullptr) return cleared;
    // A table with one entry for each value a material byte can hold, so the test inside the cell
    // loop is a single lookup. Values outside the range are ignored.
    bool diggable[256] = {};
    for (int m : materials) {
        if (m >= 0 && m < 256) diggable[m] = true;
    }
    bool seen[256] = {};

    const int columns = mMaterialGrid->mWidth;
    const int rows = mMaterialGrid->mHeight;
    const GridCell cellA = mGrid->getCellForPos(a);
    const GridCell cellB = mGrid->getCellForPos(b);
    // Rounded up to whole cells so that the search area covers the radius: a radius of 2.5 with
    // cells of size 1 gives 3. The ranges below are clamped to the grid.
    const int n = int(std::ceil(radius / std::max(mGrid->mCellWidthAbs, mGrid->mCellHeightAbs)));
    const int x0 = std::max(0, std::min(cellA.X, cellB.X) - n);
    const int x1 = std::min(columns - 1, std::max(cellA.X, cellB.X) + n);
    const int y0 = std::max(0, std::min(cellA.Y, cellB.Y) - n);
    const int y1 = std::min(rows - 1, std::max(cellA.Y, cellB.Y) + n);
    if (x0 > x1 || y0 > y1) return cleared;

    // Spans the centres of the searched cells, and serves at the end to find the collectibles that
    // may have been uncovered.
    Quendal::AABB box;
    box.expandToInclude(mGrid->getCellPos(GridCell(x0, y0)));
    box.expandToInclude(mGrid->getCellPos(GridCell(x1, y1)));

    Vector2 u = b - a;
    const float length = u.length();
    // For a tap the direction stays as it is and is not divided by zero; with a length of 0, t is
    // 0 too and the capsule becomes a circle.
    if (length > 1e-8f) u = u / length;
    const float radiusSquared = radius * radius;
    const float swipeSquared = (b - a).lengthSquared();
    const bool debris = effects && mEffectParticles != nullptr;
    bool any = false;

    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            MaterialInfo& info = mMaterialGrid->mData[x + y * columns];
            const int m = info.mMaterial;
            if (!diggable[m]) continue;
            const GridCell cell(x, y);
            const Vector2 c = mGrid->getCellPos(cell);
            // Projects the centre on the segment and clamps it to the ends. With a = (0, 0), b =
            // (10, 0) and c = (12, 1), the projection 12 becomes 10 and the squared distance is 4
            // + 1 = 5, so a radius of 2.5 clears the cell and a radius of 2 does not.
            const float t = std::min(std::max(u.dot(c - a), 0.0f), length);
            if (!((c - (a + u * t)).lengthSquared() < radiusSquared)) continue;

            any = true;
            if (!seen[m]) {
                seen[m] = true;
                cleared.push_back(TK::MaterialType(m));
            }
            if (m == TK::MT_Rock) {
                // About one cleared rock cell in 14 throws a chip.
                if (debris && rand() % 14 == 0) _addRockChip(c, a);
            } else if (m == TK::MT_Dirt) {
                // A long swipe throws clods more often: one in 10 cells up
                // to a length of 10, one in 5 from about 17 on.
                int k = 10;
                // A squared length of 200 gives 10 - 5 x 0.5 = 7.5, cut down to one in 7.
                if (swipeSquared > 100.0f)
                    k = int(10.0f - 5.0f * std::min(1.0f, (swipeSquared - 100.0f) * 0.005f));
                if (debris && rand() % k == 0) _addDirtClod(c);
            }
            // Flags the cell's blocks and drops the frozen fluid an ice or
            // dirt cell held: lost with the cell.
            _clearCell(cell);
        }
    }

    if (effects) {
        if (any) {
            // A tap plays a single sound from a group, while a swipe keeps one shared instance
            // going over many events.
            if (a == b) {
                Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(0, 1.0f, 1.0f);
            } else if (!mDigSound.isNull()) {
                const SoundEffectInstance::State state = mDigSound->getState();
                if (state == SoundEffectInstance::SS_STOPPED) mDigSound->play(1.0f);
                else if (state == SoundEffectInstance::SS_PAUSED) mDigSound->resume();
            }
            mHasDug = true;
        } else if (!mDigSound.isNull() && mDigSound->getState() == SoundEffectInstance::SS_PLAYING) {
            // The finger is moving over ground that is already clear, so the sound rests until it
            // meets material again.
            mDigSound->pause();
        }
    }

    for (size_t i = 0; i < mObjects.size(); ++i) {
        InteractiveObject* o = mObjects[i];
        // Called for its effect on the exposed state; the answer is not needed here.
        if (o->mObjectType == InteractiveObject::OT_COLLECTIBLE && o->mBoundingBox.intersects(box))
            _collectibleIsRevealedCheck(o);
    }
    return cleared;
}

// A chip of rock that flies from the cell towards the finger.
void World::_addRockChip(const Vector2& centre, const Vector2& a) {
    // Points from a to the cell, scaled to length 1: (3, 4) becomes (0.6, 0.8). A cell right at a
    // gets a zero step, which avoids a division by zero.
    const Vector2 away = centre - a;
    const Vector2 step = away.length() > 1e-8f ? away / away.length() : Vector2(0.0f, 0.0f);
    const float angle = float(rand() % 360);
    const float size = randomRange(3.0f, 3.5f);
    const float life = randomRange(0.25f, 1.0f);
    const float spin = randomSpin(30, 30, 0.0174533f);
    // Textures 13 to 22; dirt clods use 0 to 12 of the same numbering. The caller must have
    // checked that mEffectParticles exists.
    const int texture = 13 + rand() % 10;
    int index = -1;
    mEffectParticles->addParticle(0.5f, centre, centre + step, angle, Vector2(size, size), Vector2(), Vector2(), life,
                                  spin, texture, index);
}

void World::_addDirtClod(const Vector2& centre) {
    const float jitterX = randomRange(-0.1f, 0.1f);
    // Always negative, so the second position lies slightly below the cell, with a small sideways
    // shift.
    const float jitterY = randomRange(-0.075f, -0.045f);
    const float angle = float(rand() % 360);
    const float size = randomRange(2.0f, 2.5f);
    const float life = randomRange(0.25f, 1.0f);
    const float spin = randomSpin(30, 30, 0.0174533f);
    const int texture = rand() % 13;
    int index = -1;
    mEffectParticles->addParticle(0.5f, centre, centre + Vector2(jitterX, jitterY), angle, Vector2(size, size),
                                  Vector2(), Vector2(), life, spin, texture, index);
}

// The one place where a cell is emptied, shared by digging, tunnels and shattered ice. A cell
// outside the grid is ignored, so callers may pass neighbours of an edge cell.
void World::_clearCell(const GridCell& cell) {
    if (mMaterialGrid == nullptr) return;
    if (cell.X < 0 || cell.Y < 0 || cell.X >= mMaterialGrid->mWidth || cell.Y >= mMaterialGrid->mHeight) return;
    MaterialInfo& info = mMaterialGrid->mData[cell.X + cell.Y * mMaterialGrid->mWidth];
    // Must run before mMaterial is overwritten, since the old material tells which map holds the
    // cell's extra entry. A leftover entry would outlive its cell.
    switch (info.mMaterial) {
        case TK::MT_Dirt:
            mDirtParticleCells.erase(cell);
            break;
        case TK::MT_Ice:
            mIceParticleCells.erase(cell);
            break;
        case TK::MT_Algae:
            mAlgaeDots.erase(cell);
            break;
        case TK::MT_Coal:
            mCoalDots.erase(cell);
            break;
        default:
            break;
    }
    info.mMaterial = TK::MT_Empty;
    info.mCollisionStatus = CS_EMPTY;
    // An empty cell has no edges of its own; the redraw flag below has the drawing catch up.
    info.mSmoothEdges = 0;
    info.mOutlineEdges = 0;
    info.mCollisionEdges = 0;
    _flagCellForRedraw(cell);
}

// Looks at the two cells beside the given one, across the direction, and clears at most one of
// them if it is dirt. Returns true when both sides were solid before that, so a true answer can
// come with one side just opened. The columns and rows passed in must not exceed the material
// grid.
bool World::_expandTunnel(const GridCell& cell, const Direction& dir, int columns, int rows) {
    if (mMaterialGrid == nullptr) return false;
    auto inside = [columns, rows](const GridCell& c) { return c.X >= 0 && c.Y >= 0 && c.X < columns && c.Y < rows; };
    auto material = [this](const GridCell& c) {
        return int(mMaterialGrid->mData[c.X + c.Y * mMaterialGrid->mWidth].mMaterial);
    };
    // Algae and coal count as open here, so they neither wall in a tunnel nor get cleared.
    auto open = [](int m) { return m == TK::MT_Empty || m == TK::MT_Algae || m == TK::MT_Coal; };
    if (!inside(cell) || !open(material(cell))) return false;

    GridCell first;
    GridCell second;
    switch (dir) {
        case D_TOP:
            // In each case first is the cell on the left hand when looking along the direction,
            // and it is the one cleared when both sides are dirt.
            first = GridCell(cell.X - 1, cell.Y);
            second = GridCell(cell.X + 1, cell.Y);
            break;
        case D_BOTTOM:
            first = GridCell(cell.X + 1, cell.Y);
            second = GridCell(cell.X - 1, cell.Y);
            break;
        case D_RIGHT:
            first = GridCell(cell.X, cell.Y - 1);
            second = GridCell(cell.X, cell.Y + 1);
            break;
        default:
            first = GridCell(cell.X, cell.Y + 1);
            second = GridCell(cell.X, cell.Y - 1);
            break;
    }
    // Cells outside the grid count as not solid, so a tunnel along the level's edge returns false.
    const bool firstSolid = inside(first) && !open(material(first));
    const bool secondSolid = inside(second) && !open(material(second));
    if (firstSolid && material(first) == TK::MT_Dirt) {
        _clearCell(first);
    } else if (secondSolid && material(second) == TK::MT_Dirt) {
        _clearCell(second);
    }
    return firstSolid && secondSolid;
}

// Shatters the ice around a cell: shards fly out first, then a block of 5 by 5 cells is emptied.
void World::removeIceCell(const GridCell& cell) {
    if (mGrid == nullptr || mMaterialGrid == nullptr) return;
    const Vector2 c = mGrid->getCellPos(cell);
    const int offsets[8] = {-7, -5, -3, -1, 1, 3, 5, 7};
    for (int dx : offsets) {
        for (int dy : offsets) {
            // Each of the 64 offsets has a chance of 5 percent, which makes about three shards on
            // average.
            if (!(randomUnit() >= 0.95f) || mEffectParticles == nullptr) continue;
            const Vector2 target = mGrid->getCellPos(GridCell(cell.X + dx, cell.Y + dy));
            (void)rand();
            const float life = randomRange(0.4f, 0.8f);
            const float spin = randomRange(-3.0f, 3.0f);
            const int texture = 59 + rand() % 2;
            int index = -1;
            // The two positions differ by a twentieth of the way to the target, so farther targets
            // give a larger difference. The index is used only when the call succeeds.
            if (mEffectParticles->addParticle(1.0f, c + (target - c) * 0.05f, c, 0.0f, Vector2(5.0f, 5.0f), Vector2(),
                                              Vector2(), life, spin, texture, index)) {
                Quendal::Particle& shard = mEffectParticles->mParticles[size_t(index)];
                shard.mAngle = randomRange(0.0f, 360.0f);
                shard.mUserFlag = false;
                shard.mEndSize = Vector2(0.0f, 0.0f);
            }
        }
    }
    // Whatever material lies in the block goes, not ice alone. At the corner cell (0, 0) only the
    // 3 by 3 cells inside the grid are cleared.
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            const GridCell shattered(cell.X + i, cell.Y + j);
            if (shattered.X >= 0 && shattered.Y >= 0 && shattered.X < mMaterialGrid->mWidth &&
                shattered.Y < mMaterialGrid->mHeight)
                _clearCell(shattered);
        }
    }
}

// Compares the empty cells under the object's shape with all cells under it: 2 is fully revealed,
// 1 partly, 0 buried. Five empty cells out of 12 give 1. Without grids the answer is 2, as nothing
// can cover the object.
int World::_collectibleIsRevealedCheck(InteractiveObject* collectible) {
    if (collectible == nullptr || mGrid == nullptr || mMaterialGrid == nullptr) return 2;
    const Quendal::AABB& box = collectible->mBoundingBox;
    // The largest Y belongs to the smallest row number, so this corner is the start of both loops.
    const GridCell topLeft = mGrid->getCellForPos(Vector2(box.Min.X, box.Max.Y));
    const GridCell bottomRight = mGrid->getCellForPos(Vector2(box.Max.X, box.Min.Y));
    int covered = 0;
    int empty = 0;
    for (int y = topLeft.Y; y <= bottomRight.Y; ++y) {
        for (int x = topLeft.X; x <= bottomRight.X; ++x) {
            int shape = -1;
            if (!collectible->contains(mGrid->getCellPos(GridCell(x, y)), shape)) continue;
            ++covered;
            // Only truly empty cells count, so algae or coal over a collectible still hide it.
            if (mMaterialGrid->mData[x + y * mMaterialGrid->mWidth].mMaterial == TK::MT_Empty) ++empty;
        }
    }
    // A shape that covers no cell centre has 0 of 0 cells empty and therefore counts as revealed.
    const int exposed = empty == covered ? 2 : (empty > 0 ? 1 : 0);
    if (collectible->mObjectType == InteractiveObject::OT_COLLECTIBLE)
        static_cast<Collectible*>(collectible)->setExposed(Collectible::ExposedState(exposed));
    return exposed;
}

// Before any grid is built, every position reads as empty.
TK::MaterialType World::getMaterialForPosition(const Vector2& p) {
    if (mGrid == nullptr || mMaterialGrid == nullptr) return TK::MT_Empty;
    const GridCell cell = mGrid->getCellForPos(p);
    return TK::MaterialType(mMaterialGrid->mData[cell.X + cell.Y * mMaterialGrid->mWidth].mMaterial);
}

}  // namespace Tovik
