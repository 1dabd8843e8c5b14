/*
 * Runs the settings page: it loads the layout, shows the current state of the switches and carries
 * out taps. Control goes from enter through the layout load to _finishedLoadingWidgets, which
 * fills in the widgets; after that handleEvent either leaves for another screen or passes the id
 * to _handleAudioToggles. One table ties each switch's widget id to its setting, so display,
 * storage and analytics work from the same entry. The toggle functions take the widget manager as
 * a parameter, so they also work on widgets that are not this page's. loadPropertyList must run
 * before the layout callback for its content query to take effect.
 */
#include "Screens/Screen_Settings.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_MenuBackground.h"
#include "Flow/VoiceController.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"

namespace Tovik {

using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::SoundManager;
using Quendal::TextManager;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;
using Quendal::Widget_Toggle;

namespace {

const char* const kScreenSettingsTag = "SVK";
const char* const kSettingsLayout = "/Tovik/Data/SN_Settings.xml";
const int kSettingsClickGroup = 10;
// The voice location heard when voice is switched on.
const int kLevelEventLocation = 8;

// One switch: its widget, its stored row, its running static and the
// analytics types of its two directions.
struct AudioSwitch {
    int widgetId;
    const char* row;
    // Points at the live GameSettings static, so a read through it gives the state of the moment,
    // not a copy taken at start-up.
    bool* on;
    const char* typeOn;
    const char* typeOff;
};

// Entries are found by widgetId, so their order only sets the order of refreshing. A new switch
// needs an entry here and a case in _handleAudioToggles, whose default branch would otherwise
// treat it as subtitles.
const AudioSwitch kSwitches[] = {
    {.widgetId = Screen_Settings::W_SOUND, .row = "AudioOn", .on = &GameSettings::soundOn, .typeOn = "audio_on",
     .typeOff = "audio_off"},
    {.widgetId = Screen_Settings::W_MUSIC, .row = "MusicOn", .on = &GameSettings::musicOn, .typeOn = "music_on",
     .typeOff = "music_off"},
    {.widgetId = Screen_Settings::W_VOICE, .row = "VoiceOn", .on = &GameSettings::voiceOn, .typeOn = "voice_on",
     .typeOff = "voice_off"},
    {.widgetId = Screen_Settings::W_SUBTITLES, .row = "SubtitlesOn", .on = &GameSettings::subtitlesOn,
     .typeOn = "subtitles_on", .typeOff = "subtitles_off"},
};

// Gives null when the manager or the widget is missing or the type tag differs. The tag is
// compared first because static_cast checks nothing itself; the caller must pass the tag that
// belongs to T.
template <class T>
T* widgetOfType(Quendal::WidgetManager* widgets, int id, Quendal::WidgetType type) {
    Widget* widget = widgets != nullptr ? widgets->getWidget(id) : nullptr;
    return widget != nullptr && widget->mWidgetType == type ? static_cast<T*>(widget) : nullptr;
}

void settingsBroadcast(int id) {
    Quendal::BroadcastManager::getInstancePtr()->messageTx(Quendal::Message(Quendal::MC_GENERAL, id));
}

void logSettingsChange(const char* type) {
    Quendal::Message message(Quendal::MC_GENERAL, MID_LogAnalyticsEvent);
    message.mProperties.setValueForKey("Event", "game_action");
    // The text "NULL", not a null pointer.
    message.mProperties.setValueForKey("player_id", "NULL");
    message.mProperties.setValueForKey("context", "settings");
    message.mProperties.setValueForKey("action", "change");
    message.mProperties.setValueForKey("type", type);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Storyline 1001 gives group 4 and 1002 gives group 8; any other value falls back to group 0.
int storyMusicGroup() {
    switch (GameSettings::currentStoryline) {
        case 1001: return 4;
        case 1002: return 8;
        default: return 0;
    }
}

void settingsClick() { SoundManager::getInstancePtr()->playSoundFromGroup(kSettingsClickGroup, 1.0f, 1.0f); }

// Switching on lifts a pause as well as restoring the volume; switching off only takes the volume
// to zero.
void switchSound(bool on) {
    SoundManager* sound = SoundManager::getInstancePtr();
    if (on) {
        sound->setSoundsPaused(false);
        sound->setSoundVolume(TK::SFX_VOL);
    } else {
        sound->setSoundVolume(0.0f);
    }
    // Heard on the way off too, at the volume just set: the tap still answers.
    settingsClick();
    GameSettings::soundOn = on;
}

// Off mutes, stops the track and returns early, without a click. On stops whatever is still
// playing before the volume goes up, so the old track is not heard at the new level.
void switchMusic(bool on, bool startMusic) {
    SoundManager* sound = SoundManager::getInstancePtr();
    if (!on) {
        sound->setMusicVolume(0.0f);
        if (sound->isMusicPlaying()) sound->stopMusic();
        GameSettings::musicOn = false;
        return;
    }
    settingsClick();
    if (sound->isMusicPlaying()) sound->stopMusic();
    sound->setMusicVolume(TK::MUSIC_VOL);
    if (startMusic) sound->playMusicFromGroup(storyMusicGroup(), false);
    GameSettings::musicOn = true;
    // Called once musicOn holds its new value, so the mute status is not worked out from the old
    // one.
    sound->updateMusicMuteStatus();
}

void switchVoice(bool on) {
    SoundManager* sound = SoundManager::getInstancePtr();
    if (!on) {
        sound->setVoiceVolume(0.0f);
        GameSettings::voiceOn = false;
        return;
    }
    // The sample line is looked up by pack; in the menus there is none.
    if (ScreenManager::getScreenWithName(ST_Game) == nullptr) GameSettings::currentLevelPackIndex = 0;
    // Raised before the sample line is asked for, which would otherwise start at the zero volume
    // left by switching off.
    sound->setVoiceVolume(TK::VOICE_VOL);
    VoiceController::getInstancePtr()->notifyEvent(kLevelEventLocation, "got_gnome", false, true, 0.0f);
    GameSettings::voiceOn = true;
}

void switchSubtitles(bool on) {
    GameSettings::subtitlesOn = on;
    if (on) {
        NotificationSingleton::getInstancePtr()->showSubtitle(TextManager::getString("SUBTITLES_ON"), 2.0f,
                                                              Quendal::Color(0, 0, 0, 255));
    }
}

}  // namespace

Screen_Settings::Screen_Settings() : ZQScreen(ST_Settings), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

Screen_Settings::~Screen_Settings() = default;

void Screen_Settings::loadPropertyList(const PropertyList& props) {
    if (props.keyExists("ReloadFonts")) GameSettings::reloadGameFonts();
    // Only noted here; _finishedLoadingWidgets acts on it once the load has reported back.
    if (props.keyExists("QueryVOSK")) mQueryContentService = true;
}

void Screen_Settings::enter() {
    // The cast gives null when the backdrop is not there, and the page then opens without touching
    // it. The type is set first so that the backdrop's enter already runs with it.
    if (auto* backdrop = dynamic_cast<Screen_MenuBackground*>(ScreenManager::getScreenWithName(ST_MenuBackground))) {
        backdrop->setScreenType(ST_Hub);
        backdrop->enter();
    }
    _buildUI();
}

void Screen_Settings::exit() {}

void Screen_Settings::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(kSettingsLayout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Settings::_finishedLoadingWidgets));
}

