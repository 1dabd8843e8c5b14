/*
 * Builds a page with one button and one name picture per entry of the game's language list, and
 * lets the player mark one. A tap only moves the mark; the language itself changes after the Done
 * button, in numbered steps spread over successive updates, and then the page returns to the
 * settings. The page is built in the callback of the layout load, which copies two template
 * widgets for each row. The built language, the chosen language and the chosen button's id are the
 * shared state that the build, tap, Done and update code work on.
 */
#include "Screens/Screen_Languages.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <cmath>
#include <cstdio>

namespace Tovik {

using Quendal::PropertyList;
using Quendal::ScreenCoord;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

namespace {

const char* const kScreenLanguagesTag = "SVK";
const char* const kLayout = "/Tovik/Data/SN_Languages.xml";
const int kMenuMusicGroup = 1;
const float kPi = 3.14159265358979f;

// Returns null both for an id the manager lacks and for a widget of another type. The type tag is
// checked first because the static_cast would otherwise be undefined for anything but a push
// button.
Widget_PushButton* buttonOf(Quendal::WidgetManager* widgets, int id) {
    Widget* widget = widgets->getWidget(id);
    return widget != nullptr && widget->mWidgetType == Quendal::WT_PUSH_BUTTON ? static_cast<Widget_PushButton*>(widget)
                                                                               : nullptr;
}

}  // namespace

Screen_Languages::Screen_Languages() : ZQScreen(ST_Languages), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

Screen_Languages::~Screen_Languages() = default;

// The label copies get an empty text and this picture instead, so a row needs no glyphs of its own
// script from the font in use.
std::string Screen_Languages::_getTextureNameForLanguage(Quendal::Language language) {
    switch (language) {
        case Quendal::ENGLISH_NTSC: return "SVK_ui_lg_english.png";
        case Quendal::FRENCH_NTSC: return "SVK_ui_lg_french.png";
        case Quendal::ITALIAN: return "SVK_ui_lg_italian.png";
        case Quendal::GERMAN: return "SVK_ui_lg_german.png";
        case Quendal::SPANISH_NTSC: return "SVK_ui_lg_spanish.png";
        case Quendal::CASTILIANSPANISH: return "SVK_ui_lg_castellano.png";
        case Quendal::JAPANESE: return "SVK_ui_lg_japanese.png";
        case Quendal::KOREAN: return "SVK_ui_lg_korean.png";
        case Quendal::CHINESE_SIMPLIFIED: return "SVK_ui_lg_chinese_simple.png";
        case Quendal::CHINESE_TRADITIONAL: return "SVK_ui_lg_chinese_traditional.png";
        case Quendal::RUSSIAN: return "SVK_ui_lg_russian.png";
        case Quendal::DUTCH: return "SVK_ui_lg_dutch.png";
        case Quendal::CZECH: return "SVK_ui_lg_czech.png";
        case Quendal::POLISH: return "SVK_ui_lg_polish.png";
        case Quendal::PORTUGUESE_BRAZILIAN: return "SVK_ui_lg_portuguese.png";
        default: return "JDQ_UI_lg_english.png";
    }
}

void Screen_Languages::enter() {
    Quendal::Message pageView(Quendal::MC_GENERAL, MID_LogAnalyticsEvent);
    pageView.mProperties.setValueForKey("Event", "page_view");
    pageView.mProperties.setValueForKey("player_id", "NULL");
    pageView.mProperties.setValueForKey("location", "screen_languages");
    Quendal::BroadcastManager::getInstancePtr()->messageTx(pageView);
    _buildUI();
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    // The track starts over only if another group is current or nothing is playing; arriving with
    // this group already running leaves it uninterrupted.
    if (!(sound->mCurrentMusicGroup == kMenuMusicGroup && sound->isMusicPlaying())) {
        sound->playMusicFromGroup(kMenuMusicGroup, false);
    }
}

void Screen_Languages::exit() {}

void Screen_Languages::regainedTop() {}

void Screen_Languages::loadPropertyList(const PropertyList&) {}

bool Screen_Languages::consumesInput() { return false; }

// Returns false for any message, so being a receiver on the general channel has no effect on the
// page.
bool Screen_Languages::messageRx(const Quendal::Message&) { return false; }

void Screen_Languages::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Languages::_finishedLoadingWidgets));
}

void Screen_Languages::_finishedLoadingWidgets(void* result) {
    // The loader passes its result as a pointer to an int, where 1 means success. The templates
    // can be looked up only then; null or another value leaves the page without language rows.
    if (result != nullptr && *static_cast<int*>(result) == 1) {
        _setUpLanguages();
    } else {
        Quendal::Logger::printf(kScreenLanguagesTag, Quendal::Logger::SEV_ERROR, "Languages: layout %s did not load\n",
                                kLayout);
    }
}

