/*
 * Draws the backdrop of the settings screens and keeps menu music going. enter starts the music
 * and the layout load, and the callback sets the scrolling label moving. update then advances the
 * widgets, and draw paints them in three passes with different blending. Taps and messages have no
 * effect here.
 */
#include "Screens/Screen_SettingsBackground.h"

#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GraphicsGL.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"



namespace Tovik {

namespace {

const char* const kSettingsBackgroundLayout = "/Tovik/Data/SN_SettingsBackground.xml";
const int kSettingsBackgroundMenuMusicGroup = 1;

}  // namespace

Screen_SettingsBackground::Screen_SettingsBackground()
    : ZQScreen(ST_SettingsBackground), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

Screen_SettingsBackground::~Screen_SettingsBackground() = default;

void Screen_SettingsBackground::enter() {
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    // A track that is already running carries on instead of starting over.
    if (!sound->isMusicPlaying()) sound->playMusicFromGroup(kSettingsBackgroundMenuMusicGroup, false);
    Quendal::WidgetHelper::loadWidgetsXML(
        kSettingsBackgroundLayout, mWidgetMgr,
        Quendal::makeCallback(this, &Screen_SettingsBackground::_finishedLoadingWidgets));
}

void Screen_SettingsBackground::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf("SVK", Quendal::Logger::SEV_ERROR, "layout %s did not load\n",
                                kSettingsBackgroundLayout);
        return;
    }
    Quendal::Widget* scroller = mWidgetMgr->getWidget(W_SCROLLER);
    // The type is checked before the cast, since setTileAnimation exists on labels; a layout
    // without this label simply has no scrolling.
    if (scroller != nullptr && scroller->mWidgetType == Quendal::WT_LABEL) {
        static_cast<Quendal::Widget_Label*>(scroller)->setTileAnimation(TK::LINES_TILE_SPEED);
    }
}

void Screen_SettingsBackground::exit() {}

void Screen_SettingsBackground::update(float dt, bool) { mWidgetMgr->update(dt); }

// Layer 0 as it comes, layer 1 multiplied into what lies below (shadows and
// tints), the layers above it with premultiplied alpha.
void Screen_SettingsBackground::draw(int layer) {
    // All three passes run within this one layer call; other calls draw nothing.
    if (layer != 1) return;
    _setScreenProjection();
    const struct {
        int first;
        int last;
        bool blend;
        unsigned source;
        unsigned destination;
    } passes[] = {
        {.first = 0, .last = 0, .blend = false, .source = 0, .destination = 0},
        {.first = 1, .last = 1, .blend = true, .source = GL_DST_COLOR, .destination = GL_ONE_MINUS_SRC_ALPHA},
        {.first = 2, .last = -1, .blend = true, .source = GL_ONE, .destination = GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const auto& pass : passes) {
        if (pass.blend) Quendal::GraphicsGL::setAlphaBlending(true, pass.source, pass.destination);
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, pass.first, pass.last);
        // Flushed inside the loop because queued sprites are drawn with the blend state at flush
        // time; a single flush at the end would give every layer the last mode.
        mSpriteBatch.flush();
    }
}

// Only records the press; this screen does not navigate by itself.
void Screen_SettingsBackground::backKeyPressed() { mBackKeyUsed = true; }

void Screen_SettingsBackground::handleEvent(int, const Quendal::Widget::WidgetActionRet&, Quendal::Widget*) {}

bool Screen_SettingsBackground::messageRx(const Quendal::Message&) { return false; }

}  // namespace Tovik
