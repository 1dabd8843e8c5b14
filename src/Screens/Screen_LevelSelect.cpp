/*
 * Shows one level pack as a grid of numbered tiles and starts the level that is tapped. Entering
 * unlocks the pack's first level and asks for the layout; once that has loaded, the pack's
 * LevelInfo rows dress the tiles, and calendar levels get a gift sprite over theirs. The per-frame
 * update then runs the timed parts: jiggles, gifts opening one after another, and the fade around
 * a tweet. Sharing is a conversation over broadcast messages, answered in messageRx. The row
 * number n ties a tile to its level entry, name and gift, so it must mean the same in all of them.
 */
#include "Screens/Screen_LevelSelect.h"

#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/ScreenSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/Curve.h"
#include "Math/CurveManager.h"
#include "Math/Random.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Tovik {

using Quendal::Color;
using Quendal::DatabaseValue;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::ScreenCoord;
using Quendal::Sprite;
using Quendal::TextManager;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

// Picked by n % 3, as are the sprites below, so the two arrays must keep the same order and
// length: tile 4 takes entry 1 of both.
const char* const Screen_LevelSelect::mCalendarLevelIconTextures[3] = {
    "/Tovik/Textures/calendar_01_4.png", "/Tovik/Textures/calendar_02_4.png", "/Tovik/Textures/calendar_03_4.png"};
const char* const Screen_LevelSelect::mCalendarLevelIconSprites[3] = {
    "/Tovik/Sprites/calendar_01.sprite", "/Tovik/Sprites/calendar_02.sprite", "/Tovik/Sprites/calendar_03.sprite"};
const char* const Screen_LevelSelect::kSocialHandle = "tovikgame";

namespace {

const char* const kScreenLevelSelectTag = "Screen_LevelSelect";
const char* const kLevelSelectJiggleCurvePath = "/Tovik/Curves/one_to_one_bounce_fade.xml";
const char* const kGrowCurvePath = "/Tovik/Curves/zero_to_one_with_bounce.xml";
const char* const kClearTexture = "/Tovik/Textures/clear.webp";
// The order matters: unlock bursts pick a texture by its place here, 2 to 5, so an entry put in
// front of the gift particles would shift what they show.
const char* const kParticleTextures[] = {
    "/Tovik/Textures/Bubble_0.png",
    "/Tovik/Textures/Bubble_1.png",
    "/Tovik/Textures/gift_particle_yellow_01.png",
    "/Tovik/Textures/gift_particle_yellow_02.png",
    "/Tovik/Textures/gift_particle_purple_01.png",
    "/Tovik/Textures/gift_particle_purple_02.png",
};
const float kLevelSelectJiggleDuration = 0.5f;      // TK::JIGGLE_DURATION
const float kLevelSelectJiggleCurveFactor = 0.25f;  // TK::JIGGLE_CURVE_FACTOR
const int kParticleCount = 50;
const int kStarsLabel = 100;
const int kTitleLabel = 110;
const int kLevelSelectBackButton = 200;
const int kFacebookButton = 210;
const int kTweetButton = 211;
// Tile n is widget 300 + n. The icons begin at 390, so more than 90 tiles would run into their
// ids.
const int kFirstTile = 300;
const int kFirstIcon = 390;
const int kCollectibleTemplate = 499;
// The label made for tile n gets id 500 + n, which stays clear of the star templates at 600 only
// while n is below 100.
const int kFirstCollectibleLabel = 500;
// Ids 600 to 603 are the looks of a playable tile with 0 to 3 stars; 604 is the look of a locked
// one.
const int kFirstStarTemplate = 600;
const int kLockedTemplate = 604;
const int kBanner = 2000;
const int kBannerLabel = 2001;
const int kBannerButton = 2002;
// A sound group, not a widget: that kTweetButton is also 211 has no effect, since the two numbers
// go to different managers.
const int kLevelSelectUnlockSoundGroup = 211;
const int kErrorSoundGroup = 12;
// Compared with LevelInfo column 14. Rows of this type open by date, all others by their stored
// unlocked flag.
const int kCalendarType = 2;
const int kLevelSelectStoryTovik = 1000;
const int kLevelSelectStoryZorb = 1001;
const int kLevelSelectStoryAgents = 1002;

// Sends on the general channel, the one this screen also listens to, so requests and their answers
// meet in messageRx.
void levelSelectBroadcast(int id, const PropertyList& properties = PropertyList()) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Columns as this screen uses them: 0 row order, 1 level name, 2 file name to play, 3 pack, 4
// stars, 5 unlocked flag, 10 collectible, 14 type, 15 start and 16 end date.
const std::string& levelSelectCol(int i) { return TK::LevelInfoColumns[i]; }

// The test for '\0' comes first because strchr also finds the string's own terminator and would
// accept it as a conversion.
bool isAllowedConversion(char c) { return c != '\0' && std::strchr("aAbBdeHImMpyY%", c) != nullptr; }

}  // namespace

Screen_LevelSelect::Screen_LevelSelect()
    : Screen_TubeScreen(ST_LevelSelect), Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    // Asked for here, well before a gift can open. If it is still null by then,
    // _updateOpeningGifts grows the tile in a straight line instead.
    Quendal::CurveManager::getManager()->getCurve(&mGrowCurve, kGrowCurvePath);
}

// The particle set and the gift sprites belong to this screen. Opening gifts are normally gone by
// now; those left are the ones the player did not stay to see finish.
Screen_LevelSelect::~Screen_LevelSelect() {
    delete mParticles;
    for (Sprite* gift : mWaitingGifts) delete gift;
    _deleteOpeningGifts();
}

// Nothing is taken from the properties: the pack and the storyline come from GameSettings, which
// must be set before the screen is entered.
void Screen_LevelSelect::loadPropertyList(const PropertyList& /*properties*/) {}

