/*
 * Builds the scrolling list of a storyline's challenges, three challenges and a bonus level to a
 * group, and turns taps into level starts or downloads. When the layout is loaded, the rows are
 * read from the database, the hidden template widgets are held in mTemplates, and _buildGroup()
 * copies them once per group, each time further down. _buildScroller() has to come after that,
 * since it gathers the finished copies by their ids. The copied buttons are the keys of
 * mChallengeButtons and mBonusLevels, where handleEvent() looks up what to play. GameSettings
 * carries the storyline in and the last tapped button over to the next visit.
 */
#include "Screens/Screen_Challenges.h"

#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "Messaging/BroadcastManager.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseValue;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::StringHelper;
using Quendal::TextManager;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

namespace {

const char* const kScreenChallengesTag = "SVK";
const int kStoryZorb = 1001;
const int kStoryAgents = 1002;
// A group is locked in any state other than installed, but a tap on its download button opens the
// download screen only in the state below.
const int kPackInstalled = 2;
const int kPackNeedsDownload = 1;
// _buildScroller() moves widgets with ids in this range into the list. A new kind of copy needs
// ids inside it, or it will stay put while the rest scrolls.
const int kFirstListId = 8011;
const int kLastListId = 9299;
const int kLastDownloadButton = 9099;

// The numbers index the column name tables. As read here, challenge column 0 is the id, 2 the
// completed flag, 3 the level's name and 7 the text key. Level column 0 gives the order, 1 the
// title key, 2 the file name, 3 the pack, 5 the opened flag, and 7 a number that is above zero for
// a finished level.
const std::string& challengeColumn(int i) { return TK::ChallengeInfoColumns[i]; }
const std::string& levelColumn(int i) { return TK::LevelInfoColumns[i]; }

void broadcast(int id, const PropertyList& properties) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Wider screens read larger text: 1 up to 320 points, at most 2 from 768.
float widthFactor() {
    const float w = Quendal::ScreenCoord::sScreenSize.X;
    // At 544 points this gives 1 + 224 / 448 = 1.5. At 1024 the fraction would be about 1.57, and
    // the cap holds the result at 2.
    return w > 320.0f ? 1.0f + std::min(1.0f, (w - 320.0f) / 448.0f) : 1.0f;
}

// The languages whose glyphs run wide get smaller entries, Japanese the
// smallest (half the line: 10.5 pixels on the phone).
float languageFactor() {
    // The tests below use raw language numbers, so they depend on the order of that enumeration.
    const int language = int(TextManager::mCurrentLanguage);
    if (language == 9) return 0.5f;
    if (language >= 10 && language <= 14) return 0.6f;
    return 0.7f;
}

// A font whose line height is not positive counts as missing, because the list's scale is found by
// dividing by that height.
Quendal::BitmapFont* normalFont() {
    Quendal::BitmapFont* font = Quendal::FontManager::getInstancePtr()->getFont("normal");
    return font != nullptr && font->getLineHeight() > 0.0f ? font : nullptr;
}

// Re-breaks the label's text at that scale into the width; without the font
// the text stays whole.
void rewrap(Widget_Label* label, float scale, float width) {
    // This works on the text the label already has, so setText() must come first.
    if (Quendal::BitmapFont* font = normalFont()) label->setText(font->wrapString(label->getText(), scale, width));
}

// The scale an entry's text is drawn at, its text wrapped for it. Entries
// stand one under another with no room between them: a description that
// needs more lines than the entry holds at the list's scale is drawn smaller,
// so it never runs into the entry below. Without the font the text stays whole.
float fitEntry(Widget_Label* entry, float scale) {
    Quendal::BitmapFont* font = normalFont();
    if (font == nullptr) return scale;
    float fitted = scale;
    // fitted goes in as the list's scale and comes back as the scale the text was wrapped for; the
    // caller must draw at that scale, or the line breaks no longer match the entry's width.
    entry->setText(font->wrapStringInSize(fitted, entry->getText(), scale, entry->getSize()));
    return fitted;
}

void fontOf(Widget* widget, const char* name) { widget->setFont(name); }

// A finished agents level gives "/Tovik/Textures/ui_lev_icon_1_pufkin.png", an unfinished one of
// the other storyline "/Tovik/Textures/zorb_ui_lev_icon_0_pufkin.png".
std::string bonusIcon(bool finished, bool agents) {
    return std::string("/Tovik/Textures/") + (agents ? "" : "zorb_") + "ui_lev_icon_" + (finished ? "1" : "0") +
           "_pufkin.png";
}

}  // namespace

