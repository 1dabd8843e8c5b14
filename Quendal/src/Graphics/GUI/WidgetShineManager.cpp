/*
 * Keeps a shine sprite for each registered widget and replays all of them together whenever the
 * repeat period runs out. Adding a widget loads, sizes and places its sprite; after that update
 * advances the timer and the sprites and puts each one back on its widget. The animation callback
 * hides a sprite when its run ends, and the next replay makes it visible again. Widgets are held
 * as bare pointers that update reads, so a widget must stay alive as long as its entry does.
 */
#include "Graphics/GUI/WidgetShineManager.h"

#include "Graphics/GUI/Widget.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"

namespace Quendal {

WidgetShineManager::WidgetShineManager() {}

WidgetShineManager::~WidgetShineManager() {
    for (auto& shine : mShines) delete shine.second;
}

void WidgetShineManager::setAnimationRepeatDuration(float seconds) {
    // Zero and negative periods are ignored, since with them update would restart the animations
    // at every call.
    if (seconds > 0.0f) mRepeatPeriod = seconds;
}

void WidgetShineManager::useShortAnimation(bool useShort) {
    // Takes effect at the next play; an animation already running is not switched.
    mCurrentAnimation = useShort ? mShortAnimation : mLongAnimation;
}

void WidgetShineManager::addShineForWidget(Widget* widget) {
    if (widget == nullptr || mShines.count(widget) != 0) return;
    auto* sprite = new Sprite("ButtonShine", Vector2(), widget->getWorldAngle(), Vector2(1.0f, 1.0f), 0);
    sprite->loadFromXML(mSpriteFile, SharedPtr<Callback>());
    sprite->setCallback(makeCallback(this, &WidgetShineManager::_animationEvent));
    _sizeSpriteForWidget(sprite, widget);
    _positionSpriteForWidget(sprite, widget);
    sprite->playAnimation(mCurrentAnimation);
    mShines[widget] = sprite;
}

void WidgetShineManager::playAllAnimations() {
    for (auto& shine : mShines) {
        shine.second->mVisible = true;
        shine.second->playAnimation(mCurrentAnimation);
    }
}

void WidgetShineManager::update(float dt) {
    mElapsed += dt;
    if (mElapsed >= mRepeatPeriod) {
        // The overshoot is dropped, so one long step gives one replay, not several.
        mElapsed = 0.0f;
        playAllAnimations();
    }
    for (auto& shine : mShines) {
        shine.second->update(dt);
        _positionSpriteForWidget(shine.second, shine.first);
    }
}

void WidgetShineManager::draw(SpriteBatch* batch, int layer) {
    for (auto& shine : mShines) {
        if (layer == -1 || shine.second->getLayer() == layer) shine.second->draw(batch);
    }
}

// The sprite reports a stopped event (4) when a once-animation ends; the
// finished bit (16) is honoured as well for animations that send it.
void WidgetShineManager::_animationEvent(void* data) {
    const auto* params = static_cast<const SpriteCallbackParameters*>(data);
    if (params == nullptr || params->sprite == nullptr) return;
    if ((params->event & (SpriteAnimation::EVENT_STOPPED | 16)) != 0) params->sprite->mVisible = false;
}

// A sprite whose file did not load has no frame to measure and keeps scale 1.
void WidgetShineManager::_sizeSpriteForWidget(Sprite* sprite, Widget* widget) {
    const float frameHeight = sprite->getCurrentSize().Y;
    if (frameHeight > 0.0f) {
        // A widget 100 high and a frame 50 high give 100 * 0.85 / 50 = 1.7.
        const float k = widget->getSize().Y * 0.85f / frameHeight;
        sprite->setLocalScale(Vector2(k, k));
    }
    sprite->setLayer(widget->getLayer() + 1);
}

void WidgetShineManager::_positionSpriteForWidget(Sprite* sprite, Widget* widget) {
    // Computed again at every update, so the shine follows a moving widget and a changing frame
    // size.
    sprite->setLocalPosition(widget->getWorldPosition() - widget->getSize() * 0.5f +
                             sprite->getCurrentSize() * sprite->getWorldScale() * 0.5f);
}

}  // namespace Quendal
