/*
 * Runs the story selection screen: a row of scrolling pages, one per usable HubInfo row, followed
 * by a page of small monitors, with a desk of lights and a lever. Loading the layout clones
 * template widgets into pages, and after that update derives page index, storyline, music, static
 * and wheel angles from the scroll position. Presses arrive in handleEvent and go either to fixed
 * widgets or, by ID arithmetic, to a row. Actions that need a connection only raise a flag and
 * broadcast a test; the answer comes back through messageRx, which carries them out.
 */
#include "Screens/Screen_Hub.h"

#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_MenuBackground.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Utilities/PlatformManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_Sprite.h"
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Math/Random.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseValue;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::ScreenCoord;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Group;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;
using Quendal::Widget_Sprite;

// Links each action to the template its buttons are cloned from. _rowAction walks this map and
// subtracts the template ID from the pressed widget's ID to get back to the row, so a button
// cloned from a template that is not listed here gets no row action.
const std::map<Screen_Hub::HubAction, Screen_Hub::WidgetNameHub> Screen_Hub::HUB_ACTION_TO_WIDGET_REF_MAP = {
    {HA_TILE, WNH_TILE},
    {HA_PLAY, WNH_PLAY},
    {HA_PLAY_PENDING, WNH_PLAY_PENDING},
    {HA_DOWNLOAD, WNH_DOWNLOAD},
    {HA_WHATS_NEW, WNH_WHATS_NEW},
};

namespace {

const char* const kScreenHubTag = "Screen_Hub";
const int kDb = Quendal::MAIN_DATABASE_ID;
const int kHubStoryTovik = 1000;
const int kHubStoryZorb = 1001;
const int kHubStoryAgents = 1002;
const int kHubScrollSet = 101;
const int kMonitorGroup = 103;
const int kDeskGroup = 1;
const int kDesk = 30;
const int kConsole = 31;
const int kLever = 32;
const int kFirstLight = 33;
const int kLightCount = 5;
const int kConsoleHandle = 38;
const int kLogoButton = 3000;
const int kStaticSoundGroup = 395;
const int kLightSoundGroup = 700;
const int kLeverSoundGroup = 201;
const int kClickUpSoundGroup = 141;
const int kRatePromptIncrement = 10;  // TK::CompletionRatePromptIncrement
const float kPageSpacing = 0.85f;
const float kLightInterval = 0.1f;
const char* const kTitleTemplateTexture = "ui_logo_en.webp";

// Sends on MC_GENERAL, the same category the hub listens to, so answers to these requests reach
// messageRx.
void hubBroadcast(int id, const PropertyList& properties = PropertyList()) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The ID comes back with the player's answer and is how messageRx tells dialogues apart: 4 is the
// rating prompt and 5 the gift offer. A new dialogue whose answer matters needs an ID of its own.
PropertyList dialogue(int id, int type, const std::string& header, const std::string& body) {
    PropertyList props;
    props.setValueForKey("ID", id);
    props.setValueForKey("DialogueType", type);
    props.setValueForKey("Header", header);
    props.setValueForKey("Body", body);
    return props;
}

const std::string& hubCol(int i) { return TK::HubInfoColumns[i]; }

// Gives -1 both for an empty statement and for a query without rows, so a caller can tell "no
// answer" from a count of 0.
int firstInt(const std::string& sql) {
    if (sql.empty()) return -1;
    DatabaseIterator rows(kDb, sql, DatabaseIterator::ReadOnly{});
    return rows.next() ? rows.getIntAtIndex(0) : -1;
}

// The text of the first column of the first row; nothing without a row.
std::string firstText(const std::string& sql) {
    DatabaseIterator rows(kDb, sql, DatabaseIterator::ReadOnly{});
    return rows.next() ? rows.getStringAtIndex(0) : std::string();
}

// The size on screen: the base size times the world scale, so a widget of base 100 by 50 at scale
// 2 counts as 200 by 100.
Vector2 worldSize(Widget* widget) {
    const Vector2 scale = widget->getWorldScale();
    return Vector2(widget->mBaseSize.X * scale.X, widget->mBaseSize.Y * scale.Y);
}

}  // namespace

Screen_Hub::Screen_Hub() : ZQScreen(ST_Hub), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

// Only the emitter is deleted here, since enter creates it with a plain new and hands it to
// nobody. The widgets created in this class are handed to mWidgetMgr and are not deleted here.
Screen_Hub::~Screen_Hub() {
    delete mSteamEmitter;
    mStaticSound = Quendal::SharedPtr<Quendal::SoundEffectInstance>();
}

void Screen_Hub::loadPropertyList(const PropertyList& properties) {
    if (properties.getValueForKey("ReloadFonts") != nullptr) GameSettings::reloadGameFonts();
}

// The gate for most of the hub: until storyline 1000 has a star, the pages cannot be scrolled and
// the other stories cannot be played.
bool Screen_Hub::_hasStar() { return GameSettings::getStarCount(kHubStoryTovik) != 0; }

void Screen_Hub::enter() {
    _buildUI();
    const Vector2 screen = ScreenCoord::sScreenSize;
    mSteamEmitter = new Quendal::ParticleEmitter(0);
    mSteamEmitter->loadFromXML("/Tovik/Emitters/Objects/Particlotrons/steam.emitter",
                               Quendal::SharedPtr<Quendal::Callback>());
    mSteamEmitter->setLocalPosition(Vector2(0.0f, 0.52f * screen.Y));
    Quendal::ParticleEmitter::EmitterZone zone;
    zone.rect = Vector2(0.05f * screen.X, 0.03f * screen.Y);
    mSteamEmitter->mZones.push_back(zone);
    // The steam starts switched off; pulling the lever turns it on and off.
    mSteamEmitter->mActive = false;

    GameSettings::currentLevelPackIndex = -1;
    GameSettings::currentLevelPackName = "";
    if (auto* backdrop = dynamic_cast<Screen_MenuBackground*>(Quendal::ScreenManager::getScreenWithName(ST_MenuBackground))) {
        // The type is set before enter is called, so the backdrop already knows which screen it
        // stands behind when it starts.
        backdrop->setScreenType(ST_Hub);
        backdrop->enter();
    }
    _updateLocalizedVOState();
    // When flush reports true, the texture manager is told to give up memory as well.
    if (Quendal::CharacterManager::getInstancePtr()->flush()) {
        Quendal::TextureManager::getManager()->memoryWarning(false);
    }
}

void Screen_Hub::_updateLocalizedVOState() {
    // Clears the request when the current language needs no voice download, so that a later
    // network answer does not broadcast the voice check.
    if (GameSettings::checkForVOSKVO && !_needLocalizedVo()) GameSettings::checkForVOSKVO = false;
}

// Three conditions must all hold: a language other than number 0, one the game supports, and a
// memory class above 128. A device of exactly 128 does not qualify.
bool Screen_Hub::_needLocalizedVo() const {
    Quendal::Language language = Quendal::TextManager::mCurrentLanguage;
    return int(language) != 0 && GameSettings::languageIsSupported(language) && Quendal::PlatformManager::getInstancePtr()->memoryClass > 128;
}

void Screen_Hub::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML("/Tovik/Data/SN_Hub.xml", mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Hub::_finishedLoadingWidgets));
}