Screen_Challenges::Screen_Challenges()
    : Screen_ScrollGroup(ST_Challenges), Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    // A second finger may scroll while the first rests on a button.
    mWidgetMgr->mMultiTouch = true;
    // The storyline is read here once for the panel, while the other methods read it again when
    // they run. It has to be set before the screen is made and stay the same while it is up, or
    // the panels and the rest would not match.
    mPanelTexture = GameSettings::currentChallengeStoryLine == kStoryAgents
                        ? "/Tovik/Textures/ui_agents_challenge_frame.png"
                        : "/Tovik/Textures/zorb_challenge_panel.webp";
}

Screen_Challenges::~Screen_Challenges() = default;

std::string Screen_Challenges::challengeTable() {
    switch (GameSettings::currentChallengeStoryLine) {
        case kStoryZorb: return "ZorbChallengeInfo";
        case kStoryAgents: return "AgentsChallengeInfo";
        // An empty name makes _finishedLoadingWidgets() skip the query and end with no rows.
        default: return "";
    }
}

// Nothing is taken from the properties; what the screen shows is chosen by GameSettings.
void Screen_Challenges::loadPropertyList(const PropertyList& /*properties*/) {}

void Screen_Challenges::exit() {}

void Screen_Challenges::draw(int layer) { Screen_ScrollGroup::draw(layer); }

void Screen_Challenges::enter() {
    // Touches are shut off in the widget manager and events by mInputLocked. update() opens both
    // together once the transition has run out.
    mWidgetMgr->ReadyForUserTouches(false);
    mInputLocked = true;
    Screen_ScrollGroup::enter();
    PropertyList view;
    view.setValueForKey("Event", "page_view");
    view.setValueForKey("location", "screen_challenges");
    broadcast(MID_LogAnalyticsEvent, view);
    // The pattern moves only vertically, at three times the common speed.
    mTileSpeed = Vector2(0.0f, 3.0f * TK::LINES_TILE_SPEED.Y);
    _buildUI();
    if (GameSettings::tovikLevel2Challenge) GameSettings::game2challenge = true;
    // What the level and the menus before left behind is not needed here.
    Quendal::CharacterManager::getInstancePtr()->flush();
    Quendal::TextureManager::getManager()->memoryWarning(false);
}

void Screen_Challenges::_buildUI() {
    const char* path = GameSettings::currentChallengeStoryLine == kStoryAgents ? "/Tovik/Data/SN_Challenges_Agents.xml"
                                                                               : "/Tovik/Data/SN_Challenges.xml";
    Quendal::WidgetHelper::loadWidgetsXML(path, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Challenges::_finishedLoadingWidgets));
}

bool Screen_Challenges::_packNeedsDownload() const {
    const int story = GameSettings::currentChallengeStoryLine;
    // Any state but installed counts as needing the download. A storyline without a pack of its
    // own never does.
    if (story == kStoryZorb) return GameSettings::getZorbPackStateInDB() != kPackInstalled;
    if (story == kStoryAgents) return GameSettings::getAgentsPackStateInDB() != kPackInstalled;
    return false;
}

// ---------------------------------------------------------------------------
// Building

