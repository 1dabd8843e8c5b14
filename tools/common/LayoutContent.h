#pragma once

// What the layout tools share: the game's content folder as the file
// manager's base, the font "normal", the 320 x 480 screen layouts are made
// for, and one layout loaded into a widget manager. A GL context must be
// current (the font's page is a texture).

#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "common/HeadlessGL.h"

#include <algorithm>
#include <cstdio>
#include <string>

// The build's content folder, defined with the other build paths.
extern "C" const char tovik_path_built_content[];

namespace LayoutContent {

// Screen points per millimetre of a 320 x 480 phone screen, for "sizeMM".
const float kPointsPerMillimetre = 6.3f;

// A current offscreen context of at least width x height with the state the
// widgets draw with; false, said on standard error under the tool's name,
// when none can be made.
inline bool makeDrawingContext(const char* tool, int width, int height) {
    using namespace Quendal;
    if (!Headless::makeHeadlessContext(std::max(width, height))) {
        std::fprintf(stderr, "%s: no headless OpenGL ES context\n", tool);
        return false;
    }
    GraphicsGL::getState();
    GraphicsGL::invalidateTextureBindings();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

inline void setUp(const std::string& contentDir) {
    using namespace Quendal;
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(contentDir, 0);
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(tovik_path_built_content, 0);  // the baked fonts
    ScreenCoord::sScreenSize = Vector2(320, 480);
    ScreenCoord::sRealScreenConvert = Vector2(kPointsPerMillimetre, kPointsPerMillimetre);
    TextureManager::getManager()->loadTextureSettings("/Tovik/Data/textureSettings.xml");
    FontManager* fonts = FontManager::getInstancePtr();
    fonts->mTexturePath = "/Tovik/Fonts/";
    fonts->addFont("normal", "/Tovik/Fonts/LasVegas-42.fnt");
}

// The load's result code (FileManager::RC_...), 0 when it never answered.
inline int load(const std::string& path, Quendal::WidgetManager& manager) {
    static int result = 0;
    result = 0;
    Quendal::WidgetHelper::loadWidgetsXML(path, &manager, Quendal::makeCallback([](void* data) {
                                              result = *static_cast<int*>(data);
                                          }));
    return result;
}

}  // namespace LayoutContent