// Builds everything that depends on the layout, in a fixed order: scroll set, story pages, monitor
// page, then the opening position. A failed load returns before the scroll set is created, which
// is why the per-frame methods test mHubScrollSet for null.
void Screen_Hub::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Logger::printf(kScreenHubTag, Logger::SEV_ERROR, "hub layout did not load\n");
        return;
    }
    const Vector2 screen = ScreenCoord::sScreenSize;
    for (int id : {60, 70}) {
        if (Widget* w = mWidgetMgr->getWidget(id)) w->mVisible = false;
    }
    mHubScrollSet =
        new Quendal::Widget_ScrollableSet(kHubScrollSet, Vector2(0, 0), Vector2(screen.X * 2, screen.Y * 2));
    // Pages sit 0.85 of a screen width apart: on a screen 1000 wide, page 2 rests at an offset of
    // -1700. update divides by the same factor to get the page index back.
    mHubScrollSet->setDistanceBetween(kPageSpacing * screen.X);
    mHubScrollSet->setEnabled(_hasStar());

    std::string select;
    // The order of HubInfoColumns fixes what row[0] to row[15] mean in _buildRow, so reordering
    // that list changes the meaning of every index there. Sorting by rowid gives the page order,
    // on which the link between page index and storyline rests.
    for (int i = 0; i < 16; ++i) select += (i ? ", " : "") + hubCol(i);
    DatabaseIterator rows(kDb, "SELECT " + select + " FROM HubInfo ORDER BY rowid");
    int index = 0;
    while (rows.next()) {
        std::vector<std::string> row;
        for (int c = 0; c < 16; ++c) row.push_back(rows.getStringAtIndex(c));
        const int id = rows.getIntAtIndex(0);
        // Clone ids are template + ID: an ID outside -1..99 would land on
        // another template's range.
        if (id < kLowestRowId || id > kHighestRowId) {
            Logger::printf(kScreenHubTag, Logger::SEV_ERROR, "hub row %d skipped: its ID is outside %d..%d\n", id,
                           kLowestRowId, kHighestRowId);
            continue;
        }
        // index advances only for rows that become pages, so a skipped row leaves no gap in the
        // page numbering.
        _buildRow(index++, row);
    }
    // Has to follow the rows: it adds its group to the scroll set after theirs, and it hides the
    // templates they were cloned from.
    _buildMonitorPage();
    // Desk lights light for as long as the screen lives.
    for (int i = 0; i < kLightCount; ++i) {
        if (auto* light = dynamic_cast<Quendal::Widget_TimedButton*>(mWidgetMgr->getWidget(kFirstLight + i))) {
            light->setEnabled(true);
            light->setTimeLeft(1.0e6f);
        }
    }
    // The sound arrives through _gotSE, so mStaticSound can still be null in the first frames and
    // its users check for that.
    Quendal::SoundManager::getInstancePtr()->newSoundFromGroup(kStaticSoundGroup,
                                                               Quendal::makeCallback(this, &Screen_Hub::_gotSE), {});
    // With a star, the screen opens on the last page and update later travels back to the current
    // story. The offset is set to match the index: with 4 pages spaced 850 apart it becomes -2550,
    // which update reads as page 3. Without a star the delay is made negative, so that journey
    // never starts.
    if (_hasStar()) {
        mHubScrollSet->setIndex(pageCount() - 1);
        mHubScrollSet->mOffSet = -float(pageCount() - 1) * mHubScrollSet->getDistanceBetween();
    } else {
        mEntryDollyDelay = -1.0f;
    }
    _triggerLight(kFirstLight + rand() % kLightCount);
    if (Widget* w = mWidgetMgr->getWidget(96)) w->mVisible = GameSettings::enabledFeatures[3];
    if (Widget* w = mWidgetMgr->getWidget(97)) w->mVisible = GameSettings::enabledFeatures[2];
    // The answer arrives as message 1175 and decides whether widgets 92 and 96 are shown.
    hubBroadcast(1174);  // MID_RequestGuidedAccess
}

// Turns one database row into a page. Each visible part is a copy of a template, named template ID
// plus row ID, which lets _rowAction, _synchronizeWheels and _updateMonitorStatic find the copies
// again by number alone. A template missing from the layout only costs the page that part.
void Screen_Hub::_buildRow(int index, const std::vector<std::string>& row) {
    const int id = std::atoi(row[0].c_str());
    const int storyline = std::atoi(row[1].c_str());
    bool installed = true;
    // Only storylines 1001 and 1002 can be absent from the device. State 2 means installed; any
    // other state gives the page download buttons in place of the play button.
    if (storyline == kHubStoryZorb) installed = GameSettings::getZorbPackStateInDB() == 2;
    if (storyline == kHubStoryAgents) installed = GameSettings::getAgentsPackStateInDB() == 2;
    // Registers the row for _rowAction. A press on a widget whose row is not in this map is
    // ignored.
    mHubButtons[id] = ButtonInfo{storyline, row[15]};
    if (Widget* w = mWidgetMgr->getWidget(92)) {
        if (GameSettings::currentSKU == 4) w->mVisible = false;
    }
    const Quendal::Color textColor = Quendal::Color::parseColorFromString(row[5]);
    const Vector2 none(0, 0);
    // Copies a label template and registers the copy with the widget manager. It returns null when
    // the template is missing or is no label, or when the copy fails, so each result is tested
    // before it is used.
    auto label = [&](int templ, const std::string& text, const std::string& texture, bool skipText,
                     bool skipTexture, bool localize) -> Widget_Label* {
        auto* source = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(templ));
        if (source == nullptr) return nullptr;
        Widget_Label* copy = ScreenSettings::copyAndFormatLabel(source, templ + id, index, none, text, texture,
                                                                skipText, skipTexture, localize);
        if (copy != nullptr) mWidgetMgr->addWidget(copy, 5);
        return copy;
    };
    Widget_Label* title = label(1900, "", kTitleTemplateTexture, false, true, false);
    // The tile is the story's big button.
    Widget_PushButton* tile = nullptr;
    if (auto* source = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(1000))) {
        tile = ScreenSettings::copyAndFormatButton(source, 1000 + id, index, none, "", row[3], row[3], false, false);
        if (tile != nullptr) mWidgetMgr->addWidget(tile, 5);
    }
    Widget_Label* noise = label(2900, "", "ui_static.webp", false, true, false);
    Widget_Label* frame = label(1800, "", row[4], false, false, false);
    Widget_Label* smallWheel = label(2700, "", "story_story_frame_small_wheel.png", false, false, false);
    Widget_Label* bigWheel = label(2800, "", "story_story_frame_big_wheel.png", false, false, false);
    Widget_Label* counter = label(2600, "", "ui_gnome_counter_blank.png", false, false, false);
    Widget_Label* extra = label(1100, "", "", false, false, false);
    Widget_Label* line1 = label(1200, row[6], "", true, false, true);
    Widget_Label* line2 = label(1300, row[7], "", true, false, true);
    for (Widget_Label* line : {line1, line2}) {
        if (line == nullptr) continue;
        line->mTextColor = textColor;
        line->mVisible = false;
    }
    Widget_Label* starLabel = label(1400, row[8], "", true, false, true);
    if (starLabel != nullptr) starLabel->mTextColor = textColor;
    Widget_Label* starIcon = label(1500, row[8], "", true, false, false);
    if (starIcon != nullptr) starIcon->setLocalScale(Vector2(1.5f, 1.5f));

    // Items: the first integer of each counter; storyline 1001 counts three
    // built-in minions that are not the player's finds.
    std::string itemCharacter = row[9];
    int items = -1;
    int itemTotal = -1;
    if (!itemCharacter.empty()) {
        // Without a query or a row the counter is -1. For storyline 1001, counters of 5 and 13
        // become 2 and 10, while a counter of 3 becomes 0 and empties itemCharacter, so the label
        // and icon below are made without text.
        items = firstInt(row[12]);
        itemTotal = firstInt(row[13]);
        if (storyline == kHubStoryZorb) {
            items -= 3;
            itemTotal -= 3;
        }
        if (items < 1) itemCharacter.clear();
    }
    Widget_Label* itemLabel = label(1600, itemCharacter, "", true, false, true);
    if (itemLabel != nullptr) {
        itemLabel->mTextColor = textColor;
        itemLabel->mVisible = false;
        // The label is formatted with the item's text first and then shows the count in its place,
        // for example "2/10".
        itemLabel->setText(std::to_string(items) + "/" + std::to_string(itemTotal));
    }
    Widget_Label* itemIcon = label(1700, itemCharacter, "", true, false, false);
    if (itemIcon != nullptr) itemIcon->mVisible = false;
    if (starLabel != nullptr) {
        // A row may bring its own queries for the star counts; an empty column falls back to the
        // storyline's counts from GameSettings. firstText does not test for an empty statement
        // itself, so the check has to stay here.
        const std::string s1 =
            row[10].empty() ? std::to_string(GameSettings::getStarCount(storyline)) : firstText(row[10]);
        const std::string s2 =
            row[11].empty() ? std::to_string(GameSettings::getTotalStarCount(storyline)) : firstText(row[11]);
        starLabel->setText(s1 + "/" + s2);
    }

    auto* page = new Widget_Group(id, Vector2(0, 0), ScreenCoord::sScreenSize);
    if (title != nullptr) {
        // English is asked for first and the current language second. Each answer that finds a
        // file sets the texture, so with answers in the order of the questions the translated
        // title wins, and the English one stays where no translation exists.
        _localizeTitleWidget(title, "/Tovik/Textures/" + row[2], true);
        _localizeTitleWidget(title, "/Tovik/Textures/" + row[2], false);
        if (storyline == kHubStoryTovik) {
            // An invisible-by-texture button of the title's size and place; pressing it starts a
            // level straight from the hub.
            auto* logo = new Widget_PushButton(kLogoButton, title->getWorldPosition(), worldSize(title));
            mWidgetMgr->addWidget(logo, 5);
            page->addWidget(logo);
        }
    }

    // Lights along the frame.
    const Vector2 screen = ScreenCoord::sScreenSize;
    const char* const blinks[3] = {"blink_cycle1_slow", "blink_cycle2_slow", "blink_cycle1_slow"};
    const float widths[3] = {0.056f, 0.058f, 0.06f};
    const float heights[3] = {0.44f, 0.455f, 0.47f};
    Widget* frameTemplate = mWidgetMgr->getWidget(1800);
    for (int k = 0; k < 3; ++k) {
        // Widths are fractions of the frame template's width: a frame 500 wide gives lights of 28,
        // 29 and 30. Without the template the width is 0.
        const float width = frameTemplate != nullptr ? worldSize(frameTemplate).X * widths[k] : 0.0f;
        auto* light = new Widget_Sprite(4000 + id + k, Vector2(0.155f * screen.X, heights[k] * screen.Y),
                                        Vector2(width, 0), "/Tovik/Sprites/story_frame_light.sprite");
        light->setLayer(11);
        light->mLoop = true;
        light->playAnimation(blinks[k]);
        mWidgetMgr->addWidget(light, 5);
        page->addWidget(light);
        // update advances the sprites in this list itself on each frame, so a sprite left out of
        // it would not be driven from there.
        mHubSprites.push_back(light);
    }

    // Must run before the row's ID is added to mPageIds, because _buildButtons takes the size of
    // that list as the index of the page being built.
    _buildButtons(id, storyline, installed, row[15], page);
    mWidgetMgr->addWidget(page, 0);
    const std::vector<Widget*> members = {frame, smallWheel, bigWheel, tile, title,    noise,    extra,
                                          counter, line1,    line2,    starLabel, starIcon, itemIcon, itemLabel};
    for (Widget* member : members) {
        if (member != nullptr) page->addWidget(member);
    }
    mHubScrollSet->addGroup(page);
    mPageIds.push_back(id);
}

