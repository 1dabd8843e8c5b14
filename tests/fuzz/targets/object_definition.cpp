// Object-definition files (".hs"): a level whose objects take the input as
// their definition, a plain object, a balloon (whose soft body also reads
// the mesh, the springs and its own indices) and a pipe (whose defaults may
// carry its path, corners and texture names), loaded by a world as the game
// loads any level and stepped a few times.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "World/World.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(object_definition) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string definition = Fuzz::putFile("object.hs", data, size);
    const std::string objects = Fuzz::putFile(
        "object_level.xml",
        "<Objects><Object name=\"fuzzed\"><GridLocation value=\"40,11\"/><Properties>"
        "<Property name=\"Filename\" value=\"" + definition + "\"/></Properties></Object>"
        "<Object name=\"soft\"><GridLocation value=\"20,11\"/><Properties><Property name=\"Type\" "
        "value=\"waterballoon\"/><Property name=\"Filename\" value=\"" + definition + "\"/></Properties></Object>"
        "<Object name=\"pipe\"><GridLocation value=\"30,11\"/><Properties><Property name=\"Type\" "
        "value=\"pipe\"/><Property name=\"Filename\" value=\"" + definition + "\"/></Properties></Object>"
        "</Objects>");
    Tovik::World world(0.8f, 90);
    world.loadLevel("/Tovik/Levels/goal_basin.png", objects, SharedPtr<Callback>());
    for (int step = 0; step < 3 && !world.mLevelLoadFailed; ++step) world.update(1.0f / 60.0f);
    return 0;
}
