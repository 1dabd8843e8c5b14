#pragma once

// A level on the play screen with no window: the offscreen GL context drawn
// 1:1 as a 320 x 480 screen, the game's content folder, two draw layers as the
// shell sets them, the fluid textures, and screen 513 pushed with the level.
// Shared by the play tool and the play-frame benchmark; the caller gives the
// screen loader (the game's own, or one that builds a single storyline).

#include "common/GameContent.h"
#include "common/HeadlessGL.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <GLES/gl.h>

#include <string>

namespace PlaySession {

const int kWidth = 320;
const int kHeight = 480;

// False when there is no GL context. The level may still fail to load: the
// screen then leaves (see screen()).
inline bool start(const std::string& level, int storyline, Quendal::SharedPtr<Quendal::Callback> loader) {
    if (!Headless::makeHeadlessContext(kHeight)) return false;
    GameContent::addContentFolder();
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    Quendal::ScreenCoord::sScreenSize = Quendal::Vector2(float(kWidth), float(kHeight));
    Quendal::ScreenCoord::sDesignRes = Quendal::ScreenCoord::sScreenSize;
    Quendal::GraphicsGL::bindFramebuffer(0);
    Quendal::GraphicsGL::setViewport(0, 0, kWidth, kHeight);
    Quendal::ScreenManager::mLayerCount = 2;
    Tovik::GameSettings::currentStoryline = storyline;
    Tovik::GameSettings::loadFluidTextures();
    Quendal::ScreenManager::addScreenLoader(loader, 50);
    Quendal::PropertyList properties;
    properties.setValueForKey("Level", level);
    Quendal::ScreenManager::pushScreen(Tovik::ST_Game, properties);
    Quendal::ScreenManager::commitScreenChanges();
    return true;
}

// One frame as the shell runs it: update, then every layer drawn and finished.
inline void frame(float dt) {
    Quendal::ScreenManager::update(dt);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Quendal::ScreenManager::draw(Quendal::DM_ALL);
    glFinish();
}

// The play screen on the stack, null before the first frame or after it left.
inline Tovik::Screen_Game* screen() {
    return dynamic_cast<Tovik::Screen_Game*>(Quendal::ScreenManager::getScreenWithName(Tovik::ST_Game));
}

inline void stop() {
    Quendal::ScreenManager::_resetForTesting();
}

}  // namespace PlaySession
