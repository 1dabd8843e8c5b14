/*
 * Applies an XML description of an unpacked archive: refreshes sounds and textures, runs SQL
 * scripts on the game database and deletes listed files. _xmlFileRead parses the description and
 * has it checked as a whole before anything is applied, then refreshes the media at once and
 * queues the scripts. pollScripts has to be called repeatedly to move the queue on; it runs one
 * script process at a time and starts a description's deletions after its last script has ended.
 * Stopped scripts are written to a new description for the next launch. The queue and
 * mUserStoreBasePath are static and unlocked, so calls must not overlap.
 */
#include "Graphics/ZipUtilities.h"

#include "Graphics/Textures/TextureManager.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "IO/XML.h"
#include "Sound/SoundManager.h"
#include "Utilities/ContentScriptProcess.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

namespace Quendal {

// The folder that _inUserStore and _insideUserStore work against. Each new load replaces it, so
// code that resumes an older description first sets it back from that description's store.
std::string ZipUtilities::mUserStoreBasePath;

namespace {

const char* const TAG = "Quendal";
const char* const KEY_DELETE_FILE = "delete_file";
const char* const KEY_FILE_PATH = "file_path";
const char* const KEY_VERSION = "version";

}  // namespace

// A checked description whose scripts have not all ended: the document is
// kept for its deletions, applied after them.
struct PendingDescription {
    // Null when the XML could not be parsed; such an entry has no scripts and no deletions.
    std::unique_ptr<XMLDocument> document;
    std::string path;
    std::string store;
    // The game database's file when the description was read: its scripts
    // run on that file whether or not a connection is open when each starts.
    std::string database;
    bool deleteDescription = false;
    std::deque<std::string> scripts;  // full paths in the store, in order
    // The process of scripts.front(), null between two scripts. A script stays at the front of the
    // queue until its process has ended.
    std::unique_ptr<ContentScriptProcess> running;
    // Scripts stopped by a reason of the moment, to run at the next launch.
    std::vector<std::string> again;
};

namespace {

// In order of arrival. Work is done on the front entry alone, so scripts of a later description
// wait for those of an earlier one.
std::deque<PendingDescription> sPending;

// The iterator must be valid, since its node is dereferenced. Testing the type as well keeps text
// and comment nodes between the elements from matching.
bool isElement(const XMLDocument::Iterator& it, const char* name) {
    return it.mCurrentNode->type == XML_ELEMENT_NODE && it.getNodeName() == name;
}

// A missing attribute returns false and leaves out as it was, so a caller can set a default
// beforehand.
bool attribute(const XMLDocument::Iterator& it, const char* name, std::string& out) {
    Property value;
    if (!it.getAttribute(name, value)) return false;
    out = value.asString();
    return true;
}

// Leaves out unchanged when the attribute is missing; _handleSounds relies on this for its default
// of 0.
bool intAttribute(const XMLDocument::Iterator& it, const char* name, int& out) {
    Property value;
    if (!it.getAttribute(name, value)) return false;
    out = value.asInt();
    return true;
}

// The version side file of path: its extension replaced by ".ver", looking
// at the file name only so a dot in a folder name is left alone.
std::string versionFileOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // In "v1.2/readme" the last dot is at 2 and the slash at 4, so the result is
    // "v1.2/readme.ver"; "v1.2/a.png" has its dot after the slash and gives "v1.2/a.ver".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".ver";
    return path.substr(0, dot) + ".ver";
}

}  // namespace

// Starts the read and leaves the rest to _xmlFileRead. The callback receives a single pointer, so
// deleteFile travels in the user data and the store folder in the static member.
void ZipUtilities::LoadArchiveDescription(const std::string& descriptionPath, const std::string& userStoreBasePath,
                                          bool deleteFile) {
    mUserStoreBasePath = userStoreBasePath;
    PropertyList userData;
    userData.setValueForKey(KEY_DELETE_FILE, Property(deleteFile ? 1 : 0));
    FileManager::getInstancePtr()->readFile(descriptionPath, makeCallback(&ZipUtilities::_xmlFileRead), userData,
                                            FileManager::PP_PLATFORM_TAGS);
}

