/*
 * Builds a drawable tree of bones and sprites from XML, then updates, draws and animates it.
 * loadSkeletonWithCallback files the receiver in the static mCallbackMap and starts a read;
 * _skeletonHasLoaded takes it out again, builds and places the skeleton, and hands it over.
 * createFromXmlNode walks the elements recursively and also starts the reads for curves and
 * animations, so animations may arrive after the skeleton is in use. mBones and mSprites own the
 * nodes by name; the tree links and mSpritesByLayer merely refer to them.
 */
#include "Animation/SkeletalAnimation/Skeleton.h"

#include "Animation/Animation.h"
#include "Graphics/Sprite.h"
#include "IO/FileManager.h"
#include "IO/XML.h"
#include "Math/CurveManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

#include <cstdio>
#include <libxml/tree.h>

namespace Quendal {

// Static because a load is pending before its skeleton exists.
std::multimap<std::string, SharedPtr<Callback>> Skeleton::mCallbackMap;

namespace {

const float kDegreesToRadians = 0.017453292f;

// The read carries the key its load was filed under: the record's path is
// the candidate that answered, device tag included, so a key rebuilt from
// it would miss every load of a tagged file.
const char* const kLoadKey = "load_key";

// False covers both a missing attribute, which is not logged here, and a refused path, which is.
// On refusal out still holds the refused text, so callers must go by the result.
bool _contentPath(xmlNode* element, const char* attribute, std::string& out) {
    if (!XML::ok(XML::readString(element, attribute, out))) return false;
    if (StringHelper::isSafeVirtualPath(out)) return true;
    Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton file: \"%s\" [%s] refused: not a content path\n", attribute,
                   out.c_str());
    return false;
}

void _markDirty(Node* node) {
    // A node starts out reporting the identity; under a placed parent it
    // must compose its world values on first use.
    node->setWorldPosDirty(true);
    node->setWorldScaleDirty(true);
    node->setWorldAngleDirty(true);
}

}  // namespace

Skeleton::Skeleton(const std::string& name, int nodeType) : DrawableNode(name, nodeType) {}

Skeleton::~Skeleton() {
    // Nodes attached by others are unhooked from the whole tree before the first delete, because
    // the ownership test reads children that must still be alive. They are left for their owners
    // to delete.
    _unlinkForeignChildren(this);
    for (auto& bone : mBones) _unlinkForeignChildren(bone.second);
    for (auto& sprite : mSprites) _unlinkForeignChildren(sprite.second);
    for (auto& bone : mBones) delete bone.second;
    for (auto& sprite : mSprites) delete sprite.second;
    // The root bones linked here are already deleted, so the link must not survive into the base
    // destructors.
    mFirstChild = nullptr;
    if (!mCurveCollection.empty()) CurveManager::getManager()->unloadCurveCollection(mCurveCollection);
}

void Skeleton::_unlinkForeignChildren(Node* node) {
    PCSNode* child = node->getFirstChild();
    while (child != nullptr) {
        // Read before removeChild, which may change the sibling links.
        PCSNode* next = child->getNextSibling();
        // The name only finds a candidate and the pointer decides: a foreign node may carry the
        // same name as one of our bones.
        auto bone = mBones.find(child->getName());
        auto sprite = mSprites.find(child->getName());
        bool owned = (bone != mBones.end() && bone->second == child) ||
                     (sprite != mSprites.end() && static_cast<PCSNode*>(sprite->second) == child);
        if (!owned) node->removeChild(child);
        child = next;
    }
}

void Skeleton::loadSkeletonWithCallback(const std::string& path, SharedPtr<Callback> done, const Vector2& position,
                                        float angle, const Vector2& scale, const std::string& name) {
    // With one load of hero.xml pending under its plain path, the next is filed as hero.xml1 with
    // file_num 1. With none pending the key is the path itself.
    int n = static_cast<int>(mCallbackMap.count(path));
    std::string key = n == 0 ? path : path + StringHelper::intToStr(n);
    PropertyList properties;
    if (n != 0) properties.setValueForKey("file_num", Property(n));
    properties.setValueForKey("pos", Property(position));
    properties.setValueForKey("angle", Property(angle));
    properties.setValueForKey("name", Property(name));
    properties.setValueForKey("scale", Property(scale));
    properties.setValueForKey(kLoadKey, Property(key));
    // Filed before the read starts, so the entry is there even if the answer comes at once.
    mCallbackMap.insert(std::make_pair(key, done));
    FileManager::getInstancePtr()->readFile(path, makeCallback(&Skeleton::_skeletonHasLoaded), properties,
                                            FileManager::PP_PLATFORM_TAGS);
}