void Screen_Challenges::_finishedLoadingWidgets(void* result) {
    // The loader reports success as the number 1 behind the pointer. With anything else there are
    // no widgets to copy from, so the list is not built.
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Logger::printf(kScreenChallengesTag, Logger::SEV_ERROR, "Screen_Challenges: the list layout did not load\n");
        return;
    }
    _setupWidgets();
    const std::string table = challengeTable();
    std::vector<Row> rows;
    if (!table.empty()) {
        // The order of the names here sets the indexes read below: column 7 comes back at index 1,
        // column 3 at index 2 and column 2 at index 3. Change both together.
        const std::string columns = challengeColumn(0) + ", " + challengeColumn(7) + ", " + challengeColumn(3) +
                                    ", " + challengeColumn(2);
        // The count serves only the log line; the loop below runs until the iterator has no more
        // rows.
        const int n = Quendal::DatabaseManager::numResults(Quendal::MAIN_DATABASE_ID, columns, table, "");
        std::printf("challenge database returned %d rows.\n", n);
        DatabaseIterator it(Quendal::MAIN_DATABASE_ID, columns, table);
        // Rows are kept in the order the query returns them. Three neighbours make a group, so
        // that order decides which challenges share a bonus level.
        while (it.next()) {
            Row row;
            row.id = it.getIntAtIndex(0);
            row.desc = it.getStringAtIndex(1);
            row.levelName = it.getStringAtIndex(2);
            row.completed = it.getIntAtIndex(3) != 0;
            rows.push_back(row);
        }
    }
    if (rows.empty()) return;

    // Only full groups are shown: 20 rows make 6 groups and the last 2 rows get no place.
    int groups = int(rows.size()) / 3;
    if (groups > kMaxGroups) {
        Logger::printf(kScreenChallengesTag, Logger::SEV_WARN,
                       "Screen_Challenges: %s has %d rows; only the first %d fit the list's ids, the rest are left "
                       "out\n",
                       table.c_str(), int(rows.size()), 3 * kMaxGroups);
        groups = kMaxGroups;
    }
    mGroups = groups;
    // Group 0's copies take their templates' ids: the templates are held
    // here, before any copy could answer to their id.
    mTemplates.clear();
    for (int id = kPanel; id <= kArt; ++id) {
        // An id without a widget gets no entry, and _template() then answers null for it.
        if (Widget* w = mWidgetMgr->getWidget(id)) mTemplates[id] = w;
    }

    Placement place;
    if (Widget* panel = _template(kPanel)) {
        // The step from one group to the next is the panel's height plus a quarter of the panel's
        // own Y as a gap. A panel at Y 100 with a height of 200 gives 225.
        place.groupStep = 0.25f * panel->getWorldPosition().Y + panel->mBaseSize.Y;
    }
    // This is the scale at which one line of the font comes out at the wanted height: 21 wanted
    // from a font 42 high gives 0.5. Without the font the scale is 1.
    const float lineScale = normalFont() != nullptr ? GameSettings::desiredTextLineHeight / normalFont()->getLineHeight()
                                                    : 1.0f;
    // With a line scale of 0.5, a width factor of 1.5 and a language factor of 0.7, entries are
    // drawn at 0.525, the completion line at 0.6 and the lock text at 0.75.
    place.entryScale = lineScale * languageFactor() * widthFactor();
    place.completionScale = lineScale * 0.8f * widthFactor();
    place.lockScale = lineScale * widthFactor();
    // _buildGroup() reads three rows from this address. groups is at most a third of the row
    // count, so the third one exists.
    for (int g = 0; g < groups; ++g) _buildGroup(g, &rows[size_t(3 * g)], place);
    _buildScroller();

    // The first group's buttons are in view anyway.
    const int last = GameSettings::lastChallengeAttempt;
    auto* list = dynamic_cast<Quendal::Widget_Group*>(mWidgetMgr->getWidget(kListGroup));
    auto* scroller = dynamic_cast<Quendal::Widget_ScrollableGroup*>(mWidgetMgr->getWidget(kScroller));
    if (last != -1 && last >= kChallengeButton + 3 && last != kBonusButton && list != nullptr &&
        scroller != nullptr && list->getWidget(last) != nullptr) {
        scroller->snapTo(last);
    }
    _readyTransition();
}

// Templates are looked up in the map and not in the widget manager, where the id of a template may
// just as well lead to the first group's copy.
Widget* Screen_Challenges::_template(int id) const {
    const auto found = mTemplates.find(id);
    return found != mTemplates.end() ? found->second : nullptr;
}