void ZipUtilities::_xmlFileRead(void* data) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // After a failed read nothing is queued and the description is not deleted.
    if (read->result != FileManager::RC_SUCCESS) return;
    // Takes over the buffer, and clears the pointer in the parameters so that it does not outlive
    // the memory freed here.
    std::unique_ptr<char[]> buffer(read->buffer);
    read->buffer = nullptr;
    const Property* deleteDescription =
        read->userData != nullptr ? read->userData->getValueForKey(KEY_DELETE_FILE) : nullptr;
    PendingDescription pending{.document = std::make_unique<XMLDocument>(buffer.get(), read->length, "ArchiveDescription"),
                               .path = read->path,
                               .store = mUserStoreBasePath,
                               .database = DatabaseManager::databaseFile(MAIN_DATABASE_ID),
                               .deleteDescription = deleteDescription != nullptr && deleteDescription->asInt() != 0,
                               .scripts = {},
                               .running = nullptr,
                               .again = {}};
    buffer.reset();
    if (pending.document->mRootNode == nullptr) {
        Logger::printf(TAG, Logger::SEV_ERROR, "Archive description could not be read: %s\n", read->path.c_str());
        // The entry is still queued, without document or scripts: pollScripts then goes straight
        // to its end and deletes the description file if that was asked for.
        pending.document.reset();
    } else if (!_checkDescription(*pending.document)) {
        // Left in place, untouched like everything else, for whoever
        // wants to see what was refused.
        Logger::printf(TAG, Logger::SEV_ERROR, "Archive description refused, nothing applied: %s\n",
                       read->path.c_str());
        return;
    } else {
        XMLDocument::Iterator files = pending.document->getIteratorTo("Files");
        std::vector<std::string> scripts;
        // Refreshes the media now, but just collects the script paths; they run from the queue.
        if (files.isValid()) _applyFiles(files, scripts);
        pending.scripts.assign(scripts.begin(), scripts.end());
    }
    sPending.push_back(std::move(pending));
    // Starts the first script without waiting for the next outside call, or finishes the
    // description right away if it has no scripts and is at the front.
    pollScripts();
}

// Moves the queue on as far as it can without waiting. Each pass handles one event of the front
// entry: a process that ended, a script to start, or the end of the description. It returns when a
// process is still running or the queue is empty.
void ZipUtilities::pollScripts() {
    while (!sPending.empty()) {
        PendingDescription& front = sPending.front();
        if (front.running) {
            ContentScriptProcess::Outcome outcome = front.running->poll();
            if (outcome == ContentScriptProcess::Outcome::Running) return;
            // A copy, because pop_front below destroys the string while _scriptEnded still needs
            // it.
            const std::string script = front.scripts.front();
            if (outcome == ContentScriptProcess::Outcome::Yielded) {
                // A yielded script keeps its place at the front. If it cannot be run again, the
                // second poll gives the outcome that is handled below.
                if (front.running->runAgain()) {
                    Logger::printf(TAG, Logger::SEV_INFO, "Update script %s yielded to the game; run again\n",
                                   script.c_str());
                    continue;
                }
                outcome = front.running->poll();
            }
            // A null reason tells _scriptEnded that the rules refused the script, so a refusal
            // must not pass a reason on, or the script would be kept for another run.
            const char* stopped =
                outcome == ContentScriptProcess::Outcome::Refused ? nullptr : front.running->stopReason();
            front.running.reset();
            front.scripts.pop_front();
            _scriptEnded(front, script, outcome == ContentScriptProcess::Outcome::Committed, stopped);
            continue;
        }
        if (!front.scripts.empty()) {
            front.running = std::make_unique<ContentScriptProcess>();
            // A script from a pack changes the game database's content and
            // nothing else: its process runs it under the rules of content.
            const ContentScriptProcess::Request request{.database = front.database,
                                                        .scriptPath = front.scripts.front(),
                                                        .pack = std::string(),
                                                        .ownRows = {}};
            // A failed start counts as a stop and not a refusal: the reason passed on puts the
            // script in the list for the next launch, and the loop goes on with the following one.
            if (!front.running->start(request)) {
                const std::string script = front.scripts.front();
                front.running.reset();
                front.scripts.pop_front();
                _scriptEnded(front, script, false, "it could not start");
            }
            continue;
        }
        // Every script of the description has ended: its deletions, then
        // the description itself, or in its place what runs again.
        const PendingDescription done = std::move(front);
        sPending.pop_front();
        // _deleteFiles resolves and checks paths against this member, which a later load may have
        // pointed at another store.
        mUserStoreBasePath = done.store;
        if (done.document) {
            XMLDocument::Iterator deleteFiles = done.document->getIteratorTo("DeleteFiles");
            // The deletions go ahead even if scripts were refused or stopped, so the description
            // kept for the next launch needs to list nothing but scripts.
            if (deleteFiles.isValid()) _deleteFiles(deleteFiles);
        }
        // A downloaded description is rewritten in place; the bundle's own
        // (an update step's, read once) is left as it is, and what runs
        // again goes beside the store it unpacked into, where a launch
        // looks for what was left.
        if (!done.again.empty()) {
            // Trailing slashes must go first, as parent_path of "/data/pack/" is "/data/pack",
            // inside the store. Trimmed, the parent is "/data", and a description named update.xml
            // is kept as "/data/archive_desc-update.xml".
            std::string store = done.store;
            while (store.size() > 1 && store.back() == '/') store.pop_back();
            const std::filesystem::path besideStore = std::filesystem::path(store).parent_path() /
                                                      ("archive_desc-" + std::filesystem::path(done.path).filename().string());
            _keepForTheNextLaunch(done.deleteDescription ? done.path : besideStore.string(), done.store, done.again);
        } else if (done.deleteDescription) {
            FileHelper::deleteFile(done.path);
        }
    }
}