void Screen_LevelSelect::enter() {
    Quendal::CurveManager::getManager()->getCurve(&mJiggleCurve, kLevelSelectJiggleCurvePath,
                                                  Quendal::makeCallback(this, &Screen_LevelSelect::_jiggleCurveLoaded));

    // The pack's first level is always open. Its first row by ID: without an
    // order SQLite may answer any row.
    const std::string& pack = GameSettings::currentLevelPackName;
    // This runs before _buildUI, so the tiles are dressed from rows in which the first level is
    // already unlocked. A pack without rows changes nothing.
    Quendal::DatabaseIterator first(Quendal::MAIN_DATABASE_ID,
                                    "SELECT " + levelSelectCol(0) + " FROM LevelInfo WHERE " + levelSelectCol(3) +
                                        "=? ORDER BY " + levelSelectCol(0) + " ASC LIMIT 1",
                                    {DatabaseValue(pack)});
    if (first.next()) {
        Quendal::DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, "LevelInfo", levelSelectCol(5) + "=1",
                                              levelSelectCol(0) + "=?", {DatabaseValue(first.getLongAtIndex(0))});
    }

    mParticles = new Quendal::ParticleSet(kParticleCount);
    // Keeps the order of kParticleTextures, since particles refer to their texture by index.
    for (const char* path : kParticleTextures) {
        mParticleTextures.push_back(Quendal::TextureManager::getManager()->getTexture(path));
    }
    _buildUI();
    if (GameSettings::currentStoryline == kLevelSelectStoryTovik && isTimebasedEvent("FeskelDay")) {
        const Vector2 screen = ScreenCoord::sScreenSize;
        // The second argument grows with the screen's diagonal: 960 by 640 has a diagonal of about
        // 1153.8 and gives 1.0, while 1024 by 768 has 1280 and gives about 1.11.
        const float diagonal = std::sqrt(screen.X * screen.X + screen.Y * screen.Y);
        _createHolidayEmitter(Vector2(screen.X * 2.0f, 1.0f), diagonal * 0.0008667191f);
    }
    // The answer is message 1175, which hides the share buttons or asks again whether they may
    // show.
    levelSelectBroadcast(1174);  // MID_RequestGuidedAccess
}

void Screen_LevelSelect::_jiggleCurveLoaded(void* params) {
    const auto* loaded = static_cast<const Quendal::CurveLoadedParameters*>(params);
    if (loaded != nullptr && loaded->name == kLevelSelectJiggleCurvePath) mJiggleCurveLoaded = true;
}

// Only asks for the layout. Work that needs widgets belongs in _finishedLoadingWidgets, since
// before it the widgets may not exist.
void Screen_LevelSelect::_buildUI() {
    const std::string path = GameSettings::currentStoryline == kLevelSelectStoryZorb
                                 ? "/Tovik/Data/SN_LevelSelect_zorb.xml"
                                 : "/Tovik/Data/SN_LevelSelect.xml";
    Quendal::WidgetHelper::loadWidgetsXML(path, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_LevelSelect::_finishedLoadingWidgets));
}

// The result points to an int, and 1 means success. On anything else the method logs and stops, so
// no tile is dressed and no level can be started.
void Screen_LevelSelect::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Logger::printf(kScreenLevelSelectTag, Logger::SEV_ERROR, "level select layout did not load\n");
        return;
    }
    const std::string& pack = GameSettings::currentLevelPackName;
    const int stars = GameSettings::getStarCountForChapter(pack);
    const int total = GameSettings::getTotalStarCountForChapter(pack);
    if (auto* label = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kStarsLabel))) {
        label->setText(std::to_string(stars) + "/" + std::to_string(total));
    }
    // The share buttons are asked for only when every star of the pack is earned. The answers,
    // 1066 and 1073, set their visibility.
    if (stars == total) {
        levelSelectBroadcast(1065);  // MID_RequestTwitterAvailable
        levelSelectBroadcast(1072);  // MID_RequestTwitterAvailableForShare
    }
    if (auto* label = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kTitleLabel))) {
        // The pack's title and subtitle run long in some languages: on two
        // lines rather than shrunk past reading on one.
        label->setText(GameSettings::getChapterTitle(pack));
        ScreenSettings::wrapTextInLabel(label, 0.85f);
    }
    _loadLevelList();
    // The template is hidden only after the tiles are done; labels made from it are set visible
    // one by one in _addCollectibleLabel.
    if (Widget* templ = mWidgetMgr->getWidget(kCollectibleTemplate)) templ->mVisible = false;
    _finalizeWidgets(nullptr);
}

// Gives null both when the layout has no such widget and when the widget is not a push button.
Widget_PushButton* Screen_LevelSelect::_tile(int n) const {
    return dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kFirstTile + n));
}

// Only the Zorb and Agents storylines can have a pack still to download, marked by state 1 in the
// database. In any other storyline the levels count as present.
bool Screen_LevelSelect::_packNeedsDownload() const {
    if (GameSettings::currentStoryline == kLevelSelectStoryZorb) return GameSettings::getZorbPackStateInDB() == 1;
    if (GameSettings::currentStoryline == kLevelSelectStoryAgents) return GameSettings::getAgentsPackStateInDB() == 1;
    return false;
}

