/*
 * Builds the scrolling row of pack pages from the LevelPackInfo table, plays the unlock of newly
 * earned packs and sends taps on to levels, downloads or dialogues. enter() starts the curve and
 * layout loads; the layout callback clones one page per row, picks the page to scroll to and lets
 * the base class build the tube and door. After that update() drives everything by timers: the
 * entry delay, the lock animations, the cross-fade and the jiggles. mUnlockList links the building
 * step to the unlock sequence, and mUnlockBusy holds back input until that sequence ends. The
 * scroll set and shine manager stay null when the layout fails, so later steps test them.
 */
#include "Screens/Screen_WorldSelect.h"

#include "Animation/AnimationTypes.h"
#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/Screen_MenuBackground.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/WidgetShineManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/ScreenCoord.h"
#include "Math/Curve.h"
#include "Math/CurveManager.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Tovik {

using Quendal::Color;
using Quendal::DatabaseValue;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::ScreenCoord;
using Quendal::ScreenManager;
using Quendal::TextManager;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Group;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

const Vector2 Screen_WorldSelect::LOCKED_TILE_SPEED = Vector2(0.0f, 0.001f);

namespace {

const char* const kScreenWorldSelectTag = "Screen_WorldSelect";
const char* const kBounceCurvePath = "/Tovik/Curves/one_to_one_bounce_fade.xml";
const float kWorldSelectJiggleDuration = TK::JIGGLE_DURATION;
const float kWorldSelectJiggleCurveFactor = TK::JIGGLE_CURVE_FACTOR;
const float kUnlockFade = 1.5f;
const float kSpinSpeed = 0.34906584f;  // 20 degrees a second
const int kWorldSelectScrollSet = 100;
const int kSlider = 110;
const int kBack = 200;
const int kStarLabel = 300;
const int kDebugButton = 220;
// Each template id opens a block of 1000, and a clone's id is the template's id plus the pack's
// database ID: pack 3 has its tile at 1003, its title at 2003 and its page at 11003. Pack IDs must
// therefore stay below 1000; an ID of 1000 would put a tile at 2000, inside the title block.
const int kTileTemplate = 1000;
const int kTitleTemplate = 2000;
const int kSubtitleTemplate = 3000;
const int kLockedTextTemplate = 4000;
const int kStarsTextTemplate = 5000;
const int kGoTemplate = 6000;
const int kSpinnerTemplate = 7000;
const int kAnchorTemplate = 8000;
const int kFrameTemplate = 9000;
const int kLockedTile = 10000;
const int kPage = 11000;
const int kLockedGroup = 12000;
const int kUnlockedGroup = 13000;
const int kWorldSelectUnlockSoundGroup = 131;
const int kWorldSelectStoryTovik = 1000;
const int kWorldSelectStoryZorb = 1001;
const int kWorldSelectStoryAgents = 1002;

// Gives all four channels the same value, so colour and alpha fade together. The inverse form is
// the exact complement, which keeps a cross-fade in step: a = 0.5 gives 127 for the leaving group
// and 128 for the arriving one. Values of a outside 0 to 1 are clamped, so a timer that has run
// below zero is fine.
Color fadeColor(float a, bool inverse) {
    int c = 0;
    if (a >= 1.0f) {
        c = 255;
    } else if (a > 0.0f) {
        c = static_cast<int>(255.0f * a);
    }
    if (inverse) c = 255 - c;
    return Color(c, c, c, c);
}

}  // namespace

Screen_WorldSelect::Screen_WorldSelect()
    : Screen_TubeScreen(ST_WorldSelect), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

Screen_WorldSelect::~Screen_WorldSelect() {
    for (auto& [id, actor] : mLockActors) {
        // The callback was registered under this object's address in _makeLockActor, and the same
        // key takes it out again before the actor is deleted.
        if (actor->getSkeleton() != nullptr) {
            actor->getSkeleton()->getAnimationManager().removeCallback(reinterpret_cast<unsigned long>(this));
        }
        delete actor;
    }
    delete mShineManager;
}

