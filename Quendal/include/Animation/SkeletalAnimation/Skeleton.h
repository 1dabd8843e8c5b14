#pragma once

#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/Bone.h"
#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "SceneGraph/DrawableNode.h"
#include "Utilities/Callback.h"

#include <libxml/tree.h>

#include <map>
#include <string>

namespace Quendal {

class Sprite;
class SpriteBatch;

// What the callback of loadSkeletonWithCallback receives.
struct SkeletonLoadedParameters {
    enum Result {
        RESULT_LOADED = 1,  // the file was read (skeleton null when it was not a skeleton)
        RESULT_NOT_FOUND = 3,
    };

    int result = RESULT_LOADED;
    Skeleton* skeleton = nullptr;  // the receiver owns it
};

// A drawable node owning a tree of bones with sprites hung on them, the curve
// collection its animations draw from, and an animation manager with its
// animations. Moving a bone moves everything below it through the node
// transforms; the sprites play their own frame animations and are drawn in
// ascending local layer.
//
// The .skeleton file: root "Skeleton" with "name", optional "curveCollection"
// and "animations" (paths). Below the root and every "Bone": "Bone" elements
// ("name", unique) and, inside bones only, "Sprite" elements ("name" and
// "localLayer" unique, "relativePath" of a .sprite file). Both take optional
// "localPos", "localScale" and "localAngleDeg" (else "localAngleRad").
// Elements that break these rules are logged and skipped with their subtree.
class Skeleton : public DrawableNode {
public:
    Skeleton(const std::string& name, int nodeType);
    // Deletes the bones and sprites; nodes of others hung on them are
    // unlinked first, so they may outlive the skeleton.
    ~Skeleton() override;

    // Reads path; done receives SkeletonLoadedParameters before this returns.
    // The new skeleton gets name, position, angle and scale.
    static void loadSkeletonWithCallback(const std::string& path, SharedPtr<Callback> done, const Vector2& position,
                                         float angle, const Vector2& scale, const std::string& name);
    static void _skeletonHasLoaded(void* readRecord);

    // The skeleton a "Skeleton" element describes; null for a null node or
    // one without "name". The caller owns it.
    static Skeleton* createFromXmlNode(xmlNode* root);
    static void _recursiveBuildSkeleton(xmlNode* element, Skeleton* skeleton, Bone* parent);
    static void _setNodeProperties(xmlNode* element, Node* node);

    // False (logged, nothing added) for a name or local layer already used.
    bool addRootBone(Bone* bone);
    bool addChildBone(Bone* parent, Bone* bone);
    bool addSpriteAsChildToBone(Bone* bone, Sprite* sprite, int localLayer);

    Bone* getBone(const std::string& name) const;
    Sprite* getSprite(const std::string& name) const;
    // A bone of that name, else a sprite, else null.
    Node* getNode(const std::string& name) const;

    void loadAnimationsFromXml(const std::string& path);
    void _animationsHaveLoaded(void* readRecord);

    void update(float dt);
    void draw(SpriteBatch* batch) override;
    void setLayer(int layer) override;
    void setColor(const Color& color);
    const Color& getColor() const { return mColor; }
    // On: mirrors the skeleton vertically for y-down screens (a positive
    // y scale is negated), mirrors node-track angles and sprite frame
    // angles. Off does not undo the mirroring.
    void setScreenSpace(bool screenSpace);
    bool getScreenSpace() const { return mScreenSpace; }

    AnimationManager& getAnimationManager() { return mAnimationManager; }
    const std::string& getCurveCollection() const { return mCurveCollection; }
    const std::map<std::string, Bone*>& getBones() const { return mBones; }
    const std::map<std::string, Sprite*>& getSprites() const { return mSprites; }
    const std::map<int, Sprite*>& getSpritesByLayer() const { return mSpritesByLayer; }

    // Loads waiting for their read, by load key.
    static std::multimap<std::string, SharedPtr<Callback>> mCallbackMap;

private:
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    bool _registerBone(Bone* bone);
    void _unlinkForeignChildren(Node* node);
    static void _buildBone(xmlNode* element, Skeleton* skeleton, Bone* parent);
    static void _buildSprite(xmlNode* element, Skeleton* skeleton, Bone* parent);

    std::map<std::string, Bone*> mBones;
    std::map<std::string, Sprite*> mSprites;
    std::map<int, Sprite*> mSpritesByLayer;
    AnimationManager mAnimationManager;
    Color mColor{0, 0, 0, 255};
    std::string mCurveCollection;
    bool mScreenSpace = false;
};

}  // namespace Quendal
