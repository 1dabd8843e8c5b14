#pragma once

// objectart: paints the sprite sheets of the level objects. Each family of
// objects has its own painter in its own source file and writes its own
// sheet (a PNG and the image list that names its frames), so families are
// added without touching each other.

#include "common/ImageFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ObjectArt {

struct Rgba {
    float r, g, b, a;  // 0..255
};

// A sheet of square frames in rows, with the image list that names them.
class Sheet {
public:
    Sheet(int frameSize, int columns, int rows);

    // The next free frame, named; painting goes through the Frame.
    struct Frame {
        Sheet* sheet;
        int x0, y0, size;
        // Blends c over the pixel (frame coordinates, y down).
        void blend(int x, int y, const Rgba& c) const;
        // Anti-aliased shapes in frame pixels.
        void disc(float cx, float cy, float radius, const Rgba& c) const;
        void ring(float cx, float cy, float radius, float width, const Rgba& c) const;
        void box(float x0, float y0, float x1, float y1, const Rgba& c) const;
        void line(float ax, float ay, float bx, float by, float width, const Rgba& c) const;
    };
    Frame add(const std::string& name);

    // The PNG and, beside it, the image list ("<stem>.xml") whose textures
    // resolve under textureBasePath.
    bool write(const std::string& folder, const std::string& stem, const std::string& virtualFolder) const;

    int mFrameSize, mColumns, mRows;
    std::vector<uint8_t> mRgba;
    std::vector<std::string> mNames;
};

// One animation of a .sprite file: its frames are image-list names of the
// atlas the file points at.
struct AnimationRow {
    std::string name;
    const char* mode;  // "once" or "loop"
    int fps;
    std::vector<std::string> frames;
};
// Writes <folder>/<file>, a sprite whose animations read the atlas
// "/Tovik/Sprites/<atlasStem>".
bool writeSpriteFile(const std::string& folder, const std::string& file, const std::string& atlasStem,
                     const std::string& comment, const std::vector<AnimationRow>& animations);

// One painter per family, each writing into the content folder ("content/Tovik").
bool paintSupplyObjects(const std::string& contentFolder);
bool paintGoalObjects(const std::string& contentFolder);
bool paintRayObjects(const std::string& contentFolder);
bool paintStarAndSwitchObjects(const std::string& contentFolder);
bool paintSoftBodies(const std::string& contentFolder);
bool paintEvilObjects(const std::string& contentFolder);
// Not level objects: the gallery's minion looks and atlases.
bool paintMinions(const std::string& contentFolder);
// Not level objects: the story hub's frame lights, monitor light and wave, console handle.
bool paintHubSprites(const std::string& contentFolder);
// PathPieces.cpp: the level editor's track pieces.
bool paintPathPieces(const std::string& contentFolder);
bool paintMenuSprites(const std::string& contentFolder);
bool paintTitleSprites(const std::string& contentFolder);
// Not a level object: the shine that menus put over their buttons.
bool paintWidgetShine(const std::string& contentFolder);

}  // namespace ObjectArt