// Accepts an optional sign and decimal digits only, with no spaces or trailing text, and leaves
// out unchanged whenever it returns false. Callers rely on that to keep their previous value.
bool Screen_WorldSelect::parseInt(const std::string& text, int& out) {
    // Twelve characters are enough for any int, as "-2147483648" has eleven, and the limit keeps
    // the value well inside a long long. "2147483648" passes the digit check and is turned down by
    // the range check below.
    if (text.empty() || text.size() > 12) return false;
    size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (start == text.size()) return false;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

void Screen_WorldSelect::loadPropertyList(const PropertyList& properties) {
    if (properties.keyExists("ReloadFonts")) GameSettings::reloadGameFonts();
    // A missing key is passed over silently, while a value that does not parse is logged. In both
    // cases the caller skips its assignment and the member keeps what it had.
    auto readInt = [&properties](const char* key, int& out) {
        const Quendal::Property* value = properties.getValueForKey(key);
        if (value == nullptr) return false;
        if (!parseInt(value->asString(), out)) {
            Logger::printf(kScreenWorldSelectTag, Logger::SEV_WARN, "%s is no number: \"%.40s\", ignored\n", key,
                           value->asString().c_str());
            return false;
        }
        return true;
    };
    int value = 0;
    if (readInt("DollyToPackIndex", value)) mDollyToPackIndex = value;
    if (readInt("goChallenges", value)) mGoChallenges = value != 0;
    if (readInt("goCollectibles", value)) mGoCollectibles = value != 0;
    if (readInt("goFirstPack", value)) mGoFirstPack = value != 0;
}

// Any storyline other than the two story packs uses group 0. enter() and the retry in update()
// both ask here, so they agree on the group.
int Screen_WorldSelect::_musicGroup() const {
    if (GameSettings::currentStoryline == kWorldSelectStoryZorb) return 4;
    if (GameSettings::currentStoryline == kWorldSelectStoryAgents) return 8;
    return 0;
}

// A pack state of 2 counts as installed and 1 as waiting for download; other states are neither,
// so this method and _storyPackNeedsDownload can both return false. A storyline without a pack of
// its own counts as installed.
bool Screen_WorldSelect::_storyPackInstalled() const {
    if (GameSettings::currentStoryline == kWorldSelectStoryZorb) return GameSettings::getZorbPackStateInDB() == 2;
    if (GameSettings::currentStoryline == kWorldSelectStoryAgents) return GameSettings::getAgentsPackStateInDB() == 2;
    return true;
}

bool Screen_WorldSelect::_storyPackNeedsDownload() const {
    if (GameSettings::currentStoryline == kWorldSelectStoryZorb) return GameSettings::getZorbPackStateInDB() == 1;
    if (GameSettings::currentStoryline == kWorldSelectStoryAgents) return GameSettings::getAgentsPackStateInDB() == 1;
    return false;
}

void Screen_WorldSelect::enter() {
    Quendal::CurveManager::getManager()->getCurve(&mBounceCurve, kBounceCurvePath,
                                                  Quendal::makeCallback(this, &Screen_WorldSelect::_curveLoadCallback));
    auto* sound = Quendal::SoundManager::getInstancePtr();
    // Music that already plays from the right group is left running, so coming back to this screen
    // does not restart it.
    if (GameSettings::musicOn && sound->mCurrentMusicGroup != _musicGroup()) {
        // When the group cannot start yet, the flag makes update() ask again on each pass until
        // playMusicFromGroup returns true.
        mMusicPending = !sound->playMusicFromGroup(_musicGroup(), false);
        sound->setMusicVolume(0.5f);
    }
    if (auto* backdrop = dynamic_cast<Screen_MenuBackground*>(ScreenManager::getScreenWithName(ST_MenuBackground))) {
        // The type is set before enter() is called again, so the backdrop enters with this
        // screen's type already in place.
        backdrop->setScreenType(ST_WorldSelect);
        backdrop->enter();
    }
    const int storyline = GameSettings::currentStoryline;
    const char* layout = storyline == kWorldSelectStoryZorb     ? "/Tovik/Data/SN_WorldSelect_Zorb.xml"
                         : storyline == kWorldSelectStoryAgents ? "/Tovik/Data/SN_WorldSelect_Agents.xml"
                                                                : "/Tovik/Data/SN_WorldSelect.xml";
    Quendal::WidgetHelper::loadWidgetsXML(layout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_WorldSelect::_finishedLoadingWidgets));
    if (storyline == kWorldSelectStoryTovik && isTimebasedEvent("FeskelDay")) {
        const Vector2 screen = ScreenCoord::sScreenSize;
        // The emitter's scale grows with the screen's diagonal: 1024 by 768 has a diagonal of 1280
        // and gives about 1.11. The zone is twice as wide as the screen.
        const float k = std::sqrt(screen.X * screen.X + screen.Y * screen.Y) * 0.000866719f;
        _createHolidayEmitter(Vector2(2.0f * screen.X, 1.0f), k);
    }
    GameSettings::lastChallengeAttempt = -1;
}

void Screen_WorldSelect::_curveLoadCallback(void* params) {
    const auto* loaded = static_cast<const Quendal::CurveLoadedParameters*>(params);
    // Jiggles wait for this flag, since _updateJiggles must not evaluate the curve before it has
    // loaded.
    if (loaded != nullptr && loaded->name == kBounceCurvePath) mCurveLoaded = true;
}

