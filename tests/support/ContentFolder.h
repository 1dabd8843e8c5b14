#pragma once

#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"

#include <string>
#include <utility>

namespace TestSupport {

// A folder the engine's default file handler serves content from while the
// object lives. The handler keeps its base paths for the whole process, so a
// folder added once and never taken back goes on shadowing the game's content
// (or another test's stand-ins) in every later test of the program. Hold one
// as a member of the fixture, or in the test's own scope. Going, it takes back
// every entry of its folder: the shipped content, which tests add once for the
// whole program, is not one to hold this way (ShippedContent.h).
class ContentFolder {
public:
    ContentFolder(std::string directory, unsigned int priority) : mDirectory(std::move(directory)) {
        Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mDirectory, priority);
    }
    ~ContentFolder() { Quendal::FileManager::getInstancePtr()->getDefaultHandler()->removeBasePath(mDirectory); }
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

private:
    std::string mDirectory;
};

}  // namespace TestSupport
