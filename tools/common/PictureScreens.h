#pragma once

// The two test pictures that tools run transitions between, as screens the
// screen manager can stack: screen 1 warm diagonal bands under a pale disc,
// any other id a cool checkerboard. Both fill the whole screen
// (ScreenCoord::sScreenSize) and are opaque, so they may draw in every layer pass.

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"

namespace ToolScreens {

using namespace Quendal;

class PictureScreen : public GameScreen {
public:
    explicit PictureScreen(unsigned name) : GameScreen(name) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {
        SpriteBatch::setDefaultProjectionMatrix();
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mBatch.start(SpriteBatch::BM_IMMEDIATE);
        if (mName == 1) {
            _drawBands();
        } else {
            _drawChecks();
        }
        mBatch.flush();
    }

private:
    void _drawBands() {
        const int width = int(ScreenCoord::sScreenSize.X), height = int(ScreenCoord::sScreenSize.Y);
        const Color bands[] = {Color(214, 96, 52, 255), Color(236, 170, 64, 255), Color(188, 58, 72, 255)};
        mBatch.drawQuadColored(Vector2(width / 2, height / 2), 0.0f, Vector2(width, height), bands[0]);
        for (int i = -6; i < 10; ++i) {
            mBatch.drawQuadColored(Vector2(float(i * 60), float(height / 2)), 0.6f, Vector2(28, height * 2),
                                   bands[1 + (i & 1)]);
        }
        mBatch.drawCircleColored(Vector2(width / 2, height / 2), 90.0f, Color(250, 240, 220, 255));
    }
    void _drawChecks() {
        const int width = int(ScreenCoord::sScreenSize.X), height = int(ScreenCoord::sScreenSize.Y);
        const int cell = 40;
        for (int y = 0; y < height / cell; ++y) {
            for (int x = 0; x < width / cell; ++x) {
                const Color color = ((x + y) & 1) != 0 ? Color(40, 90, 170, 255) : Color(90, 190, 200, 255);
                mBatch.drawQuadColored(Vector2(float(x * cell + cell / 2), float(y * cell + cell / 2)), 0.0f,
                                       Vector2(cell, cell), color);
            }
        }
    }

    SpriteBatch mBatch;
};

// A screen loader that answers every id with a picture.
inline void loadPictureScreen(void* data) {
    ScreenLoaderParameters* parameters = static_cast<ScreenLoaderParameters*>(data);
    parameters->screen = new PictureScreen(parameters->name);
}

}  // namespace ToolScreens
