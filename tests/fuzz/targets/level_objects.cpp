// Level object files: a world loads the input as the object file of a
// shipped level's terrain, creating the objects the game's content defines,
// then plays a few frames with a finger on each object and one digging
// across the terrain, as a player would on the first second of the level.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Interactive/InteractiveObject.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/World.h"

#include <vector>

using namespace Quendal;

namespace {

void playFrames(Tovik::World& world, int frames) {
    for (int i = 0; i < frames; ++i) {
        world.preUpdate(TK::PhysicsUpdateRate);
        world.update(TK::PhysicsUpdateRate);
        world.postUpdate(TK::PhysicsUpdateRate);
    }
}

}  // namespace

TOVIK_FUZZ_TARGET(level_objects) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string objects = Fuzz::putFile("level.xml", data, size);
    Tovik::World world(0.8f, 90);
    world.loadLevel("/Tovik/Levels/goal_basin.png", objects, SharedPtr<Callback>());
    if (world.mLevelLoadFailed || world.mGrid == nullptr) return 0;
    playFrames(world, 4);
    // Objects may die while the world plays: the places are taken first.
    std::vector<Vector2> places;
    for (Tovik::InteractiveObject* object : world.mObjects) places.push_back(object->getWorldPosition());
    for (const Vector2& place : places) {
        world.handleTouchDown(1, place);
        playFrames(world, 1);
        world.handleTouchMoved(1, place + Vector2(1.0f, 0.5f), place);
        playFrames(world, 1);
        world.handleTouchUp(1, place + Vector2(1.0f, 0.5f));
    }
    const Vector2 from = world.mGrid->getCellPos(Tovik::GridCell(2, 2));
    const Vector2 to = world.mGrid->getCellPos(Tovik::GridCell(world.mGrid->mColumns - 3, world.mGrid->mRows - 3));
    world.handleTouchDown(2, from);
    Vector2 previous = from;
    for (int i = 1; i <= 4; ++i) {
        const Vector2 p = from + (to - from) * (float(i) / 4.0f);
        world.handleTouchMoved(2, p, previous);
        previous = p;
        playFrames(world, 1);
    }
    world.handleTouchUp(2, to);
    playFrames(world, 4);
    return 0;
}