// Reads the pack's rows in id order and gives row n to tile n: it decides whether the level can be
// played, makes a gift for calendar levels that need one, and records both for handleEvent. Tiles
// left over are hidden.
void Screen_LevelSelect::_loadLevelList() {
    const std::string& pack = GameSettings::currentLevelPackName;
    // Without a pack there are no rows to show, so the content folder is asked for its files
    // instead and the tiles are left as the layout made them.
    if (pack.empty()) {
        PropertyList request;
        request.setValueForKey("extension", "png");
        request.setValueForKey("dir", "/Content/Levels");
        levelSelectBroadcast(1003, request);  // MID_RequestDevFileList
        return;
    }
    // The loop below reads these by position, not by name, so a column added in the middle shifts
    // every index after it. strftime('%s') turns the stored dates into Unix seconds, which makes
    // them comparable with now.
    const std::string select = levelSelectCol(1) + ", " + levelSelectCol(2) + ", " + levelSelectCol(4) + ", " +
                               levelSelectCol(5) + ", " + levelSelectCol(10) + ", " + levelSelectCol(14) +
                               ", strftime('%s', " + levelSelectCol(15) + "), strftime('%s', " + levelSelectCol(16) +
                               "), " + levelSelectCol(17) + ", " + levelSelectCol(18);
    const std::string where = levelSelectCol(3) + "=?";
    // Counted separately because the query below stops at kMaxTiles and could not tell that rows
    // were left out.
    const int rowCount = Quendal::DatabaseManager::numResults(Quendal::MAIN_DATABASE_ID, levelSelectCol(0), "LevelInfo",
                                                              where, {DatabaseValue(pack)});
    if (rowCount > kMaxTiles) {
        Logger::printf(kScreenLevelSelectTag, Logger::SEV_ERROR,
                       "pack '%s' holds %d levels; only the first %d have a tile\n", pack.c_str(), rowCount, kMaxTiles);
    }
    Quendal::DatabaseIterator rows(Quendal::MAIN_DATABASE_ID,
                                   "SELECT " + select + " FROM LevelInfo WHERE " + where + " ORDER BY " +
                                       levelSelectCol(0) + " ASC, " + levelSelectCol(18) + " ASC LIMIT " +
                                       std::to_string(kMaxTiles),
                                   {DatabaseValue(pack)});

    // Taken before any tile is dressed: an opening tile starts at size zero.
    if (Widget_PushButton* first = _tile(0)) {
        const Vector2 scale = first->getWorldScale();
        // The size includes the world scale of tile 0 and later serves as the final base size of
        // every opening tile. With base size 100 by 100 and scale 1.5 it is 150 by 150.
        mTileFullSize = Vector2(first->mBaseSize.X * scale.X, first->mBaseSize.Y * scale.Y);
        mTileFullTextScale = first->mTextScale;
    }
    const long long now = Quendal::DateTime::getCurrentUnixLocalTime();
    const bool packMissing = _packNeedsDownload();
    bool openedGift = false;
    int n = 0;
    for (; rows.next(); ++n) {
        const std::string name = rows.getStringAtIndex(0);
        const bool unlocked = rows.getBoolAtIndex(3);
        const int stars = rows.getIntAtIndex(2);
        const std::string collectible = rows.getStringAtIndex(4);
        const bool calendar = rows.getIntAtIndex(5) == kCalendarType;
        const long long start = rows.getLongAtIndex(6);
        const long long end = rows.getLongAtIndex(7);
        // Stored for every row, even one without a tile, so that n stays in step with mLevelNames
        // and the tile ids.
        mButtonInfo[n] = ButtonInfo{rows.getStringAtIndex(1), unlocked};
        mLevelNames.push_back(name);
        Widget_PushButton* tile = _tile(n);
        if (tile == nullptr) {
            Logger::printf(kScreenLevelSelectTag, Logger::SEV_ERROR, "the layout has no tile %d for level '%s'\n",
                           kFirstTile + n, name.c_str());
            // The row keeps its number but can't be started; going on from here also keeps the
            // null tile away from _makeGift and _dressTile.
            mButtonInfo[n].playable = false;
            continue;
        }
        bool playable = unlocked;
        bool opening = false;
        // Calendar cases, with a start of 1000 and an end of 2000: a locked level at 500 waits
        // under its gift; a locked level at 1500 is unlocked and its gift opens; an unlocked level
        // at 1500 is simply playable; an unlocked level at 2500 no longer is. An end of 0 means no
        // end.
        if (calendar && !unlocked && now < start) {
            Sprite* gift = _makeGift(n, tile);
            mWaitingGifts.push_back(gift);
            // A random wait of up to two seconds per gift, so that the idle animations don't all
            // start in the same frame.
            mWaitingGiftDelay[gift] = Quendal::randomRange(0.0f, 2.0f);
            mWaitingGiftTile[gift] = tile;
            mTileGift[tile] = gift;
            playable = false;
        } else if (calendar && !unlocked) {
            // Written at once, not when the gift has opened: leaving early keeps the level
            // unlocked, and on the next visit its tile is playable without a gift.
            Quendal::DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, "LevelInfo", levelSelectCol(5) + "=1",
                                                  levelSelectCol(1) + "=?", {DatabaseValue(name)});
            Sprite* gift = _makeGift(n, tile);
            // Only the first opening gift sets the scales; all opening gifts share them.
            if (mOpeningGifts.empty()) {
                Quendal::SharedPtr<Quendal::Texture> texture =
                    Quendal::TextureManager::getManager()->getTexture(mCalendarLevelIconTextures[n % 3]);
                const Vector2 giftSize = gift->getCurrentSize();
                const Vector2 textureSize = texture.isNull() ? Vector2() : texture->getSize();
                if (giftSize.X > 0.0f && giftSize.Y > 0.0f && textureSize.X > 0.0f) {
                    const Vector2 scale = tile->getWorldScale();
                    // The sprite's size is stretched to the tile's, then the height follows the
                    // shape of the picture. For a 100 by 100 tile, a 50 by 50 sprite and a 128 by
                    // 64 picture, x is 2 and y is 2 * 64 / 128 = 1; the gift then swells to twice
                    // that, 4 by 2.
                    mGiftStartScale = Vector2(tile->mBaseSize.X * scale.X / giftSize.X,
                                              tile->mBaseSize.Y * scale.Y / giftSize.Y * textureSize.Y / textureSize.X);
                    mGiftEndScale = mGiftStartScale * 2.0f;
                }
            }
            gift->setCallback(Quendal::makeCallback(this, &Screen_LevelSelect::_giftAnimationEventCallback));
            // mOpeningGifts, mGiftElapsed and mGiftRunning share one index, so they must be filled
            // and cleared together.
            mOpeningGifts.push_back(gift);
            mGiftElapsed.push_back(0.0f);
            mGiftRunning.push_back(false);
            mOpeningGiftTile[gift] = tile;
            mTileGift[tile] = gift;
            playable = true;
            opening = true;
            openedGift = true;
        } else if (calendar && end != 0 && now >= end) {
            playable = false;  // expired for this visit; the stored row stays as it is
        } else if (!calendar && packMissing) {
            // While the pack is not downloaded only its first four levels can be played;
            // _showDownloadBanner disables the tiles from the fifth on to match.
            playable = unlocked && n < 4;
        }
        _dressTile(n, playable, stars, calendar, opening);
        // Replaces the stored flag set above with the outcome of the cases, as this is what
        // handleEvent goes by.
        mButtonInfo[n].playable = playable;
        if (playable && !collectible.empty()) _addCollectibleLabel(n, collectible);
    }
    // Played once, however many gifts are about to open.
    if (openedGift)
        Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kLevelSelectUnlockSoundGroup, 1.0f, 1.0f);
    if (packMissing) _showDownloadBanner();
    for (int hidden = n; hidden < kMaxTiles; ++hidden) {
        if (Widget* tile = mWidgetMgr->getWidget(kFirstTile + hidden)) tile->mVisible = false;
    }
}

// The caller owns the sprite and must file it under mWaitingGifts or mOpeningGifts, the two lists
// that get deleted.
Sprite* Screen_LevelSelect::_makeGift(int n, Widget* tile) {
    auto* gift = new Sprite("gift" + std::to_string(n), tile->getWorldPosition(), 0.0f, Vector2(1.0f, 1.0f), 0);
    gift->loadFromXML(mCalendarLevelIconSprites[n % 3], Quendal::SharedPtr<Quendal::Callback>());
    // Must come before the fit, which reads the tile's world scale. It also gives the tile the
    // scale of 1 around which a tile jiggle moves.
    tile->setLocalScale(Vector2(1.0f, 1.0f));
    _fitSpriteInTile(gift, tile);
    // One layer above the tile, so the gift covers it.
    gift->setLayer(tile->getLayer() + 1);
    return gift;
}

