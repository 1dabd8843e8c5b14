#pragma once

// Shared by the world tests: the content folder, a temp folder for generated
// level files, a PNG writer for level images painted in the test, and a
// GL fixture (the terrain image goes through the texture manager).

#include "Graphics/Textures/PngWriter.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/Callback.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/World.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace WorldTest {

// One folder for the whole test process: the texture manager caches by file
// name, so every generated image needs a name of its own anyway.
inline const std::string& tempDir() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "worldtest-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        return std::string(made != nullptr ? made : "/tmp");
    }();
    static const struct Remover {
        ~Remover() {
            std::error_code ignored;
            if (dir != "/tmp") std::filesystem::remove_all(dir, ignored);
        }
    } remover;
    return dir;
}

inline std::string uniquePath(const std::string& stem, const std::string& extension) {
    static int counter = 0;
    return tempDir() + "/" + stem + "_" + std::to_string(counter++) + extension;
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// An RGBA PNG of width x height colours, row by row from the top.
inline void writePng(const std::string& path, int width, int height, const std::vector<Quendal::Color>& pixels) {
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    for (const Quendal::Color& c : pixels) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    ASSERT_TRUE(Quendal::PngWriter::writeRGBA(path, rgba.data(), width, height)) << path;
}

// A level image from terrain codes (indices into the level palette), one
// string per row, each character a digit or 'a' (10) / 'b' (11).
inline int terrainCode(char ch) { return ch >= 'a' ? 10 + (ch - 'a') : ch - '0'; }

inline std::vector<Quendal::Color> paletteImage(const std::vector<std::string>& rows) {
    std::vector<Quendal::Color> pixels;
    for (const std::string& row : rows) {
        for (char ch : row) pixels.push_back(TK::LevelEditorPalette[terrainCode(ch)]);
    }
    return pixels;
}

// Writes the image and an object file next to it; returns the image path.
inline std::string writeLevel(const std::vector<std::string>& rows, const std::string& objects = "<Objects/>") {
    const std::string png = uniquePath("level", ".png");
    writePng(png, int(rows[0].size()), int(rows.size()), paletteImage(rows));
    writeFile(png.substr(0, png.size() - 4) + ".xml", objects);
    return png;
}

// Puts every cell back as the rows painted it, in the state the terrain step
// leaves it: the first mesh build at the end of a load clears cells too thin
// to keep and turns solid cells into edges, and some tests need lone cells
// and the loader's fields. Particles and held cells are left as they are.
inline void restorePaintedTerrain(Tovik::World& world, const std::vector<std::string>& rows) {
    static const uint8_t kMaterials[TK::NumColorsInLevelEditorPalette] = {0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0};
    const int columns = world.mMaterialGrid->mWidth;
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < columns; ++c) {
            const int code = terrainCode(rows[size_t(r)][size_t(c)]);
            Tovik::World::MaterialInfo& info = world.mMaterialGrid->mData[c + r * columns];
            info.mSegmentStart = world.mGrid->getCellPos(Tovik::GridCell(c, r));
            info.mSegmentEnd = Quendal::Vector2(0.0f, 0.0f);
            info.mNearestEdgeCell = c + r * columns;
            info.mSegmentMaterial = 0;
            info.mMaterial = kMaterials[code];
            info.mCollisionStatus = kMaterials[code] != 0 ? Tovik::World::CS_SOLID : Tovik::World::CS_EMPTY;
            info.mAlgaeFeed = 0;
            info.mSmoothEdges = info.mOutlineEdges = info.mCollisionEdges = 0;
        }
    }
}

// The level object of that node name, or null.
inline Tovik::InteractiveObject* objectNamed(Tovik::World& world, const std::string& name) {
    for (Tovik::InteractiveObject* o : world.mObjects) {
        if (name == o->getName()) return o;
    }
    return nullptr;
}

// Frames of one step each, as the play screen runs them at 60 a second.
inline void playFrames(Tovik::World& world, int n) {
    for (int i = 0; i < n; ++i) {
        world.preUpdate(TK::PhysicsUpdateRate);
        world.update(TK::PhysicsUpdateRate);
        world.postUpdate(TK::PhysicsUpdateRate);
    }
}

// One finger from the centre of one cell to another's in eight moves, a frame
// after each and one after the lift, as a player's swipe reaches the world.
inline void swipeCells(Tovik::World& world, Tovik::GridCell from, Tovik::GridCell to) {
    const Quendal::Vector2 a = world.mGrid->getCellPos(from);
    const Quendal::Vector2 b = world.mGrid->getCellPos(to);
    world.handleTouchDown(1, a);
    Quendal::Vector2 previous = a;
    for (int i = 1; i <= 8; ++i) {
        const Quendal::Vector2 p = a + (b - a) * (float(i) / 8.0f);
        world.handleTouchMoved(1, p, previous);
        previous = p;
        playFrames(world, 1);
    }
    world.handleTouchUp(1, b);
    playFrames(world, 1);
}

// Counts the calls of a loadLevel done callback.
struct DoneCounter {
    int calls = 0;
    void done(void*) { ++calls; }
    Quendal::SharedPtr<Quendal::Callback> callback() { return Quendal::makeCallback(this, &DoneCounter::done); }
};

class WorldGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        TestSupport::addShippedContent(1);
        std::srand(1234);
    }
};

// The palette index of a colour that is exactly a palette colour, else -1.
inline int exactPaletteIndex(uint8_t r, uint8_t g, uint8_t b) {
    for (int i = 0; i < TK::NumColorsInLevelEditorPalette; ++i) {
        const Quendal::Color& c = TK::LevelEditorPalette[i];
        if (c.r == r && c.g == g && c.b == b) return i;
    }
    return -1;
}

}  // namespace WorldTest
