// Object-definition files (".hs"): a level whose one object takes the input
// as its definition, loaded by a world as the game loads any level.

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
        "<Property name=\"Filename\" value=\"" + definition + "\"/></Properties></Object></Objects>");
    Tovik::World world(0.8f, 90);
    world.loadLevel("/Tovik/Levels/goal_basin.png", objects, SharedPtr<Callback>());
    return 0;
}
