#pragma once

#include "Math/Vector2.h"

#include <map>
#include <string>

namespace Quendal {

class Sprite;
class SpriteBatch;
class Widget;

// Puts an animated shine over chosen widgets and replays every shine together
// at a fixed period. Each shine is a sprite sized to 85 % of its widget's
// height, its top-left corner on the widget's, one layer above it; a shine
// hides when its animation ends and shows again on the next replay. The
// owner updates and draws the manager from its own update and draw.
//
// The manager owns the sprites, never the widgets: a widget must outlive its
// shine (or the manager).
class WidgetShineManager {
public:
    WidgetShineManager();
    ~WidgetShineManager();
    WidgetShineManager(const WidgetShineManager&) = delete;
    WidgetShineManager& operator=(const WidgetShineManager&) = delete;

    // Periods of 0 or less are ignored.
    void setAnimationRepeatDuration(float seconds);
    void useShortAnimation(bool useShort);
    // One shine per widget: a widget given a second keeps its first.
    void addShineForWidget(Widget* widget);
    void playAllAnimations();
    void update(float dt);
    // Shines whose layer is layer, or every one for -1.
    void draw(SpriteBatch* batch, int layer);

    float getAnimationRepeatDuration() const { return mRepeatPeriod; }
    const std::string& getCurrentAnimation() const { return mCurrentAnimation; }
    const std::map<Widget*, Sprite*>& getShines() const { return mShines; }

    void _animationEvent(void* data);
    void _sizeSpriteForWidget(Sprite* sprite, Widget* widget);
    void _positionSpriteForWidget(Sprite* sprite, Widget* widget);

    std::string mSpriteFile = "/Tovik/Sprites/shineanimation.sprite";
    std::string mLongAnimation = "shine";
    std::string mShortAnimation = "shine_short";

private:
    std::string mCurrentAnimation = "shine";
    float mRepeatPeriod = 2.0f;
    float mElapsed = 0.0f;
    std::map<Widget*, Sprite*> mShines;
};

}  // namespace Quendal
