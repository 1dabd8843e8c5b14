/*
 * Loads the critter fixture through its XML lists and checks what a SkeletonActor makes of them:
 * name and mask tables, props and emitters hung on bones, and animations played by actor name.
 * Tests get their actors from critter(), act on them, then compare the actor's getters with the
 * skeleton's AnimationManager, reached through manager(). Scenes and groups are bit masks, so an
 * expected value can be the sum of several table entries. init is checked both after loading and
 * before it. The last two tests drive an actor from timed cues, first through a bare cue track and
 * then through an Animation that supplies the clock.
 */
#include "SkeletonActorTestSupport.h"

#include "Animation/Animation.h"
#include "Animation/SkeletalAnimation/SkeletonActorCueAnimationTrack.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Quendal;
using SkeletonActorTestSupport::SkeletonActorTest;

namespace {

typedef SkeletonActor::AnimationGroupData GroupData;

// Reduces a prop map to its names, so a whole set can be compared in one expectation without
// knowing the Prop addresses. An empty map gives an empty set, which is what the Garden case of
// the init test expects.
std::set<std::string> keys(const std::map<std::string, SkeletonActor::Prop*>& props) {
    std::set<std::string> out;
    for (const auto& entry : props) out.insert(entry.first);
    return out;
}

bool sameGroupData(const GroupData& a, const GroupData& b) {
    return a.group == b.group && a.loops == b.loops && a.probability == b.probability && a.crossFade == b.crossFade;
}

TEST_F(SkeletonActorTest, ListAndItsBaseFillTheTables) {
    SkeletonActor* actor = critter();
    ASSERT_NE(nullptr, actor->getSkeleton());
    ASSERT_TRUE(actor->isLoaded());

    // The base reads after the list, so its "Couch" (the fourth scene) wins.
    EXPECT_EQ((std::map<std::string, int>{{"Couch", 8}, {"Garden", 4}, {"Stage", 2}}), actor->getSceneMap());
    EXPECT_EQ((std::map<std::string, int>{{"Fidget", 8}, {"Idle", 4}, {"Lounge", 2}, {"None", 0}, {"Show", 1}}),
              actor->getGroupMap());
    EXPECT_EQ((std::vector<std::string>{"bow", "hop", "idle_a", "idle_b", "sit", "wave"}), actor->getArmatureNames());
    EXPECT_EQ((std::vector<std::string>{"Bow", "Hop", "IdleA", "IdleB", "Sit", "Wave"}), actor->getActorNames());
    // Members are listed per group bit, so an animation in two groups appears twice: Sit has
    // groups 6, that is 2 | 4, and stands under both Lounge and Idle.
    EXPECT_EQ((std::map<int, std::vector<std::string>>{
                  {1, {"Bow", "Wave"}}, {2, {"Sit"}}, {4, {"IdleA", "IdleB", "Sit"}}, {8, {"Hop"}}}),
              actor->getGroupMembers());

    // Unknown follow-ups ("Encore") are dropped; "none" stays, with mask 0.
    const auto& next = actor->getNextGroups();
    // The size checks assert because the lines after them index straight into the vectors, and
    // operator[] has no bounds check.
    ASSERT_EQ(3u, next.size());
    ASSERT_EQ(1u, next.at(1).size());
    EXPECT_TRUE(sameGroupData(GroupData{4, 2, 1, false}, next.at(1)[0]));
    ASSERT_EQ(2u, next.at(4).size());
    EXPECT_TRUE(sameGroupData(GroupData{4, 0, 3, true}, next.at(4)[0]));
    EXPECT_TRUE(sameGroupData(GroupData{8, 0, 1, true}, next.at(4)[1]));
    ASSERT_EQ(2u, next.at(8).size());
    EXPECT_TRUE(sameGroupData(GroupData{0, 0, 1, true}, next.at(8)[1]));

    // "hop" is described in both lists: the base names it and gives its
    // group, the list gives its scene.
    const auto& table = actor->getAnimationTable();
    // The rows hold the merged masks. Hop's scenes 4 is Garden and its groups 8 is Fidget; IdleA's
    // -1 has all bits set, so it overlaps any non-zero scene mask.
    struct Expected {
        const char* name;
        int scenes;
        int groups;
        bool canCrossFade;
    } expected[] = {{"Hop", 4, 8, true},   {"Sit", 8, 6, true},  {"IdleA", -1, 4, true},
                    {"Wave", 2, 1, false}, {"Bow", 2, 1, true}};
    for (const Expected& e : expected) {
        ASSERT_EQ(1u, table.count(e.name)) << e.name;
        EXPECT_EQ(e.scenes, table.at(e.name).scenes) << e.name;
        EXPECT_EQ(e.groups, table.at(e.name).groups) << e.name;
        EXPECT_EQ(e.canCrossFade, table.at(e.name).canCrossFade) << e.name;
    }

    // One "began|looped" event: one action serving both.
    const auto& bow = table.at("Bow").events;
    ASSERT_EQ(1u, bow.at(AET_BEGAN).size());
    ASSERT_EQ(1u, bow.at(AET_LOOPED).size());
    // Comparing addresses rather than contents proves that both event types hold the same action
    // object, so a change made through one shows in the other.
    EXPECT_EQ(bow.at(AET_BEGAN)[0].get(), bow.at(AET_LOOPED)[0].get());
    const auto* sound = static_cast<const SkeletonActor::SoundActionData*>(bow.at(AET_BEGAN)[0].get());
    EXPECT_EQ(SkeletonActor::EventActionData::KIND_SOUND, sound->mKind);
    EXPECT_EQ(7, sound->mSoundGroup);
    EXPECT_EQ(0, sound->mSpecificSound);
    EXPECT_EQ(0, sound->mUseFile);

    // The first marker of the parse gets id 0, on the skeleton's animation and on its actions.
    const auto& markers = manager(actor).getAnimation("wave")->getMarkers();
    ASSERT_EQ(1u, markers.size());
    EXPECT_FLOAT_EQ(0.5f, markers[0].time);
    EXPECT_EQ(0, markers[0].id);
    EXPECT_EQ(0, table.at("Wave").events.at(AET_MARKER)[0]->mMarkerId);
    EXPECT_EQ(4u, table.at("Wave").events.at(AET_BEGAN).size());
}

TEST_F(SkeletonActorTest, PropsAndEmittersHangWhereTheListSays) {
    // critter() sets the position before it loads, so (100, 50) is already known when the props
    // are placed. The free prop's x of 110 and the hat's world y of 63 below both include it.
    SkeletonActor* actor = critter("/AnimationLists/critter.xml", Vector2(100.0f, 50.0f));
    ASSERT_TRUE(actor->isLoaded());
    Skeleton* skeleton = actor->getSkeleton();

    // Props without a name count from 0 over the chain, named ones
    // included; an element without a sprite makes nothing.
    EXPECT_EQ((std::set<std::string>{"bell", "prop1", "prop2", "prop3"}), keys(actor->getProps()));

    const auto& props = actor->getProps();
    SkeletonActor::Prop* bell = props.at("bell");
    EXPECT_EQ(skeleton->getBone("hand"), bell->sprite->getParent());
    EXPECT_EQ(SkeletonActor::Prop::PROP_ATTACHED, bell->flags);
    EXPECT_FALSE(bell->sprite->mVisible);

    SkeletonActor::Prop* scenic = props.at("prop1");
    EXPECT_EQ(SkeletonActor::Prop::PROP_SCENE_BOUND, scenic->flags);
    // Bits 8 and 2 are Couch and Stage, together 10. Garden is 4, and 10 & 4 is 0, which is why
    // the init test expects no prop1 there.
    EXPECT_EQ(8 | 2, scenic->scenes);
    EXPECT_EQ("spin", scenic->startAnimation);

    // A free prop is placed once beside the skeleton; its relative scale
    // of (1, 1) turns it upside down.
    SkeletonActor::Prop* free = props.at("prop2");
    EXPECT_EQ(0, free->flags);
    EXPECT_EQ(nullptr, free->sprite->getParent());
    EXPECT_FLOAT_EQ(110.0f, free->sprite->getLocalPosition().X);
    EXPECT_FLOAT_EQ(50.0f, free->sprite->getLocalPosition().Y);
    EXPECT_FLOAT_EQ(-1.0f, free->sprite->getLocalScale().Y);

    SkeletonActor::Prop* hat = props.at("prop3");
    EXPECT_EQ(skeleton->getBone("head"), hat->sprite->getParent());
    EXPECT_EQ(2, hat->relativeLayer);
    EXPECT_FLOAT_EQ(100.0f, hat->sprite->getWorldPosition().X);
    EXPECT_FLOAT_EQ(50.0f + 10.0f + 3.0f, hat->sprite->getWorldPosition().Y);

    // The emitter hangs on the hand with its file's zone and the list's
    // (a zone without a position is skipped).
    ASSERT_EQ(1u, actor->getEmitters().size());
    ParticleEmitter* puff = actor->getEmitters()[0];
    EXPECT_EQ(skeleton->getBone("hand"), puff->getParent());
    // Index 1 exists only if both the file's zone and the list's were kept, so the count is
    // asserted before the zone is read.
    ASSERT_EQ(2u, puff->mZones.size());
    EXPECT_FLOAT_EQ(1.0f, puff->mZones[1].position.X);
    EXPECT_FLOAT_EQ(2.0f, puff->mZones[1].position.Y);
    EXPECT_FLOAT_EQ(3.0f, puff->mZones[1].radius);
    EXPECT_FALSE(puff->mActive);
}

TEST_F(SkeletonActorTest, InitShowsThePropsOfItsSceneAndPlacesTheSkeleton) {
    struct Case {
        const char* scene;
        std::set<std::string> shown;
    } cases[] = {{"Couch", {"prop1"}}, {"Stage", {"prop1"}}, {"Garden", {}}, {"", {"prop1"}}};
    SkeletonActor* actor = critter();
    // One actor runs through all the cases, so each init also has to clear what the previous one
    // showed: Garden comes after Stage and must take prop1 away. The checks after the loop read
    // the state left by the last case.
    for (const Case& c : cases) {
        ASSERT_TRUE(actor->init(Vector2(3.0f, 4.0f), c.scene, Vector2(2.0f, 2.0f), true)) << c.scene;
        EXPECT_EQ(c.shown, keys(actor->getActiveProps())) << c.scene;
    }
    // The sprite is that of prop1, the scene-bound prop; the hat on the head bone is prop3.
    Sprite* hat = actor->getProps().at("prop1")->sprite;
    ASSERT_TRUE(hat->getCurrentAnimation());
    EXPECT_EQ("spin", hat->getCurrentAnimation()->getName());
    EXPECT_TRUE(hat->getCurrentAnimation()->isPlaying());
    EXPECT_TRUE(hat->mScreenSpace);

    Skeleton* skeleton = actor->getSkeleton();
    EXPECT_FLOAT_EQ(3.0f, skeleton->getLocalPosition().X);
    EXPECT_FLOAT_EQ(2.0f, skeleton->getLocalScale().X);
    EXPECT_FLOAT_EQ(-2.0f, skeleton->getLocalScale().Y) << "screen space mirrors the skeleton";
    EXPECT_TRUE(skeleton->getScreenSpace());

    // The refusal is reported on stderr, and capturing it lets the text be checked. The two values
    // read afterwards must still be those of the last accepted init: an x of 3 and one active
    // prop.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(actor->init(Vector2(), "Attic", Vector2(1.0f, 1.0f), false));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no scene \"Attic\""));
    EXPECT_FLOAT_EQ(3.0f, skeleton->getLocalPosition().X) << "a refused init changes nothing";
    EXPECT_EQ(1u, actor->getActiveProps().size());
}

TEST_F(SkeletonActorTest, InitBeforeTheListWaitsForItAndAMissingListKeepsWaiting) {
    // critter() cannot be used here because it loads straight away. The actor still goes into
    // mActors, which TearDown clears before it shuts down the SoundManager.
    mActors.emplace_back(new SkeletonActor());
    SkeletonActor* early = mActors.back().get();
    early->init(Vector2(5.0f, 6.0f), "Couch", Vector2(2.0f, 2.0f), false);
    // Loading applies the position and scale that the earlier init left waiting: x becomes 5 and
    // the y scale 2, unmirrored because screen space was false.
    early->loadSkeletonWithAnimationDescriptions("CRITTER", "/Actors/critter.skeleton", "/AnimationLists/critter.xml");
    ASSERT_TRUE(early->isLoaded());
    EXPECT_FLOAT_EQ(5.0f, early->getSkeleton()->getLocalPosition().X);
    EXPECT_FLOAT_EQ(2.0f, early->getSkeleton()->getLocalScale().Y);
    EXPECT_EQ(0u, early->getSceneMask()) << "the scene of a deferred init is not kept";
    EXPECT_TRUE(early->getActiveProps().empty());

    testing::internal::CaptureStderr();
    // Only the list is missing, so the skeleton exists while isLoaded() stays false. In that state
    // init is held back, leaving x at 0 rather than 7, and playAnimation starts nothing.
    SkeletonActor* lost = critter("/AnimationLists/nowhere.xml");
    testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, lost->getSkeleton());
    EXPECT_FALSE(lost->isLoaded());
    lost->init(Vector2(7.0f, 7.0f), "", Vector2(1.0f, 1.0f), false);
    EXPECT_FLOAT_EQ(0.0f, lost->getSkeleton()->getLocalPosition().X);
    lost->playAnimation("Wave", 0.0f, APM_ONCE, 0, false);
    EXPECT_EQ(nullptr, manager(lost).getCurrentAnimation());
    lost->update(0.1f);  // still updates its skeleton
}