void Screen_Languages::_setUpLanguages() {
    Widget_PushButton* buttonTemplate = buttonOf(mWidgetMgr, W_BUTTON_TEMPLATE);
    Widget* labelWidget = mWidgetMgr->getWidget(W_LABEL_TEMPLATE);
    auto* labelTemplate =
        labelWidget != nullptr && labelWidget->mWidgetType == Quendal::WT_LABEL ? static_cast<Widget_Label*>(labelWidget)
                                                                               : nullptr;
    // Both templates are needed for a row, so if either is missing nothing is built and
    // mButtonCount is not raised.
    if (buttonTemplate == nullptr || labelTemplate == nullptr) {
        Quendal::Logger::printf(kScreenLanguagesTag, Quendal::Logger::SEV_ERROR, "Languages: %s lacks its templates\n",
                                kLayout);
        return;
    }
    const float w = ScreenCoord::sScreenSize.X;
    const float h = ScreenCoord::sScreenSize.Y;
    const Vector2 origin = buttonTemplate->getLocalPosition();
    const int count = GameSettings::mLanguageCount;
    // Integer division gives two equal columns, and an odd count leaves one entry over. With 15
    // languages half is 7: entries 0 to 6 go left, 7 to 13 go right, and 14 stands alone near the
    // bottom centre. An even count has no such last entry.
    const int half = count / 2;
    for (int i = 0; i < count; ++i) {
        const Quendal::Language language = GameSettings::mLanguageList[i];
        Widget_PushButton* button =
            ScreenSettings::copyAndFormatButton(buttonTemplate, W_FIRST_BUTTON + i, 0, Vector2(), "", "", "", false,
                                                false);
        Widget_Label* label = ScreenSettings::copyAndFormatLabel(labelTemplate, W_FIRST_LABEL + i, 0, Vector2(), "",
                                                                 _getTextureNameForLanguage(language), false, true,
                                                                 false);
        // Deleting null does nothing, so this frees whichever copy was made, and no button without
        // its picture reaches the manager.
        if (button == nullptr || label == nullptr) {
            delete button;
            delete label;
            continue;
        }
        Vector2 position;
        if (i < half) {
            position = Vector2(origin.X, origin.Y + 0.1f * h * float(i + 1));
        } else if (i < 2 * half) {
            // Subtracting half restarts the rows at the top of the second column: with half at 7,
            // entry 7 sits 0.1 of the screen height below the template, level with entry 0.
            position = Vector2(origin.X + 0.46f * w, origin.Y + 0.1f * h * float(i - half + 1));
        } else {
            position = Vector2(0.5f * w, 0.92f * h);
        }
        button->setLocalPosition(position);
        label->setLocalPosition(position);
        label->mHAlign = Widget_Label::HA_LEFT;
        label->mVAlign = Widget_Label::VA_TOP;
        label->_setTextTopLeft();
        button->setLayer(0);
        // Above the buttons: a layer sorts its sprites by texture, so on the
        // buttons' own layer a picture could fall under its button. The
        // pictures are transparent black outside the letters and blend the
        // same either way.
        label->setLayer(1);
        mWidgetMgr->addWidget(button, 0);
        mWidgetMgr->addWidget(label, 0);
        ++mButtonCount;
        // This comes after addWidget because _setButtonTexture finds the button through the
        // manager by id. Built and chosen language start out equal, so Done without a new choice
        // just leaves the page.
        if (language == Quendal::TextManager::mCurrentLanguage) {
            mBuiltLanguage = mChosenLanguage = language;
            mChosenButtonId = W_FIRST_BUTTON + i;
            _setButtonTexture(mChosenButtonId, kChosenTexture);
        }
    }
    // The templates stay in the manager, so they are hidden to keep them from showing among their
    // copies.
    buttonTemplate->mVisible = false;
    labelTemplate->mVisible = false;
}

// Sets the same picture for the normal and the highlighted state, so a press does not change the
// look. An id without a push button is ignored.
void Screen_Languages::_setButtonTexture(int widgetId, const char* texture) {
    Widget_PushButton* button = buttonOf(mWidgetMgr, widgetId);
    if (button == nullptr) return;
    Quendal::SharedPtr<Quendal::Texture> picture = Quendal::TextureManager::getManager()->getTexture(texture);
    button->mNormalTexture = picture;
    button->mHilightTexture = picture;
    button->_applyTile();
}

