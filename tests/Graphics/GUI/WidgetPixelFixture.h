#pragma once

// For tests that draw one widget and read its pixels: the layout fixture's
// context with the screen the size of its 256 x 256 framebuffer, and plain
// colour textures.

#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "LayoutTestSupport.h"

namespace LayoutTest {

class WidgetPixelFixture : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        ScreenCoord::sScreenSize = Vector2(256, 256);
    }

    static SharedPtr<Texture> solid(const Color& color) {
        return static_pointer_cast<Texture>(createProgrammaticSolidColorTexture2D("solid", 4, 4, color, TIMC_R8G8B8A8));
    }
};

}  // namespace LayoutTest
