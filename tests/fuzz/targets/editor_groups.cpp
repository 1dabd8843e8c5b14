// The level editor's group files (".editordata", root "LevelData") as the
// editor reads them beside a level. Whatever groups are taken must come back
// after being written and read again, each member named as the writer names
// it: cut to the longest name a level object keeps, between characters, as
// the loader cuts the object's own name. The reader keeps a name whole (the
// editor cuts it when it looks the object up), so a long name comes back cut.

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
    // No object is kept unread here, so no member is written whole.
    std::vector<std::vector<std::string>> written = model.groups;
    for (std::vector<std::string>& group : written) {
        for (std::string& name : group) name = LevelFileModel::nodeName(name);
    }
    std::vector<std::vector<std::string>> again;
    if (!LevelFileModel::readGroups(text.data(), text.size(), again) || again != written) abort();
    return 0;
}
