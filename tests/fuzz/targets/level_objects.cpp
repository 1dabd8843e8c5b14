// Level object files: a world loads the input as the object file of a
// shipped level's terrain, creating the objects the game's content defines.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "World/World.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(level_objects) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string objects = Fuzz::putFile("level.xml", data, size);
    Tovik::World world(0.8f, 90);
    world.loadLevel("/Tovik/Levels/goal_basin.png", objects, SharedPtr<Callback>());
    return 0;
}