// Settles one ended script in one of three ways: a committed one is deleted from the store, a
// refused one (stopped is null) stays there without another run, and a stopped one is remembered
// in again. The committed flag is tested first, so stopped has no meaning beside it.
void ZipUtilities::_scriptEnded(PendingDescription& description, const std::string& script, bool committed,
                                const char* stopped) {
    if (committed) {
        Logger::printf(TAG, Logger::SEV_INFO, "Update script %s installed\n", script.c_str());
        // _deleteListedFile refuses paths outside the current store, so the store of this
        // description has to be set before the call.
        mUserStoreBasePath = description.store;
        _deleteListedFile(script);
        return;
    }
    if (stopped == nullptr) {
        // By the rules: the same script would be refused again. It stays
        // where it is, for whoever wants to see what was refused.
        Logger::printf(TAG, Logger::SEV_ERROR, "Update script %s failed; its changes were rolled back\n", script.c_str());
        return;
    }
    Logger::printf(TAG, Logger::SEV_ERROR, "Update script %s was stopped (%s); it runs again at the next launch\n",
                   script.c_str(), stopped);
    description.again.push_back(script);
}

// Builds a description that the normal load path accepts, holding the stopped scripts in their old
// order. Script paths are stored relative to the store: with the store "/data/pack/",
// "/data/pack/sql/a.sql" is written as "sql/a.sql" and _handleSQLFile joins the two again.
void ZipUtilities::_keepForTheNextLaunch(const std::string& path, const std::string& store,
                                         const std::vector<std::string>& scripts) {
    std::string prefix = store;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    prefix += "/";
    xmlDocPtr description = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "ArchiveDescription");
    xmlDocSetRootElement(description, root);
    xmlNodePtr files = xmlNewChild(root, nullptr, BAD_CAST "Files", nullptr);
    xmlNodePtr list = xmlNewChild(files, nullptr, BAD_CAST "SQLScripts", nullptr);
    // The key has to be written, because _handleSQLFile ignores a Script element that lacks
    // databaseKey.
    const std::string key = std::to_string(MAIN_DATABASE_ID);
    for (const std::string& script : scripts) {
        // A path that does not start with the store folder cannot be written relative to it and is
        // left out.
        if (script.compare(0, prefix.size(), prefix) != 0) continue;
        xmlNodePtr entry = xmlNewChild(list, nullptr, BAD_CAST "Script", nullptr);
        xmlNewProp(entry, BAD_CAST "databaseKey", BAD_CAST key.c_str());
        // xmlNewProp copies the value, so the temporary string may end with this statement.
        xmlNewProp(entry, BAD_CAST "path", BAD_CAST script.substr(prefix.size()).c_str());
    }
    // Whole or not at all: a launch killed while it is written finds the
    // description it had before.
    if (!XML::saveDocument(description, path))
        Logger::printf(TAG, Logger::SEV_ERROR, "Archive description %s could not be kept for the next launch\n",
                       path.c_str());
}

