#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Math/Vector2.h"

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Quendal {

class AnimationListLoader;
class ParticleEmitter;
class Skeleton;
class Sprite;
class SpriteBatch;

// An animated character: one skeleton driven by its animation manager, plus
// the tables of an animation list that give each skeleton ("armature")
// animation an actor name, scenes and groups, event actions (sounds, props,
// follow-up animations, particle emitters), prop sprites and emitters.
//
// Screens, the world and cut-scenes get actors from the character manager,
// load them, place them with init, play actor animations by name or by
// group, and update and draw them every frame. When an animation of a group
// finishes without starting another itself, the actor picks a follow-up group
// by weighted chance.
//
// Scenes and groups are single bits of a 32-bit mask, numbered in the order
// the list (and then its bases) define them; from the 33rd on they get 0 and
// match nothing. An animation's scene mask of -1 means every scene.
class SkeletonActor {
public:
    enum AnimationSoundState {
        AS_SOUND_ON = 0,
        AS_SOUND_OFF = 1,
        // Sounds play only until the animation first loops, pauses, stops or
        // finishes: a greeting that should not repeat with every loop.
        AS_SOUND_FIRST_PASS = 2,
    };

    // One thing an animation event does. Several event types of one "Events"
    // element share the same action object, hence the shared handles.
    class EventActionData {
    public:
        enum Kind {
            KIND_SOUND = 1,
            KIND_PROP = 2,
            KIND_ANIMATION = 3,
            KIND_EMITTER = 4,
        };

        explicit EventActionData(int16_t kind) : mKind(kind) {}
        virtual ~EventActionData() {}

        int16_t mMarkerId = -1;  // marker events run only the actions of their own marker
        int16_t mKind;
    };

    class SoundActionData : public EventActionData {
    public:
        SoundActionData() : EventActionData(KIND_SOUND) {}
        int mSoundGroup = -1;
        int mSpecificSound = -1;  // -1: any sound of the group
        std::string mSoundFile;
        int mUseFile = 0;  // 1 when the action names a file rather than a group
        bool mIsVO = false;
    };

    class PropActionData : public EventActionData {
    public:
        // Which of the optional fields the list gave.
        enum Given {
            GIVEN_VISIBLE = 2,
            GIVEN_ANIMATION = 4,
            GIVEN_RELATIVE_LAYER = 16,
        };

        PropActionData() : EventActionData(KIND_PROP) {}
        int mPlaybackMode = 0;
        int mGiven = 0;
        float mPlayOffset = 0.0f;
        int16_t mLoopCount = -1;
        int16_t mRelativeLayer = -1;
        bool mVisible = true;
        std::string mAnimationName;
        std::string mPropName;
    };

    class AnimationActionData : public EventActionData {
    public:
        AnimationActionData() : EventActionData(KIND_ANIMATION) {}
        std::string mAnimation;  // an actor animation when mIsSpecific, else a group name
        float mPlayOffset = 0.0f;
        int mLoops = 0;
        bool mCrossFade = true;
        bool mIsSpecific = false;
    };

    class EmitterActionData : public EventActionData {
    public:
        EmitterActionData() : EventActionData(KIND_EMITTER) {}
        int mEmitterIndex = -1;  // into the actor's emitters
        int mNumParticles = -2;  // -2 leaves the emitter's burst count alone
        bool mActive = false;
    };

    typedef std::vector<SharedPtr<EventActionData>> ActionList;

    struct AnimationData {
        int groups = 0;
        int scenes = -1;  // -1: every scene
        std::map<AnimationEventType, ActionList> events;
        bool canCrossFade = true;
    };

    // A follow-up group as the list names it...
    struct AnimationGroupDataAux {
        std::string name;
        int loops = 0;
        int probability = 1;
        bool crossFade = true;
    };

    // ...and once the name is resolved to its bit.
    struct AnimationGroupData {
        int group = 0;
        int loops = 0;
        int probability = 1;
        bool crossFade = true;
    };

    struct Prop {
        enum Flags {
            PROP_ATTACHED = 1,     // hangs on the skeleton or one of its bones
            PROP_SCENE_BOUND = 2,  // shown with its scenes; kept when an animation starts
        };

        Sprite* sprite = nullptr;  // owned
        int flags = 0;
        int scenes = 0;
        int relativeLayer = 0;  // drawn this far above the skeleton
        std::string startAnimation;
    };

    // How long a cross-fade between two actor animations takes.
    static constexpr float kCrossFadeLength = 0.5f;

    SkeletonActor();
    // Deletes the skeleton, the props, the emitters and every table.
    ~SkeletonActor();

    // Loading and placing. Skeleton and list are read before these return.
    void loadSkeleton(const std::string& name, const std::string& skeletonPath);
    void _skeletonLoaded(void* answer);
    // An actor takes one character for its life: a second call once the list
    // has been parsed is refused (logged).
    void loadSkeletonWithAnimationDescriptions(const std::string& name, const std::string& skeletonPath,
                                               const std::string& animationListPath);
    void _animationListLoaded(void* loader);
    void _parseAnimationList(AnimationListLoader& loader);

    // Places the actor and shows the props of the scene (an empty name: every
    // scene). Before the list is parsed only the placement is kept and
    // applied as soon as it is, with the actor's current scene mask. False
    // (logged, nothing changed) for a scene the list does not define.
    bool init(const Vector2& position, const std::string& sceneName, const Vector2& scale, bool screenSpace);
    void init(const Vector2& position, unsigned sceneMask, const Vector2& scale, bool screenSpace);
    void setPosition(const Vector2& position);
    void setAngle(float angle);
    void setColor(const Color& color);

    // Playing. Requests before the list is parsed, and indices outside the
    // lists, do nothing. Loops -1 plays the animation without limit.
    void _playAnimation(int index, AnimationSoundState soundState, float offset, AnimationPlaybackMode mode,
                        int loops, bool crossFade);
    void playAnimation(const std::string& name, float offset, AnimationPlaybackMode mode, int loops, bool crossFade);
    void playAnimation(const std::string& name, AnimationSoundState soundState, float offset,
                       AnimationPlaybackMode mode, int loops, bool crossFade);
    void _playAnimationFromGroup(int groupMask, AnimationSoundState soundState, AnimationPlaybackMode mode, int loops,
                                 bool crossFade);
    void playAnimationFromGroup(const std::string& group, AnimationPlaybackMode mode, int loops, bool crossFade);
    void playAnimationFromGroup(const std::string& group, AnimationSoundState soundState, AnimationPlaybackMode mode,
                                int loops, bool crossFade);
    bool isCurrentAnimationMemberOfGroup(const std::string& group) const;
    // For the animation test screen: the next (or previous) actor animation,
    // wrapping at the ends. Returns its armature name.
    std::string playNextAnimation(bool forward, AnimationPlaybackMode mode, bool crossFade);
    // The index playNextAnimation last played; -1 makes the next step forward
    // play animation 0 and the next step back the last one.
    int getTestCursor() const { return mTestCursor; }
    void setTestCursor(int cursor) { mTestCursor = static_cast<int16_t>(cursor); }
    // Deletes every prop (and forgets the shown ones), so the actor draws bare;
    // prop actions of later events then find nothing and do nothing.
    void clearProps();

    // Name queries between actor animations and armature animations.
    std::string getAnimationNameForArmatureAnimationName(const std::string& armatureName) const;  // "ERROR" when absent
    std::string getArmatureAnimationForActorAnimation(const std::string& actorName) const;  // "ERR" when absent
    std::string getArmatureNameForAnimation(const std::string& actorName) const;  // empty when absent
    int _getAnimationNameIndex(const std::string& armatureName) const;  // -1 when absent
    // The actor name of the animation last played; empty before the first.
    std::string getCurrentAnimationName() const;

    // Frame.
    void update(float dt);
    void draw(SpriteBatch* batch, bool drawProps, bool drawEmitters);

    // What the skeleton's animation manager reports.
    void _animationEventCallback(void* parameters);
    void _doEventAction(const EventActionData& action);

    Skeleton* getSkeleton() const { return mSkeleton; }
    bool isLoaded() const { return mLoaded; }
    const std::map<std::string, Prop*>& getProps() const { return mProps; }
    const std::map<std::string, Prop*>& getActiveProps() const { return mActiveProps; }
    const std::vector<ParticleEmitter*>& getEmitters() const { return mEmitters; }
    const Vector2& getPosition() const { return mPosition; }
    float getAngle() const { return mAngle; }
    const Vector2& getScale() const { return mScale; }
    bool getScreenSpace() const { return mScreenSpace; }
    int getCurrentAnimation() const { return mCurrentAnimation; }
    unsigned getSceneMask() const { return mSceneMask; }
    AnimationEventType getLastEvent() const { return mLastEvent; }
    AnimationSoundState getSoundState() const { return mSoundState; }
    void setSoundState(AnimationSoundState state) { mSoundState = state; }
    const std::vector<std::string>& getActorNames() const { return mActorNames; }
    const std::vector<std::string>& getArmatureNames() const { return mArmatureNames; }
    const std::map<std::string, int>& getGroupMap() const { return mGroupMap; }
    const std::map<std::string, int>& getSceneMap() const { return mSceneMap; }
    const std::map<std::string, AnimationData>& getAnimationTable() const { return mAnimationTable; }
    const std::map<int, std::vector<std::string>>& getGroupMembers() const { return mGroupMembers; }
    const std::map<int, std::vector<AnimationGroupData>>& getNextGroups() const { return mNextGroups; }

private:
    SkeletonActor(const SkeletonActor&) = delete;
    SkeletonActor& operator=(const SkeletonActor&) = delete;

    // What one parse carries from document to document.
    struct ParseState {
        int sceneCount = 0;
        int groupCount = 0;
        int markerId = 0;
        int propCount = 0;
        std::map<int, std::vector<AnimationGroupDataAux>> nextGroups;
        std::map<std::string, AnimationData> records;     // by armature name
        std::map<std::string, std::string> actorNames;    // by armature name
    };

    void _parseAnimationListScenes(AnimationListLoader& loader, ParseState& state);
    void _parseAnimationListGroups(AnimationListLoader& loader, ParseState& state);
    void _parseAnimationListAnimations(AnimationListLoader& loader, ParseState& state);
    void _parseAnimationListProps(AnimationListLoader& loader, ParseState& state);
    void _parseAnimationListEmitters(AnimationListLoader& loader, ParseState& state);
    void _parseGroup(xmlNode* element, ParseState& state);
    void _parseAnimation(xmlNode* element, ParseState& state);
    void _parseAnimationScenes(xmlNode* element, AnimationData& record);
    void _parseAnimationGroups(xmlNode* element, AnimationData& record);
    void _parseAnimationEvents(xmlNode* element, const std::string& armatureName, AnimationData& record,
                               ParseState& state);
    void _parseProp(xmlNode* element, ParseState& state);
    bool _placeProp(xmlNode* element, Prop* prop, const std::string& types);
    void _parseEmitter(xmlNode* element);
    void _resolveNextGroups(ParseState& state);
    void _publishAnimations(ParseState& state);

    void _clearAnimationGroupData();
    void _applyDeferredInit();
    void _stopPropAnimation(Prop* prop);
    bool _soundAllowed() const;
    void _doSoundAction(const SoundActionData& action);
    void _doPropAction(const PropActionData& action);
    void _doAnimationAction(const AnimationActionData& action);
    void _doEmitterAction(const EmitterActionData& action);
    void _playNextGroup(int finishedGroups);
    int _indexOfActorName(const std::string& actorName) const;
    int _groupMaskOf(const std::string& group) const;
    const AnimationData* _recordOfIndex(int index) const;

    int16_t mTestCursor = 0;
    Skeleton* mSkeleton = nullptr;
    std::map<std::string, Prop*> mProps;
    std::map<std::string, Prop*> mActiveProps;
    std::vector<ParticleEmitter*> mEmitters;
    Vector2 mPosition;
    float mAngle = 0.0f;
    Vector2 mScale{1.0f, 1.0f};
    int mCurrentAnimation = -1;
    unsigned mSceneMask = 0;
    bool mScreenSpace = false;
    bool mTransformApplied = false;
    AnimationEventType mLastEvent = AET_BEGAN;
    AnimationSoundState mSoundState = AS_SOUND_ON;
    // True while no init waits for the list.
    bool mDeferredInitDone = true;
    Vector2 mDeferredPosition;
    Vector2 mDeferredScale{1.0f, 1.0f};
    bool mDeferredScreenSpace = false;
    std::vector<std::string> mActorNames;
    std::vector<std::string> mArmatureNames;
    std::map<std::string, unsigned> mActorNameIndexMap;
    std::map<std::string, int> mGroupMap;
    std::map<std::string, int> mSceneMap;
    std::map<std::string, AnimationData> mAnimationTable;
    std::map<int, std::vector<std::string>> mGroupMembers;
    std::map<int, std::vector<AnimationGroupData>> mNextGroups;
    bool mLoaded = false;
    // Event actions may start animations whose own began events start others;
    // a list whose animations start each other that way must not recurse
    // without end.
    int mEventDepth = 0;
};

}  // namespace Quendal
