// Zip archives served as a file handler, as the texture archive is: every
// member (up to a few) is read through the file manager.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "IO/FH_ZipFileSystem.h"
#include "IO/FileManager.h"
#include "IO/ZipArchiveReader.h"

using namespace Quendal;

namespace {

void dropBuffer(void* data) {
    auto* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    delete[] read->buffer;
    read->buffer = nullptr;
}

void ignore(void*) {}

}  // namespace

TOVIK_FUZZ_TARGET(zip_archive) {
    const std::string path = Fuzz::realPath(Fuzz::putFile("archive.zip", data, size));
    std::vector<std::string> names;
    {
        ZipArchiveReader reader(path);
        names = reader.getFilenames();
    }
    FileManager* files = FileManager::getInstancePtr();
    auto* zip = new FileManager::FH_ZipFileSystem(path, "/Zip/");
    files->addFileHandler(-1, zip);
    if (names.size() > 8) names.resize(8);
    for (const std::string& name : names) {
        files->readFile("/Zip/" + name, makeCallback(&dropBuffer), PropertyList(), FileManager::PP_EXACT_NAME);
        files->fileExists(name, makeCallback(&ignore), PropertyList(), FileManager::PP_EXACT_NAME);
    }
    files->removeFileHandler(zip);
    delete zip;
    return 0;
}
