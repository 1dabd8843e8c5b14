#pragma once

#include <map>

namespace Quendal {

class SkeletonActor;

// The registry of the skeleton actors that exist at a time, keyed by ids the
// game chooses per character. It owns the actors: removing an id (or
// flushing) is the only way a registered actor ends, and whatever is still
// registered at program exit is deleted then. Main thread only.
class CharacterManager {
public:
    static CharacterManager* getInstancePtr();

    // A new, empty actor under id; null when the id is taken.
    SkeletonActor* createSkeletonActorWithID(int id);
    // Null when nothing is registered under id.
    SkeletonActor* getSkeletonActorWithID(int id) const;
    // Deletes the actor and frees its id; false when id is not registered.
    bool removeSkeletonActorWithID(int id);
    // Deletes every actor; true when there was at least one.
    bool flush();

private:
    CharacterManager() = default;
    ~CharacterManager();
    CharacterManager(const CharacterManager&) = delete;
    CharacterManager& operator=(const CharacterManager&) = delete;

    std::map<int, SkeletonActor*> mActors;
};

}  // namespace Quendal
