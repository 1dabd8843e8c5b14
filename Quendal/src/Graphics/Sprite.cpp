/*
 * A scene node that shows one of several named animations. Loading reads an XML file, starts a
 * load for each animation in it and counts the outstanding ones, so that the load callback runs
 * when the count reaches zero. Each update advances the current animation and passes its events to
 * the sprite's listener. Drawing places the current frame with the node's world transform and
 * multiplies the frame's colour by the sprite's.
 */
#include "Graphics/Sprite.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "IO/XML.h"

#include <cassert>

namespace Quendal {

namespace {

// (sprite c x frame c) / 255 per component, truncated and clamped.
uint8_t _modulate(uint8_t sprite, uint8_t frame) {
    // The factor is a hair above 1 / 255, so 255 x 255 still truncates to 255; 128 x 128 gives 64.
    float value = static_cast<float>(sprite) * static_cast<float>(frame) * 0.003921569f;
    int truncated = static_cast<int>(value);
    return static_cast<uint8_t>(truncated < 0 ? 0 : (truncated > 255 ? 255 : truncated));
}

}  // namespace

Sprite::Sprite(const std::string& name, Vector2 pos, float angle, Vector2 scale, int nodeType)
    : DrawableNode(name, nodeType) {
    setLocalPosition(pos);
    setLocalScale(scale);
    setLocalAngle(angle);
}

// Builds a sprite with a single still frame. The size belongs to the frame and the node scale
// stays 1; being the first one added, the animation becomes current.
Sprite::Sprite(const std::string& name, SharedPtr<Texture> texture, Vector2 pos, Vector2 size, float angle,
               const std::string& animationName, int nodeType)
    : Sprite(name, pos, angle, Vector2(1.0f, 1.0f), nodeType) {
    addAnimation(SharedPtr<SpriteAnimation>(new SpriteAnimation(animationName, texture, Vector2(), Vector2(), size)));
}

Sprite::~Sprite() {}

void Sprite::loadFromXML(const std::string& path, SharedPtr<Callback> done) {
    mLoadCallback = done;
    // The count starts at 1 for the call itself. This holds it above zero while
    // loadAnimationsFromXML runs, so an animation that finishes during that call cannot report
    // completion early; _finishOneLoad then gives the hold back.
    mPendingLoads = 1;
    loadAnimationsFromXML(path);
    _finishOneLoad();
}

void Sprite::loadAnimationsFromXML(const std::string& path) {
    FileManager::getInstancePtr()->readFile(path, makeCallback(this, &Sprite::_animationFileRead), PropertyList(),
                                            FileManager::PP_PLATFORM_TAGS);
}

void Sprite::_animationFileRead(void* readRecord) {
    auto* record = static_cast<FileManager::ReadFileCallbackParameters*>(readRecord);
    if (record->result != FileManager::RC_SUCCESS) return;
    xmlDocPtr document = nullptr;
    xmlNodePtr root = XML::loadDocMemory(record->buffer, record->length, "Sprite", document);
    int outcome = SpriteLoadedParameters::RESULT_SUCCESS;
    if (root != nullptr) {
        std::vector<xmlNodePtr> animations;
        for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST "Animation") == 0) {
                animations.push_back(child);
            }
        }
        // Counted in full before the first load starts, because a load may finish at once. Two
        // animations on top of the initial 1 make 3, which then falls to 0 only after both are
        // done; counting them one by one could reach zero in between.
        mPendingLoads += static_cast<int>(animations.size());
        for (xmlNodePtr animation : animations) _loadAnimation(animation);
    } else {
        outcome = SpriteLoadedParameters::RESULT_REJECTED;
    }
    // The nodes belong to the document, so it is freed only after _loadAnimation has gone through
    // them. The animations copy the text they need and keep no node.
    if (document != nullptr) xmlFreeDoc(document);
    delete[] record->buffer;
    record->buffer = nullptr;
    if (outcome == SpriteLoadedParameters::RESULT_REJECTED && mPendingLoads == 0 && !mLoadCallback.isNull()) {
        SpriteLoadedParameters parameters{outcome, this};
        mLoadCallback->invoke(&parameters);
    }
}

// The animation is listed before its load starts because the callback may come from inside
// loadFromXML, and _animationLoaded looks for it in that list. The list also keeps it alive while
// it loads.
void Sprite::_loadAnimation(xmlNode* animationElement) {
    SharedPtr<SpriteAnimation> animation(new SpriteAnimation());
    mLoadingAnimations.push_back(animation);
    if (animation->loadFromXML(animationElement, makeCallback(this, &Sprite::_animationLoaded))) return;
    // Refused (and logged) before any load started: it will not call back.
    mLoadingAnimations.pop_back();
    _finishOneLoad();
}