void Screen_Settings::_finishedLoadingWidgets(void* result) {
    // The profile page hears the answer; asked whatever the layout did.
    settingsBroadcast(MID_RequestDropboxLoggedIn);
    // The result is read as a pointer to an int, where 1 means loaded. Null or any other number
    // takes the error branch and leaves the widgets alone.
    if (result != nullptr && *static_cast<int*>(result) == 1) {
        _updateAudioButtons(mWidgetMgr);
        if (auto* language = widgetOfType<Widget_PushButton>(mWidgetMgr, W_LANGUAGE, Quendal::WT_PUSH_BUTTON)) {
            // The airplane reads as "language" whatever language the caption is in.
            language->mCaption = "\u2708 " + TextManager::getString("LANGUAGE_BUTTON");
            language->_resizeFont();
        }
        // Follows the text changes above, so the scaling sees the final ON/OFF labels and language
        // caption.
        ScreenSettings::setTextToSmallestScale(mWidgetMgr, 0, mWidgetMgr->getHighestWidgetId(), 1);
        // False marks a language change still to be completed. Setting it to true here keeps the
        // broadcast from going out again on later visits.
        if (!GameSettings::finishChangingLanguage) {
            settingsBroadcast(MID_ShowNotifications);
            GameSettings::finishChangingLanguage = true;
        }
    } else {
        Quendal::Logger::printf(kScreenSettingsTag, Quendal::Logger::SEV_ERROR, "Settings: layout %s did not load\n",
                                kSettingsLayout);
    }
    // Stands outside the success branch, so a requested query goes ahead even without a layout.
    // The row is written before the broadcast; the other way round, the check could still meet the
    // old date.
    if (mQueryContentService) {
        // Due at once: the next content check runs now.
        Quendal::DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, "PlayerData", "EventValue = ?",
                                              "EventName = ?",
                                              {Quendal::DatabaseValue(0),
                                               Quendal::DatabaseValue(std::string("DateOfNextVOSKCheck"))});
        settingsBroadcast(MID_CheckContentCatalog);
        settingsBroadcast(MID_RequestDownloadAvailable);
    }
}

