/*
 * Runs a sliding panel of toggles that rewrite the player's saved progress through SQL updates and
 * broadcast messages. The properties passed in choose the layout, so they must be read before
 * enter() starts loading it; the load callback then fills labels, hides unused toggles and asks
 * for build information, which comes back through messageRx. Each update advances one signed
 * timer: positive while the panel comes in, zero at rest, negative while it leaves. Toggles have
 * no effect of their own until _apply reads them, and the screen stack is refreshed after that.
 */
#include "Screens/Screen_DebugMenu.h"

#include "Achievements/Achievement.h"
#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/ScreenCoord.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Tovik {

using Quendal::DatabaseManager;
using Quendal::Property;
using Quendal::PropertyList;
using Quendal::ScreenCoord;
using Quendal::Vector2;
using Quendal::Widget;

namespace {

const char* const kScreenDebugMenuTag = "TOVIK";
// Used solely as the database ID in queries; the storyline number 1000 tested in _apply is a
// separate value that happens to be equal.
const int kDebugMenuMainDatabase = 1000;
// These IDs are plain numbers local to this code, so they must stay equal to the ones used by
// whatever answers or acts on the messages.
const int kMidRequestBuildInfo = 1021;
const int kMidNotifyBuildInfo = 1022;
const int kMidResetDatabase = 1032;
const float kDebugMenuPi = 3.14159265358979f;

// Sends under MC_GENERAL, the same category the screen registers for in its constructor.
void debugMenuBroadcast(int id, const PropertyList& props = PropertyList()) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = props;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Both set and where are raw SQL fragments with nothing bound. The callers here pass only constant
// text; a value read from data would need a bound parameter, as _apply does for EventValue.
void runUpdate(const std::string& table, const std::string& set, const std::string& where = std::string()) {
    DatabaseManager::queryDatabase(kDebugMenuMainDatabase, DatabaseManager::constructUpdateQuery(table, set, where));
}

}  // namespace

Screen_DebugMenu::Screen_DebugMenu() : ZQScreen(ST_DebugMenu), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

Screen_DebugMenu::~Screen_DebugMenu() = default;

// A label's ID is its toggle's ID plus 20, so 443 describes what _apply does for toggle 423. The
// wording by storyline has to follow the branches there. An ID without a case yields an empty
// text, which makes _finishedLoadingWidgets hide the row.
std::string Screen_DebugMenu::shortcutText(int labelId, int storyline) {
    switch (labelId) {
        case 440: return "Reset Database.";
        case 441: return "Unlock all levels.";
        case 442: return "Trignome all levels.";
        case 443:
            return storyline == 1000 ? "Unlock all collectibles." : "Complete all challenges and unlock bonus levels.";
        case 444:
            if (storyline == 1001) return "Unlock all evil objects.";
            if (storyline == 1002) return "Unlock all agent collectibles.";
            return "Unlock all achievements.";
        case 445: return "Show finger dot.";
        case 446: return "Complete all bonus levels";
        default: return std::string();
    }
}

// Half a cosine wave over the timer's distance from zero, with the sign ignored so that both
// directions share one curve. A timer of 0.25 gives x = 1 and a result of 1; 0.125 gives 0.5; 0
// gives 0. The factor 4 is the inverse of kSlideTime, so the two must change together, and larger
// distances stay clamped at 1.
float Screen_DebugMenu::ease(float timer) {
    const float x = 4.0f * std::fabs(timer);
    const float a = x <= 0.0f ? 0.0f : (x >= 1.0f ? kDebugMenuPi : kDebugMenuPi * x);
    return 0.5f - 0.5f * std::cos(a);
}

// For ReloadFonts the mere presence of the key counts, whatever its value. ShowVersion must be 1,
// and a list without it sets the flag back to false.
void Screen_DebugMenu::loadPropertyList(const PropertyList& props) {
    if (props.keyExists("ReloadFonts")) GameSettings::reloadGameFonts();
    const Property* show = props.getValueForKey("ShowVersion");
    mShowVersion = show != nullptr && show->asInt() == 1;
}

