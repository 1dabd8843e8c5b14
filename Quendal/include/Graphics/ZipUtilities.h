#pragma once

#include "IO/XMLDocument.h"

#include <string>
#include <vector>

namespace Quendal {

struct PendingDescription;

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
//
// Scripts run as a content script does, in a process of their own
// (ContentScriptProcess), one at a time in the order they were listed, so
// the game draws on while one runs and no statement of one can hold it.
// Everything else a description names is applied inside the call; the files
// it deletes, and the description itself, go once its scripts have ended,
// so that none is deleted from under a script still to run. Each script
// runs on the game database's file as it was when its description was read,
// whatever connection is open when it starts. A script refused by the rules
// stays where it is and is not run again; one stopped by a reason of the
// moment (ContentScriptProcess::Outcome::Stopped, or no process) leaves a
// downloaded description in place holding only the scripts to run again,
// for the next launch to load (the bundle's own descriptions are read once).
class ZipUtilities {
public:
    static void LoadArchiveDescription(const std::string& descriptionPath, const std::string& userStoreBasePath,
                                       bool deleteFile);
    // Moves the scripts on: the end of the one running, the start of the
    // next, a description's deletions once its scripts have ended. Never
    // blocks; the frame loop calls it.
    static void pollScripts();
    // Whether a description still waits for a script.
    static bool scriptsPending();
    // Polls until no description waits for a script, for a caller that
    // cannot go on without their rows.
    static void waitForScripts();

    static void _xmlFileRead(void* data);
    static void _handleSounds(XMLDocument::Iterator it);
    static void _handleTextures(XMLDocument::Iterator it);
    static void _handleAtlases(XMLDocument::Iterator it);
    static void _handleStreamedTracks(XMLDocument::Iterator it);
    static void _handleSQLFile(XMLDocument::Iterator it, std::vector<std::string>& scripts);
    // The version check of one file to delete.
    static void _fileReadCallback(void* data);

    static std::string mUserStoreBasePath;

private:
    static bool _checkDescription(const XMLDocument& description);
    static bool _checkFiles(XMLDocument::Iterator files);
    static bool _checkDeleteFiles(XMLDocument::Iterator deleteFiles);
    static bool _refuse(const char* what, const std::string& path);
    static bool _isSafePath(const std::string& path);
    static std::string _inUserStore(const std::string& path);
    static bool _insideUserStore(const std::string& fullPath);
    static void _applyFiles(XMLDocument::Iterator files, std::vector<std::string>& scripts);
    static void _deleteFiles(XMLDocument::Iterator deleteFiles);
    // stopped: why a script that did not commit was stopped, or null when
    // the rules refused it.
    static void _scriptEnded(PendingDescription& description, const std::string& script, bool committed,
                             const char* stopped);
    static void _keepForTheNextLaunch(const std::string& path, const std::string& store,
                                      const std::vector<std::string>& scripts);
    static void _deleteListedFile(const std::string& path);
};

}  // namespace Quendal
