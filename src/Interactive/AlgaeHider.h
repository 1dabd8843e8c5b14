#pragma once

#include "Interactive/InteractiveObject.h"
#include "World/GridCell.h"

#include <vector>

namespace Tovik {

// An area the World covers with algae while the level loads. The World walks
// the empty cells inside the hider's shapes and offers each one; the hider
// only keeps the count it may take and the cells it took. Fluid passes
// through it untouched.
class AlgaeHider : public InteractiveObject {
public:
    AlgaeHider(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~AlgaeHider() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void _initFinished() override;

    // Takes the cell while fewer than mAlgaeCount are held; true while room
    // is left afterwards, so the call that fills the list answers false.
    bool addAlgae(const GridCell& cell);

    // "AlgaeCount"; a hider without the key takes no cell.
    int mAlgaeCount;
    std::vector<GridCell> mCells;
};

}  // namespace Tovik
