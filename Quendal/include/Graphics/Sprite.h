#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/SpriteAnimation.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "SceneGraph/DrawableNode.h"
#include "Utilities/Callback.h"

#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

namespace Quendal {

class Sprite;
class SpriteBatch;

// What the sprite's event callback receives.
struct SpriteCallbackParameters {
    Sprite* sprite = nullptr;
    SharedPtr<SpriteAnimation> animation;  // the current one
    int event = 0;                         // SpriteAnimation::Event
    int markerId = -1;                     // -1 unless the event is a marker
};

// What the callback of a sprite load receives.
struct SpriteLoadedParameters {
    enum Result {
        RESULT_SUCCESS = 1,
        RESULT_REJECTED = 4,  // the file's XML has no "Sprite" root
    };

    int result = RESULT_SUCCESS;
    Sprite* sprite = nullptr;
};

// A drawable node showing one of its named frame animations, drawn through
// the sprite batch at the node's world transform. Sprites are loaded from
// .sprite files, hung below skeleton bones, driven by sprite tracks, and used
// directly by screens, widgets and level objects (node type 0 for all of them).
class Sprite : public DrawableNode {
public:
    Sprite(const std::string& name, Vector2 pos, float angle, Vector2 scale, int nodeType);
    // One animation, animationName, showing texture at size; it is current.
    Sprite(const std::string& name, SharedPtr<Texture> texture, Vector2 pos, Vector2 size, float angle,
           const std::string& animationName, int nodeType);
    // Leaves the node links alone: detach the sprite first.
    ~Sprite() override;

    // Reads the .sprite file at path; done hears {1, this} when every
    // animation has loaded, which (all reads answering at once) is before
    // this returns. A file that cannot be read or parsed still ends in {1, this}
    // with no animations.
    void loadFromXML(const std::string& path, SharedPtr<Callback> done);
    // The read alone: a rejected file reports {4, this} to the load callback.
    void loadAnimationsFromXML(const std::string& path);
    void _animationFileRead(void* readRecord);
    void _loadAnimation(xmlNode* animationElement);
    void _animationLoaded(void* record);

    // Stores animation under its name (replacing one of that name); the first
    // animation becomes current. Returns it.
    SharedPtr<SpriteAnimation> addAnimation(SharedPtr<SpriteAnimation> animation);
    SharedPtr<SpriteAnimation> getAnimation(const std::string& name) const;
    // Makes a known animation current without playing it; empty, and no
    // change, for an unknown name.
    SharedPtr<SpriteAnimation> setAnimation(const std::string& name);
    SharedPtr<SpriteAnimation> playAnimation(const std::string& name);
    SharedPtr<SpriteAnimation> playAnimation(const std::string& name, float offset);
    SharedPtr<SpriteAnimation> playAnimation(const std::string& name, float offset,
                                             SpriteAnimation::PlaybackMode mode, int loops);
    const SharedPtr<SpriteAnimation>& getCurrentAnimation() const { return mCurrentAnimation; }
    const std::map<std::string, SharedPtr<SpriteAnimation>>& getAnimations() const { return mAnimations; }

    // Advances the current animation; stop/end, loop and marker events go to
    // the event callback.
    void update(float dt);
    void draw(SpriteBatch* batch) override;
    Vector2 getCurrentSize() const;
    void setCallback(SharedPtr<Callback> callback) { mEventCallback = callback; }

    bool mVisible = true;
    // Set under a y-down parent: frame angles then turn the other way.
    bool mScreenSpace = false;
    // Multiplied into every frame's colour; owners set it directly.
    Color mColor = Color::White;

private:
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    void _reportEvent(int event, int markerId);
    void _finishOneLoad();

    std::map<std::string, SharedPtr<SpriteAnimation>> mAnimations;
    SharedPtr<SpriteAnimation> mCurrentAnimation;
    int mPendingLoads = 0;
    SharedPtr<Callback> mLoadCallback;
    SharedPtr<Callback> mEventCallback;
    // Animations between _loadAnimation and their load callback.
    std::vector<SharedPtr<SpriteAnimation>> mLoadingAnimations;
};

}  // namespace Quendal
