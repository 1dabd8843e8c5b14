/*
 * Keeps skeleton actors by integer id and owns them: lookups lend the pointer, while removal and
 * flush delete the actor. The one shared instance is built on first use and flushes what is left
 * when static objects are destroyed.
 */
#include "Animation/SkeletalAnimation/CharacterManager.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"

namespace Quendal {

CharacterManager* CharacterManager::getInstancePtr() {
    static CharacterManager instance;
    return &instance;
}

CharacterManager::~CharacterManager() { flush(); }

SkeletonActor* CharacterManager::createSkeletonActorWithID(int id) {
    // A taken id gives null and leaves the existing actor alone, so callers must test the result.
    if (mActors.find(id) != mActors.end()) return nullptr;
    SkeletonActor* actor = new SkeletonActor();
    mActors[id] = actor;
    return actor;
}

SkeletonActor* CharacterManager::getSkeletonActorWithID(int id) const {
    auto found = mActors.find(id);
    return found == mActors.end() ? nullptr : found->second;
}

bool CharacterManager::removeSkeletonActorWithID(int id) {
    auto found = mActors.find(id);
    if (found == mActors.end()) return false;
    SkeletonActor* actor = found->second;
    // Erased before the delete, so a lookup during the actor's destruction finds nothing.
    mActors.erase(found);
    delete actor;
    return true;
}

bool CharacterManager::flush() {
    if (mActors.empty()) return false;
    // The registry is empty before any actor goes, so nothing reaches a
    // half-deleted actor through it.
    std::map<int, SkeletonActor*> actors;
    actors.swap(mActors);
    for (auto& entry : actors) delete entry.second;
    return true;
}

}  // namespace Quendal
