/*
 * Guards the erasing of progress with a tap code and a question, then carries the reset out. Pad
 * taps go from handleEvent() to _padTapped(), which tracks the code in mSequence and mMatched and
 * hands a finished one to _sequenceCompleted(). The dialogues opened from here answer through
 * messageRx(), told apart by their ids: the yes runs _resetGame(), and dismissing the closing
 * notice starts mBackCountdown. update() counts that down and leaves through backKeyPressed(), the
 * same way out the back button takes.
 */
#include "Screens/Screen_SettingsReset.h"

#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

namespace Tovik {

using Quendal::PropertyList;
using Quendal::SoundManager;
using Quendal::TextManager;
using Quendal::Widget;
using Quendal::Widget_Label;

namespace {

const char* const kScreenSettingsResetTag = "Screen_SettingsReset";
const char* const kSettingsResetLayout = "/Tovik/Data/SN_SettingsReset.xml";
const int kSettingsResetClickGroup = 10;
const int kErrorGroup = 12;
const int kErrorSound = 1;
const int kBackDelayFrames = 3;

void settingsResetBroadcast(int id) {
    Quendal::BroadcastManager::getInstancePtr()->messageTx(Quendal::Message(Quendal::MC_GENERAL, id));
}

void settingsResetClick() { SoundManager::getInstancePtr()->playSoundFromGroup(kSettingsResetClickGroup, 1.0f, 1.0f); }

// Null for a missing widget as well as for one that is no label.
Widget_Label* labelOf(Quendal::WidgetManager* widgets, int id) {
    Widget* widget = widgets->getWidget(id);
    return widget != nullptr && widget->mWidgetType == Quendal::WT_LABEL ? static_cast<Widget_Label*>(widget)
                                                                         : nullptr;
}

// header and body are text keys, looked up here in the current language. id is what messageRx()
// later compares to know which dialogue was answered.
void openDialogue(int type, const char* header, const char* body, int id) {
    PropertyList props;
    props.setValueForKey("DialogueType", type);
    props.setValueForKey("Header", TextManager::getString(header));
    props.setValueForKey("Body", TextManager::getString(body));
    props.setValueForKey("ID", id);
    ScreenSettings::goDialogue(props);
}

}  // namespace

// Two codes with different first taps, so an idle pad always knows which
// one a tap begins.
const uint32_t Screen_SettingsReset::RESET_ORDER[3] = {2, 8, 5};
// On the pad this is 120, 110, 120, and the reset code is 112, 118, 115. Pad index 10 occurs twice
// here, so a tap is judged by its place in the code, not by its index alone.
const uint32_t Screen_SettingsReset::VERSION_ORDER[3] = {10, 0, 10};

Screen_SettingsReset::Screen_SettingsReset()
    : ZQScreen(ST_SettingsReset), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

Screen_SettingsReset::~Screen_SettingsReset() = default;

void Screen_SettingsReset::loadPropertyList(const PropertyList&) {}

void Screen_SettingsReset::enter() {
    mJiggle.requestCurve();
    _buildUI();
}

void Screen_SettingsReset::exit() {}

void Screen_SettingsReset::regainedTop() {}

void Screen_SettingsReset::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(kSettingsResetLayout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_SettingsReset::_finishedLoadingWidgets));
}

void Screen_SettingsReset::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf(kScreenSettingsResetTag, Quendal::Logger::SEV_ERROR, "layout %s did not load\n",
                                kSettingsResetLayout);
        return;
    }
    Widget_Label* explanation = labelOf(mWidgetMgr, W_EXPLANATION);
    // The note takes its text scale from the explanation, so without that label it is left as the
    // layout has it.
    if (explanation == nullptr) return;
    ScreenSettings::wrapTextInLabel(explanation, 1.0f);
    if (Widget_Label* note = labelOf(mWidgetMgr, W_NOTE)) {
        note->setText(_codeNote(note->getText()));
        ScreenSettings::wrapTextInLabel(note, 1.0f);
        // Set after the note's own wrapping, so that both texts end up at one size; the text's
        // corner is then worked out again for the new scale.
        note->mTextScale = explanation->mTextScale;
        note->_setTextTopLeft();
    }
}

// A player who means to erase everything has to be able to: the note names
// the reset code by the captions its pad buttons wear. The version code
// stays unnamed; it is for us.
std::string Screen_SettingsReset::_codeNote(const std::string& format) const {
    // Captions A, B and C give "A - B - C". An empty caption is logged and the loop goes on; if it
    // is the first, no separator is put in front of the next.
    std::string code;
    for (uint32_t index : RESET_ORDER) {
        Widget* widget = mWidgetMgr->getWidget(W_PAD_FIRST + int(index));
        const std::string caption = widget != nullptr && widget->mWidgetType == Quendal::WT_PUSH_BUTTON
                                        ? static_cast<Quendal::Widget_PushButton*>(widget)->mCaption
                                        : std::string();
        if (caption.empty()) {
            Quendal::Logger::printf(kScreenSettingsResetTag, Quendal::Logger::SEV_ERROR,
                                    "pad button %d has no caption to name\n", W_PAD_FIRST + int(index));
        }
        code += (code.empty() ? "" : " - ") + caption;
    }
    PropertyList values;
    values.setValueForKey("c", code);
    return Quendal::StringHelper::formatString(format, values);
}