// Chooses the buttons by install state and star. An installed row gets a play button; one that is
// not installed gets a pending play button and a download button. Without a star, other stories'
// buttons are disabled and a lock is laid over the page. A storyline of -1 is not a story here, so
// its play button stays enabled and it gets no lock.
void Screen_Hub::_buildButtons(int id, int storyline, bool installed, const std::string& alertText,
                               Widget_Group* page) {
    const Vector2 none(0, 0);
    const int index = int(mPageIds.size());
    const bool story = storyline >= 0 && storyline != kHubStoryTovik;
    // Unlike the label helper in _buildRow, this one also puts the copy on the page, so callers
    // need not add it.
    auto button = [&](int templ, const std::string& text, bool localize) -> Widget_PushButton* {
        auto* source = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(templ));
        if (source == nullptr) return nullptr;
        Widget_PushButton* copy =
            ScreenSettings::copyAndFormatButton(source, templ + id, index, none, text, "", "", false, localize);
        if (copy == nullptr) return nullptr;
        mWidgetMgr->addWidget(copy, 1);
        page->addWidget(copy);
        return copy;
    };
    if (installed) {
        Widget_PushButton* play = button(2000, "", false);
        if (play != nullptr && !_hasStar() && story) play->setEnabled(false);
    } else {
        Widget_PushButton* pending = button(2100, "PLAY", true);
        Widget_PushButton* download = button(2200, "", false);
        if (_hasStar()) {
            // The caption is replaced after the copy was made, so the font has to be fitted again
            // to the new text.
            if (download != nullptr) {
                download->mCaption = Quendal::TextManager::getString("DOWNLOAD");
                download->_resizeFont();
            }
        } else {
            if (pending != nullptr) pending->setEnabled(false);
            if (download != nullptr) download->setEnabled(false);
        }
    }
    // The alert button appears only while the row's last column holds text. _playStory empties
    // that column, so the button is gone when the hub is next built.
    if (!alertText.empty()) button(2300, "", false);
    if (!_hasStar() && story) {
        if (auto* source = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(2400))) {
            Widget_Label* lock =
                ScreenSettings::copyAndFormatLabel(source, 2400 + id, index, none, "", "", false, false, false);
            if (lock != nullptr) {
                mWidgetMgr->addWidget(lock, 1);
                page->addWidget(lock);
            }
        }
    }
}

