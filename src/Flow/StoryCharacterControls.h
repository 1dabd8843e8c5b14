#pragma once

#include "Math/Vector2.h"

namespace Quendal {
class SkeletonActor;
}

namespace Tovik {

class Screen_Game;

// What the three storyline screens do alike with the level's character: the
// invisible button that follows it, its "IdleTap" reaction to a press, the
// camera's focus on the goal it stands at, and the filter that keeps idle
// remarks from cutting into its win, tap or idle variation. Each storyline
// screen passes its own character and its own button geometry.
class StoryCharacterControls {
public:
    // Widget 240 over the character, centred on its world position + offset
    // and sized cells grid cells of the world. Nothing before the level is
    // loaded or without a character.
    static void placeButton(Screen_Game& screen, Quendal::SkeletonActor* character, const Quendal::Vector2& offset,
                            const Quendal::Vector2& cells);

    // A press of the character button: a random "IdleTap" member plays once
    // with its sounds when the character is free to react (no outcome, no
    // title or focus showing, no talk, no tap already playing). True when it
    // played; the caller then marks its tap as playing.
    static bool tap(Screen_Game& screen, Quendal::SkeletonActor* character, bool tapPlaying);

    // The camera on the level's goal at the focus zoom. stay: over half a
    // second and kept there. Otherwise a jump, a hold (longer in a tall
    // level) and the way back home, with taps on the character blocked
    // until then. Nothing without a character or in a bonus level.
    static void focus(Screen_Game& screen, Quendal::SkeletonActor* character, bool stay);

    // Whether an idle remark may be raised: never during "Win", and unless
    // forced, not during "IdleVariation" or "IdleTap". False without a
    // character.
    static bool idleEventAllowed(Quendal::SkeletonActor* character, bool force);

    // The hold of an unforced focus: 1.5 s, 3 s in a world taller than the
    // home view by more than 5 units.
    static float focusHold(float worldHeight, float homeViewHeight);
};

}  // namespace Tovik