void Screen_Languages::handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet&, Widget*) {
    if (widgetId == W_DONE) {
        // Also true when the player tapped another language and then went back to the first one:
        // no fonts are reloaded.
        if (mChosenLanguage == mBuiltLanguage) {
            backKeyPressed();
            return;
        }
        mSwitching = true;
        mSwitchStep = 1;
        // Step 2 reads mChosenLanguage in a later update, so input is shut off here; a tap in
        // between would change which language is applied.
        mWidgetMgr->mActive = false;
        mWidgetMgr->_clearFingers();
        return;
    }
    if (widgetId >= W_FIRST_BUTTON && widgetId <= W_LAST_BUTTON) _handleLanguageButtonTap(widgetId);
}

void Screen_Languages::_handleLanguageButtonTap(int widgetId) {
    // Only the buttons built here index the list; any other id in the range
    // (a stray layout widget) would read past its end.
    const int index = widgetId - W_FIRST_BUTTON;
    if (index < 0 || index >= mButtonCount) return;
    const Quendal::Language language = GameSettings::mLanguageList[index];
    // Without this return a second tap on the marked button would give it the chosen texture and
    // then, as the previous button, the plain one, losing the mark.
    if (language == mChosenLanguage) return;
    GameSettings::stopVO = true;
    _setButtonTexture(widgetId, kChosenTexture);
    // An id of 0 means no button is marked yet, so there is none to reset.
    if (mChosenButtonId != 0) _setButtonTexture(mChosenButtonId, kOtherTexture);
    mChosenLanguage = language;
    mChosenButtonId = widgetId;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(
        Quendal::Message(Quendal::MC_GENERAL, MID_StopLocalizedVoiceDownload));
    std::printf("[Screen_Languages] Language Selected:(%s)\n",
                Quendal::TextManager::languageToString(language).c_str());
}

void Screen_Languages::update(float dt, bool) {
    mWidgetMgr->update(dt);
    // One step runs per update: the first shows the busy widget, the second does the slow work,
    // the third leaves. The split leaves room for the busy widget to be drawn before the reload
    // holds up the thread. Past step 3 the counter runs on into the default case, which does
    // nothing.
    if (mSwitching) {
        switch (mSwitchStep) {
            case 1:
                if (Widget* busy = mWidgetMgr->getWidget(W_BUSY)) busy->mVisible = true;
                break;
            case 2:
                // The language is set before the fonts are reloaded and the caption is fetched, as
                // both are meant to follow the new one.
                GameSettings::setCurrentLanguage(mChosenLanguage);
                GameSettings::reloadGameFonts();
                // The page is drawn until its way out ends, from now on in
                // the new language's face: its one caption follows, so no
                // text of the old language is drawn in a font without its glyphs.
                if (auto* done = dynamic_cast<Quendal::Widget_PushButton*>(mWidgetMgr->getWidget(W_DONE))) {
                    done->mCaption = Quendal::TextManager::getString("SETTINGS_DONE");
                    done->_resizeFont();
                }
                break;
            case 3: backKeyPressed(); break;
            default: break;
        }
        ++mSwitchStep;
    }
    Widget* busy = mWidgetMgr->getWidget(W_BUSY);
    if (busy != nullptr && busy->mVisible) {
        // Half a turn per second, so 3 degrees at a dt of 1/60. The loops keep the angle above -pi
        // and at most pi, so it does not grow while the widget spins.
        float angle = busy->getLocalAngle() + kPi * dt;
        while (angle > kPi) angle -= 2.0f * kPi;
        while (angle <= -kPi) angle += 2.0f * kPi;
        busy->setLocalAngle(angle);
    }
}

void Screen_Languages::draw(int layer) {
    // The whole page is drawn in the calls for other layers; layer 0 adds nothing.
    if (layer == 0) return;
    _setScreenProjection();
    // Set here rather than inherited: the last pass of the frame before left
    // additive blending, under which straight-alpha glyphs show as blocks.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 0);
    mSpriteBatch.flush();
    // The name pictures and whatever else lies above layer 0 are blended as premultiplied alpha.
    // The flush before this line matters: sprites still queued from the first pass would otherwise
    // be drawn with the new blending.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 1, -1);
    mSpriteBatch.flush();
}

void Screen_Languages::backKeyPressed() {
    // Reached from the back key, from Done and from step 3 of the switch, so the flag lets only
    // the first of them open the settings.
    if (mBackKeyUsed) return;
    mBackKeyUsed = true;
    ScreenSettings::goSettings(false, PropertyList());
}

}  // namespace Tovik
