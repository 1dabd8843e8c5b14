// The view controller's side of the developer tools' remote folder: the
// answers of its sign-in, the file lists the level browser asks for, and the
// tweak file's reloads.
#include "TovikGameViewController.h"

#include "Data/GameMessages.h"
#include "DropboxFileHandler.h"
#include "DropboxResources.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Platform/ServiceEnvironment.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kTovikGameViewControllerDropboxTag = "Dropbox";
const char* const kDefaultBundleIdentifier = "org.tovik.desktop";
const int kMidNotifyDevFileList = 1004;

std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Case-insensitive in plain ASCII: a locale's order differs between machines.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool hasParentSegment(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (path.compare(start, slash - start, "..") == 0 && slash - start == 2) return true;
        start = slash + 1;
    }
    return false;
}

}  // namespace

std::string TovikGameViewController::remoteRootPath() {
    const std::string& identifier = ServiceEnvironment::shared().bundleIdentifier;
    return "/" + (identifier.empty() ? std::string(kDefaultBundleIdentifier) : identifier);
}

void TovikGameViewController::createDropboxResources(std::unique_ptr<RemoteFolderClient> client,
                                                      const std::string& tweakFile) {
    if (!client || mDropboxResource) return;
    // The constructor signs in and answers through the delegate at once; a
    // tweak path set just after it starts its polls then.
    mDropboxResource = std::make_unique<DropboxResources>(std::move(client), remoteRootPath(), this);
    mDropboxResource->setTweakerFilePath(tweakFile);
}

void TovikGameViewController::DropboxResourcesInitSuccess(DropboxResources* resources) {
    Logger::printf(kTovikGameViewControllerDropboxTag, Logger::SEV_DEBUG, "DropboxResourcesInitSuccess\n");
    DropboxFileHandler* handler = DropboxFileHandler::getInstancePtr();
    handler->init(resources);
    handler->mBasePaths = {"Content"};
    // Object definitions too: the object editor saves them there, and a
    // saved definition is what the editor, the palette and a level read next.
    handler->mAllowedExtensions = {".png", ".xml", ".editordata", ".ps", ".hs"};
    handler->mExcludedFiles = {"/Tovik/Textures/NO_TEX.png", "/Tovik/Textures/NO_TEX-HD.png",
                               "/Tovik/Textures/NO_TEX-Tab.png"};
    handler->mExcludedDirectories = {"/Tovik/Audio/", "/Tovik/Curves/", "/Tovik/Textures/"};
    mDropboxInitComplete = true;
    mShouldAddDropboxHandler = true;
    // bootingUp belongs to the boot: clearing it here would skip initializeGame.
    if (!mBootingUp) startAnimation();
}

void TovikGameViewController::DropboxResourcesInitFailOrCancel(DropboxResources*) {
    Logger::printf(kTovikGameViewControllerDropboxTag, Logger::SEV_ERROR, "DropboxResourcesInitFailOrCancel\n");
    mDropboxInitComplete = true;
    if (!mBootingUp) startAnimation();
}

void TovikGameViewController::tweakerFileUpdated(const std::string& localPath) {
    Logger::printf(kTovikGameViewControllerDropboxTag, Logger::SEV_DEBUG, "tweakerFileUpdated!\n");
    ValueTweaker::loadFromFile(localPath);
}

void TovikGameViewController::DropboxResourcesGotFiles(const std::vector<std::string>& names,
                                                       const std::string& directory, const std::string& extension) {
    Logger::printf(kTovikGameViewControllerDropboxTag, Logger::SEV_DEBUG,
                   "DropboxResourcesGotFiles fromDirectory:%s andExtension:%s\n", directory.c_str(), extension.c_str());
    std::vector<std::string> sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(), lessIgnoringCase);
    Message answer(MC_GENERAL, kMidNotifyDevFileList);
    int count = 0;
    for (const std::string& name : sorted) answer.mProperties.setValueForKey(std::to_string(count++), Property(name));

    // The bundle's own entries, in name order (a listing's order is arbitrary).
    // The folder comes from a message: it must stay inside the bundle.
    namespace fs = std::filesystem;
    std::vector<std::string> local;
    const std::string folder = mPaths.bundle + "/" + directory;
    Logger::printf(kTovikGameViewControllerDropboxTag, Logger::SEV_DEBUG, "also checking locally in directory: %s\n",
                   folder.c_str());
    std::error_code error;
    if (hasParentSegment(directory)) {
        Logger::printf(kTovikGameViewControllerDropboxTag, Logger::SEV_ERROR, "ERROR - %s leaves the bundle\n",
                       directory.c_str());
    } else {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            local.push_back(it->path().filename().string());
        }
        if (error)
            Logger::printf(kTovikGameViewControllerDropboxTag, Logger::SEV_ERROR, "ERROR - %s\n",
                           error.message().c_str());
    }
    std::sort(local.begin(), local.end());
    for (const std::string& entry : local) {
        Logger::printf(kTovikGameViewControllerDropboxTag, Logger::SEV_DEBUG, "got local file: %s\n", entry.c_str());
        const size_t dot = entry.rfind('.');
        if (dot == std::string::npos || entry.substr(dot + 1) != extension) continue;
        const bool remote = std::any_of(sorted.begin(), sorted.end(),
                                        [&](const std::string& name) { return lastComponent(name) == entry; });
        if (remote) continue;
        Logger::printf(kTovikGameViewControllerDropboxTag, Logger::SEV_DEBUG,
                       "this file wasn't in dropbox, adding to list: %s\n", entry.c_str());
        answer.mProperties.setValueForKey(std::to_string(count++), Property(entry));
    }
    answer.mProperties.setValueForKey("count", Property(count));
    BroadcastManager::getInstancePtr()->messageTx(answer);
}

}  // namespace Tovik