// Gathers the small monitor widgets into the last page, hides the templates, places the desk and
// reads the measurements the animations use later. The order matters: the switch base and the
// console handle depend on positions that _positionDeskDependencies sets.
void Screen_Hub::_buildMonitorPage() {
    const Vector2 screen = ScreenCoord::sScreenSize;
    if (auto* frame = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(500))) {
        frame->setBGTexture(
            Quendal::TextureManager::getManager()->getTexture("/Tovik/Textures/ui_small_monitors_frame_and.webp"));
    }
    // Widgets 550 to 552 take over the places of 600 to 602, which are hidden just below.
    for (int k = 0; k < 3; ++k) {
        Widget* moving = mWidgetMgr->getWidget(550 + k);
        Widget* target = mWidgetMgr->getWidget(600 + k);
        if (moving != nullptr && target != nullptr) moving->setLocalPosition(target->getLocalPosition());
    }
    for (int id : {553, 554, 555, 600, 601, 602, 2950}) {
        if (Widget* w = mWidgetMgr->getWidget(id)) w->mVisible = false;
    }
    // The templates the story pages were cloned from. The copies are already made, so the
    // originals need not be seen any more.
    for (int id : {1900, 1000, 1800, 2900, 2700, 2800, 1100, 1200, 1300, 2600, 1400, 1500, 1600, 1700, 2000, 2100,
                   2200, 2300, 2400}) {
        if (Widget* w = mWidgetMgr->getWidget(id)) w->mVisible = false;
    }
    auto* monitors = new Widget_Group(kMonitorGroup, Vector2(0, 0), screen);
    std::vector<int> ids;
    for (int id = 500; id <= 606; ++id) ids.push_back(id);
    for (int id : {2950, 2951, 700, 701, 702}) ids.push_back(id);
    for (int id : ids) {
        if (Widget* w = mWidgetMgr->getWidget(id)) monitors->addWidget(w);
    }
    for (int id : {601, 551}) {
        if (auto* w = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(id))) _resizeTextForWidget(w);
    }
    // The group is registered before _positionDeskDependencies runs, because that method looks it
    // up by kMonitorGroup and would otherwise return without shifting it.
    mWidgetMgr->addWidget(monitors, 5);
    if (Widget* frame = mWidgetMgr->getWidget(500)) {
        const Vector2 at = frame->getWorldPosition();
        const Vector2 size = worldSize(frame);
        // The position is a widget's centre, so half the size is taken off first to reach the
        // frame's edge. For a frame centred at 500, 400 and sized 200 by 100, the light lands at
        // 530, 428 and the wave at 520, 435.
        auto* light = new Widget_Sprite(5000, Vector2(at.X - size.X / 2 + 0.65f * size.X, at.Y - size.Y / 2 + 0.78f * size.Y),
                                        Vector2(0.02f * screen.X, 0.02f * screen.Y),
                                        "/Tovik/Sprites/ui_small_monitor_light.sprite");
        auto* wave = new Widget_Sprite(5001, Vector2(at.X - size.X / 2 + 0.6f * size.X, at.Y - size.Y / 2 + 0.85f * size.Y),
                                       Vector2(0.116f * screen.X, 0.05f * screen.Y),
                                       "/Tovik/Sprites/ui_small_monitor_wave.sprite");
        const char* animations[2] = {"blink_cycle_slow", "wave_normal"};
        Widget_Sprite* sprites[2] = {light, wave};
        for (int k = 0; k < 2; ++k) {
            sprites[k]->setLayer(9);
            sprites[k]->mLoop = true;
            sprites[k]->playAnimation(animations[k]);
            mWidgetMgr->addWidget(sprites[k], 5);
            monitors->addWidget(sprites[k]);
            mHubSprites.push_back(sprites[k]);
        }
    }
    _positionDeskDependencies();
    // The full travel of the slide switches is a tenth of the monitor's height, half of it to
    // either side of the base position taken from switch 700.
    if (Widget* monitor = mWidgetMgr->getWidget(500)) mSwitchRange = 0.1f * worldSize(monitor).Y;
    if (Widget* sw = mWidgetMgr->getWidget(700)) mSwitchBaseY = sw->getLocalPosition().Y;
    if (Widget* console = mWidgetMgr->getWidget(kConsole)) {
        const Vector2 at = console->getWorldPosition();
        const Vector2 size = worldSize(console);
        // Placed from the console's position after the desk has been laid out; computed earlier,
        // it would be left behind when the console moves. If the layout has no console,
        // mConsoleHandle is not created here and _lever checks for that.
        mConsoleHandle = new Widget_Sprite(kConsoleHandle, Vector2(0.657f * at.X, 0.93f * at.Y),
                                           Vector2(size.X / 2, size.Y / 2), "/Tovik/Sprites/desk_console_handle.sprite");
        mConsoleHandle->setLayer(9);
        mWidgetMgr->addWidget(mConsoleHandle, 5);
        mHubSprites.push_back(mConsoleHandle);
    }
    for (int id : {552, 602}) {
        if (Widget* w = mWidgetMgr->getWidget(id)) w->mVisible = false;
    }
    mHubScrollSet->addGroup(monitors);
    // The set joins the manager once its pages are in it. _updateCurrentHubIndex looks it up there
    // by kHubScrollSet.
    mWidgetMgr->addWidget(mHubScrollSet, 0);
}

// Places desk, console and monitors relative to the story frame instead of at fixed coordinates.
// If the desk, the console or the frame template is missing, nothing is moved; if only the
// monitors are missing, the desk is still placed.
void Screen_Hub::_positionDeskDependencies() {
    const Vector2 screen = ScreenCoord::sScreenSize;
    Widget* desk = mWidgetMgr->getWidget(kDesk);
    Widget* console = mWidgetMgr->getWidget(kConsole);
    Widget* frameTemplate = mWidgetMgr->getWidget(1800);
    if (desk == nullptr || console == nullptr || frameTemplate == nullptr) return;
    // The group starts at the console's old position and collects the lever and the lights, IDs 32
    // to 37, while they still stand there. Giving it the console's new position afterwards shifts
    // it by the same distance as the console.
    auto* group = new Widget_Group(kDeskGroup, console->getWorldPosition(), worldSize(desk));
    for (int id = kLever; id < kFirstLight + kLightCount; ++id) {
        if (Widget* w = mWidgetMgr->getWidget(id)) group->addWidget(w);
    }
    mWidgetMgr->addWidget(group, 5);
    const float y1800 = frameTemplate->getLocalPosition().Y;
    const float h1800 = worldSize(frameTemplate).Y;
    // With the frame at Y 300 and 400 high, the desk centre lands at 540 and the console at 567,
    // slightly below it.
    const Vector2 deskAt(screen.X / 2, y1800 + 0.6f * h1800);
    desk->setLocalPosition(deskAt);
    console->setLocalPosition(Vector2(0.97f * deskAt.X, 1.05f * deskAt.Y));
    group->Widget_Group::setLocalPosition(console->getLocalPosition());
    Widget* monitorFrame = mWidgetMgr->getWidget(500);
    auto* monitors = dynamic_cast<Widget_Group*>(mWidgetMgr->getWidget(kMonitorGroup));
    if (monitorFrame == nullptr || monitors == nullptr) return;
    const float h30 = worldSize(desk).Y;
    const float h500 = worldSize(monitorFrame).Y;
    const Vector2 at = monitors->getLocalPosition();
    // Shifts the monitors to stand on the desk. With the desk at 540 and 200 high, a monitor frame
    // 300 high and a screen 768 high, the shift is 540 - 69.6 - 146.3 - 384, or about -60.
    // Subtracting half the screen turns the wanted centre into a shift from the middle of the
    // screen.
    monitors->Widget_Group::setLocalPosition(
        Vector2(at.X, at.Y + deskAt.Y - 0.348f * h30 - 0.4878049f * h500 - screen.Y / 2));
}

void Screen_Hub::_resizeTextForWidget(Widget_Label* label) {
    // Asian scripts and Cyrillic run wider per line than the Latin ones.
    const int language = Quendal::TextManager::mCurrentLanguage;
    float f = 0.7f;
    if (language >= 10 && language <= 13) f = 0.6f;
    if (language == 9) f = 0.5f;
    ScreenSettings::wrapTextInLabel(label, f);
}

