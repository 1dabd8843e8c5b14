/*
 * Plays the world's characters through skeleton actors: each character call is passed straight to
 * the actor behind it. The source asks the character manager for the actor first, then
 * _characterFor matches that answer to the wrapper kept under the same id, making, keeping,
 * replacing or dropping it. A wrapper holds a bare pointer and owns nothing, so a character must
 * be fetched again once its actor may have changed.
 */
#include "World/SkeletonCharacters.h"

#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"

namespace Tovik {

using Quendal::CharacterManager;
using Quendal::SkeletonActor;

void SkeletonCharacter::update(float dt) { mActor->update(dt); }

void SkeletonCharacter::draw(Quendal::SpriteBatch* batch, bool drawProps, bool drawEmitters) {
    mActor->draw(batch, drawProps, drawEmitters);
}

bool SkeletonCharacter::loadSkeletonWithAnimationDescriptions(const std::string& name,
                                                              const std::string& skeletonPath,
                                                              const std::string& animationListPath) {
    mActor->loadSkeletonWithAnimationDescriptions(name, skeletonPath, animationListPath);
    // Success is read from the actor's state after the load, not from the load call.
    return mActor->isLoaded();
}

void SkeletonCharacter::init(const Quendal::Vector2& position, const std::string& sceneName,
                             const Quendal::Vector2& scale, bool screenSpace) {
    mActor->init(position, sceneName, scale, screenSpace);
}

void SkeletonCharacter::setPosition(const Quendal::Vector2& position) { mActor->setPosition(position); }

void SkeletonCharacter::setAngle(float angle) { mActor->setAngle(angle); }

void SkeletonCharacter::setColor(const Quendal::Color& color) { mActor->setColor(color); }

void SkeletonCharacter::playAnimation(const std::string& name, float offset, int mode, int loops, bool crossFade) {
    mActor->playAnimation(name, offset, Quendal::AnimationPlaybackMode(mode), loops, crossFade);
}

void SkeletonCharacter::playAnimationFromGroup(const std::string& group, bool loop) {
    // Mode and loop count are chosen together: looping passes APM_LOOP with -1, a single play
    // APM_ONCE with 1, neither cross-fading.
    mActor->playAnimationFromGroup(group, loop ? Quendal::APM_LOOP : Quendal::APM_ONCE, loop ? -1 : 1, false);
}

WorldCharacter* SkeletonCharacterSource::getActor(int id) {
    return _characterFor(id, CharacterManager::getInstancePtr()->getSkeletonActorWithID(id));
}

WorldCharacter* SkeletonCharacterSource::createActor(int id) {
    return _characterFor(id, CharacterManager::getInstancePtr()->createSkeletonActorWithID(id));
}

void SkeletonCharacterSource::removeActor(int id) {
    // Deletes the wrapper, so a WorldCharacter pointer handed out earlier for this id ends here.
    mCharacters.erase(id);
    CharacterManager::getInstancePtr()->removeSkeletonActorWithID(id);
}

// The manager may have dropped or replaced the actor under id behind this
// source's back (a flush between levels), so the character is checked
// against the actor it stands for each time.
WorldCharacter* SkeletonCharacterSource::_characterFor(int id, SkeletonActor* actor) {
    if (actor == nullptr) {
        mCharacters.erase(id);
        return nullptr;
    }
    std::unique_ptr<SkeletonCharacter>& character = mCharacters[id];
    // An unchanged actor keeps its wrapper, so pointers already handed out stay good; a different
    // actor deletes the old wrapper. A new id arrives here with the empty entry operator[] just
    // made.
    if (!character || character->actor() != actor) character.reset(new SkeletonCharacter(actor));
    return character.get();
}

}  // namespace Tovik
