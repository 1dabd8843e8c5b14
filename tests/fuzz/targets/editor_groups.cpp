// The level editor's group files (".editordata", root "LevelData") as the
// editor reads them beside a level. Whatever groups are taken must come back
// the same after being written and read again.

#include "FuzzTarget.h"

#include "World/LevelFileModel.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Tovik::LevelFileModel;

TOVIK_FUZZ_TARGET(editor_groups) {
    LevelFileModel model;
    if (!LevelFileModel::readGroups(reinterpret_cast<const char*>(data), size, model.groups)) {
        if (!model.groups.empty()) abort();
        return 0;
    }
    if (model.groups.empty()) return 0;
    static TestSupport::TempDir dir;
    const std::string path = dir / "groups.editordata";
    if (model.writeEditorData(path) != LevelFileModel::Write::Written) abort();
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<std::string>> again;
    if (!LevelFileModel::readGroups(text.data(), text.size(), again) || again != model.groups) abort();
    return 0;
}