void Screen_DebugMenu::enter() {
    PropertyList pageView;
    pageView.setValueForKey("Event", "page_view");
    pageView.setValueForKey("location", "screen_debug_menu");
    debugMenuBroadcast(MID_LogAnalyticsEvent, pageView);
    Quendal::WidgetHelper::loadWidgetsXML(mShowVersion ? kVersionLayout : kLayout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_DebugMenu::_finishedLoadingWidgets));
}

// Anything but a result of 1 leaves the widgets untouched and sends no build information request.
void Screen_DebugMenu::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf(kScreenDebugMenuTag, Quendal::Logger::SEV_ERROR, "debug menu: layout did not load\n");
        return;
    }
    Widget* panelWidget = mWidgetMgr->getWidget(W_PANEL);
    auto* panel = panelWidget != nullptr && panelWidget->mWidgetType == Quendal::WT_GROUP
                      ? static_cast<Quendal::Widget_Group*>(panelWidget)
                      : nullptr;
    // Makes the widgets numbered 401 to 500 members of the panel, because _slide offsets only the
    // panel itself. IDs absent from the layout are skipped.
    if (panel != nullptr) {
        for (int id = 401; id <= 500; ++id) {
            if (Widget* member = mWidgetMgr->getWidget(id)) panel->addWidget(member);
        }
    }
    // Stops at 448, so labels 449 and 450 keep the text the layout gave them. The texts must be
    // set before the next loop, which decides by them what to hide.
    for (int id = W_FIRST_TEXT; id <= 448; ++id) {
        Widget* widget = mWidgetMgr->getWidget(id);
        if (widget != nullptr && widget->mWidgetType == Quendal::WT_LABEL) {
            static_cast<Quendal::Widget_Label*>(widget)->setText(shortcutText(id, GameSettings::currentStoryline));
        }
    }
    for (int toggleId = W_FIRST_TOGGLE; toggleId <= W_LAST_TOGGLE; ++toggleId) {
        Widget* toggle = mWidgetMgr->getWidget(toggleId);
        Widget* label = mWidgetMgr->getWidget(toggleId + 20);
        if (toggle == nullptr || label == nullptr) continue;
        // The label decides the row's height; the toggle keeps its own X and takes over the
        // label's Y.
        toggle->setLocalPosition(Vector2(toggle->getLocalPosition().X, label->getLocalPosition().Y));
        const bool empty = label->mWidgetType != Quendal::WT_LABEL ||
                           static_cast<Quendal::Widget_Label*>(label)->mText.empty();
        if (empty) {
            toggle->mVisible = false;
            label->mVisible = false;
        }
    }
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, W_FIRST_TEXT, W_LAST_TEXT, -1);
    Widget* finger = mWidgetMgr->getWidget(W_FINGER_DOT);
    // Shows the current setting on the toggle. _apply copies this toggle back into the setting, so
    // without the preset, applying any other shortcut would switch the finger dot off.
    if (finger != nullptr && finger->mWidgetType == Quendal::WT_TOGGLE && GameSettings::showFingerTexture) {
        static_cast<Quendal::Widget_Toggle*>(finger)->setOn(true);
    }
    Widget* title = mWidgetMgr->getWidget(W_TITLE);
    if (title != nullptr && title->mWidgetType == Quendal::WT_LABEL) {
        static_cast<Quendal::Widget_Label*>(title)->setTileAnimation(TK::LINES_TILE_SPEED);
    }
    PropertyList verbose;
    verbose.setValueForKey("verbose", 1);
    debugMenuBroadcast(kMidRequestBuildInfo, verbose);
}

// Only the build information answer is consumed; other IDs are logged and declined.
bool Screen_DebugMenu::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx("Screen_DebugMenu", message);
    if (message.mID != kMidNotifyBuildInfo) return false;
    _showVersion(message.mProperties);
    return true;
}