void Screen_WorldSelect::_finishedLoadingWidgets(void* result) {
    // Returning here leaves no pages, no shine manager and no scroll set, which is why update()
    // and draw() check those pointers.
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Logger::printf(kScreenWorldSelectTag, Logger::SEV_ERROR, "world select layout did not load\n");
        return;
    }
    const int storyline = GameSettings::currentStoryline;
    if (auto* stars = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kStarLabel))) {
        stars->setText(std::to_string(GameSettings::getStarCount(storyline)) + "/" +
                       std::to_string(GameSettings::getTotalStarCount(storyline)));
    }
    if (Widget* debug = mWidgetMgr->getWidget(kDebugButton)) debug->mVisible = false;
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, 210, 215, -1);

    mShineManager = new Quendal::WidgetShineManager();
    mShineManager->useShortAnimation(true);

    // Pages are counted in ID order, as the data layer's pack walks count
    // currentLevelPackIndex.
    Quendal::DatabaseIterator rows(Quendal::MAIN_DATABASE_ID,
                                   "SELECT ID, PackName, Unlocked, StarsRequired, TitleText, SubtitleText, "
                                   "LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, "
                                   "SimulateUnlock FROM LevelPackInfo WHERE Hidden == 0 AND ID >= 0 AND "
                                   "Storyline == ? ORDER BY ID",
                                   {DatabaseValue(storyline)});
    const int starCount = GameSettings::getStarCount(storyline);
    const bool packInstalled = _storyPackInstalled();
    const bool storyPackStoryline = storyline == kWorldSelectStoryZorb || storyline == kWorldSelectStoryAgents;
    auto* tileTemplate = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kTileTemplate));
    mScrollSet = dynamic_cast<Quendal::Widget_ScrollableSet*>(mWidgetMgr->getWidget(kWorldSelectScrollSet));
    if (tileTemplate == nullptr || mScrollSet == nullptr) {
        Logger::printf(kScreenWorldSelectTag, Logger::SEV_ERROR,
                       "world select layout lacks the tile template or the page set\n");
        // The scroll set may exist when only the tile template is missing. Clearing the pointer
        // makes later code treat both cases alike, while the tube and door are still built.
        mScrollSet = nullptr;
        _finalizeWidgets(nullptr);
        return;
    }
    // Pack 0's clones take the templates' own ids (1000 + 0, 2000 + 0, ...),
    // so every template is found once, before any clone exists, and hidden
    // by pointer afterwards.
    mTemplates.clear();
    for (int templ : {kTitleTemplate, kSubtitleTemplate, kLockedTextTemplate, kStarsTextTemplate, kGoTemplate,
                      kSpinnerTemplate, kAnchorTemplate, kFrameTemplate}) {
        mTemplates[templ] = mWidgetMgr->getWidget(templ);
    }
    mTemplates[kTileTemplate] = tileTemplate;
    // i is the page's index in the scroll set and differs from the database ID, since hidden rows
    // and gaps are skipped. Rows with the IDs 1, 2 and 5 become pages 0, 1 and 2. GameSettings and
    // mUnlockList's first value use the index, widget ids use the ID.
    int i = 0;
    int lastPlayed = -1;
    while (rows.next()) {
        const int id = rows.getIntAtIndex(0);
        const std::string packName = rows.getStringAtIndex(1);
        bool unlocked = rows.getIntAtIndex(2) != 0;
        const int starsRequired = rows.getIntAtIndex(3);
        const std::string title = rows.getStringAtIndex(4);
        const std::string subtitle = rows.getStringAtIndex(5);
        const std::string lockedText = rows.getStringAtIndex(6);
        const std::string mainTexture = rows.getStringAtIndex(7);
        const std::string frameTexture = rows.getStringAtIndex(8);
        const std::string lockedTexture = rows.getStringAtIndex(9);
        const bool levelPack = rows.getIntAtIndex(10) != 0;
        bool simulate = rows.getIntAtIndex(11) != 0;
        // Without the story pack's content, level packs after the first page count as locked even
        // if the database has them unlocked; pages that are no level packs stay open. Clearing
        // simulate as well keeps their SimulateUnlock mark in the database until the content is
        // there.
        if (storyPackStoryline && unlocked && !packInstalled && i >= 1) {
            unlocked = !levelPack;
            simulate = simulate && unlocked;
        }
        // For a pack that has just earned its stars, unlocked is still false here. _updateUnlock
        // sets it when the fade ends, so the button's behaviour changes together with its look.
        mButtonInfos[id] = ButtonInfo{packName, i, unlocked, starsRequired, levelPack};

        bool shown = unlocked;
        bool justUnlocked = false;
        bool needsDownload = false;
        if (levelPack) {
            // SimulateUnlock replays the unlock of a pack that may already be open: the page is
            // built as locked and then opened again. The mark is cleared at once, so the replay
            // does not come back on the next visit.
            if (simulate) {
                mUnlockList.emplace_back(i, id);
                Quendal::DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, "LevelPackInfo", "SimulateUnlock=0",
                                                      "ID=?", {DatabaseValue(id)});
                justUnlocked = true;
                shown = false;
            }
            // Enough stars open the pack, and the database is written now, before the animation
            // has run. Leaving the screen halfway through therefore does not lose the unlock.
            // Without the story pack's content nothing is written and the page offers the download
            // instead.
            if (!shown && starCount >= starsRequired) {
                if (storyPackStoryline && !packInstalled) {
                    needsDownload = true;
                } else {
                    mUnlockList.emplace_back(i, id);
                    Quendal::DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, "LevelPackInfo", "Unlocked=1",
                                                          "ID=?", {DatabaseValue(id)});
                    justUnlocked = true;
                }
            }
            if (shown && Quendal::DatabaseManager::sumColAsInt(Quendal::MAIN_DATABASE_ID, "TimesPlayed", "LevelInfo",
                                                               "PackName=?", {DatabaseValue(packName)}) >= 1) {
                // Later rows overwrite earlier ones, so this ends as the highest page that is open
                // and has been played at least once. If no page qualifies it stays -1.
                lastPlayed = i;
            }
            if (storyPackStoryline && !packInstalled) needsDownload = true;
        }

        auto* page = new Widget_Group(kPage + id, tileTemplate->getLocalPosition(), Vector2(1, 1));
        mWidgetMgr->addWidget(page, 2);
        Widget_Group* lockedGroup = nullptr;
        Widget_Group* unlockedGroup = nullptr;
        // A page that is being unlocked gets both groups, one over the other, and _updateUnlock
        // fades between them. An open page gets neither and holds its widgets directly; a page
        // that stays locked gets only the locked group.
        if (!shown) {
            lockedGroup = new Widget_Group(kLockedGroup + id, tileTemplate->getLocalPosition(), Vector2(100, 100));
            mWidgetMgr->addWidget(lockedGroup, 2);
            page->addWidget(lockedGroup);
        }
        if (justUnlocked) {
            unlockedGroup = new Widget_Group(kUnlockedGroup + id, tileTemplate->getLocalPosition(), Vector2(50, 50));
            mWidgetMgr->addWidget(unlockedGroup, 2);
            page->addWidget(unlockedGroup);
        }
        // Registers a widget with the manager and puts it in the given group, or straight into the
        // page when group is null. A null widget is skipped, so the result of a failed copy can be
        // passed in.
        auto place = [this, page](Widget* widget, Widget_Group* group, int priority) {
            if (widget == nullptr) return;
            mWidgetMgr->addWidget(widget, priority);
            (group != nullptr ? group : page)->addWidget(widget);
        };

        if (!shown) {
            Widget_PushButton* locked = ScreenSettings::copyAndFormatButton(
                tileTemplate, kLockedTile + id, 0, Vector2(), "", lockedTexture, lockedTexture, false, false);
            locked->setLocalScale(locked->getLocalScale() * 0.95f);
            // The tile texture drifts only when the pack has a locked picture of its own; a locked
            // tile that shows the main texture keeps still.
            if (mainTexture != lockedTexture) locked->setTileAnimation(LOCKED_TILE_SPEED);
            place(locked, lockedGroup, 3);
            // A page waiting for a download shows a caption on a greyed tile where other locked
            // pages show the animated lock. It has no lock actor, and the spinner is left out
            // further down too.
            if (needsDownload) {
                locked->mColor = Color(192, 192, 192, 255);
                PropertyList name;
                name.setValueForKey("s", TextManager::getString(storyline == kWorldSelectStoryAgents ? "agents01_NAME"
                                                                                                     : "zorb01_NAME"));
                locked->mCaption =
                    Quendal::StringHelper::formatString(TextManager::getString("PURCHASE_PACK_DOWNLOAD"), name);
                locked->_resizeFont();
                ScreenSettings::wrapTextInButton(locked,
                                                 TextManager::mCurrentLanguage == Quendal::JAPANESE ? 0.6f : 0.85f);
            } else {
                _makeLockActor(id, locked, lockedGroup);
            }
        }
        if (shown || justUnlocked) {
            Widget_PushButton* tile = ScreenSettings::copyAndFormatButton(
                tileTemplate, kTileTemplate + id, 0, Vector2(), "", mainTexture, mainTexture, false, false);
            place(tile, unlockedGroup, 3);
        }
        // The frame goes directly into the page, not into either group, so it keeps its colour
        // while the groups cross-fade.
        if (auto* frame = dynamic_cast<Widget_Label*>(mTemplates[kFrameTemplate])) {
            place(ScreenSettings::copyAndFormatLabel(frame, kFrameTemplate + id, 0, Vector2(), "", frameTexture, false,
                                                     false, false),
                  nullptr, 4);
        }
        if (shown || justUnlocked) {
            Widget_Group* into = justUnlocked ? unlockedGroup : nullptr;
            if (auto* templ = dynamic_cast<Widget_Label*>(mTemplates[kTitleTemplate])) {
                Widget_Label* label =
                    ScreenSettings::copyAndFormatLabel(templ, kTitleTemplate + id, 0, Vector2(), title, "", true,
                                                       false, true);
                if (label != nullptr) {
                    place(label, into, 5);
                    mTitleLabels.push_back(label);
                }
            }
            if (auto* templ = dynamic_cast<Widget_Label*>(mTemplates[kSubtitleTemplate])) {
                Widget_Label* label = ScreenSettings::copyAndFormatLabel(templ, kSubtitleTemplate + id, 0, Vector2(),
                                                                         subtitle, "", true, false, true);
                if (label != nullptr) {
                    ScreenSettings::fitTextOnOneOrTwoLines(label);
                    place(label, into, 5);
                    mSubtitleLabels.push_back(label);
                }
            }
        }
        if (!shown) {
            if (auto* templ = dynamic_cast<Widget_Label*>(mTemplates[kLockedTextTemplate])) {
                Widget_Label* label = ScreenSettings::copyAndFormatLabel(templ, kLockedTextTemplate + id, 0, Vector2(),
                                                                         lockedText, "", true, false, true);
                if (label != nullptr) {
                    ScreenSettings::fitTextOnOneOrTwoLines(label);
                    place(label, lockedGroup, 5);
                    // Locked texts join the subtitle list, so they share one size with the
                    // subtitles of the open pages.
                    mSubtitleLabels.push_back(label);
                }
            }
            if (auto* templ = dynamic_cast<Widget_Label*>(mTemplates[kStarsTextTemplate])) {
                PropertyList missing;
                // A simulated unlock can show a locked page although the stars suffice: 10
                // required and 14 held would give -4 without the lower bound.
                missing.setValueForKey("d", std::max(0, starsRequired - starCount));
                const std::string text = Quendal::StringHelper::formatString(
                    TextManager::getString(storyline == kWorldSelectStoryZorb ? "ZORB_NUMBER_STARS" : "NUMBER_STARS"),
                    missing);
                Widget_Label* label = ScreenSettings::copyAndFormatLabel(templ, kStarsTextTemplate + id, 0, Vector2(),
                                                                         text, "", false, false, false);
                ScreenSettings::fitTextOnOneOrTwoLines(label);
                place(label, lockedGroup, 5);
            }
            if (auto* templ = dynamic_cast<Widget_PushButton*>(mTemplates[kGoTemplate])) {
                Widget_PushButton* go = ScreenSettings::copyAndFormatButton(templ, kGoTemplate + id, 0, Vector2(),
                                                                            templ->mCaption, "", "", false, false);
                place(go, lockedGroup, 2);
                // On a page about to open this button fades away with the locked group, so it gets
                // no shine.
                if (!justUnlocked) mShineManager->addShineForWidget(go);
                if (needsDownload) {
                    go->mCaption = TextManager::getString("DOWNLOAD");
                    go->_resizeFont();
                }
            }
            if (!needsDownload) {
                if (auto* templ = dynamic_cast<Widget_Label*>(mTemplates[kSpinnerTemplate])) {
                    Widget_Label* spinner = ScreenSettings::copyAndFormatLabel(templ, kSpinnerTemplate + id, 0,
                                                                               Vector2(), "", "", false, false, false);
                    place(spinner, lockedGroup, 5);
                    mSpinningWidgets.push_back(spinner);
                }
            }
            // The anchor marks where the lock belongs on its page. draw() reads its position for
            // the actor, which is not a widget and would not scroll with the page by itself.
            if (auto* templ = dynamic_cast<Widget_Label*>(mTemplates[kAnchorTemplate])) {
                Widget_Label* anchor = ScreenSettings::copyAndFormatLabel(templ, kAnchorTemplate + id, 0, Vector2(),
                                                                          "", "", false, false, false);
                place(anchor, lockedGroup, 5);
                mAnchors[id] = anchor;
            }
        }
        mScrollSet->addGroup(page);
        ++i;
    }

    for (auto& [id, templ] : mTemplates) {
        if (templ != nullptr) templ->mVisible = false;
    }
    // Every page shows its texts at one size: the smallest any of them was
    // fitted to. Each was first fitted on one line or two, whichever reads
    // larger, so one long text does not draw every page's subtitle small.
    auto commonScale = [](const std::vector<Widget*>& labels) {
        float smallest = 0.0f;
        for (Widget* widget : labels) {
            auto* label = static_cast<Widget_Label*>(widget);
            if (smallest == 0.0f || label->mTextScale < smallest) smallest = label->mTextScale;
        }
        for (Widget* widget : labels) {
            auto* label = static_cast<Widget_Label*>(widget);
            label->mTextScale = smallest;
            label->_setTextTopLeft();
        }
        return smallest;
    };
    mTitleScale = commonScale(mTitleLabels);
    mSubtitleScale = commonScale(mSubtitleLabels);

    mScrollSet->setIndex(GameSettings::currentLevelPackIndex);
    if (auto* slider = dynamic_cast<Quendal::Widget_Slider*>(mWidgetMgr->getWidget(kSlider))) {
        mScrollSet->linkSlider(slider);
        slider->mVisible = i >= TK::MIN_CHAPTERS_FOR_SCROLLBAR;
    }
    if (mDollyToPackIndex != -1) {
        // A deep link's page may be anything; keep it on the pages.
        mDollyToPackIndex = i == 0 ? -1 : std::clamp(mDollyToPackIndex, 0, i - 1);
    }
    _entryScroll(i, lastPlayed);
    _finalizeWidgets(nullptr);

    if (storyline == kWorldSelectStoryZorb && GameSettings::appWasUpdated && _storyPackNeedsDownload()) {
        // Cleared before the dialogue opens, so one app update brings up the download offer only
        // once.
        GameSettings::appWasUpdated = false;
        PropertyList dialogue;
        dialogue.setValueForKey("ZorbUI", 1);
        dialogue.setValueForKey("ID", 15);
        dialogue.setValueForKey("DialogueType", 0);
        dialogue.setValueForKey("Header", TextManager::getString("zorb01_NAME"));
        dialogue.setValueForKey("Body", TextManager::getString("FREE_DOWNLOAD"));
        ScreenSettings::goDialogue(dialogue);
    }
}

