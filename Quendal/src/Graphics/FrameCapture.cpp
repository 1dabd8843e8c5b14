/*
 * Reads a width by height block from the framebuffer's lower-left corner and writes it as a PNG,
 * forcing alpha to 255 on request.
 */
#include "Graphics/FrameCapture.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/PngWriter.h"

#include <vector>

namespace Quendal {

bool FrameCapture::writeFramebufferPng(const std::string& path, int width, int height, bool opaque) {
    if (width <= 0 || height <= 0) return PngWriter::writeRGBA(path, nullptr, width, height);  // logs the refusal
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // RGBA rows are multiples of four bytes, so GL's default pack alignment adds no padding.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (opaque) {
        for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) pixels[alpha] = 255;
    }
    // GL hands the bottom row first; the writer turns it over.
    PngWriter::Picture picture;
    picture.pixels = pixels.data();
    picture.width = width;
    picture.height = height;
    picture.bottomUp = true;
    return PngWriter::writeFile(path, picture);
}

}  // namespace Quendal
