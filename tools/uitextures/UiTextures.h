#pragma once

// What the interface texture painters share: an RGBA image they paint into
// and the shapes buttons and panels are made of. Each widget family paints
// in its own source file; main.cpp lists every painter by the file name it
// writes. Painting is deterministic: the same program writes the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace UiTextures {

struct Rgba {
    float r, g, b, a;  // 0..255
};

// Straight (not premultiplied) alpha: widgets draw with source-alpha blending.
struct Image {
    int width;
    int height;
    std::vector<uint8_t> rgba;

    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    void set(int x, int y, const Rgba& c);
};

Rgba mix(const Rgba& a, const Rgba& b, float t);

// Distance from the pixel centre (x, y) to the edge of a rounded rectangle
// that fills the image with the given corner radius: negative inside.
float roundedRectDistance(const Image& image, int x, int y, float radius);

// A rounded slab: top colour to bottom colour, a border of borderWidth in
// border colour, one pixel of soft edge.
struct Slab {
    Rgba top;
    Rgba bottom;
    Rgba border;
    float radius;
    float borderWidth;
};
void paintSlab(Image& image, const Slab& slab);

typedef Image (*Painter)();

// GalleryTextures.cpp: the list screens' frame and the collectibles gallery.
Image paintListPanel();
Image paintListBar();
Image paintListBarZorb();
Image paintListBorder();
Image paintListSeparator();
Image paintListStrip();
Image paintListStripAgents();
Image paintListStripZorb();
Image paintListShade();
Image paintListTabOn();
Image paintListTabOff();
Image paintListBadgeDot();
Image paintListArrowUp();
Image paintListArrowDown();
Image paintListBadgeNew();
Image paintListLocked0();
Image paintListLocked1();
Image paintListLocked2();
Image paintListLocked3();
Image paintListLocked4();
Image paintListLocked5();
Image paintListBonusOpen();
Image paintListBonusOpenLit();
Image paintListBonusDone();
Image paintListBonusDoneLit();
Image paintListBonusLocked();
Image paintListSpecial();
Image paintMinionPlate();
Image paintCollCompassIcon();
Image paintCollCompassFull();
Image paintCollLanternIcon();
Image paintCollLanternFull();
Image paintCollSpyglassIcon();
Image paintCollSpyglassFull();
Image paintCollMapIcon();
Image paintCollMapFull();
Image paintCollAnchorIcon();
Image paintCollAnchorFull();
Image paintCollBellIcon();
Image paintCollBellFull();
Image paintCollKettleIcon();
Image paintCollKettleFull();
Image paintCollCupIcon();
Image paintCollCupFull();
Image paintCollTrowelIcon();
Image paintCollTrowelFull();
Image paintCollBucketIcon();
Image paintCollBucketFull();
Image paintAgentsBadgeIcon();
Image paintAgentsBadgeFull();
Image paintAgentsCodebookIcon();
Image paintAgentsCodebookFull();
Image paintAgentsRadioIcon();
Image paintAgentsRadioFull();
Image paintAgentsGadgetIcon();
Image paintAgentsGadgetFull();
Image paintAgentsKeycardIcon();
Image paintAgentsKeycardFull();
Image paintAgentsCameraIcon();
Image paintAgentsCameraFull();

// ButtonTextures.cpp
Image paintButtonNormal();
Image paintButtonHilight();
// LabelTextures.cpp
Image paintLabelPanel();
Image paintLabelTile();
// IrisTextures.cpp: the iris transition's blade, a square plate of brushed
// metal with a dark rim, a lit leading edge and three rivets.
Image paintIris();

// EditorTextures.cpp: the level editor's backdrop, link line and snap switch,
// the object editor's two-finger switch.
Image paintEditorBackdrop();
Image paintEditorLine();
Image paintEditorSnapOn();
Image paintEditorSnapOff();
Image paintEditorRotationLockOn();
Image paintEditorRotationLockOff();
// HudTextures.cpp: the play screen's goal counter heads, plain and in the
// sludge story's colours, the empty slot of a level's find, and the level
// end cap.
Image paintGoalHeadEmpty();
Image paintGoalHead();
Image paintGoalSkull();
Image paintSludgeGoalHeadEmpty();
Image paintSludgeGoalHead();
Image paintSludgeGoalSkull();
Image paintFindSlot();
Image paintEndcap();
// NoticeTextures.cpp
Image paintPopupFrame();
Image paintVODownloadBar();
Image paintVODownloadBarFull();
Image paintBusyIndicator();

