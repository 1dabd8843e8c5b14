// Level object files through the level editor: the editor opens the input as
// the object file of a shipped level's terrain, every object is selected and
// duplicated, the selection moved, and every third object deleted; the level
// is saved and opened again, and the objects read back must be the objects
// saved (names, files, places, angles, properties, links and paths).

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Interactive/InteractiveObject.h"
#include "Screens/Screen_Editor.h"
#include "World/LevelFileModel.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using Quendal::Vector2;
using Tovik::LevelFileModel;
using Tovik::Screen_Editor;

namespace {

const char* const kLevel = "/Tovik/Levels/goal_basin.png";

struct Saved {
    std::string name;
    std::string filename;
    Vector2 position;
    float degrees = 0.0f;
    std::vector<std::pair<std::string, std::string>> properties;
};

// The objects as the writer sees them, without those the game makes itself.
std::vector<Saved> objectsOf(Screen_Editor& editor) {
    std::vector<Saved> out;
    for (const LevelFileModel::Object& object : editor._levelFileModel().objects) {
        if (LevelFileModel::isSkipped(object)) continue;
        Saved saved{LevelFileModel::nodeName(object.name), object.filename, object.position,
                    object.angle * 57.29578f, {}};
        for (const auto& [key, value] : LevelFileModel::outputProperties(object)) {
            if (key != "Angle") saved.properties.emplace_back(key, value.asString());
        }
        out.push_back(saved);
    }
    return out;
}

bool near(float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(a)); }

// Where the loader puts an object the file places out of its range.
Vector2 loadable(const Vector2& p) {
    return Tovik::InteractiveObject::isSafePosition(p) ? p : Vector2(0.0f, 0.0f);
}

// An angle is written with six significant digits, and one the loader would
// refuse is left out (the reload takes the definition's).
bool sameDegrees(float a, float b) {
    if (!Tovik::InteractiveObject::isSafeNumber(a)) return true;
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d) <= 0.01f + 1e-5f * std::fabs(a);
}

}  // namespace

TOVIK_FUZZ_TARGET(level_editor) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string objects = Fuzz::putFile("edited.xml", data, size);
    static TestSupport::TempDir dir;
    const std::string path = dir / "edited.xml";
    std::vector<Saved> before;
    {
        Screen_Editor editor;
        editor.loadLevel(kLevel, objects);
        if (!editor.mLoaded) return 0;
        editor._selectAll();
        editor._paste();
        editor.update(0.0f, true);
        editor._selectAll();
        for (const auto& [object, selected] : editor.mSelection) {
            editor._placeObject(object, object->getWorldPosition() + Vector2(1.5f, -2.25f), object->getLocalAngle(),
                                true);
        }
        std::vector<Tovik::InteractiveObject*> doomed;
        for (size_t i = 0; i < editor.mObjectData.size(); i += 3) doomed.push_back(editor.mObjectData[i].mObject);
        for (Tovik::InteractiveObject* object : doomed) editor.removeObject(object);
        before = objectsOf(editor);
        bool wroteGroups = false;
        if (!editor.saveLevel(path, wroteGroups)) abort();
    }
    Screen_Editor again;
    again.loadLevel(kLevel, path);
    if (!again.mLoaded) abort();
    const std::vector<Saved> after = objectsOf(again);
    if (after.size() != before.size()) abort();
    for (size_t i = 0; i < before.size(); ++i) {
        const Saved& a = before[i];
        const Saved& b = after[i];
        if (a.name != b.name || a.filename != b.filename || a.properties != b.properties) abort();
        const Vector2 expected = loadable(a.position);
        if (!near(expected.X, b.position.X) || !near(expected.Y, b.position.Y)) abort();
        if (!sameDegrees(a.degrees, b.degrees)) abort();
    }
    return 0;
}