Widget_Label* Screen_Challenges::_copyLabel(int templateId, int newId, int g, const Placement& place, int priority) {
    // A template that is missing or is no label gives null here, and callers treat a null copy as
    // a piece the layout does not have.
    auto* templ = dynamic_cast<Widget_Label*>(_template(templateId));
    Widget_Label* copy = ScreenSettings::copyAndFormatLabel(templ, newId, g, Vector2(0.0f, place.groupStep), "", "",
                                                            false, false, false);
    if (copy == nullptr) return nullptr;
    // The templates are hidden in the layout; their copies are the list.
    copy->mVisible = true;
    // From here on the widget manager holds the copy; the pointer goes back to the caller only so
    // that it can finish the look.
    mWidgetMgr->addWidget(copy, priority);
    return copy;
}

Widget_PushButton* Screen_Challenges::_copyButton(int templateId, int newId, int g, const Placement& place,
                                                  const std::string& caption, int priority) {
    auto* templ = dynamic_cast<Widget_PushButton*>(_template(templateId));
    Widget_PushButton* copy = ScreenSettings::copyAndFormatButton(templ, newId, g, Vector2(0.0f, place.groupStep), "",
                                                                  "", "", false, false);
    if (copy == nullptr) return nullptr;
    copy->mVisible = true;
    fontOf(copy, "outlined");
    // Font and caption are both in place before _resizeFont(), so that it works with the final
    // text. Anyone who changes the font later has to call it again, as _placeEntry() does.
    copy->mCaption = caption;
    copy->_resizeFont();
    mWidgetMgr->addWidget(copy, priority);
    return copy;
}

// Expects three rows at the pointer. The order matters: the buttons must exist before the lock can
// disable them, and the bonus button and its art before the bonus level is opened.
void Screen_Challenges::_buildGroup(int g, const Row* rows, const Placement& place) {
    const bool agents = GameSettings::currentChallengeStoryLine == kStoryAgents;
    if (Widget_Label* panel = _copyLabel(kPanel, kPanel + g, g, place, 3)) {
        // Panels alternate: groups 0, 2, 4 keep the template's picture, groups 1, 3, 5 take the
        // storyline's other one.
        if (g % 2 == 1) panel->setBGTexture(Quendal::TextureManager::getManager()->getTexture(mPanelTexture));
    }
    if (Widget_Label* title = _copyLabel(kTitle, kTitle + g, g, place, 3)) {
        PropertyList number;
        // Groups count from 0 in the code and from 1 on the screen.
        number.setValueForKey("d", g + 1);
        fontOf(title, "normal");
        title->setPadding(0.0f, 0.0f, 0.0f, 0.0f);
        title->mVAlign = Widget_Label::VA_CENTER;
        title->mHAlign = Widget_Label::HA_CENTER;
        title->setText(StringHelper::formatString(
            TextManager::getString(agents ? "AGENTS_CHALLENGE_NUMBER" : "ZORB_CHALLENGE_NUMBER"), number));
    }
    // One unfinished challenge is enough to clear this. It then decides the completion line, the
    // number on the bonus button and whether the bonus level is opened.
    bool complete = true;
    for (int j = 0; j < 3; ++j) {
        _placeEntry(g, j, rows[j], place);
        if (!rows[j].completed) complete = false;
    }
    // Each group has four decorations, so the ids advance by four: group 2's last one is
    // kDecoration + 11.
    for (int k = 0; k < 4; ++k) _copyLabel(kDecoration + k, kDecoration + 4 * g + k, g, place, 3);
    if (Widget_Label* done = _copyLabel(kCompletion, kCompletion + g, g, place, 3)) {
        fontOf(done, "normal");
        done->mVAlign = Widget_Label::VA_CENTER;
        done->mHAlign = Widget_Label::HA_CENTER;
        done->setText(TextManager::getString(complete ? "CHALLENGE_COMPLETE" : "BONUS_LEVEL_LOCKED"));
        // The text was set just above, as rewrap() only re-breaks what the label holds.
        rewrap(done, place.completionScale, done->getSize().X);
    }
    // The bonus button shows the group's number only when all three challenges are done; otherwise
    // its caption is empty.
    Widget_PushButton* bonus =
        _copyButton(kBonusButton, kBonusButton + g, g, place, complete ? std::to_string(g + 1) : "", 1);
    // The first group can be played without the pack; the lock begins with the second.
    if (g >= 1 && _packNeedsDownload()) {
        _placeLock(g, place);
        for (int j = 0; j < 3; ++j) {
            // Looking up by id is unambiguous here, because from the second group on the ids lie
            // beyond the three templates' own.
            if (Widget* button = mWidgetMgr->getWidget(kChallengeButton + 3 * g + j)) button->setEnabled(false);
        }
        if (bonus != nullptr) bonus->setEnabled(false);
    }
    Widget_Label* art = _copyLabel(kArt, kArt + g, g, place, 2);
    if (complete) _openBonusLevel(g, bonus, art);
}