// Makes the animated lock for one locked page and stores it under the pack's ID. If the skeleton
// does not load there is no entry in mLockActors, and _updateUnlock then starts the fade without
// waiting for an animation.
void Screen_WorldSelect::_makeLockActor(int id, Widget* button, Widget_Group* /*lockedGroup*/) {
    const bool zorb = GameSettings::currentStoryline == kWorldSelectStoryZorb;
    const std::string file = zorb ? "zorblocksmith" : "locksmith";
    auto* actor = new Quendal::SkeletonActor();
    actor->loadSkeletonWithAnimationDescriptions((zorb ? "ZORBLOCKSMITH_" : "LOCKSMITH_") + std::to_string(id),
                                                 "/Tovik/Skeletons/" + file + ".skeleton",
                                                 "/Tovik/Animations/" + file + ".xml");
    if (actor->getSkeleton() == nullptr) {
        // The tile still shows locked; only the lock's animation is missing.
        Logger::printf(kScreenWorldSelectTag, Logger::SEV_ERROR, "lock character %s did not load\n", file.c_str());
        delete actor;
        return;
    }
    const Vector2 at = button->getLocalPosition();
    // Lifts the lock above the tile's position by a quarter of the tile's scaled height.
    const float lift = 0.25f * button->mBaseSize.Y * button->getLocalScale().Y * button->getWorldScale().Y;
    actor->init(Vector2(at.X, at.Y + lift), "", Vector2(1.0f, 1.0f), true);
    const Vector2 screen = ScreenCoord::sScreenSize;
    const Vector2 design = ScreenCoord::sDesignRes;
    const float designLength = std::sqrt(design.X * design.X + design.Y * design.Y);
    // The lock's size follows the ratio of the screen's diagonal to the design's: a screen twice
    // the design size gives a factor of 1.67. A design size of zero falls back to 0.835 and avoids
    // a division by zero.
    const float f = designLength > 0.0f ? 0.835f * std::sqrt(screen.X * screen.X + screen.Y * screen.Y) / designLength
                                        : 0.835f;
    // Kept as the resting size from which _updateJiggles scales the locks. One value serves every
    // actor, as all of them come from the same file within a storyline.
    mLockActorScale = actor->getSkeleton()->getLocalScale() * f;
    actor->getSkeleton()->setLocalScale(mLockActorScale);
    actor->getSkeleton()->getAnimationManager().setCallback(
        reinterpret_cast<unsigned long>(this), Quendal::makeCallback(this, &Screen_WorldSelect::_animationEventCallback));
    actor->playAnimation("Idle", 0.0f, Quendal::APM_ONCE, -1, true);
    mLockActors[id] = actor;
}