bool ZipUtilities::scriptsPending() { return !sPending.empty(); }

// Blocks until the queue is empty, with no time limit of its own. Polling comes before the first
// sleep, so work that is already finished costs no delay. Deletions and the rewriting of
// descriptions also happen inside this call.
void ZipUtilities::waitForScripts() {
    pollScripts();
    while (scriptsPending()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pollScripts();
    }
}

// ---------------------------------------------------------------------------
// Checking a description before anything is applied

bool ZipUtilities::_refuse(const char* what, const std::string& path) {
    Logger::printf(TAG, Logger::SEV_ERROR, "Archive description: %s path refused: %s\n", what, path.c_str());
    return false;
}

// Adds rules for file paths to those of isSafeVirtualPath. One leading slash is allowed and
// dropped; a slash at the end is refused, as are empty and "." segments, so "a/./b.png" fails on
// its middle segment.
bool ZipUtilities::_isSafePath(const std::string& path) {
    if (!StringHelper::isSafeVirtualPath(path)) return false;
    const std::string relative = path[0] == '/' ? path.substr(1) : path;
    if (relative.back() == '/') return false;
    for (const std::string& segment : StringHelper::split(relative, '/')) {
        if (segment.empty() || segment == ".") return false;
    }
    return true;
}

// Joins with exactly one slash: "/data/pack/" and "/a.png" give "/data/pack/a.png". An empty path
// gives the folder with its slash, which _insideUserStore uses as its prefix.
std::string ZipUtilities::_inUserStore(const std::string& path) {
    std::string base = mUserStoreBasePath;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/" + (!path.empty() && path[0] == '/' ? path.substr(1) : path);
}

bool ZipUtilities::_insideUserStore(const std::string& fullPath) {
    const std::string prefix = _inUserStore("");
    // The slash at the end of the prefix keeps "/data/pack2/a" from matching the store
    // "/data/pack". An empty store would give the prefix "/", which fits every absolute path, so
    // it is ruled out by itself.
    if (mUserStoreBasePath.empty() || fullPath.compare(0, prefix.size(), prefix) != 0) return false;
    return _isSafePath(fullPath.substr(prefix.size()));
}

// Decides on the whole description: one bad entry in either section refuses all of it. A missing
// section counts as correct.
bool ZipUtilities::_checkDescription(const XMLDocument& description) {
    if (mUserStoreBasePath.empty()) {
        Logger::printf(TAG, Logger::SEV_ERROR, "Archive description: no user store folder\n");
        return false;
    }
    XMLDocument::Iterator files = description.getIteratorTo("Files");
    XMLDocument::Iterator deleteFiles = description.getIteratorTo("DeleteFiles");
    // Both checked in full, so every bad entry is in the log.
    const bool filesOk = !files.isValid() || _checkFiles(files);
    const bool deletesOk = !deleteFiles.isValid() || _checkDeleteFiles(deleteFiles);
    return filesOk && deletesOk;
}