// Scales the sprite to fill the tile while keeping its shape. With a 50 by 100 sprite on a 100 by
// 100 tile, sx starts at 2 and sy at 1; the aspect of 0.5 brings sx down to 1, so it shows as 50
// by 100.
void Screen_LevelSelect::_fitSpriteInTile(Sprite* sprite, Widget* tile) {
    const Vector2 size = sprite->getCurrentSize();
    if (size.X <= 0.0f || size.Y <= 0.0f) return;  // nothing loaded: nothing to fit
    const Vector2 scale = tile->getWorldScale();
    float sx = tile->mBaseSize.X * scale.X / size.X;
    float sy = tile->mBaseSize.Y * scale.Y / size.Y;
    const float aspect = size.X / size.Y;
    if (size.X <= size.Y) {
        sx *= aspect;
    } else {
        sy /= aspect;
    }
    sprite->setLocalScale(Vector2(sx, sy));
    // Remembered as the resting scale that a gift's jiggle moves around and comes back to.
    mGiftFitScale[sprite] = Vector2(sx, sy);
}

// The tile must exist; _loadLevelList checks that before calling. There are three looks: playable
// with stars, locked, and clear for a calendar level that can't be played.
void Screen_LevelSelect::_dressTile(int n, bool playable, int stars, bool calendar, bool opening) {
    Widget_PushButton* tile = _tile(n);
    if (playable) {
        _dressPlayableTile(n, stars);
    } else if (!calendar) {
        tile->mCaption = "";
        tile->_resizeFont();
        if (auto* templ = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kLockedTemplate))) {
            tile->mNormalTexture = templ->mNormalTexture;
            tile->mHilightTexture = templ->mHilightTexture;
            tile->_applyTile();
        }
        tile->mHilightColor = Color(150, 150, 150, 255);
    } else {
        // The tile itself turns clear so that a waiting gift stands alone in its place.
        Quendal::SharedPtr<Quendal::Texture> clear = Quendal::TextureManager::getManager()->getTexture(kClearTexture);
        tile->mNormalTexture = clear;
        tile->_applyTile();
        const Vector2 size = clear.isNull() ? Vector2() : clear->getSize();
        if (size.X > 0.0f) {
            const float sx = tile->getLocalScale().X;
            // Keeps the width and sets the height from the picture's shape: at scale 1, a 128 by
            // 64 picture gives 1 by 0.5.
            tile->setLocalScale(Vector2(sx, sx * size.Y / size.X));
        }
    }
    if (opening) {
        // It grows into place while its gift opens.
        tile->setBaseSize(Vector2(0.0f, 0.0f));
        tile->mTextScale = 0.0f;
    }
}

void Screen_LevelSelect::_dressPlayableTile(int n, int stars) {
    Widget_PushButton* tile = _tile(n);
    // The number keeps the tile's own padding in every language: the Chinese
    // faces baked here stand their digits as high in a line as the others,
    // so a taller padding drew them at half the size of every other's.
    tile->mCaption = std::to_string(n + 1);
    tile->_resizeFont();
    // Stars outside 0..3 would name a template the layout does not have.
    const int shown = std::clamp(stars, 0, 3);
    if (auto* templ = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kFirstStarTemplate + shown))) {
        tile->mNormalTexture = templ->mNormalTexture;
        tile->mHilightTexture = templ->mHilightTexture;
        tile->_applyTile();
    }
}

// Adds the picture of the level's collectible to tile n as a label built from a hidden template.
// An unknown collectible, a missing widget or a missing picture just leaves the tile without one.
void Screen_LevelSelect::_addCollectibleLabel(int n, const std::string& collectible) {
    const int k = GameSettings::getCollectibleTextureIndex(collectible);
    auto* templ = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kCollectibleTemplate));
    Widget* firstTile = mWidgetMgr->getWidget(kFirstTile);
    Widget* tile = mWidgetMgr->getWidget(kFirstTile + n);
    if (k < 0 || templ == nullptr || firstTile == nullptr || tile == nullptr) return;
    std::string image;
    if (GameSettings::currentStoryline == kLevelSelectStoryZorb) {
        // Set on the template itself, before the label is made from it, so that the label can take
        // the tilt over.
        templ->setRotation(15.0f);
        Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID,
                                      "SELECT " + TK::EvilObjectInfoColumns[1] + " FROM EvilObjectInfo WHERE " +
                                          TK::EvilObjectInfoColumns[0] + "=?",
                                      {DatabaseValue(k + 1)});
        // The collectible index counts from 0 and the EvilObjectInfo ids from 1, so index 0 looks
        // up id 1. A row without a match leaves no picture to name.
        if (!row.next()) return;
        image = "minion_normal_" + Quendal::StringHelper::toLower(row.getStringAtIndex(0)) + ".png";
    } else {
        Widget* icon = mWidgetMgr->getWidget(kFirstIcon + k);
        Quendal::SharedPtr<Quendal::Texture> texture;
        // The icon may be a label or a button, and each keeps its picture in a different field;
        // only the matching cast succeeds, and with neither the texture stays null.
        if (auto* label = dynamic_cast<Widget_Label*>(icon)) texture = label->mBGTexture;
        if (auto* button = dynamic_cast<Widget_PushButton*>(icon)) texture = button->mNormalTexture;
        if (texture.isNull()) return;
        image = _fileNameOf(texture->getFileName());
    }
    Widget_Label* label = ScreenSettings::copyAndFormatLabel(templ, kFirstCollectibleLabel + n, 0, Vector2::Zero, "",
                                                             image, false, false, true);
    if (label == nullptr) return;
    label->setLayer(templ->getLayer());
    // The template is placed relative to tile 0, and the same offset is applied to tile n. With
    // the template at (10, 20), tile 0 at (30, 40) and tile n at (130, 40), the label lands at
    // (110, 20).
    label->setLocalPosition(templ->getLocalPosition() - firstTile->getLocalPosition() + tile->getLocalPosition());
    label->mVisible = true;
    label->mHAlign = Widget_Label::HA_LEFT;
    label->mVAlign = Widget_Label::VA_TOP;
    label->_setTextTopLeft();
    mWidgetMgr->addWidget(label, 5);
}

// Relies on the three banner ids, 2000 to 2002, being consecutive. The text names the pack of the
// current storyline.
void Screen_LevelSelect::_showDownloadBanner() {
    for (int id = kBanner; id <= kBannerButton; ++id) {
        if (Widget* widget = mWidgetMgr->getWidget(id)) widget->mVisible = true;
    }
    for (int n = 4; n < kMaxTiles; ++n) {
        if (Widget* tile = mWidgetMgr->getWidget(kFirstTile + n)) tile->setEnabled(false);
    }
    if (auto* button = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kBannerButton))) {
        button->mCaption = TextManager::getString("DOWNLOAD");
        button->_resizeFont();
    }
    if (auto* label = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kBannerLabel))) {
        PropertyList values;
        values.setValueForKey(
            "s", TextManager::getString(GameSettings::currentStoryline == kLevelSelectStoryZorb ? "zorb01_NAME"
                                                                                                : "agents01_NAME"));
        label->setText(Quendal::StringHelper::formatString(TextManager::getString("PURCHASE_LEVELS_DOWNLOAD"), values));
        label->mHAlign = Widget_Label::HA_LEFT;
        label->mVAlign = Widget_Label::VA_TOP;
        ScreenSettings::wrapTextInLabel(label, 0.85f);
        label->_setTextTopLeft();
    }
}