// Chooses how the screen opens. With no request and no unlock it jumps to the current page, or to
// the last played one. Otherwise it dollies to a page, locks input and sets the delay after which
// _updateUnlock takes over.
void Screen_WorldSelect::_entryScroll(int pageCount, int lastPlayed) {
    const int current = GameSettings::currentLevelPackIndex;
    if (mDollyToPackIndex == -1 && mUnlockList.empty()) {
        const int page = current != -1 ? current : lastPlayed;
        if (page != -1 && pageCount > 0) {
            mScrollSet->setIndex(page);
            Widget::WidgetActionRet ret;
            mScrollSet->update(0.002f, ret);
            mEntryUpdateRan = true;
        }
        return;
    }
    // Pairs sort by page index first, so back() is the rightmost unlocked page. An unlock takes
    // precedence over a requested page as the target.
    std::sort(mUnlockList.begin(), mUnlockList.end());
    const bool atCurrent =
        mDollyToPackIndex == current || (!mUnlockList.empty() && mUnlockList.back().first == current);
    // When the target page is already the current one there is no distance to travel, so a tiny
    // value stands in for the two-second dolly. The update of 0.002 below is larger than that
    // 0.001.
    const float d = atCurrent ? 0.001f : 2.0f;
    Widget::WidgetActionRet ret;
    if (mUnlockList.empty()) {
        mScrollSet->dollyTo(mDollyToPackIndex, 2.0f);
        mScrollSet->update(0.002f, ret);
        mEntryUpdateRan = true;
    } else {
        mScrollSet->dollyTo(mUnlockList.back().first, d);
        if (d == 0.001f) {
            mScrollSet->update(0.002f, ret);
            mEntryUpdateRan = true;
        }
    }
    // The wait is half as long again as the dolly: 2.0 gives 3 seconds, so an unlock begins one
    // second after the scroll, while 0.001 lets it begin almost at once.
    mUnlockDelay = d * 1.5f;
    mUnlockBusy = true;
    mScrollSet->setEnabled(false);
    for (const auto& [index, id] : mUnlockList) {
        if (auto* group = dynamic_cast<Widget_Group*>(mWidgetMgr->getWidget(kUnlockedGroup + id))) {
            // Matches fadeColor(1, true), the first value of the cross-fade, so the opened version
            // stays unseen until the fade begins and then appears without a jump.
            group->setColor(Color(0, 0, 0, 0));
        }
    }
}

