#pragma once

// Drawing through the engine's sprite batch in a GL test: default blending,
// a camera of size x size world units centred on centre (y up, one unit per
// pixel on the 256 x 256 target when size is 256), and a black frame.

#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Vector2.h"

namespace TestSupport {

inline void beginSpriteDrawing(Quendal::Vector2 centre = Quendal::Vector2(0.0f, 0.0f), float size = 256.0f) {
    Quendal::GraphicsGL::getState();
    Quendal::GraphicsGL::invalidateTextureBindings();
    Quendal::GraphicsGL::setActiveTexture(0);
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Quendal::Vector2 extent(size, size);
    Quendal::SpriteBatch::setCameraProjectionMatrix(centre, extent);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace TestSupport