// A tile the layout lacks gives a null key, which is never stored in mTileGift, so the result is
// null there too.
Sprite* Screen_LevelSelect::giftOfTile(int n) const {
    auto found = mTileGift.find(mWidgetMgr->getWidget(kFirstTile + n));
    return found == mTileGift.end() ? nullptr : found->second;
}

int Screen_LevelSelect::liveParticleCount() const { return mParticles == nullptr ? 0 : mParticles->mCount; }

void Screen_LevelSelect::handleEvent(int widgetId, const Widget::WidgetActionRet& /*ret*/, Widget* /*widget*/) {
    // Taps are dropped while the door is opening, so the chosen level can't change under it, and
    // while a tweet is under way, so a second one can't restart the fade.
    if (mOpeningDoor || mShareActive) return;
    if (widgetId == kLevelSelectBackButton) {
        backKeyPressed();
    } else if (widgetId == kFacebookButton || widgetId == kTweetButton) {
        const bool tweet = widgetId == kTweetButton;
        PropertyList event;
        event.setValueForKey("Event", "navigation_action");
        event.setValueForKey("player_id", "NULL");
        event.setValueForKey("target_id", "NULL");
        event.setValueForKey("button_pressed", tweet ? "trignome_tweet" : "trignome_facebook");
        event.setValueForKey("from_location", "screen_level_select");
        event.setValueForKey("target_url", tweet ? "tweeter" : "facebook");
        levelSelectBroadcast(1013, event);  // MID_LogAnalyticsEvent
        if (tweet) {
            // Stays disabled until _updateShare has finished the fade and enables it again.
            if (Widget* back = mWidgetMgr->getWidget(kLevelSelectBackButton)) back->setEnabled(false);
            mShareActive = true;
            mShareState = 1;
            GameSettings::isTakingScreenShot = true;
        } else {
            // Marks the connection test as ours. The answer, 1035, is a general message, and
            // without the mark it is left alone.
            mFacebookReachabilityRequest = true;
            levelSelectBroadcast(1034);  // MID_NetworkConnectionTest
        }
    } else if (widgetId == kBannerButton) {
        // The state is read again at the tap, so the download page opens only if the pack is still
        // wanted at that moment.
        if (GameSettings::currentStoryline == kLevelSelectStoryZorb && GameSettings::getZorbPackStateInDB() == 1) {
            ScreenSettings::goZorbDownload({});
        } else if (GameSettings::currentStoryline == kLevelSelectStoryAgents &&
                   GameSettings::getAgentsPackStateInDB() == 1) {
            ScreenSettings::goAgentsDownload({});
        }
    } else if (widgetId >= kFirstTile && widgetId < kFirstTile + kMaxTiles) {
        auto entry = mButtonInfo.find(widgetId - kFirstTile);
        // Only rows that were read have an entry; a tap on any other tile id does nothing.
        if (entry == mButtonInfo.end()) return;
        if (entry->second.playable) {
            // Set before the door opens, because _nextScreen starts whatever level is stored here.
            mSelectedLevel = entry->second.filename;
            _openDoor();
        } else {
            _lockedTileReaction(entry->first);
        }
    }
}

// Formats a gift's start date with a pattern taken from the translated texts. The pattern is
// checked first, since strftime has undefined behaviour for conversions it doesn't know; a refused
// pattern, or one that yields no text, falls back to the form 2024-12-05.
std::string Screen_LevelSelect::formatGiftDate(const std::string& format, long long startDate) {
    const time_t when = static_cast<time_t>(startDate);
    struct tm date {};
    // UTC on purpose of the data: SQLite's strftime('%s') reads the stored date as UTC, so
    // converting back the same way returns the stored day, where localtime could land on the day
    // before or after.
    if (gmtime_r(&when, &date) == nullptr) return "";
    bool allowed = true;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // "%d.%m." passes, while "%Ed" and a lone '%' at the end are refused.
        if (i + 1 >= format.size() || !isAllowedConversion(format[i + 1])) {
            allowed = false;
            break;
        }
        // Steps over the conversion letter. Without it the second sign of "%%" would be taken for
        // the start of another conversion.
        ++i;
    }
    char text[513];
    size_t written = 0;
    if (allowed) written = std::strftime(text, sizeof(text), format.c_str(), &date);
    // strftime returns 0 both for an empty result and for one that doesn't fit, and then the
    // buffer's contents can't be relied on.
    if (written == 0) {
        if (allowed)
            Logger::printf(kScreenLevelSelectTag, Logger::SEV_ERROR,
                           "gift date format gives no text; showing the ISO date\n");
        else
            Logger::printf(kScreenLevelSelectTag, Logger::SEV_ERROR,
                           "gift date format '%s' refused; showing the ISO date\n", format.substr(0, 64).c_str());
        written = std::strftime(text, sizeof(text), "%Y-%m-%d", &date);
    }
    text[std::min(written, sizeof(text) - 1)] = '\0';
    return std::string(text, written);
}

// Answers a tap on a level that can't be played. A calendar level shows an alert with its start
// date, and its gift jiggles if it has one; in all other cases the tile jiggles.
void Screen_LevelSelect::_lockedTileReaction(int n) {
    Widget* tile = mWidgetMgr->getWidget(kFirstTile + n);
    // mLevelNames has an entry for every row read, so its index matches the tile number. Past its
    // end the empty name is used for the lookup.
    const std::string name = n < int(mLevelNames.size()) ? mLevelNames[size_t(n)] : std::string();
    Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID,
                                  "SELECT " + levelSelectCol(14) + ", strftime('%s', " + levelSelectCol(15) + "), " +
                                      levelSelectCol(17) + " FROM LevelInfo WHERE " + levelSelectCol(1) + "=? AND " +
                                      levelSelectCol(3) + "=?",
                                  {DatabaseValue(name), DatabaseValue(GameSettings::currentLevelPackName)});
    const bool calendar = row.next() && row.getIntAtIndex(0) == kCalendarType;
    auto gift = mTileGift.find(tile);
    if (calendar) {
        PropertyList alert;
        alert.setValueForKey("Text", formatGiftDate(TextManager::getString("DO_NOT_OPEN"), row.getLongAtIndex(1)));
        Quendal::ScreenManager::pushScreen(ST_FullScreenAlert, alert);
        Quendal::ScreenManager::commitScreenChanges();
        if (gift != mTileGift.end()) {
            mGiftJiggle[gift->second] = kLevelSelectJiggleDuration;
            return;
        }
    }
    if (tile != nullptr) mTileJiggle[tile] = kLevelSelectJiggleDuration;
}

