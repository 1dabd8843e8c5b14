#pragma once

#include "IO/XMLDocument.h"

#include <string>

namespace Quendal {

// Applies the archive description that comes with a downloaded content pack,
// once the pack is unpacked into the user's store folder: sounds and music
// tracks the pack brings become available, changed textures and atlases are
// read again, database update scripts run and retired files are deleted,
// optionally only when the installed copy is older.
//
// A description arrives from outside, so it is checked as a whole before
// anything is applied; one bad entry refuses it all, with a logged error:
//  - every path is relative and normalised (no "..", ".", empty segments);
//    content paths may start with "/" as virtual paths do;
//  - tracks, scripts and files to delete are taken inside the user store,
//    and nothing outside it is ever deleted;
//  - scripts run only on the game database (key 1000), inside a transaction
//    that is rolled back when any statement fails, and may not control
//    transactions or attach other databases.
class ZipUtilities {
public:
    // Everything, file reads included, completes inside the call.
    static void LoadArchiveDescription(const std::string& descriptionPath, const std::string& userStoreBasePath,
                                       bool deleteFile);

    static void _xmlFileRead(void* data);
    static void _handleSounds(XMLDocument::Iterator it);
    static void _handleTextures(XMLDocument::Iterator it);
    static void _handleAtlases(XMLDocument::Iterator it);
    static void _handleStreamedTracks(XMLDocument::Iterator it);
    static void _handleSQLFile(XMLDocument::Iterator it);
    // The version check of one file to delete.
    static void _fileReadCallback(void* data);
    // The end of one update script.
    static void _sqlScriptRead(void* data);

    static std::string mUserStoreBasePath;

private:
    static bool _checkDescription(const XMLDocument& description);
    static bool _checkFiles(XMLDocument::Iterator files);
    static bool _checkDeleteFiles(XMLDocument::Iterator deleteFiles);
    static bool _refuse(const char* what, const std::string& path);
    static bool _isSafePath(const std::string& path);
    static std::string _inUserStore(const std::string& path);
    static bool _insideUserStore(const std::string& fullPath);
    static void _applyFiles(XMLDocument::Iterator files);
    static void _deleteFiles(XMLDocument::Iterator deleteFiles);
    static void _deleteListedFile(const std::string& path);
    static bool _beginScript();
    static void _endScript(bool commit);
};

}  // namespace Quendal
