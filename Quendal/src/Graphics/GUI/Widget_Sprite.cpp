#include "Graphics/GUI/Widget_Sprite.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"

namespace Quendal {

namespace {

// The bits that mean an animation came to its end: stopped, which the sprite
// sends when a once-animation ends, and finished, which some animations send.
const int kEndedEvents = SpriteAnimation::EVENT_STOPPED | 16;

}  // namespace

Widget_Sprite::Widget_Sprite(int id, Vector2 position, Vector2 size, const std::string& spriteFile)
    : Widget(id, WT_SPRITE, position, size, WO_PORTRAIT, 1), mSpriteFile(spriteFile) {
    init();
}

Widget_Sprite::~Widget_Sprite() {
    delete mSprite;
}

// A sprite whose file did not load has no frame width to divide by and keeps
// scale 1.
void Widget_Sprite::init() {
    delete mSprite;
    mSprite = new Sprite(mSpriteFile, getLocalPosition(), getLocalAngle(), Vector2(1.0f, 1.0f), 0);
    mSprite->loadFromXML(mSpriteFile, SharedPtr<Callback>());
    mSprite->setCallback(makeCallback(this, &Widget_Sprite::_animationEvent));
    mSprite->setLayer(getLayer());
    const float frameWidth = mSprite->getCurrentSize().X;
    if (frameWidth > 0.0f) {
        const float k = getSize().X / frameWidth;
        mSprite->setLocalScale(Vector2(k, k));
    }
}

// The sprite never reports a begin, so playing shows it here: otherwise one
// hidden by mHideWhenDone would stay hidden for good.
void Widget_Sprite::playAnimation(const std::string& name) {
    if (mSprite == nullptr) return;
    mCurrentAnimation = name;
    mSprite->mVisible = true;
    mSprite->playAnimation(name);
    mPlaying = true;
}

void Widget_Sprite::update(float dt) {
    if (mSprite == nullptr) return;
    mSprite->setLayer(getLayer());
    mSprite->setLocalPosition(getLocalPosition());
    mSprite->setLocalAngle(getLocalAngle());
    mSprite->update(dt);
}

void Widget_Sprite::draw(SpriteBatch* batch) {
    if (mSprite != nullptr) mSprite->draw(batch);
    Widget::draw(batch);
}

void Widget_Sprite::_animationEvent(void* data) {
    const auto* params = static_cast<const SpriteCallbackParameters*>(data);
    if (params == nullptr || params->sprite == nullptr) return;
    if ((params->event & kEndedEvents) != 0) {
        mPlaying = false;
        if (mLoop) {
            playAnimation(mCurrentAnimation);
        } else if (mHideWhenDone) {
            params->sprite->mVisible = false;
        }
    }
    if ((params->event & SpriteAnimation::EVENT_BEGAN) != 0) {
        params->sprite->mVisible = true;
        mPlaying = true;
    }
}

}  // namespace Quendal
