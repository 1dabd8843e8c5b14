// widgetreplay: builds a small screen of touch surfaces, value controls and
// scroll containers in code (see DemoScreen.h), replays a scripted swipe,
// taps, a slider drag, a list scroll and a pinch through its widget manager,
// and prints, frame by frame, every focus change and event with the scroll
// set's offset and page and the slider's value.
//
//   widgetreplay [--png DIR]
//
// With --png every fifth frame and the last are also drawn on a 320 x 480
// offscreen screen and written as DIR/frame_NNN.png.

#include "DemoScreen.h"

#include "Graphics/FrameCapture.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Utilities/Logger.h"
#include "common/LayoutContent.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

const float kFrameTime = 1.0f / 60.0f;
const int kWidth = 320;
const int kHeight = 480;

// One scripted input: fingers go down, move or lift before the frame's update.
struct Input {
    enum Kind { DOWN, MOVE, UP, WAIT };
    Kind kind;
    int finger;
    Vector2 at;
    int frames;  // WAIT: how many frames to run
    const char* note;
};

Input down(int finger, float x, float y, const char* note = nullptr) {
    return {Input::DOWN, finger, Vector2(x, y), 0, note};
}
Input moveTo(int finger, float x, float y) {
    return {Input::MOVE, finger, Vector2(x, y), 0, nullptr};
}
Input lift(int finger) {
    return {Input::UP, finger, Vector2(), 0, nullptr};
}
Input wait(int frames) {
    return {Input::WAIT, 0, Vector2(), frames, nullptr};
}

const std::vector<Input>& script() {
    static const std::vector<Input> inputs = {
        wait(2),
        down(1, 160, 200, "tap the button on page one"), wait(1), lift(1), wait(1),
        down(1, 250, 150, "swipe the pages left"), wait(1), moveTo(1, 240, 150), wait(1), moveTo(1, 200, 150), wait(1),
        moveTo(1, 150, 150), wait(1), lift(1), wait(40),
        down(1, 210, 350, "tap the toggle"), wait(1), lift(1), wait(1),
        down(1, 290, 350, "tap the timed button"), wait(1), lift(1), wait(10),
        down(1, 290, 350, "tap the timed button again"), wait(1), lift(1), wait(2),
        down(1, 160, 290, "drag the slider to its end"), wait(1), moveTo(1, 230, 290), wait(1), moveTo(1, 300, 290),
        wait(1), lift(1), wait(2),
        down(1, 80, 450, "scroll the list up"), wait(1), moveTo(1, 80, 445), wait(1), moveTo(1, 80, 400), wait(1),
        moveTo(1, 80, 350), wait(1), lift(1), wait(20),
        down(1, 200, 425, "pinch on the canvas"), down(2, 280, 425), wait(1), moveTo(1, 190, 425),
        moveTo(2, 300, 425), wait(1), lift(2), wait(1), lift(1), wait(1),
        down(1, 240, 430, "tap the canvas"), wait(1), moveTo(1, 243, 432), wait(1), lift(1), wait(2),
    };
    return inputs;
}

bool drawFrame(WidgetReplay::DemoScreen& screen, const std::string& path) {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.14f, 0.16f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SpriteBatch::setDefaultProjectionMatrix();
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    screen.mManager.drawAll(batch);
    batch.flush();
    if (!Quendal::FrameCapture::writeFramebufferPng(path, kWidth, kHeight)) {
        std::fprintf(stderr, "widgetreplay: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Logger::mMinimalSeverityToLog = Logger::SEV_WARN;
    std::string pngFolder;
    if (argc == 3 && std::strcmp(argv[1], "--png") == 0) {
        pngFolder = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--png DIR]\n", argv[0]);
        return 2;
    }
    if (!LayoutContent::makeDrawingContext("widgetreplay", kWidth, kHeight)) return 1;
    LayoutContent::setUp(TOVIK_CONTENT_DIR);

    WidgetReplay::DemoScreen screen;
    screen.build();
    int frame = 0;
    auto printLines = [&screen] {
        for (const std::string& line : screen.takeLines()) std::printf("  %s\n", line.c_str());
    };
    for (const Input& input : script()) {
        if (input.note != nullptr) std::printf("-- %s\n", input.note);
        switch (input.kind) {
            case Input::DOWN: screen.mManager.touchDown(input.finger, input.at); break;
            case Input::MOVE: screen.mManager.touchMoved(input.finger, input.at, Vector2()); break;
            case Input::UP: screen.mManager.touchUp(input.finger, Vector2()); break;
            case Input::WAIT:
                for (int i = 0; i < input.frames; ++i) {
                    printLines();
                    screen.update(kFrameTime);
                    std::printf("frame %d: %s\n", ++frame, screen.describe().c_str());
                    printLines();
                    if (!pngFolder.empty() && frame % 5 == 0) {
                        char name[32];
                        std::snprintf(name, sizeof name, "/frame_%03d.png", frame);
                        if (!drawFrame(screen, pngFolder + name)) return 1;
                    }
                }
                break;
        }
        printLines();
    }
    if (!pngFolder.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%03d.png", frame);
        if (!drawFrame(screen, pngFolder + name)) return 1;
    }
    return 0;
}