void Screen_Settings::update(float dt, bool) { mWidgetMgr->update(dt); }

void Screen_Settings::draw(int layer) {
    // The whole page belongs to one layer; drawing on other values would paint the widgets more
    // than once.
    if (layer == 1) _drawWidgets();
}

void Screen_Settings::backKeyPressed() {
    // Both the back key and the W_BACK button arrive here. The flag lets only the first press
    // through, so a quick second one cannot ask for the hub again.
    if (mBackKeyUsed) return;
    mBackKeyUsed = true;
    ScreenSettings::goHub(false, PropertyList());
}

void Screen_Settings::handleEvent(int widgetId, const Widget::WidgetActionRet&, Widget*) {
    switch (widgetId) {
        case W_BACK: backKeyPressed(); return;
        case W_LANGUAGE: ScreenSettings::goSettingsLanguages(true); return;
        case W_PROFILE:
            ScreenSettings::goSettingsProfile(true);
            logSettingsChange("profile");
            return;
        case W_CREDITS:
            ScreenSettings::goCredits(true);
            logSettingsChange("credits");
            return;
        // Ids that belong to no switch are ignored there. The true lets music start as soon as it
        // is switched on.
        default: _handleAudioToggles(widgetId, mWidgetMgr, true); return;
    }
}

bool Screen_Settings::messageRx(const Quendal::Message&) { return false; }

void Screen_Settings::_updateAudioButtons(Quendal::WidgetManager* widgets) {
    // Refreshes the whole set, not just the tapped switch. A missing toggle skips only its own
    // entry. The label id is derived: music's 111 + 200 gives 311.
    for (const AudioSwitch& entry : kSwitches) {
        auto* toggle = widgetOfType<Widget_Toggle>(widgets, entry.widgetId, Quendal::WT_TOGGLE);
        if (toggle == nullptr) continue;
        toggle->setOn(*entry.on);
        _updateToggleLabel(toggle,
                           widgetOfType<Widget_Label>(widgets, entry.widgetId + W_LABEL_OFFSET, Quendal::WT_LABEL));
    }
}

void Screen_Settings::_updateToggleLabel(Widget_Toggle* toggle, Widget_Label* label) {
    if (toggle == nullptr || label == nullptr) return;
    if (toggle->isOn()) {
        label->setText(TextManager::getString("ON"));
        label->mHAlign = Widget_Label::HA_RIGHT;
    } else {
        label->setText(TextManager::getString("OFF"));
        label->mHAlign = Widget_Label::HA_LEFT;
    }
    // Comes after both text and alignment are set, so the label is placed from the new values.
    label->_setTextTopLeft();
}

void Screen_Settings::_handleAudioToggles(int widgetId, Quendal::WidgetManager* widgets, bool startMusic) {
    const AudioSwitch* entry = nullptr;
    for (const AudioSwitch& candidate : kSwitches) {
        if (candidate.widgetId == widgetId) entry = &candidate;
    }
    if (entry == nullptr) return;
    // Sound and music act on the sound manager directly, so it is brought up first if it is not
    // initialized; the other two switches skip this.
    if ((widgetId == W_SOUND || widgetId == W_MUSIC) && !SoundManager::getInstancePtr()->mIsInitialized) {
        GameSettings::reinitializeSoundManager();
    }
    // Taken once, before the switch functions overwrite the static; the event and the stored row
    // rely on this copy. With musicOn true, a tap on 111 gives on = false: the music stops,
    // "music_off" is logged, MusicOn is stored as 0 and label 311 reads OFF.
    const bool on = !*entry->on;
    switch (widgetId) {
        case W_SOUND: switchSound(on); break;
        case W_MUSIC: switchMusic(on, startMusic); break;
        case W_VOICE: switchVoice(on); break;
        default: switchSubtitles(on); break;
    }
    logSettingsChange(on ? entry->typeOn : entry->typeOff);
    GameSettings::writeOrAddSetting(entry->row, on ? 1 : 0);
    // Must come last, because it reads the statics just changed.
    _updateAudioButtons(widgets);
}

}  // namespace Tovik