// Asks whether a texture exists for a language and leaves the change to the callback, so a missing
// file never replaces what the label shows. A path ending in "ui_logo" becomes "ui_logo_en.webp"
// for English. For that one path, language 7 uses the file of language 6.
void Screen_Hub::_localizeTitleWidget(Widget_Label* label, const std::string& path, bool english) {
    if (label == nullptr) return;
    using Quendal::TextManager;
    std::string code = TextManager::getISOCodeForCurrentLanguage();
    if (path == "/Tovik/Textures/ui_logo" &&
        code == TextManager::getISOCodeForLanguage(static_cast<Quendal::Language>(7))) {
        code = TextManager::getISOCodeForLanguage(static_cast<Quendal::Language>(6));
    }
    // Comes after the special case, so a request for English is not affected by it.
    if (english) code = "en";
    PropertyList userData;
    userData.setValueForKey("loc_texture", 1);
    // The question carries the widget's ID and not a pointer, so the callback looks the label up
    // afresh and does nothing if it is gone.
    userData.setValueForKey("widgetID", label->getWidgetNameAsInt());
    Quendal::FileManager::getInstancePtr()->fileExists(
        path + "_" + code + ".webp", Quendal::makeCallback(this, &Screen_Hub::_logoFileExistsCallback), userData);
}

// Acts only on an answer that found a file and carries both the texture mark and a widget ID; in
// all other cases the label keeps its current texture.
void Screen_Hub::_logoFileExistsCallback(void* params) {
    const auto* answer = static_cast<const Quendal::FileManager::FileExistsCallbackParameters*>(params);
    if (answer == nullptr || !answer->exists || answer->userData == nullptr) return;
    if (answer->userData->getValueForKey("loc_texture") == nullptr) return;
    const Quendal::Property* id = answer->userData->getValueForKey("widgetID");
    if (id == nullptr) return;
    if (auto* label = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(id->asInt()))) {
        label->setBGTexture(Quendal::TextureManager::getManager()->getTexture(answer->path));
    }
}

void Screen_Hub::_gotSE(void* params) {
    const auto* record = static_cast<const Quendal::SoundManager::SoundInstanceRecord*>(params);
    if (record == nullptr || record->instance.isNull()) return;
    mStaticSound = record->instance;
    mStaticSound->play(1.0f);
    // The static runs silently from the start, and _updateMonitorStatic raises it between pages.
    // With music off that method leaves the volume alone, so the static stays silent.
    mStaticSound->setVolume(0.0f);
}

void Screen_Hub::exit() {
    if (!mStaticSound.isNull() &&
        mStaticSound->getState() == Quendal::SoundEffectInstance::SS_PLAYING) {
        mStaticSound->stop();
    }
    // _updateMonitorStatic may have left the music turned down between two pages, so it goes back
    // to full volume for the next screen.
    if (GameSettings::musicOn) Quendal::SoundManager::getInstancePtr()->setMusicVolume(1.0f);
}

// The steam is drawn first, so the widgets lie over it. The widgets follow in four layer bands,
// each flushed before the next starts; the monitor sprites on layer 9 are therefore out before the
// frame lights on layer 11.
void Screen_Hub::draw(int layer) {
    if (layer == 0) return;
    _setScreenProjection();
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (mSteamEmitter != nullptr) {
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        mSteamEmitter->draw(&mSpriteBatch);
        mSpriteBatch.flush();
    }
    const int ranges[4][2] = {{0, 5}, {6, 9}, {10, 15}, {16, 1000}};
    for (const auto& range : ranges) {
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, range[0], range[1]);
        mSpriteBatch.flush();
    }
}

void Screen_Hub::backKeyPressed() {
    // A second press does nothing. _nextScreen sets the same flag, which makes leaving for a story
    // and leaving for the menu exclude each other.
    if (mBackPressed) return;
    mBackPressed = true;
    ScreenSettings::goMainMenu(false, {});
}

// ---- the frame ----

void Screen_Hub::update(float dt, bool /*isTop*/) {
    mWidgetMgr->update(dt);
    if (mHubScrollSet != nullptr) {
        // Scrolling forward makes the position negative, so dividing by a negative page width
        // gives a rising index. On a screen 1000 wide, -850 is page 1 and -1275 is 1.5, halfway to
        // page 2. The methods called below use this value, so it is refreshed first.
        mScrollIndex = mHubScrollSet->getInternalScrollPosition() / (ScreenCoord::sScreenSize.X * -kPageSpacing);
    }
    _updateCurrentHubIndex(dt);
    _updateMusicState(dt);
    for (Widget_Sprite* sprite : mHubSprites) sprite->update(dt);
    // Plays the chain that _deskLight queued, one light every 0.1 seconds with its sound. An ID
    // without a widget uses up its turn silently.
    if (!mLightQueue.empty()) {
        mLightTimer += dt;
        if (mLightTimer >= kLightInterval) {
            mLightTimer = 0.0f;
            const int id = mLightQueue.front();
            mLightQueue.pop_front();
            if (mWidgetMgr->getWidget(id) != nullptr) {
                _triggerLight(id);
                Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kLightSoundGroup, 1.0f, 1.0f);
            }
            // Tells _deskLight to swallow the next press report. With the queue empty again, the
            // report from the chain's own last light would otherwise start another chain.
            if (mLightQueue.empty()) mLightSequenceDone = true;
        }
    }
    // Sent once per hub, on the first frame. The answer can lead to the voice check and the rating
    // prompt even when the player has pressed nothing.
    if (!mNetworkTestSent) {
        mNetworkTestSent = true;
        hubBroadcast(1034);  // MID_NetworkConnectionTest
    }
    _synchronizeWheels();
    _updateNeedles(dt);
    _updateMonitorStatic(dt);
    _updateSmallMonitorSlideSwitches(dt);
    if (mSteamEmitter != nullptr) mSteamEmitter->update(dt);
    // Waits out the delay, then travels once from the last page to the current story. The step
    // below zero both starts the journey and ends the countdown, since the outer test then fails.
    if (mEntryDollyDelay > 0.0f) {
        mEntryDollyDelay -= dt;
        if (mEntryDollyDelay < 0.0f) {
            const int story = GameSettings::currentStoryline;
            _dollyScrollSetFromEndTo(story == kHubStoryAgents ? 2 : story == kHubStoryZorb ? 1 : 0, false);
        }
    }
    // While this has not run out, _updateCurrentHubIndex leaves the storyline alone and
    // _updateMusicState leaves the music alone, so pages passed during the opening do not count as
    // choices.
    mSettleTime -= dt;
}

void Screen_Hub::_updateCurrentHubIndex(float /*dt*/) {
    Widget* set = mWidgetMgr->getWidget(kHubScrollSet);
    if (set != nullptr && !set->mEnabled) return;
    // The threshold of 0.66 keeps the index from flickering between two pages: from page 0 it
    // changes to 1 above 0.66, and it goes back to 0 only below 0.34. It moves one page per call,
    // so a long jump takes several frames to catch up.
    const float d = mScrollIndex - float(mCurrentHubIndex);
    if (d > 0.66f) {
        ++mCurrentHubIndex;
    } else if (d < -0.66f) {
        --mCurrentHubIndex;
    } else {
        return;
    }
    // The index follows the scroll even during the opening, but the chosen storyline is left as it
    // was until the settle time has passed.
    if (mSettleTime >= 0.0f) return;
    GameSettings::currentStoryline = mCurrentHubIndex == 1   ? kHubStoryZorb
                                     : mCurrentHubIndex == 2 ? kHubStoryAgents
                                                             : kHubStoryTovik;
    _triggerLight(kFirstLight + rand() % kLightCount);
}

void Screen_Hub::_updateMusicState(float /*dt*/) {
    // The music waits until the travel has ended, so it does not change for each page passed.
    // Pages beyond index 2, such as the monitors after three stories, keep the music that is
    // playing.
    if (mHubScrollSet != nullptr && mHubScrollSet->isDollying()) return;
    if (mSettleTime > 0.0f || mCurrentHubIndex > 2) return;
    const int group = mCurrentHubIndex == 1 ? 4 : mCurrentHubIndex == 2 ? 8 : 0;
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    // The group is compared first because this runs on each frame and would otherwise restart the
    // music again and again.
    if (sound->mCurrentMusicGroup != group && GameSettings::musicOn) sound->playMusicFromGroup(group, false);
}

