#pragma once

// levelsim: plays a level headless for a number of fixed steps and prints,
// once per simulated second, what its objects did. Each family of objects
// writes its own columns in its own source file (SupplyColumns.cpp for
// spouts, drains and connectors, GoalColumns.cpp for doors, generators and
// portals, StarColumns.cpp for star seeds, switches, bombs and collectibles,
// MachineColumns.cpp for every other kind); main lists the writers.

#include "Math/Vector2.h"

#include <map>
#include <string>
#include <vector>

namespace Tovik {
class InteractiveObject;
class World;
}  // namespace Tovik

namespace LevelSim {

// Per object, counts since the last printed second.
struct Tally {
    std::map<const Tovik::InteractiveObject*, int> poured;  // particles put into the level
    std::map<const Tovik::InteractiveObject*, int> passed;  // particles passed on
    std::map<const Tovik::InteractiveObject*, int> taken;   // particles swallowed
};

// Called once after the level loaded: a family hooks its objects' reports.
typedef void (*Watcher)(Tovik::World& world, Tally& tally);
// Appends this object's columns to line; false when the object is not of the
// writer's family.
typedef bool (*ColumnWriter)(Tovik::InteractiveObject& object, Tally& tally, std::string& line);

// A scripted finger: put down, moved or lifted at the start of a step.
struct ScriptTouch {
    enum Kind { DOWN = 0, MOVE = 1, UP = 2 };
    int step = 0;
    int kind = DOWN;
    Quendal::Vector2 position;  // world units
};

// Reads a dig script; false with a message naming the file and line.
bool readDigScript(const std::string& path, std::vector<ScriptTouch>& touches, std::string& error);

void watchSupplyObjects(Tovik::World& world, Tally& tally);
bool supplyColumns(Tovik::InteractiveObject& object, Tally& tally, std::string& line);
void watchGoalObjects(Tovik::World& world, Tally& tally);
bool goalColumns(Tovik::InteractiveObject& object, Tally& tally, std::string& line);
void watchStarObjects(Tovik::World& world, Tally& tally);
bool starColumns(Tovik::InteractiveObject& object, Tally& tally, std::string& line);
// Takes any object: the kinds of no other family, and a position for the rest.
bool machineColumns(Tovik::InteractiveObject& object, Tally& tally, std::string& line);

}  // namespace LevelSim