TEST_F(SkeletonActorTest, ActorNamesTranslateToArmatureNamesAndBack) {
    SkeletonActor* actor = critter();
    // The lookups answer an unknown name differently: an empty string, "ERR", "ERROR" or -1. A
    // caller has to test for the one that belongs to the lookup it uses.
    EXPECT_EQ("wave", actor->getArmatureNameForAnimation("Wave"));
    EXPECT_EQ("", actor->getArmatureNameForAnimation("Dance"));
    EXPECT_EQ("ERR", actor->getArmatureAnimationForActorAnimation("Dance"));
    EXPECT_EQ("Wave", actor->getAnimationNameForArmatureAnimationName("wave"));
    EXPECT_EQ("ERROR", actor->getAnimationNameForArmatureAnimationName("dance"));
    EXPECT_EQ(-1, actor->_getAnimationNameIndex("dance"));

    EXPECT_EQ("", actor->getCurrentAnimationName());
    actor->playAnimation("Sit", 0.0f, APM_ONCE, 0, false);
    EXPECT_EQ("Sit", actor->getCurrentAnimationName());
    EXPECT_EQ("sit", manager(actor).getCurrentAnimation()->getName());
    // Sit's mask is 6, which contains Lounge (2) and Idle (4) but not Show (1). A group name
    // absent from the map counts as no membership.
    EXPECT_TRUE(actor->isCurrentAnimationMemberOfGroup("Lounge"));
    EXPECT_TRUE(actor->isCurrentAnimationMemberOfGroup("Idle"));
    EXPECT_FALSE(actor->isCurrentAnimationMemberOfGroup("Show"));
    EXPECT_FALSE(actor->isCurrentAnimationMemberOfGroup("Nothing"));

    // An unknown name falls back to the first actor animation.
    actor->playAnimation("Dance", 0.0f, APM_ONCE, 0, false);
    // Bow has index 0 among the actor names, so an unknown name replaces Sit instead of leaving it
    // on.
    EXPECT_EQ("Bow", actor->getCurrentAnimationName());
}