// Unknown elements and items without a path are skipped and not refused, since the handlers skip
// them too. What is checked here must cover whatever the handlers act on, so a new kind needs a
// row in this table as well.
bool ZipUtilities::_checkFiles(XMLDocument::Iterator files) {
    static const char* const kinds[][2] = {
        {"Sounds", "Sound"}, {"Textures", "Texture"}, {"Atlases", "Atlas"}, {"StreamedTracks", "Track"},
        {"SQLScripts", "Script"}};
    bool ok = true;
    for (XMLDocument::Iterator kind = files.getChildIterator(); kind.isValid(); ++kind) {
        for (const auto& names : kinds) {
            if (!isElement(kind, names[0])) continue;
            for (XMLDocument::Iterator item = kind.getChildIterator(); item.isValid(); ++item) {
                std::string path;
                if (!isElement(item, names[1]) || !attribute(item, "path", path)) continue;
                // Kinds other than Script never read a key; this default lets them pass the
                // database test below.
                int key = MAIN_DATABASE_ID;
                // Comparing with a std::string compares the text; two plain char pointers would
                // compare addresses.
                if (names[1] == std::string("Script") && !intAttribute(item, "databaseKey", key)) continue;
                if (!_isSafePath(path)) ok = _refuse(names[1], path);
                else if (key != MAIN_DATABASE_ID) ok = _refuse("Script for another database than the game's", path);
            }
        }
    }
    return ok;
}