// Travels from the last page to the given one and records the target as current. An index outside
// the pages changes nothing. Without a scroll set only the index is recorded.
void Screen_Hub::_dollyScrollSetFromEndTo(int index, bool instant) {
    if (mHubScrollSet != nullptr) {
        if (index < 0 || index > pageCount() - 1) return;
        mHubScrollSet->dollyFromTo(pageCount() - 1, index, instant ? 0.0f : 2.0f);
    }
    mCurrentHubIndex = index;
}

// Turns the wheels on the story pages, found by scanning the ID ranges of their templates, and
// then those on the monitors. The flag marks wheels that turn against the others.
void Screen_Hub::_synchronizeWheels() {
    for (int id = 2701; id <= 2798; ++id) _synchronizeWheel(id, false);
    for (int id = 2801; id <= 2898; ++id) _synchronizeWheel(id, false);
    const std::pair<int, bool> desk[] = {{501, false}, {502, false}, {503, true},  {504, false},
                                         {603, false}, {604, true},  {553, false}, {554, true}};
    for (const auto& [id, reverse] : desk) _synchronizeWheel(id, reverse);
}

void Screen_Hub::_synchronizeWheel(int id, bool reverse) {
    Widget* wheel = mWidgetMgr->getWidget(id);
    if (wheel == nullptr || mHubScrollSet == nullptr) return;
    // One turn per circumference scrolled, so the wheels seem to roll along: a wheel 100 wide has
    // a circumference of about 314, and a scroll of 157 turns it by 180 degrees. A wheel without
    // width is skipped, as it would mean dividing by zero.
    const float around = float(M_PI) * worldSize(wheel).X;
    if (around <= 0.0f) return;
    const float degrees = mHubScrollSet->getInternalScrollPosition() / around * 360.0f;
    wheel->setRotation(reverse ? -degrees : degrees);
}

void Screen_Hub::_updateNeedles(float dt) {
    // On average one frame in twenty picks a new target between -59 and 60 degrees.
    if (rand() % 20 == 0) mNeedleTargetA = float(rand() % 120 - 59);
    if (Widget* needle = mWidgetMgr->getWidget(555)) {
        const float a = needle->getWorldAngle() * 57.295776f;
        // Closes a part of the remaining gap in each frame, so the needle slows as it nears its
        // target: at dt 0.05 this needle covers 10 percent of the gap and the other one 15
        // percent. The factor 57.295776 turns radians into degrees.
        needle->setRotation(a + dt * 2.0f * (mNeedleTargetA - a));
    }
    if (rand() % 20 == 0) mNeedleTargetB = float(rand() % 120 - 59);
    if (Widget* needle = mWidgetMgr->getWidget(605)) {
        const float b = needle->getWorldAngle() * 57.295776f;
        needle->setRotation(b + (mNeedleTargetB - b) * dt * 3.0f);
    }
}

void Screen_Hub::_updateMonitorStatic(float /*dt*/) {
    int k = -1;
    const float lo = mScrollIndex - 0.33f;
    const float hi = mScrollIndex + 0.33f;
    for (int id = 2901; id <= 2998; ++id) {
        auto* noise = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(id));
        if (noise == nullptr) continue;
        // Pages are counted by the noise labels found, not by their IDs, and the count stops at 3.
        // Labels 2901, 2902, 2903, 2950 and 2951 would get pages 0, 1, 2, 3 and 3.
        k = std::min(k + 1, 3);
        const float page = float(k);
        // A page within 0.33 of the scroll index shows no noise; beyond that the noise grows with
        // the distance, up to 0.6. At index 0.5, pages 0 and 1 each get 0.17, an alpha of 43,
        // while page 2 reaches the limit and gets 153.
        const float s = (page >= lo && page <= hi) ? 0.0f : std::min(std::fabs(page - lo), std::fabs(page - hi));
        const float factor = std::min(s, 0.6f);
        noise->mBGBlendColor.a = static_cast<unsigned char>(factor * 255.0f);
        // A new random offset on each frame makes the still texture flicker.
        noise->setTileOffset(Vector2(Quendal::randomUnit(), Quendal::randomUnit()));
    }
    if (!GameSettings::musicOn) return;
    // Over-scrolling left of the first page gives negative indexes: the
    // fraction is taken into [0, 1) so the mix stays between its ends.
    float f = float(int(mScrollIndex * 100.0f) % 100) * 0.01f;
    if (f < 0.0f) f += 1.0f;
    // The static is silent on a page and loudest midway between two: index 2.0 gives 0, 1.25 gives
    // 0.375 and 1.5 gives 0.75. The music takes the rest, so it drops to 0.25 midway.
    const float v = std::clamp(0.75f * (1.0f - 2.0f * std::fabs(f - 0.5f)), 0.0f, 0.75f);
    mStaticVolume = v;
    if (!mStaticSound.isNull()) mStaticSound->setVolume(v);
    Quendal::SoundManager::getInstancePtr()->setMusicVolume(1.0f - v);
}

void Screen_Hub::_updateSmallMonitorSlideSwitches(float /*dt*/) {
    if (mEntryDollyDelay > 0.0f) return;
    // Nothing moves unless _buildMonitorPage found switch 700 at a height within the screen, as
    // the targets are measured from it.
    if (!(mSwitchBaseY > 0.0f && mSwitchBaseY <= ScreenCoord::sScreenSize.Y)) return;
    while (mSwitchTargets.size() < 3) mSwitchTargets.push_back(mSwitchBaseY);
    for (int i = 0; i < 3; ++i) {
        // The added 1 keeps the divisor above zero when mSwitchChance is 0; a new target is then
        // chosen on each frame. Higher values make changes rarer.
        if (rand() % (mSwitchChance + 1) == 0) {
            mSwitchTargets[i] =
                mSwitchBaseY + Quendal::randomUnit() * mSwitchRange - 0.5f * mSwitchRange;
        }
        Widget* sw = mWidgetMgr->getWidget(700 + i);
        if (sw == nullptr) continue;
        const Vector2 at = sw->getLocalPosition();
        // Moves 5 percent of the remaining way per call, without regard to dt. A switch 20 away
        // moves 1 in this frame and 0.95 in the next.
        sw->setLocalPosition(Vector2(at.X, at.Y + (mSwitchTargets[i] - at.Y) * 0.05f));
    }
}

// ---- input ----

void Screen_Hub::handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget* /*widget*/) {
    std::printf("Screen_Hub::handleEvent( %d )\n", widgetId);
    switch (widgetId) {
        case 50: backKeyPressed(); return;
        case 70: ScreenSettings::goDebugMenu(false); return;
        case 91: {
            PropertyList props;
            props.setValueForKey("QueryVOSK", 1);
            ScreenSettings::goSettings(true, props);
            return;
        }
        case 92:
            _analytics("referral_store", "screen_main_menu", nullptr);
            // The flag goes up before the broadcast, so an answer that comes straight back already
            // finds it. The store opens only in _networkAnswer, once the connection is known.
            mReferralRequested = true;
            hubBroadcast(1034);
            return;
        case 96:
        case 97: {
            _analytics(widgetId == 96 ? "facebook" : "twitter", "screen_main_menu", nullptr);
            PropertyList props;
            props.setValueForKey("URLName", widgetId == 96 ? 0 : 1);
            hubBroadcast(1033, props);
            return;
        }
        case 550:
        case 552:
            // Works like the referral request: the page is opened by _networkAnswer, or an error
            // dialogue is shown when there is no connection.
            mLinkRequested = true;
            hubBroadcast(1034);
            return;
        case 600:
        case 602: _giftDialogue(); return;
        case kLever: _lever(); return;
        case kLogoButton: GameSettings::goPlayLevel("/Tovik/Levels/s5_making_an_entrance", false, -1); return;
        default: break;
    }
    if (widgetId >= kFirstLight && widgetId < kFirstLight + kLightCount) {
        // A lit light reports every frame while it counts down; only the
        // press itself is a press.
        if (ret.valBool) _deskLight(widgetId);
        return;
    }
    _rowAction(widgetId);
}