void Screen_WorldSelect::update(float dt, bool isTop) {
    if (ScreenManager::isTransitioning()) return;
    if (mMusicPending && GameSettings::musicOn) {
        mMusicPending = !Quendal::SoundManager::getInstancePtr()->playMusicFromGroup(_musicGroup(), false);
    }
    // The widgets are updated first, as Screen_TubeScreen::update moves only the door and the
    // emitter and expects the widget positions to be current.
    mWidgetMgr->update(dt);
    Screen_TubeScreen::update(dt, isTop);
    // Runs before the actors' update, in which an animation may finish and set the fade timer. A
    // fade started that way is shortened from the next frame on.
    _updateUnlock(dt);
    for (auto& [id, actor] : mLockActors) actor->update(dt);
    for (Widget* widget : mSpinningWidgets) widget->applyAngleOffset(dt * kSpinSpeed);
    _updateJiggles(dt);
    // Each request is cleared before it is acted on, so it runs once even though update() is
    // called every frame.
    if (mGoChallenges) {
        mGoChallenges = false;
        _clearJiggles();
        ScreenSettings::goChallenges(213);
    }
    if (mGoCollectibles) {
        mGoCollectibles = false;
        _clearJiggles();
        ScreenSettings::goCollectibles(210);
    }
    if (mGoFirstPack) {
        mGoFirstPack = false;
        _clearJiggles();
        // Id 1001 is the tile of the pack with ID 1, so this takes the same path as a tap on that
        // tile, including the check for a locked pack.
        handleEvent(1001, Widget::WidgetActionRet(), nullptr);
    }
    if (mShineManager != nullptr) mShineManager->update(dt);
}

