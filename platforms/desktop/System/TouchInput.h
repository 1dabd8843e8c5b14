#pragma once

#include "Math/Vector2.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <utility>

namespace Tovik {

class EAGLView;

// Turns SDL's fingers and the left mouse button into the view's touches.
// Each live touch has a small id of its own, the smallest free one from 1,
// given back when the touch ends: the phone used the touch object's address,
// which two touches can share once truncated to an int. The mouse events SDL
// makes up for a finger, and the fingers it makes up for the mouse, are
// skipped, so a finger or the mouse is one touch, not two. A
// window that loses focus or is minimised ends every live touch through
// touchesCancelled, so no screen is left holding a finger that went away.
class TouchInput {
public:
    typedef std::pair<int64_t, int64_t> Key;  // touch device and finger; the mouse has its own

    // scale: window pixels per point.
    TouchInput(EAGLView& view, float scale) : mView(view), mScale(scale) {}

    void handleEvent(const SDL_Event& event);
    void cancelAll();
    int liveTouchCount() const { return int(mLive.size()); }

private:
    struct Live {
        int id;
        Quendal::Vector2 location;  // points
    };

    void down_internal(Key key, Quendal::Vector2 location);
    void moved_internal(Key key, Quendal::Vector2 location);
    void up_internal(Key key, Quendal::Vector2 location);
    Quendal::Vector2 fingerPoint_internal(float x, float y) const;
    Quendal::Vector2 mousePoint_internal(int x, int y) const;
    int freeId_internal() const;

    EAGLView& mView;
    float mScale;
    std::map<Key, Live> mLive;
};

}  // namespace Tovik