// Finds the row behind a pressed clone. Each template ID is subtracted in turn, and the first
// difference that is a known row decides the action: with a template at 2200, a press on 2201
// means row 1. An ID that fits no row falls through without effect.
void Screen_Hub::_rowAction(int id) {
    for (const auto& [action, templ] : HUB_ACTION_TO_WIDGET_REF_MAP) {
        const int row = id - int(templ);
        std::printf("Press value: %i\n", int(action));
        std::printf("WidgetId: %i\n", id);
        auto found = mHubButtons.find(row);
        if (found == mHubButtons.end()) continue;
        std::printf("Found a match %i\n", row);
        const int storyline = found->second.storyline;
        switch (action) {
            case HA_TILE:
            case HA_PLAY:
            case HA_PLAY_PENDING: _playStory(row, storyline); return;
            case HA_DOWNLOAD:
                GameSettings::currentStoryline = storyline;
                // The download screen opens only in state 1. In other states the press does no
                // more than make the storyline current.
                if (storyline == kHubStoryZorb && GameSettings::getZorbPackStateInDB() == 1) {
                    mZorbDownloadPending = true;
                    ScreenSettings::goZorbDownload({});
                } else if (storyline == kHubStoryAgents && GameSettings::getAgentsPackStateInDB() == 1) {
                    mAgentsDownloadPending = true;
                    ScreenSettings::goAgentsDownload({});
                }
                return;
            case HA_WHATS_NEW:
                _analytics("whats_new_alert_id", "screen_hub", "whats_new");
                GameSettings::currentStoryline = kHubStoryTovik;
                ScreenSettings::goDialogue(dialogue(15, 0, Quendal::TextManager::getString("WHATS_NEW"),
                                                    Quendal::TextManager::getString(found->second.alertText)));
                return;
        }
    }
}

// Starts a story, or handles the special rows with storyline -1: row 80 asks for the game
// transition and row -1 offers the gift. The star is tested here as well because the tile stays
// enabled when _buildButtons disables the play button.
void Screen_Hub::_playStory(int row, int storyline) {
    if (storyline == -1) {
        if (row == 80) hubBroadcast(1058);  // MID_RequestGameTransitionAvailable
        if (row == -1) _giftDialogue();
        return;
    }
    if (!_hasStar() && storyline >= 0 && storyline != kHubStoryTovik) return;
    // Already leaving for the title menu, or for a story chosen before.
    if (mBackPressed) return;
    // Empties the row's alert text in the database, so the alert button is not built again for a
    // story that has been opened. The copy in mHubButtons stays as it was.
    Quendal::DatabaseManager::updateEntry(kDb, "HubInfo", hubCol(15) + "=''", hubCol(0) + "=?", {DatabaseValue(row)});
    GameSettings::currentStoryline = storyline;
    GameSettings::currentChallengeStoryLine = storyline;
    if (storyline == kHubStoryZorb) GameSettings::changeStoryline = true;
    DatabaseIterator album(kDb, "SELECT FB_AlbumName FROM LevelPackInfo WHERE PackName='LP_ONE'");
    if (album.next()) {
        GameSettings::currentLevelPackFacebookName = album.getStringAtIndex(0);
        PropertyList props;
        props.setValueForKey("LevelPackID", GameSettings::currentLevelPackFacebookName);
        hubBroadcast(1102, props);  // MID_RequestPackLikes
    }
    _nextScreen();
}

void Screen_Hub::_nextScreen() {
    // The hub is on its way out: the back key, which still reaches it while
    // the fade covers the screen, must not send the player to the title menu
    // in place of the story they chose.
    mBackPressed = true;
    if (mSteamEmitter != nullptr) {
        mSteamEmitter->setApexTimeSpan(0.1f, 0.2f);
        mSteamEmitter->mActive = false;
    }
    // A new player goes straight into the first pack; all others choose a chapter first.
    if (GameSettings::currentStoryline == kHubStoryTovik && !_hasStar()) {
        bool wentToLevelSelect = false;
        GameSettings::goPlayPack("LP_ONE", 0, wentToLevelSelect);
        return;
    }
    ScreenSettings::goChapterSelect(true, {});
}

void Screen_Hub::_giftDialogue() {
    ScreenSettings::goDialogue(dialogue(5, 1, Quendal::TextManager::getString("GIFT_APP"),
                                        Quendal::TextManager::getString("GIFT_BODY")));
}

void Screen_Hub::_lever() {
    if (mConsoleHandle != nullptr && !mConsoleHandle->mPlaying && mSteamEmitter != nullptr) {
        // The animation is chosen from the state before the switch, so this line has to come ahead
        // of the one that flips mActive. While the handle is still moving, a pull neither toggles
        // the steam nor makes a sound.
        mConsoleHandle->playAnimation(mSteamEmitter->mActive ? "up" : "down");
        mSteamEmitter->mActive = !mSteamEmitter->mActive;
        Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kClickUpSoundGroup, 1.0f, 1.0f);
        Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kLeverSoundGroup, 1.0f, 1.0f);
    }
    // Checked on each pull, even one that comes while the handle moves. A light missing from the
    // layout does not stand in the way; one that is out does.
    bool allLit = true;
    for (int i = 0; i < kLightCount; ++i) {
        auto* light = dynamic_cast<Quendal::Widget_TimedButton*>(mWidgetMgr->getWidget(kFirstLight + i));
        if (light != nullptr && !light->isActive()) allLit = false;
    }
    if (allLit) GameSettings::goPlayLevel("/Tovik/Levels/s4_alchemists_workshop", false, -1);
}

// Answers a press on a desk light with a chain of others, which update then lights one by one.
// While a chain is running n is 0, so presses add nothing, including those the chain's own lights
// report.
void Screen_Hub::_deskLight(int id) {
    Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kLightSoundGroup, 1.0f, 1.0f);
    // Draws 3 to 7 times, but the pressed light and repeats are dropped, so at most four lights
    // are queued. After a press on 33, draws of 35, 33, 35 and 36 queue only 35 and 36.
    const int n = mLightQueue.empty() ? 3 + rand() % 5 : 0;
    if (mLightSequenceDone) {
        mLightSequenceDone = false;
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int next = kFirstLight + rand() % kLightCount;
        if (next == id || std::find(mLightQueue.begin(), mLightQueue.end(), next) != mLightQueue.end()) continue;
        mLightQueue.push_back(next);
    }
}

void Screen_Hub::_triggerLight(int id) {
    // Acts on the light as if a finger had touched it, so it takes the same path as the player's
    // own press.
    if (Widget* light = mWidgetMgr->getWidget(id)) light->acceptNewFingerDown(0, nullptr);
}

void Screen_Hub::_analytics(const char* button, const char* from, const char* target) {
    PropertyList props;
    props.setValueForKey("Event", "navigation_action");
    // Both IDs are sent as the text "NULL", not left out. Only target_url is omitted when there is
    // no target.
    props.setValueForKey("player_id", "NULL");
    props.setValueForKey("target_id", "NULL");
    props.setValueForKey("button_pressed", button);
    props.setValueForKey("from_location", from);
    if (target != nullptr) props.setValueForKey("target_url", target);
    hubBroadcast(1013, props);  // MID_LogAnalyticsEvent
}