// Runs the sequence in two stages. First the entry delay expires and the lock animations start;
// their finish event, or a missing lock, sets mUnlockFadeTime. Then that timer fades all listed
// pages together and gives input back at its end.
void Screen_WorldSelect::_updateUnlock(float dt) {
    if (mUnlockDelay > 0.0f) {
        mUnlockDelay -= dt;
        if (mUnlockDelay <= 0.0f) {
            // An empty list means the delay only covered a dolly to a requested page, so there is
            // nothing to animate and input returns straight away.
            if (mUnlockList.empty()) {
                if (mUnlockFadeTime <= 0.0f) {
                    mUnlockBusy = false;
                    if (mScrollSet != nullptr) mScrollSet->setEnabled(true);
                }
            } else {
                for (const auto& [index, id] : mUnlockList) {
                    auto actor = mLockActors.find(id);
                    if (actor != mLockActors.end()) {
                        actor->second->playAnimation("PlainUnlock", 0.0f, Quendal::APM_ONCE, -1, true);
                    } else {
                        // With no lock to wait for, the fade starts now. The timer is shared, so
                        // the other pages in the list fade at the same time.
                        mUnlockFadeTime = kUnlockFade;
                    }
                }
            }
        }
    }
    if (mUnlockFadeTime > 0.0f) {
        mUnlockFadeTime -= dt;
        if (mUnlockFadeTime <= 0.0f) {
            for (const auto& [index, id] : mUnlockList) {
                if (Widget* group = mWidgetMgr->getWidget(kLockedGroup + id)) {
                    static_cast<Widget_Group*>(group)->setVisible(false);
                }
                // From here a tap opens the pack; before this the entry still said locked, and
                // mUnlockBusy kept taps away.
                mButtonInfos[id].unlocked = true;
            }
            mUnlockBusy = false;
            if (mScrollSet != nullptr) mScrollSet->setEnabled(true);
        }
        // Maps the 1.5 seconds of kUnlockFade to 1 down to 0: with 0.75 seconds left a is 0.5. On
        // the last step it is zero or less, which leaves the opened group at full colour. Changing
        // kUnlockFade means changing this factor as well.
        const float a = mUnlockFadeTime * 2.0f / 3.0f;
        for (const auto& [index, id] : mUnlockList) {
            if (auto* locked = dynamic_cast<Widget_Group*>(mWidgetMgr->getWidget(kLockedGroup + id))) {
                locked->setColor(fadeColor(a, false));
            }
            if (auto* opened = dynamic_cast<Widget_Group*>(mWidgetMgr->getWidget(kUnlockedGroup + id))) {
                opened->setColor(fadeColor(a, true));
            }
        }
    }
}

void Screen_WorldSelect::_animationEventCallback(void* params) {
    const auto* event = static_cast<const Quendal::AnimationCallbackParameters*>(params);
    if (event == nullptr || event->event != Quendal::AET_FINISHED || event->animation == nullptr) return;
    const std::string& name = event->animation->getName();
    if (name != "hologramunlock" && name != "plainunlock") return;
    // Several locks can finish in the same frame. The first sets the timer to exactly kUnlockFade,
    // and the others then find that value and play no second sound.
    if (mUnlockFadeTime != kUnlockFade) {
        Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kWorldSelectUnlockSoundGroup, 1.0f, 1.0f);
    }
    mUnlockFadeTime = kUnlockFade;
    for (const auto& [index, id] : mUnlockList) {
        auto actor = mLockActors.find(id);
        // Scales every listed lock to nothing, as the group fade works on widgets and does not
        // reach the actors.
        if (actor != mLockActors.end()) actor->second->getSkeleton()->setLocalScale(Vector2(0.0f, 0.0f));
    }
}

void Screen_WorldSelect::_jiggle(int packId) {
    // The key holds both the page and its id, so _updateJiggles can find the page's lock again. A
    // second tap during a jiggle resets the same timer.
    if (Widget* page = mWidgetMgr->getWidget(kPage + packId))
        mJiggleTimers[{page, kPage + packId}] = kWorldSelectJiggleDuration;
}

void Screen_WorldSelect::_clearJiggles() { mJiggleTimers.clear(); }

void Screen_WorldSelect::_updateJiggles(float dt) {
    if (!mCurveLoaded || !mBounceCurve) return;
    for (auto& [key, time] : mJiggleTimers) {
        if (time <= 0.0f) continue;
        time = std::max(time - dt, 0.0f);
        // t runs from 0 at the tap to exactly 1 on the last step, where the timer is clamped to
        // zero. That step is still applied; from the next frame the entry is skipped.
        const float t = time == 0.0f ? 1.0f : 1.0f - std::min(time / kWorldSelectJiggleDuration, 1.0f);
        const float d = kWorldSelectJiggleCurveFactor * (mBounceCurve->evaluate(t) - 1.0f);
        Widget* widget = key.first;
        // Width and height change in opposite directions: d = 0.1 gives 1.1 by 0.9. Where the
        // curve returns 1, d is 0 and the page has its normal size.
        const Vector2 target(1.0f + d, 1.0f - d);
        widget->applyScaleOffset(target - widget->getLocalScale());
        // Subtracting kPage turns the page's id back into the pack ID. The lock is stretched by
        // the same factors, so it moves with its page.
        auto actor = mLockActors.find(key.second - kPage);
        if (actor != mLockActors.end()) {
            actor->second->getSkeleton()->setLocalScale(
                Vector2(mLockActorScale.X * (1.0f + d), mLockActorScale.Y * (1.0f - d)));
        }
    }
}

// Puts the number in place of the first "%d" by plain text replacement, so other percent signs in
// a translation have no effect. "Need %d stars" with 5 becomes "Need 5 stars"; a text without "%d"
// stays as it is.
std::string Screen_WorldSelect::lockedBody(const std::string& text, int starsMissing) {
    std::string body = text;
    const size_t at = body.find("%d");
    if (at != std::string::npos) body.replace(at, 2, std::to_string(starsMissing));
    // The printed form of the old code held 256 bytes at most.
    if (body.size() > 255) body.resize(255);
    return body;
}

