/*
 * Asks for the player's age with a turning drum, stores the answer and tells the rest of the game.
 * The same screen class runs in several modes: loadPropertyList picks the mode, the load callback
 * hides the widgets that mode does not use, and update() pushes a further instance when mNextMode
 * asks for one. In drum mode each turn goes through _onAgeChange, which keeps label, selected age
 * and confirm button in step. _confirm() then writes the age and, at boot, moves on to the main
 * menu.
 */
#include "Screens/Screen_AgeGate.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_NumberSpinner.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/CurveManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"

#include <string>
#include <vector>

namespace Tovik {

using Quendal::PropertyList;
using Quendal::Vector2;
using Quendal::Widget;

namespace {

const char* const kScreenAgeGateTag = "SVK";
const int kMainDatabase = 1000;
// Indexed by the digit itself, so kDigits[7] is the character code the font is asked for when the
// drum needs a 7.
const char* const kDigits = "0123456789";
const Quendal::Color kDrumInk(52, 34, 20, 255);

void broadcastFromGate(unsigned id, const PropertyList& props = PropertyList()) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = props;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// An id that the layout lacks is passed over, so the mode switch can hide widgets without checking
// each one.
void hide(Quendal::WidgetManager* widgets, int id) {
    if (Widget* widget = widgets->getWidget(id)) widget->mVisible = false;
}

}  // namespace

Screen_AgeGate::Screen_AgeGate() : ZQScreen(ST_AgeGate), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

Screen_AgeGate::~Screen_AgeGate() = default;

void Screen_AgeGate::loadPropertyList(const PropertyList& props) {
    // The key's presence marks the boot, whatever its value.
    if (props.getValueForKey("BootSet") != nullptr) mBootSet = true;
    // Without a "mode" key mMode keeps the value it already has.
    if (const Quendal::Property* mode = props.getValueForKey("mode")) mMode = mode->asInt();
}

void Screen_AgeGate::enter() {
    // Passing through the gate can create several instances; only the backdrop one logs the view,
    // so the others add no further page views.
    if (mMode == M_BACKDROP) {
        PropertyList pageView;
        pageView.setValueForKey("Event", "page_view");
        pageView.setValueForKey("location", "screen_agegate");
        broadcastFromGate(MID_LogAnalyticsEvent, pageView);
    }
    Quendal::CurveManager::getManager()->getCurve(&mEaseCurve, "/Tovik/Curves/ease_in_out.xml");
    mTime = 0.0f;
    _buildUI();
    PropertyList banner;
    banner.setValueForKey("ScreenName", int(ST_AgeGate));
    broadcastFromGate(MID_HideBanner, banner);
}

void Screen_AgeGate::exit() {}

void Screen_AgeGate::regainedTop() {}

// Registered for general messages but acts on none of them.
bool Screen_AgeGate::messageRx(const Quendal::Message&) { return false; }

void Screen_AgeGate::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_AgeGate::_finishedLoadingWidgets));
}

void Screen_AgeGate::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf(kScreenAgeGateTag, Quendal::Logger::SEV_ERROR, "AgeGate: layout %s did not load\n",
                                kLayout);
        return;
    }
    // At boot there is no earlier screen to return to, so the back button is taken away.
    if (mBootSet) hide(mWidgetMgr, W_BACK);
    Widget* label = mWidgetMgr->getWidget(W_AGE_LABEL);
    // The type tag is checked before the static cast, since the cast itself checks nothing. Any
    // other widget leaves the pointer null, and _onAgeChange then skips the text.
    mAgeLabel = label != nullptr && label->mWidgetType == Quendal::WT_LABEL ? static_cast<Quendal::Widget_Label*>(label)
                                                                            : nullptr;
    switch (mMode) {
        case M_DRUM:
            hide(mWidgetMgr, W_INTRO_1);
            hide(mWidgetMgr, W_INTRO_2);
            // Must come before _createDrum(), which starts the drum at mSelectedAge. With a stored
            // age of 34, the label shows 34, confirm is enabled and the drum opens on 34.
            _onAgeChange(_storedAge());
            _createDrum();
            break;
        case M_REPLACE:
            hide(mWidgetMgr, W_INTRO_1);
            hide(mWidgetMgr, W_INTRO_2);
            hide(mWidgetMgr, W_DRUM_PLACE);
            // Only noted here; update() makes the change once no transition is running.
            mNextMode = M_DRUM;
            [[fallthrough]];
        default:
            hide(mWidgetMgr, W_SPARE_1);
            hide(mWidgetMgr, W_SPARE_2);
            hide(mWidgetMgr, W_CONFIRM);
            if (!mBootSet) {
                if (Widget* back = mWidgetMgr->getWidget(W_BACK)) back->mVisible = true;
            }
            break;
    }
    // The confirm caption stays at the size its button fits it to: the
    // faces are baked to one line in every language, so a shrink for one
    // language would draw its word smaller than the others'.
}

