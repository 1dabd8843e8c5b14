// transitionframes: plays one of the engine's transitions between two test
// pictures through the screen manager on a headless OpenGL ES context, and
// writes every frame as a numbered PNG, printing each frame's phase.
//
//   transitionframes --id <0..5> --out <folder> [--duration <seconds>] [--fps <n>]
//
// Ids: 0 wipe, 1 fade, 2 block, 3 slide, 4 iris (with the blade texture
// "/Tovik/Textures/ui_iris.webp" from the content folder), 5 widget slide
// (which moves widgets only; the pictures have none, so it only swaps them).

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "IO/FileManager.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "common/HeadlessGL.h"
#include "common/PictureScreens.h"
#include "common/ImageFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

const int kWidth = 320;
const int kHeight = 480;
// Also bounds long runs: 30 seconds at 240 frames a second would take about 7200 frames, but
// writing stops at frame 2000.
const int kMaxFrames = 2000;

struct Options {
    // Below every valid id, which makes --id required; the empty out does the same for --out.
    int id = -1;
    std::string out;
    float duration = 1.0f;
    int fps = 30;
};

bool readOptions(int argc, char** argv, Options& options) {
    // Walks key and value pairs, so a repeated key takes its last value. The loop never looks at a
    // final key without a value; the odd argc test below refuses that case.
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* key = argv[i];
        const char* value = argv[i + 1];
        if (std::strcmp(key, "--id") == 0) options.id = std::atoi(value);
        else if (std::strcmp(key, "--out") == 0) options.out = value;
        else if (std::strcmp(key, "--duration") == 0) options.duration = float(std::atof(value));
        else if (std::strcmp(key, "--fps") == 0) options.fps = std::atoi(value);
        else return false;
    }
    return argc % 2 == 1 && options.id >= TT_WIPE && options.id <= TT_WIDGET_SLIDE && !options.out.empty() &&
           options.duration > 0.0f && options.duration <= 30.0f && options.fps > 0 && options.fps <= 240;
}

// The frame as drawn, top row first.
bool writeFrame(const std::string& path) {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> topDown(pixels.size());
    const size_t row = size_t(kWidth) * 4;
    for (int y = 0; y < kHeight; ++y) {
        // glReadPixels gives the bottom row first and the PNG wants the top one, so row 0 is
        // copied from row 479. A row is 1280 bytes, a multiple of every GL pack alignment, so
        // there is no padding to skip.
        std::memcpy(topDown.data() + size_t(y) * row, pixels.data() + size_t(kHeight - 1 - y) * row, row);
    }
    return ToolImages::writePng(path, topDown.data(), kWidth, kHeight);
}

bool drawAndWrite(const Options& options, int frame) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ScreenManager::draw(DM_ALL);
    char name[32];
    // The name brings its own slash, so the folder is given without one. Numbers are padded to
    // three digits and grow to four from 1000 on, which the buffer has room for.
    std::snprintf(name, sizeof(name), "/frame_%03d.png", frame);
    if (writeFrame(options.out + name)) return true;
    std::fprintf(stderr, "transitionframes: cannot write %s%s\n", options.out.c_str(), name);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: transitionframes --id <0..5> --out <folder> [--duration <s>] [--fps <n>]\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(options.out, error);
    // Judged by the folder itself and not by the call above, since create_directories also returns
    // false when the folder is already there.
    if (!std::filesystem::is_directory(options.out)) {
        std::fprintf(stderr, "transitionframes: cannot make %s\n", options.out.c_str());
        return 1;
    }
    // The longer side of the picture, as one size has to cover both.
    if (!Headless::makeHeadlessContext(kHeight)) {
        std::fprintf(stderr, "transitionframes: no headless OpenGL ES context\n");
        return 1;
    }
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(std::string(TOVIK_SOURCE_DIR) + "/content", 1);
    ScreenCoord::sScreenSize = Vector2(kWidth, kHeight);
    GraphicsGL::getState();
    GraphicsGL::setViewport(0, 0, kWidth, kHeight);

    // The loader has to be registered before the first screen is pushed, as both picture screens
    // are meant to come from it.
    ScreenManager::addScreenLoader(makeCallback(&ToolScreens::loadPictureScreen), 50);
    ScreenManager::pushScreen(1);
    // Zero seconds, so no time has passed when the transition is set up.
    ScreenManager::update(0.0f);
    PropertyList properties;
    // The other transitions are given an empty property list.
    if (options.id == TT_IRIS) properties.setValueForKey("irisTextureName", Property("/Tovik/Textures/ui_iris.webp"));
    ScreenManager::swapScreen(2, PropertyList());
    ScreenManager::commitScreenChanges(unsigned(options.id), options.duration, properties);

    int frame = 0;
    // Frame 0 is drawn before any time is added and shows the start of the transition. It gets a
    // file but no printed phase.
    bool written = drawAndWrite(options, frame);
    // The test comes before the update, so the frame in which the transition ends is still drawn
    // and written. At 30 frames a second each pass adds about 0.033 seconds. A failed write ends
    // the loop and gives exit code 1.
    while (written && ScreenManager::isTransitioning() && frame < kMaxFrames) {
        ScreenManager::update(1.0f / float(options.fps));
        // The number goes up here, before the file is named, so "frame 1" in the output belongs to
        // frame_001.png.
        std::printf("frame %d: phase %u\n", ++frame, ScreenManager::mCurrentTransitionPhase);
        written = drawAndWrite(options, frame);
    }
    ScreenManager::_resetForTesting();
    return written ? 0 : 1;
}
