// walkthrough: the player's walk from an empty user folder through the title
// menu, the story hub, a level and its results, back out to the title menu and
// in again through world select and level select to a level loaded, run
// headless on the OpenGL ES context (320 x 480 points).
//
//   walkthrough --out <dir>
//
// Prints every broadcast message and each stage's stack of screen ids, and
// writes one PNG per stage (the screen it reached) into the folder. The user
// folder is <dir>/user, emptied first. Non-zero when a stage is not reached.

#include "Flow/ScreenSettings.h"
#include "Graphics/FrameCapture.h"
#include "Graphics/GraphicsGL.h"
#include "Messaging/MessageReceiver.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "common/HeadlessGL.h"
#include "common/ShellSetUp.h"
#include "support/ShellDatabaseStandIn.h"
#include "walkthrough/WalkSteps.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace Quendal;

namespace {

const int kWidth = 320;
const int kHeight = 480;
const float kFrameTime = 1.0f / 60.0f;

// Prints every message on the bus with the stage it came in.
class MessagePrinter : public MessageReceiver {
public:
    MessagePrinter() : MessageReceiver(MC_ALL) {}
    bool messageRx(const Message& message) override {
        std::printf("  [%s] message %d", mStage.c_str(), message.mID);
        for (const auto& entry : message.mProperties) {
            std::printf(" %s=%s", entry.first.c_str(), entry.second.asString().c_str());
        }
        std::printf("\n");
        return false;
    }
    std::string mStage = "start";
};

void frame() {
    ScreenManager::update(kFrameTime);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ScreenManager::draw(DM_ALL);
}

std::string fileName(int index, const std::string& stage) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d_", index + 1);
    std::string name = number + stage;
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name + ".png";
}

int walk(const std::string& out, MessagePrinter& printer) {
    const std::string user = (std::filesystem::path(out) / "user").string();
    std::error_code error;
    std::filesystem::remove_all(user, error);
    // The shell hears the menu's requests before the menu does.
    TestSupport::ShellDatabaseStandIn shell(user, TOVIK_BUILT_DATABASE);
    Tovik::ScreenLoader loader;
    ScreenManager::addScreenLoader(makeCallback(&loader, &Tovik::ScreenLoader::screenFromName), 50);
    // As the shell starts the game: the menu with "FirstLoad".
    Tovik::ScreenSettings::goMainMenu(true, PropertyList());
    int result = 0;
    const auto stages = Walkthrough::stages();
    for (size_t i = 0; i < stages.size(); ++i) {
        const Walkthrough::Stage& stage = stages[i];
        printer.mStage = stage.name;
        const int frames = Walkthrough::runStage(stage, frame);
        const std::string stack = Walkthrough::stackText(Walkthrough::stackIds());
        if (frames < 0) {
            std::printf("stage %zu %s: not reached, stack %s (wanted %s)\n", i + 1, stage.name.c_str(), stack.c_str(),
                        Walkthrough::stackText(stage.until).c_str());
            result = 1;
            break;
        }
        const std::string png = (std::filesystem::path(out) / fileName(int(i), stage.name)).string();
        const bool written = Quendal::FrameCapture::writeFramebufferPng(png, kWidth, kHeight);
        std::printf("stage %zu %s: stack %s after %d frames%s%s\n", i + 1, stage.name.c_str(), stack.c_str(), frames,
                    written ? ", wrote " : ", cannot write ", png.c_str());
        if (!written) result = 1;
    }
    ScreenManager::_resetForTesting();
    DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--out") != 0) {
        std::fprintf(stderr, "usage: walkthrough --out <dir>\n");
        return 2;
    }
    const std::string out = argv[2];
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "walkthrough: cannot make %s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    if (!Headless::makeHeadlessContext(kHeight)) {
        std::fprintf(stderr, "walkthrough: no headless OpenGL ES context\n");
        return 1;
    }
    MessagePrinter printer;
    ShellSetUp::setUpGame(kWidth, kHeight);
    return walk(out, printer);
}
