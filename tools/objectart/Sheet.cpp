/*
 * Paints soft-edged shapes into one RGBA buffer and saves it as a PNG with an XML list of named
 * frames. Each add claims the next cell and returns a Frame that points back at the sheet, so the
 * sheet must outlive its frames. The shapes turn each pixel's distance from the outline into
 * coverage, which scales the alpha handed to blend. Painting comes before write, which saves the
 * buffer and names as they stand.
 */
#include "objectart/ObjectArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ObjectArt {

namespace {

// Coverage of a pixel by a shape whose signed distance at its centre is d
// (negative inside): a one-pixel soft edge.
float coverage(float d) {
    // The ramp is centred on the outline: d = 0 gives 0.5, -0.5 or less gives 1, and 0.5 or more
    // gives 0.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

}  // namespace

Sheet::Sheet(int frameSize, int columns, int rows)
    : mFrameSize(frameSize), mColumns(columns), mRows(rows),
      mRgba(size_t(frameSize) * size_t(columns) * size_t(frameSize) * size_t(rows) * 4, 0) {}

Sheet::Frame Sheet::add(const std::string& name) {
    // The count before the push is the cell index: with 8 columns of 32 pixels, index 9 lands at x
    // 32, y 32. Callers stay within columns times rows.
    const int i = int(mNames.size());
    mNames.push_back(name);
    return Frame{this, (i % mColumns) * mFrameSize, (i / mColumns) * mFrameSize, mFrameSize};
}

void Sheet::Frame::blend(int x, int y, const Rgba& c) const {
    // Clipping to the frame keeps a shape that overruns its edge out of the neighbouring cells.
    if (x < 0 || y < 0 || x >= size || y >= size || c.a <= 0.0f) return;
    const size_t width = size_t(sheet->mFrameSize) * size_t(sheet->mColumns);
    uint8_t* p = &sheet->mRgba[((size_t(y0 + y)) * width + size_t(x0 + x)) * 4];
    const float a = c.a / 255.0f;
    const float under = p[3] / 255.0f;
    const float out = a + under * (1.0f - a);
    const float src[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k) {
        // Stored colours are not multiplied by alpha, hence the division by the resulting alpha;
        // over an empty pixel the source colour comes out undimmed.
        const float mixed = out > 0.0f ? (src[k] * a + p[k] * under * (1.0f - a)) / out : 0.0f;
        p[k] = uint8_t(std::clamp(mixed, 0.0f, 255.0f) + 0.5f);
    }
    p[3] = uint8_t(std::clamp(out * 255.0f, 0.0f, 255.0f) + 0.5f);
}

void Sheet::Frame::disc(float cx, float cy, float radius, const Rgba& c) const {
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
            blend(x, y, Rgba{c.r, c.g, c.b, c.a * coverage(d)});
        }
    }
}

void Sheet::Frame::ring(float cx, float cy, float radius, float width, const Rgba& c) const {
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The width straddles the radius: radius 10 with width 2 covers 9 to 11.
            const float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius) - width * 0.5f;
            blend(x, y, Rgba{c.r, c.g, c.b, c.a * coverage(d)});
        }
    }
}

void Sheet::Frame::box(float bx0, float by0, float bx1, float by1, const Rgba& c) const {
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distances are taken at pixel centres, so edges on whole numbers come out sharp,
            // while an edge at 1.5 half covers pixel 1.
            const float dx = std::max(bx0 - (x + 0.5f), (x + 0.5f) - bx1);
            const float dy = std::max(by0 - (y + 0.5f), (y + 0.5f) - by1);
            blend(x, y, Rgba{c.r, c.g, c.b, c.a * coverage(std::max(dx, dy))});
        }
    }
}

void Sheet::Frame::line(float ax, float ay, float bx, float by, float width, const Rgba& c) const {
    const float vx = bx - ax, vy = by - ay;
    // The floor avoids dividing by zero when both ends coincide, which then paints a dot.
    const float len2 = std::max(vx * vx + vy * vy, 1e-6f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = x + 0.5f - ax, py = y + 0.5f - ay;
            // Clamping t to the segment gives the line round ends.
            const float t = std::clamp((px * vx + py * vy) / len2, 0.0f, 1.0f);
            const float d = std::hypot(px - t * vx, py - t * vy) - width * 0.5f;
            blend(x, y, Rgba{c.r, c.g, c.b, c.a * coverage(d)});
        }
    }
}

bool Sheet::write(const std::string& folder, const std::string& stem, const std::string& virtualFolder) const {
    const int width = mFrameSize * mColumns;
    const int height = mFrameSize * mRows;
    bool ok = ToolImages::writePng(folder + "/" + stem + ".png", mRgba.data(), width, height);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    xml += "<!-- Made by tools/objectart. -->\n";
    xml += "<ImageList file=\"" + virtualFolder + "/" + stem + ".png\" imgSize=\"" + std::to_string(width) + " " +
           std::to_string(height) + "\" textureBasePath=\"" + virtualFolder + "/" + stem + "/\">\n";
    for (size_t i = 0; i < mNames.size(); ++i) {
        // Must match the cell arithmetic in add, or the names would point at the wrong pixels.
        const int x = int(i % size_t(mColumns)) * mFrameSize;
        const int y = int(i / size_t(mColumns)) * mFrameSize;
        xml += "  <Image name=\"" + mNames[i] + "\" rect=\"" + std::to_string(x) + " " + std::to_string(y) + " " +
               std::to_string(mFrameSize) + " " + std::to_string(mFrameSize) + "\" offset=\"0 0\"/>\n";
    }
    xml += "</ImageList>\n";
    // The list is written even if the PNG failed; the result is true only when both succeed.
    ok &= ToolImages::writeFile(folder + "/" + stem + ".xml", reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
    return ok;
}

}  // namespace ObjectArt