void Screen_Challenges::_placeEntry(int g, int j, const Row& row, const Placement& place) {
    // This text stays in the title when LevelInfo has no row for the level, so a gap in the data
    // can be seen on the screen.
    std::string levelName = "ERR";
    {
        DatabaseIterator level(Quendal::MAIN_DATABASE_ID, levelColumn(1), "LevelInfo", levelColumn(2) + " = ?",
                               {DatabaseValue(row.levelName)});
        if (level.next()) levelName = TextManager::getString(level.getStringAtIndex(0));
    }
    PropertyList parts;
    parts.setValueForKey("L", GameSettings::levelShorthand(row.levelName, true));
    parts.setValueForKey("N", levelName);
    std::string title = StringHelper::formatString(TextManager::getString("CHALLENGE_TITLE"), parts);
    // Castilian titles put the name's own '!' or '?' last; the closing mark
    // of the title would double it.
    const bool castilian =
        TextManager::getISOCodeForCurrentLanguage() == TextManager::getISOCodeForLanguage(Quendal::Language(7));
    // With a name such as "Corre!" a title format that closes with its own mark would end in "!!",
    // and dropping the last character leaves one. pop_back() takes a single byte, which fits a
    // plain '!' or '?'.
    if (castilian && levelName.find_first_of("!?") != std::string::npos && !title.empty()) title.pop_back();

    // All three entries take their ink from the first entry's template, whichever template they
    // are copied from.
    auto* colour = dynamic_cast<Widget_Label*>(_template(kEntry));
    // Three entries per group: the copy for group 2, entry 1 gets the id kEntry + 7 and is made
    // from template kEntry + 1.
    if (Widget_Label* entry = _copyLabel(kEntry + j, kEntry + 3 * g + j, g, place, 3)) {
        fontOf(entry, "normal");
        entry->setPadding(0.0f, 0.0f, 0.0f, 0.0f);
        entry->mVAlign = Widget_Label::VA_CENTER;
        entry->mHAlign = Widget_Label::HA_LEFT;
        if (colour != nullptr) entry->mTextColor = colour->mTextColor;
        entry->setText(title + "\n" + TextManager::getString(row.desc));
        // fitEntry() also wraps the text, so it has to run after setText(). The result goes into
        // both the base and the current scale to keep them equal.
        entry->mBaseTextScale = entry->mTextScale = fitEntry(entry, place.entryScale);
        entry->_setTextTopLeft();
    }
    Widget_PushButton* button = _copyButton(kChallengeButton + j, kChallengeButton + 3 * g + j, g, place,
                                            GameSettings::levelShorthand(row.levelName, false), 1);
    if (button == nullptr) return;
    // The button is entered before the completed test below, so that open and finished challenges
    // alike can be played.
    mChallengeButtons[button] = row.id;
    if (!row.completed) return;
    // Each of the three places has its own finished look. If the layout lacks it, the button keeps
    // its open look and still works.
    if (auto* look = dynamic_cast<Widget_Label*>(_template(kCompletedLook + j))) {
        button->mNormalTexture = look->mBGTexture;
        button->_applyTile();
        // White would not read on the gold: the look brings its caption ink,
        // drawn in the plain font, as the outlined one fills its letters
        // white whatever their ink and keeps that colour for the rim.
        // Held, the button shows the lit look of an open one, where the
        // held ink is only that rim: in the plain font the held caption takes
        // the open button's ink, the white its letters show there.
        button->mTextHilightColor = button->mTextColor;
        // The held ink has to be taken from this colour before it is overwritten here.
        button->mTextColor = look->mTextColor;
        fontOf(button, "normal");
        button->_resizeFont();
        // The done look carries its tick in its right fifth: the caption
        // moves left by half of that, so that it is centred on the rest.
        const float shift = -0.1f * button->getSize().X;
        // On a button 60 wide the tick takes 12, so the caption moves 6 to the left. Adding keeps
        // an offset the template already had, and the held caption moves by the same amount so
        // that it does not jump when pressed.
        button->mTextOffset.X += shift;
        button->mTextHilightOffset.X += shift;
    }
}