void Screen_DebugMenu::_showVersion(const PropertyList& answer) {
    // Stays -1, and is shown as such, when the Settings table has no DatabaseVersion row.
    int version = -1;
    {
        Quendal::DatabaseIterator rows(kDebugMenuMainDatabase,
                                       "SELECT Value FROM Settings WHERE Name='DatabaseVersion'");
        if (rows.next()) version = rows.getIntAtIndex(0);
    }
    const Property* info = answer.getValueForKey("buildInfo");
    const Property* text = answer.getValueForKey("version");
    Widget* label = mWidgetMgr->getWidget(W_VERSION);
    // A layout without label 500 ends here, so the answer may arrive in either variant. Missing
    // properties below become empty lines.
    if (label == nullptr || label->mWidgetType != Quendal::WT_LABEL) return;
    static_cast<Quendal::Widget_Label*>(label)->setText((info != nullptr ? info->asString() : std::string()) + "\n" +
                                                        (text != nullptr ? text->asString() : std::string()) +
                                                        "\nDB Version: " + std::to_string(version));
}

void Screen_DebugMenu::update(float dt, bool) {
    mWidgetMgr->update(dt);
    _slide(dt);
}

// Moves the panel by the difference between two ease values, so the steps add up to one full
// distance at any frame rate. With dt = 0.125, coming in takes two steps: 1 - 0.5, then 0.5 - 0.
// Leaving yields the same amounts negated, which retraces the path as long as the panel's extent
// and the screen size stay the same.
void Screen_DebugMenu::_slide(float dt) {
    // The exact comparison holds because both directions end by assigning a clamped 0.
    if (mSlideTimer == 0.0f) return;
    Widget* panel = mWidgetMgr->getWidget(W_PANEL);
    const float t = mSlideTimer;
    float next = 0.0f;
    float amount = 0.0f;
    if (t > 0.0f) {
        next = std::max(t - dt, 0.0f);
        amount = ease(t) - ease(next);
    } else {
        next = t + dt;
        // A long frame may overshoot: -0.25 plus 0.3 is cut to 0, and the remaining distance is
        // covered in this one step. Reaching zero is also what pops the screen.
        if (next >= 0.0f) {
            next = 0.0f;
            Quendal::ScreenManager::popScreen(false);
            Quendal::ScreenManager::commitScreenChanges();
        }
        amount = ease(next) - ease(t);
    }
    // Stored before the panel check, so the timer runs out and the menu can still close without a
    // panel.
    mSlideTimer = next;
    if (panel == nullptr) return;
    const Vector2 scale = panel->getWorldScale();
    const Vector2 extent(panel->mBaseSize.X * scale.X, panel->mBaseSize.Y * scale.Y);
    // The full travel: on a screen 1024 wide, a panel of 600 by 400 moves by (424, -400) when
    // coming in.
    const Vector2 d(ScreenCoord::sScreenSize.X - extent.X, -extent.Y);
    panel->applyPositionOffset(Vector2(d.X * amount, d.Y * amount));
}

// A missing widget or one of another type counts as off, so its shortcut is skipped.
bool Screen_DebugMenu::_isOn(int toggleId) {
    Widget* toggle = mWidgetMgr->getWidget(toggleId);
    return toggle != nullptr && toggle->mWidgetType == Quendal::WT_TOGGLE &&
           static_cast<Quendal::Widget_Toggle*>(toggle)->isOn();
}