void Screen_SettingsReset::update(float dt, bool) {
    if (mBackCountdown > 0) {
        --mBackCountdown;
        if (mBackCountdown <= 0) {
            // Has to be -1 before the call, because backKeyPressed() refuses while the countdown
            // is 0 or more. Starting at 3, the count goes 2, 1, 0, and the third update leaves the
            // page.
            mBackCountdown = -1;
            backKeyPressed();
        }
    }
    mWidgetMgr->update(dt);
    mJiggle.update(dt);
}

void Screen_SettingsReset::draw(int layer) {
    if (layer == 1) _drawWidgets();
}

void Screen_SettingsReset::backKeyPressed() {
    if (mBackKeyUsed || mBackCountdown >= 0) return;
    mBackKeyUsed = true;
    ScreenSettings::goSettingsProfile(false);
}

void Screen_SettingsReset::handleEvent(int widgetId, const Widget::WidgetActionRet&, Widget* widget) {
    if (widgetId == W_BACK) {
        backKeyPressed();
        return;
    }
    // The range check keeps the unsigned index below within 0 to 10. A pad button jiggles whether
    // its tap is right or wrong.
    if (widgetId < W_PAD_FIRST || widgetId > W_PAD_LAST) return;
    mJiggle.start(widget);
    _padTapped(uint32_t(widgetId - W_PAD_FIRST));
}

// Between taps the pad is either idle with mMatched 0, or inside a code with mMatched 1 or 2. Taps
// 2, 8, 5 finish the reset code. Taps 10, 0, 2 fail at the third, sound the error and leave the
// reset code begun with one match, so 8, 5 then finish it.
void Screen_SettingsReset::_padTapped(uint32_t index) {
    if (mSequence == SEQ_IDLE) {
        if (index == VERSION_ORDER[0]) {
            mSequence = SEQ_VERSION;
        } else if (index == RESET_ORDER[0]) {
            mSequence = SEQ_RESET;
        }
    }
    const uint32_t* order = mSequence == SEQ_RESET ? RESET_ORDER : VERSION_ORDER;
    if (mSequence != SEQ_IDLE && index == order[mMatched]) {
        ++mMatched;
        settingsResetClick();
        if (mMatched < 3) return;
        const int done = mSequence;
        // Cleared before the code is acted on, so the pad is idle again when the player answers no
        // and stays on the page.
        mMatched = 0;
        mSequence = SEQ_IDLE;
        _sequenceCompleted(done);
        return;
    }
    const int matchedBefore = mMatched;
    mMatched = 0;
    mSequence = SEQ_IDLE;
    // The pad was idle and the tap begins no code: an ordinary click, with no hint that a code
    // exists.
    if (matchedBefore == 0) {
        settingsResetClick();
        return;
    }
    SoundManager::getInstancePtr()->playSoundSpecific(kErrorGroup, kErrorSound, 1.0f);
    // The wrong tap may itself begin a code: it counts as that code's first.
    if (index == RESET_ORDER[0]) {
        mSequence = SEQ_RESET;
        mMatched = 1;
    } else if (index == VERSION_ORDER[0]) {
        mSequence = SEQ_VERSION;
        mMatched = 1;
    }
}

void Screen_SettingsReset::_sequenceCompleted(int sequence) {
    if (sequence == SEQ_RESET) {
        openDialogue(1, "ARE_YOU_SURE", "CANNOT_BE_UNDONE", kConfirmDialogueId);
    } else {
        ScreenSettings::goDebugMenu(true);
    }
}

void Screen_SettingsReset::_resetGame() {
    // What the performance test measured belongs to the device, not to the
    // progress: it is carried over into the fresh database.
    const int graphics = GameSettings::readSetting("Graphics", -1);
    const int framerate = GameSettings::readSetting("TargetFramerate", -1);
    // The shell swaps the database and reopens it before this returns.
    settingsResetBroadcast(MID_ResetDatabase);
    Quendal::AchievementManager::getInstancePtr()->resetAchievementProgress();
    settingsResetBroadcast(MID_FacebookLogout);
    settingsResetBroadcast(MID_TwitterLogout);
    // The age survives the reset, or the age gate would ask again at the next
    // launch; the fresh database may predate the row.
    GameSettings::writeOrAddPlayerValue("EDOB", GameSettings::currentAge);
    if (graphics >= 0) GameSettings::writeOrAddSetting("Graphics", graphics);
    if (framerate >= 0) GameSettings::writeOrAddSetting("TargetFramerate", framerate);
    // The settings page shows the switches held in memory: they follow the
    // fresh rows now, not at the next launch.
    GameSettings::reloadStoredSwitches();
    GameSettings::currentLevelPackIndex = -1;
    GameSettings::currentLevelIndex = -1;
    GameSettings::currentLevelPackName.clear();
    openDialogue(0, "RESET", "GAME_IS_RESET", kNoticeDialogueId);
}

bool Screen_SettingsReset::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx(kScreenSettingsResetTag, message);
    const PropertyList& props = message.mProperties;
    // -1 fits neither dialogue. A default of 0 would equal kConfirmDialogueId, and a yes without
    // an id would then erase the progress.
    const int id = props.keyExists("ID") ? props["ID"].asInt() : -1;
    if (message.mID == MID_DialogueYes && id == kConfirmDialogueId) {
        _resetGame();
        return true;
    }
    // Follows _resetGame(), which opened this notice. The language has to be stored again because
    // the database that held it was replaced.
    if (message.mID == MID_DialogueThirdButton && id == kNoticeDialogueId) {
        GameSettings::setLanguageInDB();
        mBackCountdown = kBackDelayFrames;
        return true;
    }
    return false;
}

}  // namespace Tovik