void Screen_Challenges::_placeLock(int g, const Placement& place) {
    const bool agents = GameSettings::currentChallengeStoryLine == kStoryAgents;
    // The cover is added before the text that belongs on it; both have the same priority.
    _copyLabel(kLockCover, kLockCover + g, g, place, 2);
    if (Widget_Label* text = _copyLabel(kLockText, kLockText + g, g, place, 2)) {
        PropertyList pack;
        pack.setValueForKey("s", TextManager::getString(agents ? "agents01_NAME" : "zorb01_NAME"));
        fontOf(text, "normal");
        text->mVAlign = Widget_Label::VA_CENTER;
        text->mHAlign = Widget_Label::HA_CENTER;
        text->setText(StringHelper::formatString(TextManager::getString("PURCHASE_CHALLENGES_DOWNLOAD"), pack));
        // The text breaks at 85 percent of the label's width, which leaves a margin at the sides:
        // a label 200 wide wraps at 170.
        rewrap(text, place.lockScale, 0.85f * text->getSize().X);
    }
    if (Widget_PushButton* download =
            _copyButton(kDownloadButton, kDownloadButton + g, g, place, TextManager::getString("DOWNLOAD"), 1)) {
        // Only the held picture is replaced to suit the storyline; the normal one stays as the
        // template has it.
        download->mHilightTexture = Quendal::TextureManager::getManager()->getTexture(
            agents ? "/Tovik/Textures/ui_button.png" : "/Tovik/Textures/zorb_ui_button.png");
        download->_applyTile();
    }
}

// Group g's bonus level is row g of the storyline's bonus pack; the first
// visit that finds the group complete opens it in the catalogue.
void Screen_Challenges::_openBonusLevel(int g, Widget_PushButton* bonus, Widget_Label* art) {
    if (bonus == nullptr) return;
    const bool agents = GameSettings::currentChallengeStoryLine == kStoryAgents;
    // The rows come sorted by level column 0, which is what makes "row g" a fixed level. The
    // indexes below follow this list: 0 is the opened flag, 1 the finished value, 2 the file name.
    DatabaseIterator levels(Quendal::MAIN_DATABASE_ID,
                            levelColumn(5) + ", " + levelColumn(7) + ", " + levelColumn(2), "LevelInfo",
                            levelColumn(3) + " = ?", levelColumn(0) + " ASC",
                            {DatabaseValue(agents ? "LP_AGENTS_BONUS" : "LP_BONUS_ZORB")});
    int index = 0;
    bool found = false;
    while (levels.next()) {
        // Rows before the group's own are only counted: for group 2 the first two are passed over
        // and the third is used.
        if (index++ != g) continue;
        found = true;
        const std::string file = levels.getStringAtIndex(2);
        mBonusLevels[bonus] = file;
        // The flag is written only while it is still 0, so later visits leave the database alone.
        if (levels.getIntAtIndex(0) == 0) {
            Quendal::DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, "LevelInfo", levelColumn(5) + "=1",
                                                  levelColumn(2) + "=?", {DatabaseValue(file)});
        }
        bonus->mNormalTexture =
            Quendal::TextureManager::getManager()->getTexture(bonusIcon(levels.getIntAtIndex(1) > 0, agents));
        bonus->_applyTile();
        if (art != nullptr) {
            art->setBGTexture(Quendal::TextureManager::getManager()->getTexture(
                agents ? "/Tovik/Textures/ui_agents_challenge_unlocked_art.png"
                       : "/Tovik/Textures/zorb_badge_challenge_unlocked.webp"));
        }
        break;
    }
    if (!found) {
        // A button that leads nowhere would only look broken.
        Logger::printf(kScreenChallengesTag, Logger::SEV_WARN, "Screen_Challenges: no bonus level for group %d\n",
                       g + 1);
        bonus->mVisible = false;
    }
}

