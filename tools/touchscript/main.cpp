// touchscript: replays a touch-script file (see TouchScript.h) against probe
// widgets in a widget manager, prints each frame's focus changes and fired
// events, and writes the last frame, finger markers included, to a PNG drawn
// on a headless OpenGL ES context.
//
//   touchscript <script.txt> <out.png>

#include "Containers/SharedPtr.h"
#include "Graphics/FrameCapture.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "TouchScript.h"
#include "TouchScriptPlayer.h"
#include "Utilities/Logger.h"
#include "common/HeadlessGL.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace Quendal;
using TouchScriptTool::TouchScript;
using TouchScriptTool::TouchScriptPlayer;

namespace {

const std::streamoff kMaxScriptBytes = 1 << 20;

// Exactly 1048576 bytes still pass. An empty file is read as empty text, which parses to a script
// without widgets or steps.
bool readScript(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    // tellg gives -1 when the position can't be found, for which the size test below has its lower
    // bound.
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxScriptBytes) return false;
    in.seekg(0);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Draws the manager as it stands and writes the screen's pixels, top row first.
bool writeFrame(TouchScriptPlayer& player, const Vector2& screen, const std::string& path) {
    // The conversion loses nothing, since the parser reads both sides as whole numbers from 16 to
    // 2048.
    const int width = int(screen.X), height = int(screen.Y);
    // The context must exist before any of the GL calls and the texture creation below. It is
    // sized by the longer side, 480 for the default 320 x 480 screen.
    if (!Headless::makeHeadlessContext(std::max(width, height))) {
        std::fprintf(stderr, "touchscript: no headless OpenGL ES context\n");
        return false;
    }
    ScreenCoord::sScreenSize = screen;
    GraphicsGL::getState();
    GraphicsGL::invalidateTextureBindings();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);
    glClearColor(0.12f, 0.12f, 0.14f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SpriteBatch::setDefaultProjectionMatrix();

    WidgetManager& manager = player.manager();
    // Set only now, after the script has been played, because play never draws.
    manager.mDrawFingers = true;
    manager.mFingerTexture = static_pointer_cast<Texture>(
        createProgrammaticSolidColorTexture2D("finger", 2, 2, Color(255, 255, 255, 220), TIMC_R8G8B8A8));
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    player.draw(batch);
    // Quads still waiting in the batch must reach the framebuffer before its pixels are read.
    batch.flush();

    // The manager lives in the player, which main destroys later, so its reference to the texture
    // is dropped here instead of staying until then.
    manager.mFingerTexture = SharedPtr<Texture>();
    if (!Quendal::FrameCapture::writeFramebufferPng(path, width, height)) {
        std::fprintf(stderr, "touchscript: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Returns 2 for wrong usage, 1 when reading, parsing or writing fails, and 0 once the PNG is
// written.
int main(int argc, char** argv) {
    Logger::mMinimalSeverityToLog = Logger::SEV_WARN;
    if (argc != 3) {
        std::fprintf(stderr, "usage: touchscript <script.txt> <out.png>\n");
        return 2;
    }
    std::string text;
    if (!readScript(argv[1], text)) {
        std::fprintf(stderr, "touchscript: cannot read %s (missing, or larger than 1 MB)\n", argv[1]);
        return 1;
    }
    TouchScript script;
    std::string error;
    if (!TouchScript::parse(text, script, error)) {
        std::fprintf(stderr, "touchscript: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The player keeps a reference to script, which is declared earlier and therefore destroyed
    // later.
    TouchScriptPlayer player(script);
    player.play();
    // Printed before any GL work, so the report still comes out when there is no context or the
    // PNG can't be written.
    for (const std::string& line : player.report()) std::printf("%s\n", line.c_str());
    return writeFrame(player, script.screenSize, argv[2]) ? 0 : 1;
}
