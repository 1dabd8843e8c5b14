#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Vector2.h"
#include "ScreenManagement/Transition.h"

#include <string>
#include <utility>
#include <vector>

namespace Tovik {

// TT_GADGET (6), the game's own transition: a mechanical orb of eleven
// textured segments (two orb halves, a centre icon, four short arms and four
// long ones) drawn over the screens while they change. No screen change of
// the game commits it; content and tools may.
//
// Timing: covering while the elapsed time is under half the length; the
// first update past it reports covered (2) once; then uncovering (3) until
// the length plus the pause have gone, then done (4).
//
// Without "Open" the segments stand still in two rows, at 5% and 95% of the
// screen height. With "Open" 1 both rows start at mid-height and the orb comes
// apart while covering: a point runs from 1.5 screen heights below the top to
// 1.5 above it, the segments of the lower half (direction flag clear) follow
// its change and those of the upper half (flag set) take the opposite
// change, so the halves part symmetrically: the lower half rises, the upper
// half sinks, and both have left the screen a tenth of the way through.
class Transition_Gadget : public Quendal::Transition {
public:
    enum DrawLayer { DL_0 = 0, DL_1 = 1, DL_2 = 2, DL_3 = 3, DL_4 = 4 };

    // One segment. A negative width draws the texture mirrored.
    struct TransitionTexture {
        Quendal::Vector2 position;
        Quendal::Vector2 size;
        bool direction = false;  // set: moves against the point (+1), clear: with it (-1)
        Quendal::SharedPtr<Quendal::Texture> texture;
    };

    Transition_Gadget() = default;
    ~Transition_Gadget() override;
    Transition_Gadget(const Transition_Gadget&) = delete;
    Transition_Gadget& operator=(const Transition_Gadget&) = delete;

    void setup(float duration) override;
    // "color" (kept, not drawn), "pauseLength" and "Open" (1 opens the orb),
    // then the segments are made.
    void setup(float duration, const Quendal::PropertyList& properties) override;
    unsigned update(float dt) override;
    void draw() override;

    // "Open".
    static const std::string tk_open;

    Quendal::Vector2 mStartPoint;
    Quendal::Vector2 mEndPoint;
    Quendal::Vector2 mCurrentPoint;
    bool mOpen = false;
    // Owned; in the order they were made, which is also their order within a layer.
    std::vector<std::pair<TransitionTexture*, DrawLayer>> mTextures;

private:
    void _setupTextures();
    void _addTexture(const char* name, Quendal::Vector2 position, Quendal::Vector2 size, bool direction,
                     DrawLayer layer);
    // Moves a segment by the point's change in this step, or against it.
    static void _moveSegment(TransitionTexture& segment, const Quendal::Vector2& before, const Quendal::Vector2& after);
    void _deleteTextures();
};

}  // namespace Tovik