void Skeleton::_skeletonHasLoaded(void* readRecord) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(readRecord);
    char* buffer = read->buffer;
    // The buffer now belongs to this function, and both ways out below delete it.
    read->buffer = nullptr;
    const Property* key = read->userData != nullptr ? read->userData->getValueForKey(kLoadKey) : nullptr;
    auto entry = key != nullptr ? mCallbackMap.find(key->asString()) : mCallbackMap.end();
    if (entry == mCallbackMap.end()) {
        delete[] buffer;
        return;
    }
    // Removed before the call: the receiver may start another load.
    SharedPtr<Callback> done = entry->second;
    mCallbackMap.erase(entry);

    SkeletonLoadedParameters loaded;
    if (read->result == FileManager::RC_SUCCESS && buffer != nullptr) {
        xmlDocPtr document = nullptr;
        xmlNodePtr root = XML::loadDocMemory(buffer, read->length, "Skeleton", document);
        // A null root from a failed parse gives a null skeleton here.
        Skeleton* skeleton = createFromXmlNode(root);
        if (skeleton != nullptr) {
            const PropertyList& user = *read->userData;
            // The caller's name and placement win; the name in the file has served for log
            // messages during the build.
            skeleton->setName(user["name"].asString());
            skeleton->setLocalPosition(user["pos"].asVector2());
            skeleton->setLocalAngle(user["angle"].asFloat());
            skeleton->setLocalScale(user["scale"].asVector2());
        }
        // Freed after the build, since root points into the document.
        if (document != nullptr) xmlFreeDoc(document);
        // This says that the file was read; the skeleton is still null if its root was refused, so
        // receivers must test it.
        loaded.result = SkeletonLoadedParameters::RESULT_LOADED;
        loaded.skeleton = skeleton;
    } else {
        loaded.result = SkeletonLoadedParameters::RESULT_NOT_FOUND;
    }
    delete[] buffer;
    if (done) {
        done->invoke(&loaded);
    } else {
        // Nobody to hand it to.
        delete loaded.skeleton;
    }
}

// The name is the one attribute a skeleton must have; curves and animations are optional. The
// caller owns the result.
Skeleton* Skeleton::createFromXmlNode(xmlNode* root) {
    if (root == nullptr) return nullptr;
    std::string name;
    if (!XML::ok(XML::readString(root, "name", name))) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton without \"name\"; refused\n");
        return nullptr;
    }
    Skeleton* skeleton = new Skeleton(name, NT_SKELETON);
    std::string path;
    if (_contentPath(root, "curveCollection", path)) {
        // Remembered so that the destructor can unload the same collection.
        skeleton->mCurveCollection = path;
        CurveManager::getManager()->loadCurveCollection(path);
    }
    _recursiveBuildSkeleton(root, skeleton, nullptr);
    // Comes after the build so that bones and sprites are in the maps when the animations are
    // created against this skeleton.
    if (_contentPath(root, "animations", path)) skeleton->loadAnimationsFromXml(path);
    return skeleton;
}

void Skeleton::_recursiveBuildSkeleton(xmlNode* element, Skeleton* skeleton, Bone* parent) {
    // libxml2 also lists whitespace and comments as children, so each child is tested by element
    // name and others are passed over. A null parent means the top level, where bones become roots
    // and sprites are refused.
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (XML::isElement(child, "Bone")) {
            _buildBone(child, skeleton, parent);
        } else if (XML::isElement(child, "Sprite")) {
            _buildSprite(child, skeleton, parent);
        }
    }
}

