// layoutrender: builds a screen layout as a screen would and draws it on a
// 320 x 480 offscreen screen into a PNG file.
//
//   layoutrender /Tovik/Data/SN_LayoutDemo.xml demo.png [pressed-id]
//
// With a widget id, a finger is held down on that widget first, so a button
// shows its pressed look.

#include "Graphics/FrameCapture.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Utilities/Logger.h"
#include "common/LayoutContent.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Quendal;

namespace {

void pressWidget(WidgetManager& manager, int id) {
    Widget* widget = manager.getWidget(id);
    if (widget == nullptr) {
        std::fprintf(stderr, "layoutrender: no widget %d to press\n", id);
        return;
    }
    manager.touchDown(1, widget->getWorldPosition());
    manager.update(1.0f / 60);
}

}  // namespace

int main(int argc, char** argv) {
    Logger::mMinimalSeverityToLog = Logger::SEV_WARN;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <layout path> <out.png> [pressed widget id]\n", argv[0]);
        return 2;
    }
    const int width = 320, height = 480;
    if (!LayoutContent::makeDrawingContext("layoutrender", width, height)) return 1;
    LayoutContent::setUp(TOVIK_CONTENT_DIR);

    WidgetManager manager(nullptr, ScreenCoord::sScreenSize);
    const int result = LayoutContent::load(argv[1], manager);
    if (result != FileManager::RC_SUCCESS) {
        std::fprintf(stderr, "layoutrender: %s did not load (result %d)\n", argv[1], result);
        return 1;
    }
    if (argc == 4) pressWidget(manager, std::atoi(argv[3]));

    glViewport(0, 0, width, height);
    glClearColor(0.16f, 0.18f, 0.24f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SpriteBatch::setDefaultProjectionMatrix();
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    manager.drawAll(batch);
    batch.flush();
    if (!Quendal::FrameCapture::writeFramebufferPng(argv[2], width, height)) {
        std::fprintf(stderr, "layoutrender: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s\n", argv[2]);
    return 0;
}