void Screen_DebugMenu::_apply() {
    const int story = GameSettings::currentStoryline;
    PropertyList refresh;
    // Handled first, because a reset requested after the other shortcuts could wipe out what they
    // wrote. The language returns to the system's, hence the font reload passed on to the refresh.
    if (_isOn(W_RESET_DATABASE)) {
        debugMenuBroadcast(kMidResetDatabase);
        Quendal::TextManager::mCurrentLanguage = Quendal::Language(GameSettings::systemLanguage);
        debugMenuBroadcast(MID_LanguageChanged);
        Quendal::AchievementManager::getInstancePtr()->resetAchievementProgress();
        refresh.setValueForKey("ReloadFonts", 1);
    }
    if (_isOn(W_UNLOCK_LEVELS)) {
        // Leaves out only the pack LP_BONUS; rows of LP_AGENTS_BONUS and LP_BONUS_ZORB are changed
        // as well.
        runUpdate("LevelInfo", "Unlocked=1", "PackName<>'LP_BONUS'");
        runUpdate("LevelInfo", "TimesPlayed=1", "PackName<>'LP_BONUS'");
        runUpdate("LevelPackInfo", "Unlocked=1", "ID>=0");
    }
    if (_isOn(W_THREE_STARS)) {
        DatabaseManager::updateEntry("LevelInfo", "Stars=3", "");
        DatabaseManager::updateEntry("PlayerData", "EventValue=1", "EventName='RateMePromptEligible'");
        // The stored value is one less than the sum of all finishes: a total of 12 writes 11.
        const int finished = DatabaseManager::sumColAsInt("TimesFinished", "LevelInfo", "");
        DatabaseManager::updateEntry(DatabaseManager::firstEntryInMap(), "PlayerData", "EventValue=?",
                                     "EventName='RateMePromptNumToPrompt'",
                                     {Quendal::DatabaseValue((long long)finished - 1)});
    }
    // What toggles 423 and 424 do depends on the storyline, and a storyline other than these three
    // changes nothing.
    if (_isOn(W_STORY_COMPLETE)) {
        if (story == 1002) {
            runUpdate("AgentsChallengeInfo", "Completed=1");
            runUpdate("LevelInfo", "TimesFinished=1, TimesPlayed=1", "PackName='LP_AGENTS_BONUS'");
        } else if (story == 1001) {
            runUpdate("ZorbChallengeInfo", "Completed=1");
            runUpdate("LevelInfo", "TimesFinished=1, TimesPlayed=1", "PackName='LP_BONUS_ZORB'");
        } else if (story == 1000) {
            runUpdate("CollectibleInfo", "Unlocked=1");
        }
    }
    if (_isOn(W_STORY_UNLOCK)) {
        if (story == 1002) {
            runUpdate("AgentsCollectibleInfo", "Unlocked=1");
        } else if (story == 1001) {
            runUpdate("EvilObjectInfo", "Unlocked=1");
        } else if (story == 1000) {
            Quendal::AchievementManager* achievements = Quendal::AchievementManager::getInstancePtr();
            // Serves as a sorted set: repeated IDs are reported once, and reporting starts only
            // after the walk over the achievements has ended.
            std::map<std::string, bool> ids;
            for (const Quendal::Achievement& achievement : achievements->getAchievements()) ids[achievement.mID] = true;
            for (const auto& entry : ids) achievements->reportAchievement(entry.first, 100.0f, true);
        }
    }
    if (_isOn(W_BONUS_LEVELS)) {
        // In storylines 1001 and 1002 this repeats an update of toggle 423; it writes constants,
        // so running both gives the same rows.
        const char* pack = story == 1002   ? "LP_AGENTS_BONUS"
                           : story == 1001 ? "LP_BONUS_ZORB"
                           : story == 1000 ? "LP_BONUS"
                                           : nullptr;
        if (pack != nullptr) {
            runUpdate("LevelInfo", "TimesFinished=1, TimesPlayed=1", std::string("PackName='") + pack + "'");
        }
    }
    // Unlike the shortcuts above, this runs on each apply and copies the off state too.
    GameSettings::showFingerTexture = _isOn(W_FINGER_DOT);
    ScreenSettings::refreshStack(refresh, 1, true);
}

void Screen_DebugMenu::handleEvent(int widgetId, const Widget::WidgetActionRet&, Widget*) {
    if (widgetId == W_APPLY) {
        _apply();
    } else if (widgetId == W_BACK) {
        backKeyPressed();
    } else if (widgetId == W_NEXT_LANGUAGE) {
        GameSettings::nextLanguage();
        PropertyList refresh;
        // The language is switched first, so the fonts reloaded through loadPropertyList belong to
        // the new one.
        refresh.setValueForKey("ReloadFonts", 1);
        ScreenSettings::refreshStack(refresh, 0, false);
    }
}

void Screen_DebugMenu::draw(int layer) {
    if (layer == 0) return;
    _drawWidgets();
}

void Screen_DebugMenu::backKeyPressed() {
    // Ignored while the panel moves. mLeaving covers the moment after sliding out, when the timer
    // is 0 again and another press would start a second pop.
    if (mSlideTimer != 0.0f || mLeaving) return;
    mLeaving = true;
    mSlideTimer = -kSlideTime;
}

}  // namespace Tovik