void Screen_WorldSelect::handleEvent(int widgetId, const Widget::WidgetActionRet& /*ret*/, Widget* /*widget*/) {
    // While the door opens or an unlock plays, all events are dropped, including those of the back
    // button's widget.
    if (mOpeningDoor || mUnlockBusy) return;
    switch (widgetId) {
        case kBack: backKeyPressed(); return;
        case 210:
        case 214:
            _clearJiggles();
            ScreenSettings::goCollectibles(widgetId);
            return;
        case 211: ScreenSettings::goAchievements(211); return;
        case 213: ScreenSettings::goChallenges(213); return;
        case 212: _clearJiggles(); return;
        case kDebugButton: ScreenSettings::goDebugMenu(false); return;
        default: break;
    }
    // Tile, go button and locked tile all lead back to the pack ID: 1003, 6003 and 10003 each give
    // 3. Ids outside these blocks give a number that is no key in mButtonInfos and are ignored
    // below.
    int packId = widgetId - kTileTemplate;
    if (widgetId > kGoTemplate && widgetId < kGoTemplate + 1000) packId = widgetId - kGoTemplate;
    if (widgetId > kLockedTile && widgetId < kLockedTile + 1000) packId = widgetId - kLockedTile;
    auto found = mButtonInfos.find(packId);
    if (found == mButtonInfos.end()) return;
    const ButtonInfo& info = found->second;
    // A page that is no level pack has nothing to open, so a tap only makes it jiggle.
    if (!info.levelPack) {
        _jiggle(packId);
        return;
    }
    if (info.unlocked) {
        _openDoor();
        Quendal::DatabaseIterator album(Quendal::MAIN_DATABASE_ID,
                                        "SELECT FB_AlbumName FROM LevelPackInfo WHERE PackName=?",
                                        {DatabaseValue(info.packName)});
        // The column is never null; an empty name means the pack has no album.
        if (album.next() && !album.isNullAtIndex(0) && !album.getStringAtIndex(0).empty()) {
            GameSettings::currentLevelPackFacebookName = album.getStringAtIndex(0);
            Quendal::Message likes(Quendal::MC_GENERAL, 1102);  // MID_RequestPackLikes
            likes.mProperties.setValueForKey("LevelPackID", GameSettings::currentLevelPackFacebookName);
            Quendal::BroadcastManager::getInstancePtr()->messageTx(likes);
        }
        GameSettings::currentLevelPackName = info.packName;
        GameSettings::currentLevelPackIndex = info.packIndex;
        return;
    }
    const int storyline = GameSettings::currentStoryline;
    // Only a pack state of 1 leads to the download screen. In other states the pack is held back
    // by its stars, and the dialogue tells how many are missing.
    if (storyline == kWorldSelectStoryZorb && GameSettings::getZorbPackStateInDB() == 1) {
        ScreenSettings::goZorbDownload(PropertyList());
    } else if (storyline == kWorldSelectStoryAgents && GameSettings::getAgentsPackStateInDB() == 1) {
        ScreenSettings::goAgentsDownload(PropertyList());
    } else {
        GameSettings::selectedLevelPackName = info.packName;
        // Remembering the page even for a locked pack lets _entryScroll return to it when this
        // screen is entered again.
        GameSettings::currentLevelPackIndex = info.packIndex;
        PropertyList dialogue;
        dialogue.setValueForKey("Header", TextManager::getString("PACK_LOCKED_HEADER"));
        dialogue.setValueForKey("Body", lockedBody(TextManager::getString("PACK_LOCKED_BODY"),
                                                   std::max(0, info.starsRequired - GameSettings::getStarCount(storyline))));
        ScreenSettings::goDialogue(dialogue);
    }
    _jiggle(packId);
}

bool Screen_WorldSelect::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx(kScreenWorldSelectTag, message);
    // The message is only logged; false reports it as not handled.
    return false;
}

// Reached once the door has opened. The jiggle timers are keyed by widget pointers, so they are
// dropped before the screen gives way.
void Screen_WorldSelect::_nextScreen() {
    _clearJiggles();
    ScreenSettings::goLevelSelect(true, PropertyList());
}

void Screen_WorldSelect::backKeyPressed() {
    // The flag is not reset in this class, so pressing back repeatedly asks for the hub only once.
    if (mBackPressed) return;
    mBackPressed = true;
    _clearJiggles();
    ScreenSettings::goHub(false, PropertyList());
}

// Draws in three passes that lie over one another: tube, widgets and door first, then the locks,
// then the shine. Each of the last two has its own start and flush of the shared sprite batch.
void Screen_WorldSelect::draw(int layer) {
    if (layer == 0) return;
    Screen_TubeScreen::draw(layer, false);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    for (auto& [id, actor] : mLockActors) {
        auto anchor = mAnchors.find(id);
        // The position is copied on each draw, so the lock follows its page as it scrolls. An
        // actor without an anchor stays where _makeLockActor placed it.
        if (anchor != mAnchors.end()) actor->setPosition(anchor->second->getLocalPosition());
        actor->draw(&mSpriteBatch, true, false);
    }
    mSpriteBatch.flush();
    if (mShineManager != nullptr) {
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        mShineManager->draw(&mSpriteBatch, -1);
        mSpriteBatch.flush();
    }
}

}  // namespace Tovik
