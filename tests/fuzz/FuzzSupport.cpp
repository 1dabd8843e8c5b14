/*
 * Prepares the process for fuzz inputs and puts each input on disk under a path the file manager
 * can look up. The first setUpContent call makes a scratch folder and registers it along with the
 * fixtures and the game's content. putFile and setUpGL run that setup themselves, so a caller may
 * start with either. The folder is shared by the whole run and removed at normal process exit.
 */
#include "FuzzSupport.h"

#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "support/GLTestContext.h"

#include <libxml/xmlerror.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Fuzz {

namespace {

const std::string& fuzzFolder() {
    static const std::string folder = [] {
        // In memory where the system has it: every input is written once.
        std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        // mkdtemp replaces the X characters in place, so it needs a writable buffer.
        std::string pattern = base + "/tovik-fuzz-XXXXXX";
        // Only a folder of the run's own: the shared temp folder itself would
        // have every run write through the same, guessable names.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "fuzz: could not make a scratch folder under %s\n", base.c_str());
            std::exit(1);
        }
        std::string root = pattern.c_str();
        // putFile opens its stream without creating folders, so this one must exist first.
        std::filesystem::create_directories(root + "/Fuzz");
        return root;
    }();
    // Constructed after folder and so destroyed before it, which lets the destructor still read
    // the path. An abort runs no destructors and leaves the folder behind.
    static const struct Remover {
        ~Remover() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remover;
    return folder;
}

// libxml2 prints every parse error of every mutated input otherwise.
void silentXmlErrors(void*, const char*, ...) {}

}  // namespace

void setUpContent() {
    static const bool done = [] {
        // Logger severities run to 5 (fatal); above that nothing is printed.
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL + 1;
        xmlSetGenericErrorFunc(nullptr, &silentXmlErrors);
        // The last argument, 0, keeps a value already set in the environment.
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        Quendal::FileManager::FH_StandardFileSystem* files = Quendal::FileManager::getInstancePtr()->getDefaultHandler();
        files->addBasePath(fuzzFolder(), 0);
        files->addBasePath(TOVIK_TEST_FIXTURES, 1);
        files->addBasePath(std::string(TOVIK_SOURCE_DIR) + "/content", 2);
        std::srand(1234);
        return true;
    }();
    (void)done;
}

bool setUpGL() {
    setUpContent();
    TestSupport::GLTestContext& context = TestSupport::GLTestContext::get();
    return context.isValid() && context.makeCurrent();
}

std::string putFile(const std::string& name, const uint8_t* data, size_t size) {
    setUpContent();
    const std::string path = "/Fuzz/" + name;
    // trunc drops the previous input of the same name. The stream closes on return, before the
    // caller can open the path.
    std::ofstream out(fuzzFolder() + path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

std::string putFile(const std::string& name, const std::string& text) {
    return putFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Only joins the strings: the file need not exist yet, so this also serves for output paths.
std::string realPath(const std::string& virtualPath) { return fuzzFolder() + virtualPath; }

void loadTextureFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = putFile(name, data, size);
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    Quendal::SharedPtr<Quendal::Texture> texture = textures->getTexture(path);
    texture->getSize();
    textures->clearTexture(path);
}

}  // namespace Fuzz
