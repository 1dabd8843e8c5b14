#pragma once

#include "Graphics/GUI/Widget.h"

#include <string>

namespace Quendal {

class Sprite;

// A widget that shows a sprite loaded from a .sprite file and plays its named
// animations, optionally looping the current one or hiding the sprite when
// it ends. The sprite is scaled uniformly to the widget's width and follows
// the widget's layer, local position and local angle.
//
// Its update is not the manager's: the owner calls update(dt) from its own.
// Not creatable from layouts, and not copyable (it owns its sprite).
class Widget_Sprite : public Widget {
public:
    Widget_Sprite(int id, Vector2 position, Vector2 size, const std::string& spriteFile);
    ~Widget_Sprite() override;
    Widget_Sprite(const Widget_Sprite&) = delete;
    Widget_Sprite& operator=(const Widget_Sprite&) = delete;

    void init();
    // Shows the sprite and plays name from its start; nothing without a sprite.
    void playAnimation(const std::string& name);
    // Called by the owner: carries the widget's layer, position and angle to
    // the sprite and advances it.
    void update(float dt);
    void draw(SpriteBatch* batch) override;
    using Widget::update;

    void _animationEvent(void* data);

    Sprite* getSprite() const { return mSprite; }
    const std::string& getCurrentAnimation() const { return mCurrentAnimation; }

    bool mPlaying = false;
    bool mLoop = false;          // an animation that ends is played again
    bool mHideWhenDone = false;  // an animation that ends without looping hides the sprite

private:
    std::string mSpriteFile;
    std::string mCurrentAnimation;
    Sprite* mSprite = nullptr;
};

}  // namespace Quendal