// Depends on mSelectedLevel, which handleEvent fills before it opens the door.
void Screen_LevelSelect::_nextScreen() { GameSettings::goPlayLevel(mSelectedLevel, false, -1); }

void Screen_LevelSelect::backKeyPressed() {
    // Leaves once only: a second press during the change of screen would ask for the chapter page
    // again.
    if (mBackPressed) return;
    mBackPressed = true;
    ScreenSettings::goChapterSelect(false, {});
}

void Screen_LevelSelect::notifyTransitionPhaseChange(unsigned phase) {
    // Starts the countdown that _updateGiftStart runs. Gifts don't open from enter, so without
    // this phase they stay closed.
    if (phase == 4) mGiftStartDelay = 0.25f;
}

std::string Screen_LevelSelect::_packTitleText() const {
    return TextManager::getString(GameSettings::currentLevelPackName + "_TITLE");
}

void Screen_LevelSelect::_postToFacebook() {
    Logger::printf(kScreenLevelSelectTag, Logger::SEV_DEBUG, "Sending Post to FB\n");
    PropertyList values;
    values.setValueForKey("s", _packTitleText());
    PropertyList post;
    post.setValueForKey("message",
                        Quendal::StringHelper::formatString(TextManager::getString("TRI_GNOME_PACK_SHARE"), values));
    post.setValueForKey("capture_screen", 1);
    levelSelectBroadcast(1079, post);  // MID_PostToFacebookFeed
}

void Screen_LevelSelect::_showNetworkError() {
    // Reached when the connection test for a Facebook post reports no connection; the login is
    // then not attempted.
    Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(kErrorSoundGroup, 1.0f, 1.0f);
    PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", 0);
    dialogue.setValueForKey("Header", TextManager::getString("WHOOPS"));
    dialogue.setValueForKey("Body", TextManager::getString("ERROR_NETWORK"));
    dialogue.setValueForKey("ID", 6);
    ScreenSettings::goDialogue(dialogue);
}

// Facebook posting runs through here step by step: the connection test answer (1035) leads to the
// login request, the login answer (1075) to the question in dialogue 19 if the choice is still
// open, and its yes (1014) to the post.
bool Screen_LevelSelect::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx(kScreenLevelSelectTag, message);
    const PropertyList& props = message.mProperties;
    // Reads a number that may be absent. With a fallback of -1, a dialogue answer without an ID
    // can't be mistaken for dialogue 19.
    auto intOf = [&props](const char* key, int fallback) {
        const Quendal::Property* value = props.getValueForKey(key);
        return value == nullptr ? fallback : value->asInt();
    };
    switch (message.mID) {
        case 1004: return true;  // MID_NotifyDevFileList
        case 1014:               // MID_DialogueYes
            // Both tests are needed: other dialogues also answer with 1014, and dialogue 19 counts
            // only while this screen is waiting for it.
            if (mPostPromptPending && intOf("ID", -1) == 19) {
                // Publishing is allowed only once the player said yes.
                mPostPromptPending = false;
                GameSettings::setAllowFacebookPublishing(1);
                _postToFacebook();
            }
            return false;
        case 1015:  // MID_DialogueNo
            if (intOf("ID", -1) != 19) return false;
            mPostPromptPending = false;
            GameSettings::setAllowFacebookPublishing(0);
            // Counted down in update, so the change to the profile settings happens outside the
            // handling of this message.
            mProfileTimer = 0.1f;
            return true;
        case 1035:  // MID_NotifyNetworkConnectionTest
            if (!mFacebookReachabilityRequest) return false;
            Logger::printf(kScreenLevelSelectTag, Logger::SEV_DEBUG,
                           "Got MID_NotifyNetworkConnectionTest for mFacebookReachibilityRequest\n");
            mFacebookReachabilityRequest = false;
            if (intOf("IsConnected", 0) == 0) {
                _showNetworkError();
            } else {
                levelSelectBroadcast(1076);  // MID_FacebookLogin
            }
            return true;
        case 1066:  // MID_NotifyTwitterAvailable
            if (Widget* button = mWidgetMgr->getWidget(kTweetButton)) button->mVisible = intOf("isAvailable", 0) != 0;
            return false;
        case 1073:  // MID_NotifyTwitterAvailableForShare
            if (Widget* button = mWidgetMgr->getWidget(kFacebookButton)) {
                button->mVisible = intOf("isAvailable", 0) != 0;
            }
            return true;
        case 1075: {  // MID_NotifyFacebookLoggedIn
            const int loggedIn = intOf("isLoggedIn", 0);
            Logger::printf(kScreenLevelSelectTag, Logger::SEV_DEBUG, "Got MID_NotifyFacebookLoggedIn loggedIn[%d]\n",
                           loggedIn);
            if (loggedIn == 0) return true;
            const int allow = GameSettings::getAllowFacebookPublishing();
            Logger::printf(kScreenLevelSelectTag, Logger::SEV_DEBUG,
                           "Got MID_NotifyFacebookLoggedIn getAllowFacebookPublishing[%d]\n", allow);
            // -1 stands for a choice not made yet: yes stores 1 and no stores 0, so the question
            // isn't asked again once it has been answered.
            if (allow == -1) {
                PropertyList dialogue;
                dialogue.setValueForKey("ID", 19);
                dialogue.setValueForKey("DialogueType", 4);
                dialogue.setValueForKey("Header", TextManager::getString("FB_POST_PROMPT_TITLE"));
                dialogue.setValueForKey("Body", TextManager::getString("FB_POST_PROMPT_BODY"));
                Quendal::ScreenManager::pushScreen(ST_Dialogue, dialogue);
                Quendal::ScreenManager::commitScreenChanges();
                mPostPromptPending = true;
            } else {
                _postToFacebook();
            }
            return true;
        }
        case 1175:  // MID_NotifyGuidedAccess
            if (intOf("enabled", 0) != 0) {
                for (int id : {kFacebookButton, kTweetButton}) {
                    if (Widget* button = mWidgetMgr->getWidget(id)) button->mVisible = false;
                }
            } else {
                const std::string& pack = GameSettings::currentLevelPackName;
                // With guided access off the buttons aren't shown directly. They are asked for
                // again under the same condition as at loading, and the answers decide.
                if (GameSettings::getStarCountForChapter(pack) == GameSettings::getTotalStarCountForChapter(pack)) {
                    levelSelectBroadcast(1072);
                    levelSelectBroadcast(1065);
                }
            }
            return false;
        default: return false;
    }
}