void Skeleton::_buildBone(xmlNode* element, Skeleton* skeleton, Bone* parent) {
    std::string name;
    if (!XML::ok(XML::readString(element, "name", name))) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton [%s]: bone without \"name\"; skipped\n",
                       skeleton->getName());
        return;
    }
    Bone* bone = new Bone(name, NT_BONE);
    bool added = parent != nullptr ? skeleton->addChildBone(parent, bone) : skeleton->addRootBone(bone);
    // Refusal comes before the bone is filed or linked, so it can be deleted here. Its subtree is
    // skipped with it, because the recursion follows below.
    if (!added) {
        delete bone;
        return;
    }
    _recursiveBuildSkeleton(element, skeleton, bone);
    _setNodeProperties(element, bone);
}

void Skeleton::_buildSprite(xmlNode* element, Skeleton* skeleton, Bone* parent) {
    std::string name, path;
    XML::readString(element, "name", name);
    if (parent == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton [%s]: sprite [%s] outside a bone; skipped\n",
                       skeleton->getName(), name.c_str());
        return;
    }
    int layer = 0;
    if (name.empty() || !XML::ok(XML::readInt(element, "localLayer", layer)) ||
        !XML::ok(XML::readString(element, "relativePath", path))) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "Skeleton [%s]: sprite [%s] needs \"name\", \"relativePath\" and \"localLayer\"; skipped\n",
                       skeleton->getName(), name.c_str());
        return;
    }
    // The read above is for the missing-attribute message; this one decides whether the path is
    // allowed.
    if (!_contentPath(element, "relativePath", path)) return;
    Sprite* sprite = new Sprite(name, Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), NT_SPRITE);
    // A refused sprite was not linked and is still ours to delete. Its file is requested only
    // after this test, so no load is left running for it.
    if (!skeleton->addSpriteAsChildToBone(parent, sprite, layer)) {
        delete sprite;
        return;
    }
    sprite->loadFromXML(path, SharedPtr<Callback>());
    _setNodeProperties(element, sprite);
}

void Skeleton::_setNodeProperties(xmlNode* element, Node* node) {
    // Attributes that cannot be read leave the node's own values in place.
    Vector2 v;
    if (XML::ok(XML::readVector2(element, "localPos", v))) node->setLocalPosition(v);
    if (XML::ok(XML::readVector2(element, "localScale", v))) node->setLocalScale(v);
    float angle = 0.0f;
    // Degrees come first: 90 is set as about 1.5708. Radians are read only if the degree attribute
    // is absent, so a malformed degree value leaves the angle as it was.
    const XML::Read degrees = XML::readFloat(element, "localAngleDeg", angle);
    if (degrees == XML::Read::Ok) {
        node->setLocalAngle(angle * kDegreesToRadians);
    } else if (degrees == XML::Read::Absent && XML::ok(XML::readFloat(element, "localAngleRad", angle))) {
        node->setLocalAngle(angle);
    }
}

// Bone names must be unique in the whole skeleton, not just under one parent, because mBones is a
// flat map. Linking is left to the callers, which do it only after this succeeds.
bool Skeleton::_registerBone(Bone* bone) {
    if (mBones.count(bone->getName()) != 0) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton [%s]: a second bone [%s]; skipped\n", getName(),
                       bone->getName());
        return false;
    }
    mBones[bone->getName()] = bone;
    bone->setSkeleton(this);
    return true;
}

bool Skeleton::addRootBone(Bone* bone) {
    if (!_registerBone(bone)) return false;
    addChild(bone);
    _markDirty(bone);
    return true;
}

// The parent must not be null; a bone without one goes through addRootBone.
bool Skeleton::addChildBone(Bone* parent, Bone* bone) {
    if (!_registerBone(bone)) return false;
    parent->addChild(bone);
    _markDirty(bone);
    return true;
}