void Screen_Challenges::_buildScroller() {
    auto* list = dynamic_cast<Quendal::Widget_Group*>(mWidgetMgr->getWidget(kListGroup));
    // Without the list group nothing can be scrolled. The copies then stay direct widgets of the
    // screen, and the caller finds no scroller to move.
    if (list == nullptr) {
        Logger::printf(kScreenChallengesTag, Logger::SEV_ERROR, "Screen_Challenges: the layout has no list group %d\n",
                       kListGroup);
        return;
    }
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    // The copies and the special button scroll; the templates stay where
    // the layout put them, hidden.
    std::vector<Widget*> members;
    // The widgets are gathered first and moved into the list only further down, so the tree does
    // not change while it is being walked and the lowest edge is known before the list is sized.
    for (Widget* w : mWidgetMgr->widgetsDepthFirst()) {
        const int id = w->getWidgetNameAsInt();
        if (id < kFirstListId || id > kLastListId) continue;
        // The comparison is by pointer, because the first group's copies have the same ids as
        // their templates and must not be left out with them.
        if (_template(id) == w) continue;
        members.push_back(w);
    }
    // Sorting by id makes the order inside the list independent of how the widget tree was walked;
    // widgets with equal ids keep their order.
    std::stable_sort(members.begin(), members.end(),
                     [](Widget* a, Widget* b) { return a->getWidgetNameAsInt() < b->getWidgetNameAsInt(); });
    float bottom = 0.0f;
    for (size_t i = 0; i < members.size(); ++i) {
        const float edge = members[i]->getWorldPosition().Y + 0.5f * members[i]->getSize().Y;
        // The first edge starts the maximum instead of 0, so the result is a real edge wherever
        // the pieces stand.
        bottom = i == 0 ? edge : std::max(bottom, edge);
    }
    Widget* top = mWidgetMgr->getWidget(kListTop);
    const float topY = top != nullptr ? top->getWorldPosition().Y : 0.0f;
    // The list ends a twentieth of the screen below its lowest piece, and at
    // least far enough below it that the last group scrolls clear of the
    // back button, which stays over the bottom of the screen.
    float clearance = 0.05f * screen.Y;
    if (Widget* back = mWidgetMgr->getWidget(kBackButton)) {
        const float backTop = back->getWorldPosition().Y - 0.5f * back->getSize().Y;
        // On a screen 480 high with the back button's top at 430 this gives 50 + 4.8 = 54.8, which
        // wins over the twentieth, 24.
        clearance = std::max(clearance, screen.Y - backTop + 0.01f * screen.Y);
    }
    const float end = bottom + clearance;
    // The list is centred between its top and its end: 60 and 1260 give a centre of 660 and a
    // height of 1200.
    list->setLocalPosition(Vector2(0.5f * screen.X, 0.5f * (topY + end)));
    list->setBaseSize(Vector2(list->mBaseSize.X, end - topY));
    for (Widget* w : members) list->addWidget(w);
    // The widget that marks the top joins the list as well and scrolls with it.
    if (top != nullptr) list->addWidget(top);
    if (Widget* member = mWidgetMgr->getWidget(kListMember)) list->addWidget(member);
    auto* scroller = new Quendal::Widget_ScrollableGroup(kScroller, screen * 0.5f, screen);
    scroller->setGroup(list);
    scroller->setDirectionMask(Vector2(0.0f, 1.0f));
    // This is the starting position. _finishedLoadingWidgets() may move the scroller afterwards to
    // the challenge tried last, so that call has to come later.
    scroller->snapTo(Vector2(0.0f, -1.0f));
    mWidgetMgr->addWidget(scroller, 0);
}

// ---------------------------------------------------------------------------
// Input

void Screen_Challenges::update(float dt, bool isTop) {
    Screen_ScrollGroup::update(dt, isTop);
    // The lock is lifted only when no transition is running. The same test also ends the locks set
    // by the back key and by a level start.
    if (mInputLocked && mTransitionTimer <= 0.0f) {
        mInputLocked = false;
        mWidgetMgr->ReadyForUserTouches(true);
    }
}