// StoreTextures.cpp: the referral store's close button.
Image paintStoreCloseButton();
// DialTextures.cpp: the spinner's knob, the slide wheel's repeating drum, the
// number spinner's frame, cell and digit strip (0..9 in cells of 20 x 32).
Image paintKnob();
Image paintDrum();
Image paintSpinnerFrame();
Image paintSpinnerCell();
Image paintSpinnerDigits();
// ListTextures.cpp
Image paintIcon1();
Image paintIcon2();
Image paintIcon3();
Image paintIcon4();
Image paintIcon5();
Image paintIcon6();
Image paintIconHilight();
Image paintScrollThumb();
Image paintPickerPanel();
Image paintPickerSwatch();
Image paintPickerHilight();
Image paintTickerStrip();
// ValueControlTextures.cpp
Image paintSliderTrack();
Image paintSliderHandle();
Image paintSliderStep();
Image paintSliderLine();
Image paintToggleOn();
Image paintToggleOff();
Image paintTimedButtonActive();
Image paintTimedButtonInactive();
Image paintProgressBackground();
Image paintProgressFill();
// OrbTextures.cpp: the gadget transition's orb halves, emblem and arms.
Image paintOrbTop();
Image paintOrbBottom();
Image paintOrbIconSecret();
Image paintOrbArm();
// TubeTextures.cpp: the tube screens' segment, level tiles, icons and gifts.
Image paintTubeSegment();
Image paintLevelTile0();
Image paintLevelTile1();
Image paintLevelTile2();
Image paintLevelTile3();
Image paintLevelTileLocked();
Image paintCollectibleIcon0();
Image paintCollectibleIcon1();
Image paintClear();
Image paintCalendar1();
Image paintCalendar2();
Image paintCalendar3();
Image paintBubble0();
Image paintBubble1();
Image paintGiftParticleYellow1();
Image paintGiftParticleYellow2();
Image paintGiftParticlePurple1();
Image paintGiftParticlePurple2();
Image paintOrbArmTop();
Image paintOrbArmBottom();
// PackLogoTextures.cpp: the download pop-ups' logos and spinner.
Image paintDemoLogo();
Image paintDemoLogoSpanish();
Image paintDownloadSpinner();
// The same file: world select's pack tiles (story 0 hero, 1 villain, 2
// agents; dots count the pack), the locked tile and the frames.
Image paintPackTile(int story, int dots);
Image paintPackLocked();
Image paintPackFrame();
Image paintZorbPackFrame();
Image paintAgentsPackFrame();
// MenuTextures.cpp: seamless backdrop tiles (plain, villain story, hub), the
// dialogue's panels and veil, the full-screen alert's panel.
Image paintMenuTile();
Image paintMenuTileZorb();
Image paintMenuTileHub();
Image paintDialoguePanel();
Image paintDialoguePanelZorb();
Image paintDialogueShade();
Image paintAlertPanel();
// TransitionScreenTextures.cpp: the loading screen between storylines.
Image paintTransitionGround();
Image paintTransitionGroundZorb();
Image paintTransitionPanel();
Image paintTransitionPanelZorb();

}  // namespace UiTextures

namespace UiTextures {
// TitleTextures.cpp: the title menu's splashes (plain, Christmas, spring
// festival), faucet (plain and frozen) and festival banner; and the
// small image lists the menu loads while the game starts.
Image paintSplash();
Image paintSplashChristmas();
Image paintSplashFeskelDay();
Image paintFaucet();
Image paintFaucetSnow();
Image paintFeskelBanner();
bool writeTitleImageLists(const std::string& folder);
// HubTextures.cpp: the story hub's desk, lamps, frames, wheels, noise,
// counter plate and story tiles. The logos with a name: NameLogos.h.
Image paintHubLightOn();
Image paintHubLightOff();
Image paintHubDesk();
Image paintHubConsole();
Image paintStoryFrameSmallWheel();
Image paintStoryFrameBigWheel();
Image paintUiStatic();
Image paintHubFrame();
Image paintCounterBlank();
Image paintSmallMonitorsFrame();
Image paintHubTovik();
Image paintHubZorb();
Image paintHubAgents();

// LanguageTextures.cpp: the language picker's buttons and name pictures.
Image paintLanguageButton();
Image paintLanguageButtonChosen();
Image paintLanguageEnglish();
Image paintLanguageFrench();
Image paintLanguageItalian();
Image paintLanguageGerman();
Image paintLanguageSpanish();
Image paintLanguageCastilian();
Image paintLanguageJapanese();
Image paintLanguageKorean();
Image paintLanguageChineseSimple();
Image paintLanguageChineseTraditional();
Image paintLanguageRussian();
Image paintLanguageDutch();
Image paintLanguageCzech();
Image paintLanguagePolish();
Image paintLanguagePortuguese();
Image paintLanguageFallback();

// WindTextures.cpp: the results popup's wind ribbon streak.
Image paintWindParticle();
// The villain story's results tube rows: 1 with riveted bands, 2 plain.
Image paintResultsTubeTile(int kind);
// CutsceneTextures.cpp: the comic strip's six pictures.
Image paintCutscene0();
Image paintCutscene1();
Image paintCutscene2();
Image paintCutscene3();
Image paintCutscene4();
Image paintCutscene5();
// ProgressListTextures.cpp: the achievements' pictures and the challenge lists.
Image paintAchievement(int index);
Image paintAchLocked();
Image paintChalPanel();
Image paintChalPanelAgents();
Image paintZorbChallengePanel();
Image paintAgentsChallengeFrame();
Image paintChalButton();
Image paintChalButtonLit();
Image paintChalButtonDone();
Image paintChalBonusLocked();
Image paintBonusIconOpen();
Image paintBonusIconFinished();
Image paintZorbBonusIconOpen();
Image paintZorbBonusIconFinished();
Image paintChalLock();
Image paintChalLockText();
Image paintChalDeco();
Image paintChalArtLocked();
Image paintZorbChallengeArt();
Image paintAgentsChallengeArt();
Image paintZorbUiButton();

}  // namespace UiTextures