// Takes the time left, not the time gone: t = 0.5 reads the curve at 0, t = 0.125 at 0.75, and t =
// 0 at its end. A curve value of 1.4 gives (1.4 - 1) * 0.25 = 0.1. Without a curve the offset is 0
// and nothing moves.
float Screen_LevelSelect::_jiggleOffset(float t) const {
    const float c =
        mJiggleCurve.isNull() ? 1.0f : mJiggleCurve->evaluate(1.0f - std::min(1.0f, t / kLevelSelectJiggleDuration));
    return (c - 1.0f) * kLevelSelectJiggleCurveFactor;
}

void Screen_LevelSelect::update(float dt, bool isTop) {
    Screen_TubeScreen::update(dt, isTop);
    if (mProfileTimer > 0.0f) {
        mProfileTimer -= dt;
        if (mProfileTimer < 0.0f) ScreenSettings::goSettingsProfile(false);
    }
    for (Sprite* gift : mWaitingGifts) {
        float& delay = mWaitingGiftDelay[gift];
        // A delay at or below zero means the idle animation was already started, so it isn't
        // started again each frame.
        if (delay <= 0.0f) continue;
        delay -= dt;
        if (delay <= 0.0f) {
            gift->playAnimation("idle");
            // Fitted again because the fit depends on the sprite's current size, which may differ
            // once "idle" is playing.
            _fitSpriteInTile(gift, mWaitingGiftTile[gift]);
        }
    }
    _updateJiggles(dt);
    _updateGiftStart(dt);
    mGiftTickTimer -= dt;
    if (mGiftTickTimer <= 0.0f) {
        for (Sprite* gift : mWaitingGifts) gift->update(dt);
        // Added rather than set, so an overshoot carries over: from -0.01 the next wait is 0.59.
        mGiftTickTimer += 0.6f;
    }
    _updateOpeningGifts(dt);
    if (mShareActive) _updateShare(dt);
    if (mParticles != nullptr) {
        mParticles->updateParticles(dt);
        for (Quendal::Particle& particle : mParticles->mParticles) {
            if (particle.mAlive) particle.mForce += Vector2(0.0f, 32.0f);
        }
    }
    mWidgetMgr->update(dt);
}

// Counts each running jiggle down to zero. The frame that reaches zero still sets a scale, the one
// from the end of the curve, and later frames skip the entry.
void Screen_LevelSelect::_updateJiggles(float dt) {
    for (auto& [tile, t] : mTileJiggle) {
        if (t <= 0.0f) continue;
        t = std::max(0.0f, t - dt);
        const float v = _jiggleOffset(t);
        // What the width gains the height loses: an offset of 0.1 gives 1.1 by 0.9.
        tile->setLocalScale(Vector2(1.0f + v, 1.0f - v));
    }
    for (auto& [gift, t] : mGiftJiggle) {
        if (t <= 0.0f) continue;
        t = std::max(0.0f, t - dt);
        const float v = _jiggleOffset(t);
        // A gift rests at its fitted scale rather than at 1, so the offset is added to that;
        // otherwise the jiggle would change its size.
        const Vector2 fit = mGiftFitScale.count(gift) ? mGiftFitScale[gift] : gift->getLocalScale();
        gift->setLocalScale(Vector2(fit.X + v, fit.Y - v));
    }
}

void Screen_LevelSelect::_updateGiftStart(float dt) {
    if (mGiftStartDelay > 0.0f) {
        mGiftStartDelay -= dt;
        if (mGiftStartDelay <= 0.0f) mGiftStart = true;
    }
    // mGiftStart is cleared before use, so one countdown starts the sequence once.
    if (!mGiftStart) return;
    mGiftStart = false;
    if (mOpeningGifts.empty()) return;
    // Must be set before the call: the callback accepts only the gift at mCurrentGift, and for a
    // gift without an "open" animation it runs inside that call.
    mCurrentGift = 0;
    _playUnlockAnimationForSprite(0);
}

// Throws a ring of particles from the tile and plays the gift's "open" animation. When that stops,
// the callback moves on to the next gift.
void Screen_LevelSelect::_playUnlockAnimationForSprite(int index) {
    if (index < 0 || index >= int(mOpeningGifts.size())) return;
    Sprite* gift = mOpeningGifts[size_t(index)];
    Widget* tile = mOpeningGiftTile[gift];
    if (mParticles != nullptr && tile != nullptr) {
        Vector2 origin = tile->getWorldPosition();
        origin.Y -= mTileFullSize.Y * 0.25f;
        // Six to eight particles. The single random r turns the whole ring, while the spacing
        // stays even: 60 degrees apart for six.
        const int count = std::rand() % 3 + 6;
        const int r = std::rand();
        const float speed = ScreenCoord::sScreenSize.X * 0.01f;
        const float size = mTileFullSize.X / 3.0f;
        for (int j = 0; j < count; ++j) {
            const float degrees = float(r % 361) + 360.0f * float(j) / float(count);
            const float radians = degrees * float(M_PI) / 180.0f;
            // Every second particle gets half the speed, which splits the burst into two rings. On
            // a screen 1000 wide the speeds are 10 and 5.
            const float s = (j % 2 == 1) ? speed * 0.5f : speed;
            const Vector2 back(origin.X - std::cos(radians) * s, origin.Y - std::sin(radians) * s);
            int slot = -1;
            mParticles->addParticle(1.0f, origin, back, 0.0f, Vector2(size, size), Vector2(), Vector2(), 1.5f, 0.0f,
                                    std::rand() % 4 + 2, slot);
        }
    }
    if (gift->getAnimation("open").isNull()) {
        // A gift whose sprite did not load never ends "open"; without this its
        // tile would stay at size zero and the gifts after it would never open.
        Logger::printf(kScreenLevelSelectTag, Logger::SEV_ERROR, "gift %d has no \"open\" animation\n", index);
        Quendal::SpriteCallbackParameters finished{gift, {}, Quendal::SpriteAnimation::EVENT_STOPPED, -1};
        _giftAnimationEventCallback(&finished);
        return;
    }
    gift->playAnimation("open");
}

// Starts the tile's growth and the next gift when the current gift's animation stops. Other events
// are ignored, as are other sprites; otherwise a stray event would advance the sequence early.
void Screen_LevelSelect::_giftAnimationEventCallback(void* params) {
    const auto* event = static_cast<const Quendal::SpriteCallbackParameters*>(params);
    if (event == nullptr || event->event != Quendal::SpriteAnimation::EVENT_STOPPED) return;
    if (mCurrentGift < 0 || mCurrentGift >= int(mOpeningGifts.size())) return;
    if (mOpeningGifts[size_t(mCurrentGift)] != event->sprite) return;
    mGiftRunning[size_t(mCurrentGift)] = true;
    // Advanced before the next gift is played, since that call may come straight back here for a
    // gift without an animation.
    ++mCurrentGift;
    if (mCurrentGift < int(mOpeningGifts.size())) _playUnlockAnimationForSprite(mCurrentGift);
}