void Sprite::_animationLoaded(void* record) {
    auto* parameters = static_cast<SpriteAnimationLoadedParameters*>(record);
    for (auto it = mLoadingAnimations.begin(); it != mLoadingAnimations.end(); ++it) {
        if (it->get() != parameters->animation) continue;
        // This copy keeps the animation alive once its list entry is erased. It is added whatever
        // the load result was.
        SharedPtr<SpriteAnimation> animation = *it;
        mLoadingAnimations.erase(it);
        addAnimation(animation);
        break;
    }
    _finishOneLoad();
}

void Sprite::_finishOneLoad() {
    // The decrement stands first so that the count stays right even when no callback is set.
    if (--mPendingLoads != 0 || mLoadCallback.isNull()) return;
    SpriteLoadedParameters parameters{SpriteLoadedParameters::RESULT_SUCCESS, this};
    mLoadCallback->invoke(&parameters);
}

// An existing animation of the same name is replaced. The first one becomes current, as does a
// replacement for the only one; otherwise a replaced animation that was current keeps playing
// until another is set.
SharedPtr<SpriteAnimation> Sprite::addAnimation(SharedPtr<SpriteAnimation> animation) {
    assert(!animation.isNull());
    mAnimations[animation->getName()] = animation;
    if (mAnimations.size() == 1) mCurrentAnimation = animation;
    return animation;
}

SharedPtr<SpriteAnimation> Sprite::getAnimation(const std::string& name) const {
    auto it = mAnimations.find(name);
    return it == mAnimations.end() ? SharedPtr<SpriteAnimation>() : it->second;
}

// An unknown name returns null and leaves the current animation in place.
SharedPtr<SpriteAnimation> Sprite::setAnimation(const std::string& name) {
    SharedPtr<SpriteAnimation> animation = getAnimation(name);
    if (!animation.isNull()) mCurrentAnimation = animation;
    return animation;
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(const std::string& name) {
    return playAnimation(name, 0.0f);
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(const std::string& name, float offset) {
    SharedPtr<SpriteAnimation> animation = setAnimation(name);
    if (animation.isNull()) return animation;
    animation->play(offset);
    // Sent on each successful call, even if the animation was already running;
    // SpriteAnimation::play reports its own start only when it was not.
    _reportEvent(SpriteAnimation::EVENT_BEGAN, -1);
    return animation;
}

SharedPtr<SpriteAnimation> Sprite::playAnimation(const std::string& name, float offset,
                                                 SpriteAnimation::PlaybackMode mode, int loops) {
    SharedPtr<SpriteAnimation> animation = setAnimation(name);
    if (animation.isNull()) return animation;
    animation->play(offset, mode, loops);
    _reportEvent(SpriteAnimation::EVENT_BEGAN, -1);
    return animation;
}

void Sprite::update(float dt) {
    if (mCurrentAnimation.isNull()) return;
    // Stays -1 unless the animation passes a marker, so listeners get -1 with stop and loop
    // events.
    int marker = -1;
    int event = mCurrentAnimation->update(dt, marker);
    if (event == SpriteAnimation::EVENT_STOPPED || event == SpriteAnimation::EVENT_LOOPED ||
        event == SpriteAnimation::EVENT_MARKER) {
        _reportEvent(event, marker);
    }
}

void Sprite::draw(SpriteBatch* batch) {
    if (!mVisible || mCurrentAnimation.isNull()) return;
    const SpriteAnimation& animation = *mCurrentAnimation;
    // An animation whose atlas failed has no frames and draws nothing.
    if (animation.getFrameCount() == 0 || animation.getTexture().isNull()) return;
    Vector2 position;
    float angle = 0.0f;
    Vector2 size;
    Rect uv;
    // Fills the four values declared above from the current frame. They would keep their defaults
    // if there were no frames, which the check above rules out.
    animation.projectCurrentFrame(getWorldPosition(), getWorldAngle(), getWorldScale(), position, angle, size, uv,
                                  mScreenSpace);
    Color frame = animation.getCurrentFrameColor();
    Color color;
    color.r = _modulate(mColor.r, frame.r);
    color.g = _modulate(mColor.g, frame.g);
    color.b = _modulate(mColor.b, frame.b);
    color.a = _modulate(mColor.a, frame.a);
    batch->drawQuad(mLayer, animation.getTexture(), position, angle, size, uv, color, VCBM_MODULATE);
}

// The frame's own size, without the node's world scale.
Vector2 Sprite::getCurrentSize() const {
    return mCurrentAnimation.isNull() ? Vector2() : mCurrentAnimation->getFrameSize();
}

void Sprite::_reportEvent(int event, int markerId) {
    if (mEventCallback.isNull()) return;
    // Lives on the stack, so a listener must not keep the pointer after it returns.
    SpriteCallbackParameters parameters{this, mCurrentAnimation, event, markerId};
    mEventCallback->invoke(&parameters);
}

}  // namespace Quendal