// Gives 0 when no age has been stored, which _onAgeChange treats as no choice: the label asks for
// an age and confirm stays disabled.
int Screen_AgeGate::_storedAge() {
    Quendal::DatabaseIterator rows(kMainDatabase,
                                   "SELECT " + TK::PlayerDataColumns[3] + " FROM " + TK::PlayerDataColumns[0] +
                                       " WHERE " + TK::PlayerDataColumns[2] + " = ?",
                                   {Quendal::DatabaseValue(std::string("EDOB"))});
    return rows.next() ? rows.getIntAtIndex(0) : 0;
}

void Screen_AgeGate::_createDrum() {
    Widget* place = mWidgetMgr->getWidget(W_DRUM_PLACE);
    if (place == nullptr) {
        Quendal::Logger::printf(kScreenAgeGateTag, Quendal::Logger::SEV_ERROR, "AgeGate: %s has no drum place (%d)\n",
                                kLayout, int(W_DRUM_PLACE));
        return;
    }
    // The drum takes the place holder's size on screen, so its base size is multiplied by the
    // world scale: 300 by 200 at scale 0.5 gives 150 by 100.
    const Vector2 size = place->mBaseSize * place->getWorldScale();
    auto* drum = new Quendal::Widget_NumberSpinner(W_DRUM, place->getWorldPosition(), size);
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    drum->mFrameTexture = textures->getTexture(kFrameTexture);
    drum->mCellTexture = textures->getTexture(kCellTexture);
    drum->setLayer(2);
    drum->setPadding(0.09f, 0.03f);
    drum->mDigitScale = 0.7f;
    Quendal::BitmapFont* digits = Quendal::FontManager::getInstancePtr()->getFont("normal");
    // The page list is tested as well as the font because the first page is used as the drum's
    // general digit texture.
    if (digits != nullptr && !digits->getPageTextures().empty()) {
        const std::vector<Quendal::SharedPtr<Quendal::Texture>>& pages = digits->getPageTextures();
        drum->mDigitTexture = pages[0];
        // The font's white glyphs would vanish on the drum's pale cells.
        drum->mDigitColor = kDrumInk;
        for (int digit = 0; digit < 10; ++digit) {
            const Quendal::BitmapFont::GlyphInfo& glyph = digits->getGlyphForCode(unsigned(kDigits[digit]));
            // Width over height, so a glyph 12 wide and 24 high gives 0.5. A glyph without height
            // gives 0 instead of a division by zero.
            const float ratio = glyph.size.Y > 0.0f ? glyph.size.X / glyph.size.Y : 0.0f;
            drum->setNumberRect(digit, glyph.uv, ratio);
            // The rectangle means nothing on another page: the CJK faces keep
            // their digits on the second.
            if (glyph.page >= 0 && size_t(glyph.page) < pages.size()) drum->setNumberTexture(digit, pages[glyph.page]);
        }
    } else {
        // The drum still turns and reports; it shows no digits.
        Quendal::Logger::printf(kScreenAgeGateTag, Quendal::Logger::SEV_ERROR,
                                "AgeGate: no \"normal\" font for the drum\n");
    }
    // Set before the drum joins the manager, so it is first shown at the stored age and not at its
    // own default.
    drum->setSelection(mSelectedAge);
    mWidgetMgr->addWidget(drum, 0);
    mDrum = drum;
}