// For one second after its "open" animation a gift swells and fades while its tile grows. At e =
// 0.5 the shade is 127, the gift is at 1.5 times its start scale, and without a curve the tile is
// at 0.75 of full size; it is full from e = 2/3 on.
void Screen_LevelSelect::_updateOpeningGifts(float dt) {
    for (size_t i = 0; i < mOpeningGifts.size(); ++i) {
        Sprite* gift = mOpeningGifts[i];
        // May call _giftAnimationEventCallback, which sets mGiftRunning for this gift, so the flag
        // is read after it and the growth begins in the same frame.
        gift->update(dt);
        if (!mGiftRunning[i]) continue;
        mGiftElapsed[i] += dt;
        const float e = mGiftElapsed[i];
        auto* tile = dynamic_cast<Widget_PushButton*>(mOpeningGiftTile[gift]);
        if (e < 1.0f) {
            const int shade = int(255.0f - 255.0f * e);
            gift->mColor = Color(shade, shade, shade, shade);
            gift->setLocalScale(mGiftStartScale + (mGiftEndScale - mGiftStartScale) * e);
            const float g = mGrowCurve.isNull() ? std::min(1.0f, 1.5f * e) : mGrowCurve->evaluate(1.5f * e);
            if (tile != nullptr) {
                tile->setBaseSize(mTileFullSize * g);
                tile->mTextScale = g * mTileFullTextScale;
            }
            continue;
        }
        mGiftRunning[i] = false;
        if (tile != nullptr) {
            // Set exactly at the end, because the last frame before one second can fall anywhere
            // and the curve need not end on full size.
            tile->setBaseSize(mTileFullSize);
            tile->mTextScale = mTileFullTextScale;
        }
        // The last gift in the list also finishes last, since each one starts after the one before
        // it has opened and all grow for the same time. Only then are they deleted together, and
        // the loop must end because its lists are now empty.
        if (i + 1 == mOpeningGifts.size()) {
            _deleteOpeningGifts();
            return;
        }
    }
}

void Screen_LevelSelect::_deleteOpeningGifts() {
    for (Sprite* gift : mOpeningGifts) {
        // Every map that mentions the gift has to forget it before the delete: giftOfTile would
        // hand out a dead pointer, and _updateJiggles would scale one.
        for (auto it = mTileGift.begin(); it != mTileGift.end();) {
            it = it->second == gift ? mTileGift.erase(it) : std::next(it);
        }
        mGiftFitScale.erase(gift);
        mGiftJiggle.erase(gift);
        delete gift;
    }
    mOpeningGifts.clear();
    mGiftElapsed.clear();
    mGiftRunning.clear();
    // draw walks this map and moves its sprites, so it may not outlive them.
    mOpeningGiftTile.clear();
}

// The states run 1, 3, 2, 0: fade the share buttons out over about a second, send the tweet with a
// screen capture, fade them back in, then free the screen for taps again.
void Screen_LevelSelect::_updateShare(float dt) {
    if (mShareState == 1) {
        mShareFade += dt;
        if (mShareFade > 1.0f) {
            // The tweet is sent on the next update rather than here, so it starts from a full fade
            // and just once.
            mShareState = 3;
            mShareFade = 1.0f;
        }
    } else if (mShareState == 3) {
        PropertyList values;
        values.setValueForKey("s", _packTitleText());
        const std::string text =
            "@" + std::string(kSocialHandle) + " " + TextManager::getString("TRI_GNOME_PACK_SHARE") + " #splorvik";
        PropertyList tweet;
        tweet.setValueForKey("message", Quendal::StringHelper::formatString(text, values));
        tweet.setValueForKey("capture_screen", 1);
        levelSelectBroadcast(1071, tweet);  // MID_Tweet
        mShareState = 2;
    } else if (mShareState == 2) {
        mShareFade -= dt;
        if (mShareFade <= 0.0f) {
            mShareState = 0;
            mShareFade = 0.0f;
            mShareActive = false;
            if (Widget* back = mWidgetMgr->getWidget(kLevelSelectBackButton)) back->setEnabled(true);
        }
    }
    _setShareButtonColours();
}

// The fade is sped up by 5/3, so the buttons are fully gone at a fade of 0.6, well before the
// capture at 1. A fade of 0.3 gives a = 0.5, a shade of 127 and half of the text colour.
void Screen_LevelSelect::_setShareButtonColours() {
    const float a = mShareFade * 1.6666666f;
    const int shade = a <= 0.0f ? 255 : (a >= 1.0f ? 0 : int(255.0f - 255.0f * a));
    const float keep = 1.0f - std::min(1.0f, a);
    for (int id : {kTweetButton, kFacebookButton}) {
        auto* button = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(id));
        if (button == nullptr) continue;
        button->mColor = Color(shade, shade, shade, shade);
        button->mTextColor = Color(int(mShareBaseColor.r * keep), int(mShareBaseColor.g * keep),
                                   int(mShareBaseColor.b * keep), int(mShareBaseColor.a * keep));
    }
}

void Screen_LevelSelect::draw(int layer) {
    Screen_TubeScreen::draw(layer, false);
    // Layer 0 is left to the base class; drawing the tiles there as well would paint them twice.
    if (layer == 0) return;
    // Gifts are not children of their tiles, so their place is copied on every draw to keep them
    // on tiles that move.
    for (auto& [gift, tile] : mOpeningGiftTile) gift->setLocalPosition(tile->getWorldPosition());
    for (auto& [gift, tile] : mWaitingGiftTile) gift->setLocalPosition(tile->getWorldPosition());
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    // Our textures carry straight alpha: the tiles and gifts blend as the tube does.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 2, 3);
    // Drawn from their own lists in the same batch as the tiles; the widget manager doesn't know
    // about them.
    for (Sprite* gift : mOpeningGifts) gift->draw(&mSpriteBatch);
    for (Sprite* gift : mWaitingGifts) gift->draw(&mSpriteBatch);
    mSpriteBatch.flush();
    if (mParticles != nullptr) {
        // A second batch, started after the first is flushed, so that the particles land on top of
        // tiles and gifts.
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        mParticles->drawParticles(mSpriteBatch, mParticleTextures, Color::White, 1);
        mSpriteBatch.flush();
    }
}

}  // namespace Tovik
