#pragma once

// The game's start as the app shell makes it, for the tools that run the
// game's screens on the headless context: the content folder, the screen's
// size in points on the 320 x 480 design, the GL state and viewport, the
// game's transitions, the texture settings, two screen layers (the world,
// then the interface), the game's fonts and the English texts. Needs
// TOVIK_SOURCE_DIR and a current GL context.

#include "Data/GameSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "common/GameContent.h"

namespace ShellSetUp {

inline void setUpGame(int width, int height) {
    GameContent::addContentFolder();
    Quendal::ScreenCoord::sScreenSize = Quendal::Vector2(float(width), float(height));
    Quendal::ScreenCoord::sDesignRes = Quendal::Vector2(320, 480);
    Quendal::GraphicsGL::getState();
    Quendal::GraphicsGL::setViewport(0, 0, width, height);
    Tovik::CustomTransitionLoader::init();
    Quendal::TextureManager::getManager()->loadTextureSettings("/Tovik/Data/textureSettings.xml");
    Quendal::ScreenManager::mLayerCount = 2;
    Tovik::GameSettings::reloadGameFonts();
    Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {Quendal::ENGLISH_NTSC});
    Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
}

}  // namespace ShellSetUp