// The one place that changes mSelectedAge, called with the stored age at load and with each turn
// of the drum. Ages below 1 mean nothing chosen: 0 shows the SELECT_AGE text and disables confirm,
// 1 shows "1" and enables it.
void Screen_AgeGate::_onAgeChange(int age) {
    if (mAgeLabel != nullptr) {
        mAgeLabel->setText(age >= 1 ? std::to_string(age) : Quendal::TextManager::getString("SELECT_AGE"));
    }
    mSelectedAge = age;
    if (Widget* confirm = mWidgetMgr->getWidget(W_CONFIRM)) confirm->setEnabled(age >= 1);
}

void Screen_AgeGate::handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Widget*) {
    switch (widgetId) {
        case W_DRUM:
            // valInt1 carries the number the drum now stands on.
            _onAgeChange(ret.valInt1);
            Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kDrumSoundGroup, 1.0f, 1.0f);
            break;
        case W_CONFIRM: _confirm(); break;
        case W_BACK: backKeyPressed(); break;
        default: break;
    }
}

void Screen_AgeGate::_confirm() {
    // Checked here too, so that an age below 1 is never stored even if the event arrives while the
    // button is disabled.
    if (mSelectedAge < 1) return;
    // The row is added when missing: an update alone would lose the answer
    // while the shell is told the age changed, and the gate would come back
    // at the next launch.
    GameSettings::writeOrAddPlayerValue("EDOB", mSelectedAge);
    // Sent after the write, so a receiver that reads the stored age on this message finds the new
    // one.
    broadcastFromGate(MID_AgeChanged);
    if (mBootSet) {
        PropertyList props;
        props.setValueForKey("FromAgeGate", 1);
        ScreenSettings::goMainMenu(false, props);
    } else {
        backKeyPressed();
    }
}

void Screen_AgeGate::backKeyPressed() {
    // The flag lets one press through, so repeated presses cannot send the message twice.
    if (mBackKeyUsed) return;
    mBackKeyUsed = true;
    if (mBootSet) broadcastFromGate(MID_AgeGateBack);
}

void Screen_AgeGate::update(float dt, bool isTop) {
    mTime += dt;
    // Screen changes wait for a running transition to finish. This stands outside the isTop test,
    // so the change does not depend on being the top screen.
    if (!Quendal::ScreenManager::isTransitioning() && mNextMode >= 0) {
        // The backdrop stays on the stack beneath the new instance; in any other mode this
        // instance is popped first, so the next one takes its place.
        if (mMode != M_BACKDROP) Quendal::ScreenManager::popScreen(false);
        PropertyList next;
        next.setValueForKey("BootSet", mBootSet ? 1 : 0);
        next.setValueForKey("mode", mNextMode);
        Quendal::ScreenManager::pushScreen(ST_AgeGate, next);
        // Cleared so that the next frame does not push yet another instance.
        mNextMode = -1;
        // One instance replacing another slides its widgets, without a pause and over twice the
        // default fade length; the first push over the backdrop uses the default commit.
        if (mMode != M_BACKDROP) {
            PropertyList slide;
            slide.setValueForKey(Quendal::Transition::tk_pauseLength, 0.0f);
            Quendal::ScreenManager::commitScreenChanges(Quendal::TT_WIDGET_SLIDE,
                                                        2.0f * TK::DEFAULT_TRANSITION_FADE_LENGTH, slide);
        } else {
            Quendal::ScreenManager::commitScreenChanges();
        }
    }
    // Widgets are updated only on top, so a backdrop lying under another instance stands still.
    if (isTop) mWidgetMgr->update(dt);
}

void Screen_AgeGate::draw(int layer) {
    if (layer == 0) return;
    // Only the backdrop draws the shade; an instance above it draws its widgets alone, so the
    // shade is not laid on twice.
    if (mMode != M_BACKDROP) {
        _drawWidgets();
        return;
    }
    _drawWidgetsOverShade();
}

}  // namespace Tovik