// Applies the same choice between relative and full paths as _deleteFiles, so the path checked is
// the one deleted later.
bool ZipUtilities::_checkDeleteFiles(XMLDocument::Iterator deleteFiles) {
    bool ok = true;
    for (XMLDocument::Iterator item = deleteFiles.getChildIterator(); item.isValid(); ++item) {
        std::string path, relative;
        if (!isElement(item, "DeleteFile") || !attribute(item, "path", path)) continue;
        // Without "relative" the path is taken as it is, and then it must
        // already lie in the user store.
        const bool safe = attribute(item, "relative", relative) ? _isSafePath(path) : _insideUserStore(path);
        if (!safe) ok = _refuse("DeleteFile", path);
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Applying a checked description

void ZipUtilities::_applyFiles(XMLDocument::Iterator files, std::vector<std::string>& scripts) {
    for (XMLDocument::Iterator kind = files.getChildIterator(); kind.isValid(); ++kind) {
        if (isElement(kind, "Sounds")) _handleSounds(kind.getChildIterator());
        else if (isElement(kind, "Textures")) _handleTextures(kind.getChildIterator());
        else if (isElement(kind, "Atlases")) _handleAtlases(kind.getChildIterator());
        else if (isElement(kind, "StreamedTracks")) _handleStreamedTracks(kind.getChildIterator());
        else if (isElement(kind, "SQLScripts")) _handleSQLFile(kind.getChildIterator(), scripts);
    }
}

void ZipUtilities::_handleSounds(XMLDocument::Iterator it) {
    for (; it.isValid(); ++it) {
        std::string path;
        if (!isElement(it, "Sound") || !attribute(it, "path", path)) continue;
        // Without a reload attribute the sound is still refreshed, with the reload flag off.
        int reload = 0;
        intAttribute(it, "reload", reload);
        SoundManager::getInstancePtr()->refreshSound(path, reload != 0, -1);
    }
}

void ZipUtilities::_handleTextures(XMLDocument::Iterator it) {
    for (; it.isValid(); ++it) {
        std::string path;
        int reload = 0;
        // Textures have to ask for it: a missing reload attribute means no reload, the reverse of
        // _handleAtlases.
        if (!isElement(it, "Texture") || !intAttribute(it, "reload", reload) || reload == 0) continue;
        if (attribute(it, "path", path))
            TextureManager::getManager()->reloadTextureFromDisk(path, SharedPtr<Callback>());
    }
}

void ZipUtilities::_handleAtlases(XMLDocument::Iterator it) {
    for (; it.isValid(); ++it) {
        std::string path;
        int reload = 1;
        // An atlas is reloaded unless reload is present and 0.
        if (!isElement(it, "Atlas") || (intAttribute(it, "reload", reload) && reload == 0)) continue;
        if (attribute(it, "path", path)) TextureManager::getManager()->reloadTextureAtlas(path, SharedPtr<Callback>());
    }
}

void ZipUtilities::_handleStreamedTracks(XMLDocument::Iterator it) {
    for (; it.isValid(); ++it) {
        std::string path;
        if (!isElement(it, "Track") || !attribute(it, "path", path)) continue;
        // Tracks are passed as full paths in the store, whereas sounds, textures and atlases go by
        // the path as written.
        SoundManager::getInstancePtr()->refreshStreamedTrack(_inUserStore(path), -1);
    }
}

void ZipUtilities::_handleSQLFile(XMLDocument::Iterator it, std::vector<std::string>& scripts) {
    for (; it.isValid(); ++it) {
        std::string path;
        int key = 0;
        if (!isElement(it, "Script") || !intAttribute(it, "databaseKey", key) || !attribute(it, "path", path)) continue;
        // Scripts come from the pack itself, never from anywhere else the
        // file manager could find a file of that name.
        const std::string scriptPath = _inUserStore(path);
        std::error_code error;
        // With the error argument a failing lookup returns false instead of throwing, so it is
        // treated like a missing file: logged and skipped, while the other scripts still run.
        if (!std::filesystem::is_regular_file(scriptPath, error)) {
            Logger::printf(TAG, Logger::SEV_ERROR, "Update script not in the pack: %s\n", scriptPath.c_str());
            continue;
        }
        scripts.push_back(scriptPath);
    }
}

// ---------------------------------------------------------------------------
// Deleting

void ZipUtilities::_deleteFiles(XMLDocument::Iterator deleteFiles) {
    for (XMLDocument::Iterator item = deleteFiles.getChildIterator(); item.isValid(); ++item) {
        std::string path, relative;
        if (!isElement(item, "DeleteFile") || !attribute(item, "path", path)) continue;
        // The presence of the attribute counts, not its value: relative="0" also makes the path
        // relative.
        if (attribute(item, "relative", relative)) path = _inUserStore(path);
        int version = 0;
        if (!intAttribute(item, KEY_VERSION, version)) {
            _deleteListedFile(path);
            continue;
        }
        PropertyList userData;
        // The callback is static and knows nothing of the entry, so the path to delete and the
        // version to compare go with the request.
        userData.setValueForKey(KEY_FILE_PATH, Property(path));
        userData.setValueForKey(KEY_VERSION, Property(version));
        userData.setValueForKey(KEY_DELETE_FILE, Property(1));
        FileManager::getInstancePtr()->readFile(versionFileOf(path), makeCallback(&ZipUtilities::_fileReadCallback),
                                                userData, FileManager::PP_EXACT_NAME);
    }
}

void ZipUtilities::_fileReadCallback(void* data) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // Taken over before any return, so the buffer is freed on each way out, including a failed
    // read.
    std::unique_ptr<char[]> buffer(read->buffer);
    read->buffer = nullptr;
    if (read->userData == nullptr) return;
    const Property* path = read->userData->getValueForKey(KEY_FILE_PATH);
    const Property* version = read->userData->getValueForKey(KEY_VERSION);
    if (path == nullptr || version == nullptr) return;

    // Stays false if the side file is missing, cannot be parsed or has no number, and the file is
    // then deleted. For an entry with version 5, a side file with number 5 or 7 keeps the file and
    // one with 4 lets it go.
    bool installedIsCurrent = false;
    if (read->result == FileManager::RC_SUCCESS) {
        XMLDocument side(buffer.get(), read->length, "Version");
        Property number;
        installedIsCurrent = side.mRootNode != nullptr && side.getRootIterator().getAttribute("number", number) &&
                             number.asInt() >= version->asInt();
    }
    if (!installedIsCurrent) _deleteListedFile(path->asString());
}

// Listed files and installed scripts are both deleted through here, so the store check is repeated
// right before the deletion. A failed deletion is reported and not retried.
void ZipUtilities::_deleteListedFile(const std::string& path) {
    if (!_insideUserStore(path)) {
        Logger::printf(TAG, Logger::SEV_ERROR, "Not deleted, outside the user store: %s\n", path.c_str());
        return;
    }
    if (!FileHelper::deleteFile(path)) std::printf("Delete failed for file at path: %s\n", path.c_str());
}

}  // namespace Quendal