bool Skeleton::addSpriteAsChildToBone(Bone* bone, Sprite* sprite, int localLayer) {
    // Both keys are checked before anything changes, so a refused sprite leaves no trace. The
    // layer must be unique too, since mSpritesByLayer holds one sprite per layer. On true the
    // skeleton owns the sprite; on false the caller still does.
    if (mSprites.count(sprite->getName()) != 0 || mSpritesByLayer.count(localLayer) != 0) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "Skeleton [%s]: sprite [%s] repeats a sprite name or local layer %d; skipped\n", getName(),
                       sprite->getName(), localLayer);
        return false;
    }
    bone->addChild(sprite);
    mSprites[sprite->getName()] = sprite;
    mSpritesByLayer[localLayer] = sprite;
    _markDirty(sprite);
    return true;
}

Bone* Skeleton::getBone(const std::string& name) const {
    auto found = mBones.find(name);
    return found != mBones.end() ? found->second : nullptr;
}

Sprite* Skeleton::getSprite(const std::string& name) const {
    auto found = mSprites.find(name);
    return found != mSprites.end() ? found->second : nullptr;
}

// Bones and sprites have separate maps and may share a name; the bone then wins.
Node* Skeleton::getNode(const std::string& name) const {
    Bone* bone = getBone(name);
    if (bone != nullptr) return bone;
    return getSprite(name);
}

void Skeleton::loadAnimationsFromXml(const std::string& path) {
    FileManager::getInstancePtr()->readFile(path, makeCallback(this, &Skeleton::_animationsHaveLoaded), PropertyList(),
                                            FileManager::PP_PLATFORM_TAGS);
}

void Skeleton::_animationsHaveLoaded(void* readRecord) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(readRecord);
    char* buffer = read->buffer;
    read->buffer = nullptr;
    if (read->result != FileManager::RC_SUCCESS || buffer == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton [%s]: animations [%s] not found\n", getName(),
                       read->path.c_str());
        delete[] buffer;
        return;
    }
    xmlDocPtr document = nullptr;
    xmlNodePtr root = XML::loadDocMemory(buffer, read->length, "Animations", document);
    // A null root gives an empty loop, so a failed parse falls through to the same cleanup.
    for (xmlNode* child = root != nullptr ? root->children : nullptr; child != nullptr; child = child->next) {
        if (!XML::isElement(child, "Animation")) continue;
        Animation* animation = Animation::createAnimationFromXmlNode(child, this);
        // The manager takes ownership, and a later animation of the same name replaces an earlier
        // one. An element that gives null is passed over without stopping the rest.
        if (animation != nullptr) mAnimationManager.addAnimation(animation);
    }
    if (document != nullptr) xmlFreeDoc(document);
    delete[] buffer;
}

void Skeleton::update(float dt) {
    // Sprites advance first, so what the skeleton's own tracks write to them in this frame comes
    // last.
    for (auto& sprite : mSprites) sprite.second->update(dt);
    mAnimationManager.update(dt);
}

void Skeleton::draw(SpriteBatch* batch) {
    // Goes through the layer map so that the local layer, not the sprite's name, decides the
    // drawing order.
    for (auto& sprite : mSpritesByLayer) sprite.second->draw(batch);
}

void Skeleton::setLayer(int layer) {
    mLayer = layer;
    // The sprites share this one layer; their local layers, the keys of mSpritesByLayer, stay as
    // they are.
    for (auto& sprite : mSprites) sprite.second->setLayer(layer);
}

void Skeleton::setColor(const Color& color) {
    mColor = color;
    // Replaces the colour of each sprite rather than tinting it.
    for (auto& sprite : mSprites) sprite.second->mColor = color;
}

void Skeleton::setScreenSpace(bool screenSpace) {
    // Only a positive Y scale is flipped, so a repeated call does not undo it: (2, 3) becomes (2,
    // -3) and then stays.
    if (screenSpace && mLocalScale.Y > 0.0f) setLocalScale(Vector2(mLocalScale.X, -mLocalScale.Y));
    mScreenSpace = screenSpace;
    // The flipped Y axis reverses rotation, so angle tracks must negate their values to match.
    mAnimationManager.setMirror(screenSpace);
    for (auto& sprite : mSprites) sprite.second->mScreenSpace = screenSpace;
}

}  // namespace Quendal