void Screen_Challenges::backKeyPressed() {
    mInputLocked = true;
    // Coming from a level's challenge link, the storyline goes back to 1000 before the chapter
    // screen is asked for.
    if (GameSettings::tovikLevel2Challenge) {
        GameSettings::tovikLevel2Challenge = false;
        GameSettings::currentStoryline = 1000;
    }
    GameSettings::going2ChallengeScreen = false;
    GameSettings::currentLevelIsChallenge = false;
    ScreenSettings::goChapterSelect(false, PropertyList());
}

bool Screen_Challenges::messageRx(const Quendal::Message& message) {
    // Messages are only logged; the false goes back for every one of them.
    Quendal::logMessageRx("Screen_Challenges", message);
    return false;
}

void Screen_Challenges::_tapDownload(int widgetId) {
    // The middle challenge of the group, so the list comes back to it.
    GameSettings::lastChallengeAttempt = 3 * widgetId - 18399;
    const int story = GameSettings::currentChallengeStoryLine;
    if (story == kStoryAgents && GameSettings::getAgentsPackStateInDB() == kPackNeedsDownload) {
        ScreenSettings::goAgentsDownload(PropertyList());
    } else if (story == kStoryZorb && GameSettings::currentStoryline == kStoryZorb &&
               GameSettings::getZorbPackStateInDB() == kPackNeedsDownload) {
        ScreenSettings::goZorbDownload(PropertyList());
    }
    GameSettings::going2ChallengeScreen = false;
}

void Screen_Challenges::handleEvent(int widgetId, const Widget::WidgetActionRet& /*ret*/, Widget* widget) {
    // While locked, taps are dropped whole, so a second tap cannot start another level during a
    // transition.
    if (mInputLocked) return;
    if (widgetId == kBackButton) {
        backKeyPressed();
        return;
    }
    // Back, download and special buttons are settled by id and return early. They are in neither
    // map and must not reach the last line, which would store their id as the last attempt.
    if (widgetId >= kDownloadButton && widgetId <= kLastDownloadButton) {
        _tapDownload(widgetId);
        return;
    }
    if (widgetId == kSpecialButton) {
        mInputLocked = true;
        // The special level is started as a plain level: false for the challenge flag and -1 for
        // the challenge id.
        GameSettings::goPlayLevel(kSpecialLevel, false, -1);
        Quendal::AchievementManager::getInstancePtr()->reportAchievement("ACH_MINING_LASER", 100.0f, true);
        GameSettings::going2ChallengeScreen = false;
        return;
    }
    GameSettings::challenge2game = true;
    auto challenge = mChallengeButtons.find(widget);
    auto bonus = mBonusLevels.find(widget);
    // Without the widget (a replayed tap) the id finds the copy.
    if (widget == nullptr) {
        // Both maps are keyed by widget pointer, so an id can only be found by walking the
        // entries. The copies' ids differ between challenge and bonus buttons, so at most one of
        // the two searches finds a match.
        challenge = std::find_if(mChallengeButtons.begin(), mChallengeButtons.end(),
                                 [&](const auto& e) { return e.first->getWidgetNameAsInt() == widgetId; });
        bonus = std::find_if(mBonusLevels.begin(), mBonusLevels.end(),
                             [&](const auto& e) { return e.first->getWidgetNameAsInt() == widgetId; });
    }
    if (challenge != mChallengeButtons.end()) {
        bool available = false;
        std::string levelName;
        std::string requirements;
        // The map holds only the challenge's id; the level to start is looked up from it. The id
        // is then passed on with the level, unlike the -1 for a bonus level.
        GameSettings::getChallengeInfo(challenge->second, available, levelName, requirements);
        GameSettings::currentLevelIsChallenge = true;
        mInputLocked = true;
        GameSettings::goPlayLevel(levelName, true, challenge->second);
        GameSettings::going2ChallengeScreen = false;
        GameSettings::tovikLevel2Challenge = false;
    } else if (bonus != mBonusLevels.end()) {
        GameSettings::currentLevelIsChallenge = false;
        GameSettings::going2ChallengeScreen = false;
        GameSettings::tovikLevel2Challenge = false;
        mInputLocked = true;
        GameSettings::goPlayLevel(bonus->second, false, -1);
    }
    // The next visit scrolls to this button. The download branch stores a challenge's id in the
    // same field, so the reader can treat both alike.
    GameSettings::lastChallengeAttempt = widgetId;
}

}  // namespace Tovik
