// Reading an animation list (and its bases) into the actor's tables.
//
// Every part of the list is read over all documents in loader order (the
// named list, then its base, ...) before the next part, so scenes and groups
// are numbered across the chain and an animation can name a group its base
// defines.

#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/AnimationListLoader.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "IO/XMLDocument.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cstring>

namespace Quendal {

namespace {

// Scenes and groups get one bit each, in the order they are defined; there
// are 32 bits, and later ones get none.
int _bit(int n) { return n < 32 ? static_cast<int>(1u << n) : 0; }

// Sibling chains also hold text and comment nodes, so each walk over children in these parsers
// passes through this test or _action before it reads attributes. Names are compared in exact
// case.
bool _isElement(xmlNode* node, const char* name = nullptr) {
    if (node->type != XML_ELEMENT_NODE) return false;
    return name == nullptr || std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Callers read out only after a true return; a false return means they keep whatever default they
// started with.
bool _actorAttribute(xmlNode* element, const char* name, Property& out) {
    return XMLDocument::Iterator(element).getAttribute(name, out);
}

// An absent attribute and an empty one both come back as the empty string. Where the two must
// differ, call _actorAttribute instead, as _parseProp does for the prop's name.
std::string _text(xmlNode* element, const char* name) {
    Property value;
    return _actorAttribute(element, name, value) ? value.asString() : std::string();
}

// The first element of that name anywhere below the document's root.
xmlNode* _firstBelowRoot(const AnimationListLoader::AnimationListDocument* document, const char* name) {
    // A document whose XML is not there is skipped like one that has no such section, so the rest
    // of the chain is still read.
    if (document->mXMLDocument == nullptr) return nullptr;
    return document->mXMLDocument->getIteratorTo(name).mCurrentNode;
}

// False covers two cases: the attribute is absent, which is silent, or its path is refused, which
// is logged. In the second case out already holds the refused text, so it must not be used unless
// the result is true.
bool _actorContentPath(xmlNode* element, const char* name, std::string& out) {
    Property value;
    if (!_actorAttribute(element, name, value)) return false;
    out = value.asString();
    if (StringHelper::isSafeVirtualPath(out)) return true;
    Logger::printf("Quendal", Logger::SEV_ERROR, "Animation list: \"%s\" [%s] refused: not a content path\n", name,
                   out.c_str());
    return false;
}

// Once a first non-blank character is found the last one must exist too, so the second search
// cannot fail. For two blanks, "looped" and one blank, first is 2 and the last is 7, which gives a
// length of 6.
std::string _trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Words are split at '|', trimmed and lowercased, so "Marker | finished" yields AET_MARKER and
// AET_FINISHED together. Unknown words add nothing, and a text without a known word yields 0,
// which files the event's actions nowhere.
int _eventMask(const std::string& types) {
    static const struct {
        const char* word;
        int bit;
    } kWords[] = {{"marker", AET_MARKER}, {"finished", AET_FINISHED}, {"began", AET_BEGAN},
                  {"looped", AET_LOOPED}, {"pause", AET_PAUSED},     {"stopped", AET_STOPPED}};
    int mask = 0;
    for (const std::string& word : StringHelper::split(types, '|')) {
        const std::string lower = StringHelper::toLower(_trimmed(word));
        for (const auto& known : kWords) {
            if (lower == known.word) mask |= known.bit;
        }
    }
    return mask;
}

// The spelling "None" counts as well. Both _parseGroup and _resolveNextGroups rely on this to turn
// the name into group 0.
bool _isNone(const std::string& group) { return StringHelper::toLower(group) == "none"; }

// A numbered sound wins over a file: soundFile is looked at only when "sound" is absent.
// soundSpecific counts only beside "sound", and isVO only beside soundFile, where just the value 1
// means true. With neither source the result is empty and _parseAnimationEvents drops it.
SharedPtr<SkeletonActor::EventActionData> _soundAction(xmlNode* element) {
    SkeletonActor::SoundActionData* action = new SkeletonActor::SoundActionData();
    Property value;
    if (_actorAttribute(element, "sound", value)) {
        action->mSoundGroup = value.asInt();
        if (_actorAttribute(element, "soundSpecific", value)) action->mSpecificSound = value.asInt();
    } else if (_actorContentPath(element, "soundFile", action->mSoundFile)) {
        action->mUseFile = 1;
        if (_actorAttribute(element, "isVO", value)) action->mIsVO = value.asInt() == 1;
    } else {
        delete action;
        return SharedPtr<SkeletonActor::EventActionData>();
    }
    return SharedPtr<SkeletonActor::EventActionData>(action);
}

// Only propName is required. The mGiven bits record which of animation, visibility and layer the
// element spelled out, so visible="0" can be told apart from no visible attribute at all.
SharedPtr<SkeletonActor::EventActionData> _propAction(xmlNode* element) {
    Property value;
    if (!_actorAttribute(element, "propName", value)) return SharedPtr<SkeletonActor::EventActionData>();
    SkeletonActor::PropActionData* action = new SkeletonActor::PropActionData();
    action->mPropName = value.asString();
    if (_actorAttribute(element, "animationName", value)) {
        action->mAnimationName = value.asString();
        action->mGiven |= SkeletonActor::PropActionData::GIVEN_ANIMATION;
    }
    if (_actorAttribute(element, "playbackMode", value)) {
        action->mPlaybackMode = SpriteAnimation::_parsePlaybackMode(value.asString());
        // The loop count is read only beside a playback mode; numLoops on its own has no effect.
        if (_actorAttribute(element, "numLoops", value)) action->mLoopCount = static_cast<int16_t>(value.asInt());
    }
    if (_actorAttribute(element, "playOffset", value)) action->mPlayOffset = value.asFloat();
    if (_actorAttribute(element, "visible", value)) {
        action->mVisible = value.asInt() != 0;
        action->mGiven |= SkeletonActor::PropActionData::GIVEN_VISIBLE;
    }
    if (_actorAttribute(element, "relativeLayer", value)) {
        action->mRelativeLayer = static_cast<int16_t>(value.asInt());
        action->mGiven |= SkeletonActor::PropActionData::GIVEN_RELATIVE_LAYER;
    }
    return SharedPtr<SkeletonActor::EventActionData>(action);
}

// Only "animation" is required; each attribute left out keeps the value that AnimationActionData
// starts with.
SharedPtr<SkeletonActor::EventActionData> _animationAction(xmlNode* element) {
    Property value;
    if (!_actorAttribute(element, "animation", value)) return SharedPtr<SkeletonActor::EventActionData>();
    SkeletonActor::AnimationActionData* action = new SkeletonActor::AnimationActionData();
    action->mAnimation = value.asString();
    if (_actorAttribute(element, "isSpecific", value)) action->mIsSpecific = value.asInt() != 0;
    if (_actorAttribute(element, "crossFade", value)) action->mCrossFade = value.asInt() != 0;
    if (_actorAttribute(element, "loops", value)) action->mLoops = value.asInt();
    if (_actorAttribute(element, "playOffset", value)) action->mPlayOffset = value.asFloat();
    return SharedPtr<SkeletonActor::EventActionData>(action);
}

// Without emitterIndex there is no action. The index is stored as given and is not compared here
// with the emitters, which are read only after the animations.
SharedPtr<SkeletonActor::EventActionData> _emitterAction(xmlNode* element) {
    Property value;
    if (!_actorAttribute(element, "emitterIndex", value)) return SharedPtr<SkeletonActor::EventActionData>();
    SkeletonActor::EmitterActionData* action = new SkeletonActor::EmitterActionData();
    action->mEmitterIndex = value.asInt();
    if (_actorAttribute(element, "active", value)) action->mActive = value.asInt() != 0;
    if (_actorAttribute(element, "numParticles", value)) action->mNumParticles = value.asInt();
    return SharedPtr<SkeletonActor::EventActionData>(action);
}

// The action an element describes; empty for other elements and for actions
// without their required attribute.
SharedPtr<SkeletonActor::EventActionData> _action(xmlNode* element) {
    if (_isElement(element, "SoundAction")) return _soundAction(element);
    if (_isElement(element, "PropAction")) return _propAction(element);
    if (_isElement(element, "AnimationAction")) return _animationAction(element);
    if (_isElement(element, "EmitterAction")) return _emitterAction(element);
    return SharedPtr<SkeletonActor::EventActionData>();
}

// Called right after addChild: world position, scale and angle depend on the parent, so all three
// are flagged once a node hangs somewhere new.
void _markWorldDirty(Node* node) {
    node->setWorldPosDirty(true);
    node->setWorldScaleDirty(true);
    node->setWorldAngleDirty(true);
}

}  // namespace

// The order of the parts matters. Animations and props look names up in mSceneMap and mGroupMap,
// so scenes and groups must be complete first; read earlier, those lookups would miss. One
// ParseState serves the whole call, which keeps the counters running from one document to the
// next. mLoaded is already true when _applyDeferredInit runs.
void SkeletonActor::_parseAnimationList(AnimationListLoader& loader) {
    ParseState state;
    _parseAnimationListScenes(loader, state);
    _parseAnimationListGroups(loader, state);
    _parseAnimationListAnimations(loader, state);
    _parseAnimationListProps(loader, state);
    _parseAnimationListEmitters(loader, state);
    mLoaded = true;
    _applyDeferredInit();
}

// Scenes and groups -----------------------------------------------------------

void SkeletonActor::_parseAnimationListScenes(AnimationListLoader& loader, ParseState& state) {
    for (const AnimationListLoader::AnimationListDocument* document : loader.mDocuments) {
        xmlNode* scenes = _firstBelowRoot(document, "Scenes");
        if (scenes == nullptr) continue;
        for (xmlNode* scene = scenes->children; scene != nullptr; scene = scene->next) {
            Property name;
            // A scene without a name is passed over before the counter moves, so it uses up no
            // bit.
            if (!_isElement(scene) || !_actorAttribute(scene, "name", name)) continue;
            // A name defined again takes the next free bit and gives up its earlier one. With "a"
            // and "b" in the list and "a" again in its base, "b" has 2 and "a" ends with 4.
            mSceneMap[name.asString()] = _bit(state.sceneCount++);
        }
    }
}

void SkeletonActor::_parseAnimationListGroups(AnimationListLoader& loader, ParseState& state) {
    for (const AnimationListLoader::AnimationListDocument* document : loader.mDocuments) {
        xmlNode* groups = _firstBelowRoot(document, "Groups");
        if (groups == nullptr) continue;
        for (xmlNode* group = groups->children; group != nullptr; group = group->next) {
            if (_isElement(group)) _parseGroup(group, state);
        }
    }
    // This must wait until the loop has been through all documents, because follow-up names are
    // still plain text until then.
    _resolveNextGroups(state);
}

// Gives the group its bit and collects its follow-ups by name. "none" maps to 0, uses up no bit,
// and anything nested in it is not read.
void SkeletonActor::_parseGroup(xmlNode* element, ParseState& state) {
    Property name;
    if (!_actorAttribute(element, "name", name)) return;
    if (_isNone(name.asString())) {
        mGroupMap[name.asString()] = 0;
        return;
    }
    const int bit = _bit(state.groupCount++);
    mGroupMap[name.asString()] = bit;
    // Touching the entry here gives the group a member list even if no animation joins it later;
    // _publishAnimations does the filling.
    mGroupMembers[bit].clear();
    for (xmlNode* next = element->children; next != nullptr; next = next->next) {
        if (!_isElement(next, "NextAnimationGroup")) continue;
        AnimationGroupDataAux aux;
        Property value;
        aux.name = _text(next, "name");
        if (_actorAttribute(next, "crossFade", value)) aux.crossFade = value.asInt() != 0;
        if (_actorAttribute(next, "loops", value)) aux.loops = value.asInt();
        if (_actorAttribute(next, "probability", value)) aux.probability = value.asInt();
        // Kept by name under the group's bit, since the group meant may stand further down or in a
        // base that has not been read yet.
        state.nextGroups[bit].push_back(aux);
    }
}

// Names resolve only once every group of the chain is known, so a list can
// follow up with a group its base defines.
void SkeletonActor::_resolveNextGroups(ParseState& state) {
    // Turns each collected name into a group bit and keeps the order in which the follow-ups were
    // written. The loop count, probability and cross-fade flag are carried over unchanged.
    for (const auto& entry : state.nextGroups) {
        std::vector<AnimationGroupData>& resolved = mNextGroups[entry.first];
        for (const AnimationGroupDataAux& aux : entry.second) {
            int group = 0;
            // "none" stays in the list as group 0 with its own probability, whereas a name that no
            // document defines is left out altogether.
            if (!_isNone(aux.name)) {
                auto known = mGroupMap.find(aux.name);
                if (known == mGroupMap.end()) continue;
                group = known->second;
            }
            resolved.push_back({group, aux.loops, aux.probability, aux.crossFade});
        }
    }
}

// Animations ------------------------------------------------------------------

void SkeletonActor::_parseAnimationListAnimations(AnimationListLoader& loader, ParseState& state) {
    for (const AnimationListLoader::AnimationListDocument* document : loader.mDocuments) {
        xmlNode* animations = _firstBelowRoot(document, "Animations");
        if (animations == nullptr) continue;
        for (xmlNode* animation = animations->children; animation != nullptr; animation = animation->next) {
            if (_isElement(animation)) _parseAnimation(animation, state);
        }
    }
    // Publishing waits for the last document because one armature's record may be gathered from
    // several of them.
    _publishAnimations(state);
}

void SkeletonActor::_parseAnimation(xmlNode* element, ParseState& state) {
    const std::string armature = _text(element, "armatureName");
    // The armature name is the key of the record, so an element without one has nowhere to go and
    // is ignored.
    if (armature.empty()) return;
    // An armature name seen again adds to what was read for it before.
    AnimationData& record = state.records[armature];
    const std::string name = _text(element, "name");
    // Only a non-empty name is stored, so a later element that leaves it out does not wipe the
    // earlier one. Where two elements both give a name, the later one stands.
    if (!name.empty()) state.actorNames[armature] = name;
    Property value;
    // Touched only when the attribute is present, so a repeated armature keeps its earlier setting
    // unless the new element states one.
    if (_actorAttribute(element, "canCrossFade", value)) record.canCrossFade = value.asInt() == 1;
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (_isElement(child, "Scenes")) _parseAnimationScenes(child, record);
        if (_isElement(child, "Groups")) _parseAnimationGroups(child, record);
        if (_isElement(child, "Events")) _parseAnimationEvents(child, armature, record, state);
    }
}

// The value -1 has all bits set and stands for every scene. Naming scenes with bits 1 and 4 takes
// the mask from -1 to 1 and then to 5. An unknown scene counts as 0, so if it is the only one
// named the animation ends up in no scene.
void SkeletonActor::_parseAnimationScenes(xmlNode* element, AnimationData& record) {
    for (xmlNode* scene = element->children; scene != nullptr; scene = scene->next) {
        Property name;
        if (!_isElement(scene) || !_actorAttribute(scene, "name", name)) continue;
        auto known = mSceneMap.find(name.asString());
        const int bit = known == mSceneMap.end() ? 0 : known->second;
        // The first scene named replaces "every scene"; later ones add.
        if (record.scenes == -1) {
            record.scenes = bit;
        } else {
            record.scenes |= bit;
        }
    }
}

// Groups only add to the mask, with no "every group" value to replace. Unknown names are skipped,
// and "none" is known as 0, so it changes nothing.
void SkeletonActor::_parseAnimationGroups(xmlNode* element, AnimationData& record) {
    for (xmlNode* group = element->children; group != nullptr; group = group->next) {
        Property name;
        if (!_isElement(group) || !_actorAttribute(group, "name", name)) continue;
        auto known = mGroupMap.find(name.asString());
        if (known != mGroupMap.end()) record.groups |= known->second;
    }
}

// For each event this works out the type mask, places a marker if one is asked for, builds the
// actions once and files them under each type in the mask. An event without a type is skipped.
void SkeletonActor::_parseAnimationEvents(xmlNode* element, const std::string& armatureName, AnimationData& record,
                                          ParseState& state) {
    for (xmlNode* event = element->children; event != nullptr; event = event->next) {
        Property value;
        if (!_isElement(event) || !_actorAttribute(event, "type", value)) continue;
        const int mask = _eventMask(value.asString());
        // -1 marks actions that belong to no marker; it stays so unless the mask has the marker
        // bit and a time is given.
        int markerId = -1;
        if ((mask & AET_MARKER) != 0 && _actorAttribute(event, "time", value)) {
            // Ids are unique across the whole list because the counter lives in the ParseState. It
            // moves on only when a marker was really added; if the skeleton or its animation is
            // missing, the next marker event takes the same number.
            markerId = state.markerId;
            Animation* animation = nullptr;
            if (mSkeleton != nullptr) {
                const auto& animations = mSkeleton->getAnimationManager().getAnimations();
                auto found = animations.find(armatureName);
                if (found != animations.end()) animation = found->second;
            }
            if (animation != nullptr) {
                // By now value holds the "time" attribute, not the type; the type was already
                // turned into the mask above.
                animation->addMarker(value.asFloat(), markerId);
                ++state.markerId;
            }
        }
        ActionList actions;
        for (xmlNode* child = event->children; child != nullptr; child = child->next) {
            if (!_isElement(child)) continue;
            SharedPtr<EventActionData> action = _action(child);
            if (!action) continue;
            // The id is stored in the action itself, so for "marker|finished" the copy filed under
            // finished carries the marker id too.
            action->mMarkerId = static_cast<int16_t>(markerId);
            actions.push_back(action);
        }
        // Visits the types by doubling the bit. This relies on each type being a single bit, with
        // AET_BEGAN the lowest and AET_MARKER the highest; a type outside that range would never
        // be filed.
        for (int bit = AET_BEGAN; bit <= AET_MARKER; bit <<= 1) {
            if ((mask & bit) == 0) continue;
            ActionList& list = record.events[static_cast<AnimationEventType>(bit)];
            // The lists share the action objects rather than copying them, so a change made
            // through one list shows in the others. Appending keeps the actions of earlier event
            // elements of the same type.
            list.insert(list.end(), actions.begin(), actions.end());
        }
    }
}

// Moves the gathered records into the actor's tables. mArmatureNames and mActorNames run in
// parallel, one entry per armature. If two armatures share an actor name, the index map and the
// table keep the one published last, while both remain in the lists.
void SkeletonActor::_publishAnimations(ParseState& state) {
    for (const auto& entry : state.records) {
        auto named = state.actorNames.find(entry.first);
        const std::string actorName = named == state.actorNames.end() ? std::string() : named->second;
        // The index is the current length, which is the slot the next two pushes fill; taken after
        // them it would be one too high.
        mActorNameIndexMap[actorName] = static_cast<unsigned>(mArmatureNames.size());
        mArmatureNames.push_back(entry.first);
        mActorNames.push_back(actorName);
        mAnimationTable[actorName] = entry.second;
        // Spreads the group mask over the member lists: a mask of 5 puts the actor name into the
        // lists of bits 1 and 4.
        for (int n = 0; n < 32; ++n) {
            const int bit = _bit(n);
            if ((entry.second.groups & bit) != 0) mGroupMembers[bit].push_back(actorName);
        }
    }
}

// Props and emitters ----------------------------------------------------------

void SkeletonActor::_parseAnimationListProps(AnimationListLoader& loader, ParseState& state) {
    for (const AnimationListLoader::AnimationListDocument* document : loader.mDocuments) {
        xmlNode* props = _firstBelowRoot(document, "Props");
        if (props == nullptr) continue;
        for (xmlNode* prop = props->children; prop != nullptr; prop = prop->next) {
            if (_isElement(prop, "Prop")) _parseProp(prop, state);
        }
    }
}

// Builds the sprite, places it and only then registers the prop, so a prop that fails on the way
// leaves an earlier one of the same name untouched.
void SkeletonActor::_parseProp(xmlNode* element, ParseState& state) {
    std::string spritePath;
    if (!_actorContentPath(element, "sprite", spritePath)) return;
    Property value;
    std::string name = _text(element, "name");
    // Asks for the attribute itself, since _text cannot tell a missing name from an empty one. The
    // number counts named props as well: an unnamed prop after one named prop is called "prop1".
    if (!_actorAttribute(element, "name", value)) name = "prop" + StringHelper::intToStr(state.propCount);
    ++state.propCount;

    Vector2 scale(1.0f, 1.0f);
    if (_actorAttribute(element, "relativeScale", value)) {
        const Vector2 given = value.asVector2();
        // Only a given scale has its Y sign turned: (2, 3) becomes (2, -3), while a prop without
        // the attribute keeps (1, 1).
        scale = Vector2(given.X, -given.Y);
    }
    const float angle = _actorAttribute(element, "relativeAngle", value) ? value.asFloat() : 0.0f;
    Sprite* sprite = new Sprite(name, Vector2(0.0f, 0.0f), angle, scale, PCSNode::NT_SPRITE);
    sprite->loadFromXML(spritePath, SharedPtr<Callback>());
    if (_actorAttribute(element, "visible", value)) sprite->mVisible = value.asInt() != 0;

    Prop* prop = new Prop();
    prop->sprite = sprite;
    prop->startAnimation = _text(element, "startAnimation");
    if (_actorAttribute(element, "relativeLayer", value)) prop->relativeLayer = value.asInt();
    // _placeProp fails only before it adds the sprite to a parent, so at this point the sprite
    // hangs nowhere and both objects can be deleted directly.
    if (!_placeProp(element, prop, _text(element, "type"))) {
        delete sprite;
        delete prop;
        return;
    }
    auto earlier = mProps.find(name);
    if (earlier != mProps.end()) {
        // The newer prop of a name replaces the older one, which nothing can reach any more.
        Sprite* old = earlier->second->sprite;
        // The old sprite has to leave its parent before it is deleted, or the parent would keep a
        // pointer to freed memory.
        if (old->getParent() != nullptr) old->getParent()->removeChild(old);
        delete old;
        delete earlier->second;
    }
    mProps[name] = prop;
}

// Hangs the prop's sprite where its type says and places it; false (logged)
// when the skeleton part it should hang on is missing.
bool SkeletonActor::_placeProp(xmlNode* element, Prop* prop, const std::string& types) {
    bool onSkeleton = false;
    bool inScenes = false;
    // The words are compared exactly, without the trimming and lowercasing that event types get.
    // "skeleton|scene" sets both flags; "Skeleton" sets neither.
    for (const std::string& word : StringHelper::split(types, '|')) {
        onSkeleton = onSkeleton || word == "skeleton";
        inScenes = inScenes || word == "scene";
    }
    Property value;
    const Vector2 relativePos = _actorAttribute(element, "relativePos", value) ? value.asVector2() : Vector2();
    Sprite* sprite = prop->sprite;
    if (onSkeleton) {
        Property bone;
        const bool namesBone = _actorAttribute(element, "bone", bone);
        // Without a bone attribute the sprite hangs on the skeleton node itself. A missing
        // skeleton and an unknown bone both leave parent null and end in the refusal below.
        Node* parent = mSkeleton;
        if (mSkeleton != nullptr && namesBone) parent = mSkeleton->getBone(bone.asString());
        if (parent == nullptr) {
            Logger::printf("Quendal", Logger::SEV_ERROR, "Animation list: prop \"%s\" refused: no bone \"%s\"\n",
                           sprite->getName(), namesBone ? bone.asString().c_str() : "");
            return false;
        }
        parent->addChild(sprite);
        _markWorldDirty(sprite);
        prop->flags |= Prop::PROP_ATTACHED;
    }
    if (inScenes) {
        prop->flags |= Prop::PROP_SCENE_BOUND;
        // Scene names are not trimmed either, and those missing from mSceneMap are ignored.
        for (const std::string& scene : StringHelper::split(_text(element, "scenes"), '|')) {
            auto known = mSceneMap.find(scene);
            if (known != mSceneMap.end()) prop->scenes |= known->second;
        }
    }
    Vector2 position = relativePos;
    if (!onSkeleton && !inScenes && mSkeleton != nullptr) {
        // A free prop is placed once, where the skeleton stands now.
        const Vector2 origin = mSkeleton->getWorldPosition();
        const Vector2 scale = mSkeleton->getWorldScale();
        // With the skeleton at (100, 50), a scale of (2, 2) and a relative position of (10, -5),
        // the prop lands at (120, 40). It does not follow the skeleton afterwards, having no
        // parent there.
        position = Vector2(origin.X + scale.X * relativePos.X, origin.Y + scale.Y * relativePos.Y);
    }
    // For an attached sprite this position is relative to its parent. A prop bound only to scenes,
    // or one without a skeleton to refer to, takes relativePos unchanged.
    sprite->setLocalPosition(position);
    return true;
}

// Emitters are appended in loader order and have no name key, so unlike a prop, an emitter from a
// base never replaces an earlier one.
void SkeletonActor::_parseAnimationListEmitters(AnimationListLoader& loader, ParseState&) {
    for (const AnimationListLoader::AnimationListDocument* document : loader.mDocuments) {
        xmlNode* emitters = _firstBelowRoot(document, "Emitters");
        if (emitters == nullptr) continue;
        for (xmlNode* emitter = emitters->children; emitter != nullptr; emitter = emitter->next) {
            if (_isElement(emitter, "Emitter")) _parseEmitter(emitter);
        }
    }
}

// A refused path means no emitter and no slot in mEmitters, so the emitters after it move up by
// one.
void SkeletonActor::_parseEmitter(xmlNode* element) {
    std::string path;
    if (!_actorContentPath(element, "path", path)) return;
    ParticleEmitter* emitter = new ParticleEmitter(0);
    emitter->loadFromXML(path, SharedPtr<Callback>());
    Property value;
    if (_actorAttribute(element, "baseNode", value)) {
        Node* base = mSkeleton != nullptr ? mSkeleton->getNode(value.asString()) : nullptr;
        if (base != nullptr) {
            base->addChild(emitter);
            _markWorldDirty(emitter);
        } else {
            // A missing base node is only a warning: the emitter is still kept and listed, just
            // without a parent, whereas a prop in the same position is refused.
            Logger::printf("Quendal", Logger::SEV_WARN, "Animation list: emitter \"%s\" has no base node \"%s\"\n",
                           path.c_str(), value.asString().c_str());
        }
    }
    for (xmlNode* zone = element->children; zone != nullptr; zone = zone->next) {
        if (!_isElement(zone, "EmitterZone") || !_actorAttribute(zone, "position", value)) continue;
        // A fresh zone for each element, so attributes left out keep the zone's own defaults and
        // do not inherit from the zone before.
        ParticleEmitter::EmitterZone added;
        added.position = value.asVector2();
        if (_actorAttribute(zone, "radius", value)) added.radius = value.asFloat();
        if (_actorAttribute(zone, "rect", value)) added.rect = value.asVector2();
        if (_actorAttribute(zone, "ringparticles", value)) added.ringParticles = value.asInt();
        if (_actorAttribute(zone, "ringradius", value)) added.ringRadius = value.asFloat();
        emitter->mZones.push_back(added);
    }
    mEmitters.push_back(emitter);
}

}  // namespace Quendal