// Uses dialogue ID 16, which messageRx does not act on, so closing the message has no further
// effect here.
void Screen_Hub::_networkError() {
    Quendal::ScreenManager::pushScreen(
        ST_Dialogue, dialogue(16, 0, Quendal::TextManager::getString("WHOOPS"),
                              Quendal::TextManager::getString("ERROR_NETWORK")));
    Quendal::ScreenManager::commitScreenChanges();
}

void Screen_Hub::_setPlayerValue(const char* name, int value) {
    // An old save may lack the row: an update alone would write nothing and
    // the prompt would come back on every connection.
    GameSettings::writeOrAddPlayerValue(name, value);
}

bool Screen_Hub::_downloadScreenOpen() const {
    return Quendal::ScreenManager::getScreenWithName(ST_ZorbDownload) != nullptr;
}

// ---- messages ----

bool Screen_Hub::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx(kScreenHubTag, message);
    const PropertyList& props = message.mProperties;
    auto intOf = [&props](const char* key, int fallback) {
        const Quendal::Property* value = props.getValueForKey(key);
        return value == nullptr ? fallback : value->asInt();
    };
    // A message without an ID gives -1, which matches none of the dialogues handled below.
    const int dialogueId = intOf("ID", -1);
    switch (message.mID) {
        case 1175: {  // MID_NotifyGuidedAccess
            const bool enabled = intOf("enabled", 0) != 0;
            if (Widget* w = mWidgetMgr->getWidget(92)) w->mVisible = !enabled;
            if (Widget* w = mWidgetMgr->getWidget(96)) w->mVisible = !enabled && GameSettings::enabledFeatures[3];
            return false;
        }
        case 1014:  // MID_DialogueYes
            if (dialogueId == 4) {
                _analytics("rate_prompt_yes", "screen_main_menu", "app_store");
                // Either answer, yes or no, ends the prompt for good by clearing the eligibility
                // that _networkAnswer tests. The third button leaves it set, so the prompt can
                // return once the next threshold is passed.
                _setPlayerValue("RateMePromptEligible", 0);
                PropertyList url;
                url.setValueForKey("URLName", 5);
                hubBroadcast(1033, url);
                return true;
            }
            if (dialogueId == 5) {
                _analytics("gift_app_yes", "screen_hub", "app_store");
                mGiftRequested = true;
                hubBroadcast(1034);
                return true;
            }
            return false;
        case 1015:  // MID_DialogueNo
            if (dialogueId == 4) {
                _analytics("rate_prompt_no", "screen_main_menu", "screen_main_menu");
                _setPlayerValue("RateMePromptEligible", 0);
                return true;
            }
            if (dialogueId == 5) {
                _analytics("gift_app_no", "screen_hub", "screen_hub");
                return true;
            }
            return false;
        case 1016:  // MID_DialogueThirdButton
            if (props.getValueForKey("ID") != nullptr && !_downloadScreenOpen()) {
                mZorbDownloadPending = false;
                mAgentsDownloadPending = false;
            }
            return false;
        case 1059:  // MID_NotifyGameTransitionAvailable
            if (intOf("exists", 0) == 1) {
                // All screens, the hub among them, are removed before the transition screen goes
                // on; the commit then carries out both changes.
                Quendal::ScreenManager::popAllScreens();
                PropertyList unload;
                unload.setValueForKey("UnloadCharacters", 1);
                Quendal::ScreenManager::pushScreen(ST_GameTransition, unload);
                Quendal::ScreenManager::commitScreenChanges();
            }
            return true;
        case 1035: return _networkAnswer(message);  // MID_NotifyNetworkConnectionTest
        default: return false;
    }
}

// Handles the single answer that serves several waiting requests, in this order: voice check,
// referral store, rating prompt, then gift and link. The early returns matter: a pending download
// or a rating prompt ends the method before the gift and link flags are touched, so those stay set
// for the next answer.
bool Screen_Hub::_networkAnswer(const Quendal::Message& message) {
    const PropertyList& props = message.mProperties;
    auto intOf = [&props](const char* key) {
        const Quendal::Property* value = props.getValueForKey(key);
        return value == nullptr ? 0 : value->asInt();
    };
    const int wifi = intOf("IsConnectedToWifi");
    const int connected = intOf("IsConnected");
    // The voice check needs wifi, not just a connection. The flag is cleared once it has been
    // sent, so it goes out a single time.
    if (GameSettings::checkForVOSKVO && wifi == 1 && _needLocalizedVo()) {
        hubBroadcast(1127);  // MID_CheckLocalizedVoice
        GameSettings::checkForVOSKVO = false;
    }
    if (mReferralRequested) {
        // The store also insists on wifi; a connection of another kind gets the error dialogue.
        // The flag is cleared either way, so one press gives one result.
        if (wifi == 1) {
            hubBroadcast(1010);  // MID_OpenReferralStore
        } else {
            _networkError();
        }
        mReferralRequested = false;
    }
    // A download counts as pending only while its screen is up: closing
    // that screen sends nothing the hub would hear.
    if (!_downloadScreenOpen()) {
        mZorbDownloadPending = false;
        mAgentsDownloadPending = false;
    }
    if (mZorbDownloadPending || mAgentsDownloadPending) return false;
    if (GameSettings::enabledFeatures[4] && connected != 0) {
        DatabaseIterator eligible(kDb, "SELECT EventValue FROM PlayerData WHERE EventName='RateMePromptEligible'");
        const bool isEligible = eligible.next() && eligible.getIntAtIndex(0) != 0;
        DatabaseIterator threshold(kDb,
                                   "SELECT EventValue FROM PlayerData WHERE EventName='RateMePromptNumToPrompt'");
        const int numToPrompt = threshold.next() ? threshold.getIntAtIndex(0) : 0;
        const int finished = Quendal::DatabaseManager::sumColAsInt(kDb, "SELECT SUM(TimesFinished) FROM LevelInfo");
        // The prompt needs more finished levels than the stored threshold; a missing threshold
        // counts as 0. With a threshold of 10 and 12 finishes it appears and the next threshold
        // becomes 22, so it does not return on the next connection.
        if (isEligible && numToPrompt < finished) {
            // The total saturates at the largest int, so the next threshold
            // does too rather than wrapping to a negative one.
            const long long next = (long long)finished + kRatePromptIncrement;
            _setPlayerValue("RateMePromptNumToPrompt", int(std::min<long long>(next, INT_MAX)));
            ScreenSettings::goDialogue(dialogue(4, 2, Quendal::TextManager::getString("RATE_TITLE"),
                                                Quendal::TextManager::getString("RATE_PROMPT")));
            return true;
        }
    }
    // For these two any connection will do. Both flags are cleared together after their pages have
    // been requested.
    if (connected != 0) {
        PropertyList url;
        if (mGiftRequested) {
            url.setValueForKey("URLName", 2);
            hubBroadcast(1033, url);
        }
        if (mLinkRequested) {
            url.setValueForKey("URLName", 4);
            hubBroadcast(1033, url);
        }
        mGiftRequested = false;
        mLinkRequested = false;
    } else {
        // Offline, each waiting request is dropped and reported with its own error dialogue, so
        // neither fires unexpectedly when the connection returns.
        for (bool* flag : {&mGiftRequested, &mLinkRequested}) {
            if (!*flag) continue;
            *flag = false;
            _networkError();
        }
    }
    return true;
}

}  // namespace Tovik