TEST_F(SkeletonActorTest, NextAnimationStepsThroughTheListWrappingAtBothEnds) {
    SkeletonActor* actor = critter();
    testing::internal::CaptureStderr();  // Wave's list names an emitter it lacks
    // With nothing played yet, a step back lands on the last animation, wave at index 5. A step
    // forward from there wraps to bow at 0, and the next gives hop at 1. The returned names are
    // armature names, not actor names.
    EXPECT_EQ("wave", actor->playNextAnimation(false, APM_LOOP, false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("wave", manager(actor).getCurrentAnimation()->getName());
    EXPECT_EQ(APM_LOOP, manager(actor).getCurrentAnimation()->getPlaybackMode());
    EXPECT_EQ("bow", actor->playNextAnimation(true, APM_ONCE, false));
    EXPECT_EQ("hop", actor->playNextAnimation(true, APM_ONCE, false));
}

TEST_F(SkeletonActorTest, SecondCharacterForOneActorIsRefused) {
    SkeletonActor* actor = critter();
    // The pointer is kept to show that the refused load did not replace the skeleton. The six
    // actor names from the first load have to survive as well.
    Skeleton* first = actor->getSkeleton();
    testing::internal::CaptureStderr();
    actor->loadSkeletonWithAnimationDescriptions("OTHER", "/Actors/critter.skeleton", "/AnimationLists/critter_base.xml");
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("already holds a character"));
    EXPECT_EQ(first, actor->getSkeleton());
    EXPECT_EQ(6u, actor->getActorNames().size());
}

TEST_F(SkeletonActorTest, CueTrackPlaysAndPausesOneCuePerApply) {
    SkeletonActor* actor = critter();
    SkeletonActorCueAnimationTrack track(actor);
    track.addAnimationEvent(1.0f, "IdleB", APM_LOOP, -1, false, false, SkeletonActor::AS_SOUND_OFF, 0.25f);
    track.addAnimationPauseEvent(2.0f);
    EXPECT_FLOAT_EQ(2.0f, track.getLength());

    track.apply(1.0f);
    EXPECT_EQ(nullptr, manager(actor).getCurrentAnimation()) << "a cue runs once its time is passed";
    track.apply(2.5f);
    EXPECT_EQ("IdleB", actor->getCurrentAnimationName());
    EXPECT_EQ(SkeletonActor::AS_SOUND_OFF, actor->getSoundState());
    // The cue runs 1.5 late, yet the animation stands at exactly its 0.25 offset: the delay is not
    // added.
    EXPECT_FLOAT_EQ(0.25f, manager(actor).getCurrentAnimation()->getTime());
    EXPECT_TRUE(manager(actor).isCurrentAnimationPlaying()) << "the pause cue waits for the next apply";
    track.apply(2.5f);
    EXPECT_FALSE(manager(actor).isCurrentAnimationPlaying());

    // Started past the play cue, the track's next cue is the pause.
    actor->playAnimation("IdleA", 0.0f, APM_LOOP, -1, false);
    track.skipCuesBefore(1.5f);
    track.apply(2.5f);
    EXPECT_EQ("IdleA", actor->getCurrentAnimationName());
    EXPECT_FALSE(manager(actor).isCurrentAnimationPlaying());
    // After the rewind the play cue at 1 is due again at 1.5, while the pause at 2 is not.
    track.rewind();
    track.apply(1.5f);
    EXPECT_EQ("IdleB", actor->getCurrentAnimationName());

    // Pause right after the start.
    SkeletonActorCueAnimationTrack still(actor);
    still.addAnimationEvent(0.0f, "Sit", APM_ONCE, 0, true, false, SkeletonActor::AS_SOUND_ON, 0.0f);
    still.apply(0.1f);
    EXPECT_EQ("Sit", actor->getCurrentAnimationName());
    EXPECT_FALSE(manager(actor).isCurrentAnimationPlaying());
}

TEST_F(SkeletonActorTest, CutSceneAnimationRunsItsActorCuesOnItsOwnClock) {
    SkeletonActor* actor = critter();
    Animation scene("scene", nullptr);
    SkeletonActorCueAnimationTrack* track = new SkeletonActorCueAnimationTrack(actor);
    track->addAnimationEvent(1.0f, "IdleB", APM_LOOP, -1, false, false, SkeletonActor::AS_SOUND_ON, 0.0f);
    track->addAnimationPauseEvent(2.0f);
    scene.addSkeletonActorCueTrack(track);
    EXPECT_FLOAT_EQ(2.0f, scene.getLength()) << "the scene lasts until its last cue";

    scene.play(APM_ONCE, 0.0f, 0, ABM_SET);
    scene.update(0.5f, 1.0f, false);
    EXPECT_EQ(nullptr, manager(actor).getCurrentAnimation());
    // 0.5 + 0.75 puts the scene at 1.25, just past the play cue. The actor itself is not updated
    // here; the scene's clock alone brings the cue up.
    scene.update(0.75f, 1.0f, false);
    EXPECT_EQ("IdleB", actor->getCurrentAnimationName());

    // A copy carries its own cues; playing it from past the first cue skips it.
    actor->playAnimation("IdleA", 0.0f, APM_LOOP, -1, false);
    Animation copy(scene);
    // Starting at 1.5 skips the cue at 1, and 0.6 more reaches 2.1, past the pause at 2. IdleA
    // staying current shows the skip, and its standing still shows the pause.
    copy.play(APM_ONCE, 1.5f, 0, ABM_SET);
    copy.update(0.6f, 1.0f, false);
    EXPECT_EQ("IdleA", actor->getCurrentAnimationName());
    EXPECT_FALSE(manager(actor).isCurrentAnimationPlaying());
}

}  // namespace
