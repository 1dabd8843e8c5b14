// uitextures: paints the interface textures (buttons, label backgrounds, the
// iris blade) and writes them under a content folder, PNG or lossless WebP by
// each file's ending.
//
//   uitextures <folder> [file...]   e.g. uitextures content/Tovik/Textures
//
// With file names only those are painted. The logos with a name (NameLogos.h)
// read it from the text table beside the folder, <folder>/../Script/ZQ.txt. A new widget family adds its
// painters in a source file of its own and one row each to the table below.

#include "NameLogos.h"
#include "UiTextures.h"
#include "common/ImageFiles.h"

#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the painter table: an output name paired with the function that paints its picture.
// The name does three jobs, as it is matched against the command line, joined to the folder to
// make the path, and read for its ending to pick the encoder.
struct Entry {
    // Relative to the output folder, with forward slashes, and it may go into a subfolder or climb
    // out with "..". For example "../ReferralStore/close_button.png" under content/Tovik/Textures
    // lands in content/Tovik/ReferralStore. The rows point at string literals, so nothing here
    // owns or frees the text.
    const char* file;
    // A plain function pointer taking no arguments and returning the finished image by value. It
    // is called without a null check, so each row must set it.
    UiTextures::Painter paint;
};

// Rows are painted from top to bottom. A painter that needs arguments is wrapped in a lambda,
// which must capture nothing or it will not convert to the plain function pointer. One picture may
// serve several rows: paintSpinnerFrame is written both as UI/spinner_frame.png and as
// spinner_frame.webp, and lp_five.png and lp_calendar.png both call paintPackTile(0, 5). The
// achievement rows pass an index that must agree with paintAchievement: from 10 on, pack n has 10
// + 2(n - 1) and its trignome partner the next number, so pack three has 14 and 15.
const Entry kPainters[] = {
    {.file = "list_panel.png", .paint = UiTextures::paintListPanel},
    {.file = "list_bar.png", .paint = UiTextures::paintListBar},
    {.file = "list_bar_zorb.png", .paint = UiTextures::paintListBarZorb},
    {.file = "list_border.png", .paint = UiTextures::paintListBorder},
    {.file = "list_separator.png", .paint = UiTextures::paintListSeparator},
    {.file = "list_strip.png", .paint = UiTextures::paintListStrip},
    {.file = "list_strip_agents.png", .paint = UiTextures::paintListStripAgents},
    {.file = "list_strip_zorb.png", .paint = UiTextures::paintListStripZorb},
    {.file = "list_shade.png", .paint = UiTextures::paintListShade},
    {.file = "list_tab_on.png", .paint = UiTextures::paintListTabOn},
    {.file = "list_tab_off.png", .paint = UiTextures::paintListTabOff},
    {.file = "list_badge_dot.png", .paint = UiTextures::paintListBadgeDot},
    {.file = "list_arrow_up.png", .paint = UiTextures::paintListArrowUp},
    {.file = "list_arrow_down.png", .paint = UiTextures::paintListArrowDown},
    {.file = "list_badge_new.png", .paint = UiTextures::paintListBadgeNew},
    {.file = "list_locked_0.png", .paint = UiTextures::paintListLocked0},
    {.file = "list_locked_1.png", .paint = UiTextures::paintListLocked1},
    {.file = "list_locked_2.png", .paint = UiTextures::paintListLocked2},
    {.file = "list_locked_3.png", .paint = UiTextures::paintListLocked3},
    {.file = "list_locked_4.png", .paint = UiTextures::paintListLocked4},
    {.file = "list_locked_5.png", .paint = UiTextures::paintListLocked5},
    {.file = "list_bonus_open.png", .paint = UiTextures::paintListBonusOpen},
    {.file = "list_bonus_open_lit.png", .paint = UiTextures::paintListBonusOpenLit},
    {.file = "list_bonus_done.png", .paint = UiTextures::paintListBonusDone},
    {.file = "list_bonus_done_lit.png", .paint = UiTextures::paintListBonusDoneLit},
    {.file = "list_bonus_locked.png", .paint = UiTextures::paintListBonusLocked},
    {.file = "list_special.png", .paint = UiTextures::paintListSpecial},
    {.file = "minion_plate.png", .paint = UiTextures::paintMinionPlate},
    {.file = "coll_compass_icon.png", .paint = UiTextures::paintCollCompassIcon},
    {.file = "coll_compass_full.png", .paint = UiTextures::paintCollCompassFull},
    {.file = "coll_lantern_icon.png", .paint = UiTextures::paintCollLanternIcon},
    {.file = "coll_lantern_full.png", .paint = UiTextures::paintCollLanternFull},
    {.file = "coll_spyglass_icon.png", .paint = UiTextures::paintCollSpyglassIcon},
    {.file = "coll_spyglass_full.png", .paint = UiTextures::paintCollSpyglassFull},
    {.file = "coll_map_icon.png", .paint = UiTextures::paintCollMapIcon},
    {.file = "coll_map_full.png", .paint = UiTextures::paintCollMapFull},
    {.file = "coll_anchor_icon.png", .paint = UiTextures::paintCollAnchorIcon},
    {.file = "coll_anchor_full.png", .paint = UiTextures::paintCollAnchorFull},
    {.file = "coll_bell_icon.png", .paint = UiTextures::paintCollBellIcon},
    {.file = "coll_bell_full.png", .paint = UiTextures::paintCollBellFull},
    {.file = "coll_kettle_icon.png", .paint = UiTextures::paintCollKettleIcon},
    {.file = "coll_kettle_full.png", .paint = UiTextures::paintCollKettleFull},
    {.file = "coll_cup_icon.png", .paint = UiTextures::paintCollCupIcon},
    {.file = "coll_cup_full.png", .paint = UiTextures::paintCollCupFull},
    {.file = "coll_trowel_icon.png", .paint = UiTextures::paintCollTrowelIcon},
    {.file = "coll_trowel_full.png", .paint = UiTextures::paintCollTrowelFull},
    {.file = "coll_bucket_icon.png", .paint = UiTextures::paintCollBucketIcon},
    {.file = "coll_bucket_full.png", .paint = UiTextures::paintCollBucketFull},
    {.file = "agents_badge_icon.png", .paint = UiTextures::paintAgentsBadgeIcon},
    {.file = "agents_badge_full.png", .paint = UiTextures::paintAgentsBadgeFull},
    {.file = "agents_codebook_icon.png", .paint = UiTextures::paintAgentsCodebookIcon},
    {.file = "agents_codebook_full.png", .paint = UiTextures::paintAgentsCodebookFull},
    {.file = "agents_radio_icon.png", .paint = UiTextures::paintAgentsRadioIcon},
    {.file = "agents_radio_full.png", .paint = UiTextures::paintAgentsRadioFull},
    {.file = "agents_gadget_icon.png", .paint = UiTextures::paintAgentsGadgetIcon},
    {.file = "agents_gadget_full.png", .paint = UiTextures::paintAgentsGadgetFull},
    {.file = "agents_keycard_icon.png", .paint = UiTextures::paintAgentsKeycardIcon},
    {.file = "agents_keycard_full.png", .paint = UiTextures::paintAgentsKeycardFull},
    {.file = "agents_camera_icon.png", .paint = UiTextures::paintAgentsCameraIcon},
    {.file = "agents_camera_full.png", .paint = UiTextures::paintAgentsCameraFull},
    {.file = "UI/button_normal.png", .paint = UiTextures::paintButtonNormal},
    {.file = "ui_button.png", .paint = UiTextures::paintLanguageButton},
    {.file = "ui_button_blue.png", .paint = UiTextures::paintLanguageButtonChosen},
    {.file = "SVK_ui_lg_english.png", .paint = UiTextures::paintLanguageEnglish},
    {.file = "SVK_ui_lg_french.png", .paint = UiTextures::paintLanguageFrench},
    {.file = "SVK_ui_lg_italian.png", .paint = UiTextures::paintLanguageItalian},
    {.file = "SVK_ui_lg_german.png", .paint = UiTextures::paintLanguageGerman},
    {.file = "SVK_ui_lg_spanish.png", .paint = UiTextures::paintLanguageSpanish},
    {.file = "SVK_ui_lg_castellano.png", .paint = UiTextures::paintLanguageCastilian},
    {.file = "SVK_ui_lg_japanese.png", .paint = UiTextures::paintLanguageJapanese},
    {.file = "SVK_ui_lg_korean.png", .paint = UiTextures::paintLanguageKorean},
    {.file = "SVK_ui_lg_chinese_simple.png", .paint = UiTextures::paintLanguageChineseSimple},
    {.file = "SVK_ui_lg_chinese_traditional.png", .paint = UiTextures::paintLanguageChineseTraditional},
    {.file = "SVK_ui_lg_russian.png", .paint = UiTextures::paintLanguageRussian},
    {.file = "SVK_ui_lg_dutch.png", .paint = UiTextures::paintLanguageDutch},
    {.file = "SVK_ui_lg_czech.png", .paint = UiTextures::paintLanguageCzech},
    {.file = "SVK_ui_lg_polish.png", .paint = UiTextures::paintLanguagePolish},
    {.file = "SVK_ui_lg_portuguese.png", .paint = UiTextures::paintLanguagePortuguese},
    {.file = "JDQ_UI_lg_english.png", .paint = UiTextures::paintLanguageFallback},
    {.file = "UI/button_hilight.png", .paint = UiTextures::paintButtonHilight},
    {.file = "UI/label_panel.png", .paint = UiTextures::paintLabelPanel},
    {.file = "UI/label_tile.png", .paint = UiTextures::paintLabelTile},
    {.file = "ui_iris.webp", .paint = UiTextures::paintIris},
    {.file = "bg.png", .paint = UiTextures::paintEditorBackdrop},
    {.file = "editor_line.webp", .paint = UiTextures::paintEditorLine},
    {.file = "editor_snap_on.webp", .paint = UiTextures::paintEditorSnapOn},
    {.file = "editor_snap_off.webp", .paint = UiTextures::paintEditorSnapOff},
    {.file = "editor_rotationlock_on.webp", .paint = UiTextures::paintEditorRotationLockOn},
    {.file = "editor_rotationlock_off.webp", .paint = UiTextures::paintEditorRotationLockOff},
    {.file = "gnome_hud_head_empty.png", .paint = UiTextures::paintGoalHeadEmpty},
    {.file = "gnome_hud_head.png", .paint = UiTextures::paintGoalHead},
    {.file = "gnome_hud_skull.png", .paint = UiTextures::paintGoalSkull},
    {.file = "sludge_gnome_hud_head_empty.png", .paint = UiTextures::paintSludgeGoalHeadEmpty},
    {.file = "sludge_gnome_hud_head.png", .paint = UiTextures::paintSludgeGoalHead},
    {.file = "sludge_gnome_hud_skull.png", .paint = UiTextures::paintSludgeGoalSkull},
    {.file = "UI/find_slot.png", .paint = UiTextures::paintFindSlot},
    {.file = "obj_endcap.webp", .paint = UiTextures::paintEndcap},
    {.file = "ui_popup_frame.webp", .paint = UiTextures::paintPopupFrame},
    {.file = "vo_download_bar.webp", .paint = UiTextures::paintVODownloadBar},
    {.file = "vo_download_bar_full.webp", .paint = UiTextures::paintVODownloadBarFull},
    {.file = "BUSY_INDICATOR.webp", .paint = UiTextures::paintBusyIndicator},
    {.file = "../ReferralStore/close_button.png", .paint = UiTextures::paintStoreCloseButton},
    {.file = "UI/knob.png", .paint = UiTextures::paintKnob},
    {.file = "UI/drum.png", .paint = UiTextures::paintDrum},
    {.file = "UI/spinner_frame.png", .paint = UiTextures::paintSpinnerFrame},
    {.file = "UI/spinner_cell.png", .paint = UiTextures::paintSpinnerCell},
    {.file = "UI/spinner_digits.png", .paint = UiTextures::paintSpinnerDigits},
    {.file = "spinner_frame.webp", .paint = UiTextures::paintSpinnerFrame},
    {.file = "spinner_cell.webp", .paint = UiTextures::paintSpinnerCell},
    {.file = "Cutscene-0.png", .paint = UiTextures::paintCutscene0},
    {.file = "Cutscene-1.png", .paint = UiTextures::paintCutscene1},
    {.file = "Cutscene-2.png", .paint = UiTextures::paintCutscene2},
    {.file = "Cutscene-3.png", .paint = UiTextures::paintCutscene3},
    {.file = "Cutscene-4.png", .paint = UiTextures::paintCutscene4},
    {.file = "Cutscene-5.png", .paint = UiTextures::paintCutscene5},
    {.file = "UI/icon_1.png", .paint = UiTextures::paintIcon1},
    {.file = "UI/icon_2.png", .paint = UiTextures::paintIcon2},
    {.file = "UI/icon_3.png", .paint = UiTextures::paintIcon3},
    {.file = "UI/icon_4.png", .paint = UiTextures::paintIcon4},
    {.file = "UI/icon_5.png", .paint = UiTextures::paintIcon5},
    {.file = "UI/icon_6.png", .paint = UiTextures::paintIcon6},
    {.file = "UI/icon_hilight.png", .paint = UiTextures::paintIconHilight},
    {.file = "UI/scroll_thumb.png", .paint = UiTextures::paintScrollThumb},
    {.file = "UI/picker_panel.png", .paint = UiTextures::paintPickerPanel},
    {.file = "UI/picker_swatch.png", .paint = UiTextures::paintPickerSwatch},
    {.file = "UI/picker_hilight.png", .paint = UiTextures::paintPickerHilight},
    {.file = "UI/ticker_strip.png", .paint = UiTextures::paintTickerStrip},
    {.file = "UI/slider_track.png", .paint = UiTextures::paintSliderTrack},
    {.file = "UI/slider_handle.png", .paint = UiTextures::paintSliderHandle},
    {.file = "UI/slider_step.png", .paint = UiTextures::paintSliderStep},
    {.file = "UI/slider_line.png", .paint = UiTextures::paintSliderLine},
    {.file = "UI/toggle_on.png", .paint = UiTextures::paintToggleOn},
    {.file = "UI/toggle_off.png", .paint = UiTextures::paintToggleOff},
    {.file = "UI/timed_active.png", .paint = UiTextures::paintTimedButtonActive},
    {.file = "UI/timed_inactive.png", .paint = UiTextures::paintTimedButtonInactive},
    {.file = "UI/progress_bg.png", .paint = UiTextures::paintProgressBackground},
    {.file = "UI/progress_fill.png", .paint = UiTextures::paintProgressFill},
    {.file = "ui_orb_top.png", .paint = UiTextures::paintOrbTop},
    {.file = "ui_orb_bottom.png", .paint = UiTextures::paintOrbBottom},
    {.file = "ui_orb_icon_secret.png", .paint = UiTextures::paintOrbIconSecret},
    {.file = "ui_orb_arm.png", .paint = UiTextures::paintOrbArm},
    {.file = "ui_orb_arm_top_2_left.png", .paint = UiTextures::paintOrbArmTop},
    {.file = "ui_orb_arm_bottom_2_left.png", .paint = UiTextures::paintOrbArmBottom},
    {.file = "UI/menu_tile.png", .paint = UiTextures::paintMenuTile},
    {.file = "UI/menu_tile_zorb.png", .paint = UiTextures::paintMenuTileZorb},
    {.file = "UI/menu_tile_hub.png", .paint = UiTextures::paintMenuTileHub},
    {.file = "UI/dialogue_panel.png", .paint = UiTextures::paintDialoguePanel},
    {.file = "UI/dialogue_panel_zorb.png", .paint = UiTextures::paintDialoguePanelZorb},
    {.file = "UI/dialogue_shade.png", .paint = UiTextures::paintDialogueShade},
    {.file = "UI/alert_panel.png", .paint = UiTextures::paintAlertPanel},
    {.file = "UI/transition_ground.png", .paint = UiTextures::paintTransitionGround},
    {.file = "UI/transition_ground_zorb.png", .paint = UiTextures::paintTransitionGroundZorb},
    {.file = "UI/transition_panel.png", .paint = UiTextures::paintTransitionPanel},
    {.file = "UI/transition_panel_zorb.png", .paint = UiTextures::paintTransitionPanelZorb},
    {.file = "tube_segment.png", .paint = UiTextures::paintTubeSegment},
    {.file = "UI/level_tile_0.png", .paint = UiTextures::paintLevelTile0},
    {.file = "UI/level_tile_1.png", .paint = UiTextures::paintLevelTile1},
    {.file = "UI/level_tile_2.png", .paint = UiTextures::paintLevelTile2},
    {.file = "UI/level_tile_3.png", .paint = UiTextures::paintLevelTile3},
    {.file = "UI/level_tile_locked.png", .paint = UiTextures::paintLevelTileLocked},
    {.file = "collectible_icon_0.png", .paint = UiTextures::paintCollectibleIcon0},
    {.file = "collectible_icon_1.png", .paint = UiTextures::paintCollectibleIcon1},
    {.file = "clear.webp", .paint = UiTextures::paintClear},
    {.file = "calendar_01_4.png", .paint = UiTextures::paintCalendar1},
    {.file = "calendar_02_4.png", .paint = UiTextures::paintCalendar2},
    {.file = "calendar_03_4.png", .paint = UiTextures::paintCalendar3},
    {.file = "Bubble_0.png", .paint = UiTextures::paintBubble0},
    {.file = "Bubble_1.png", .paint = UiTextures::paintBubble1},
    {.file = "gift_particle_yellow_01.png", .paint = UiTextures::paintGiftParticleYellow1},
    {.file = "gift_particle_yellow_02.png", .paint = UiTextures::paintGiftParticleYellow2},
    {.file = "gift_particle_purple_01.png", .paint = UiTextures::paintGiftParticlePurple1},
    {.file = "gift_particle_purple_02.png", .paint = UiTextures::paintGiftParticlePurple2},
    {.file = "hub_light_on.png", .paint = UiTextures::paintHubLightOn},
    {.file = "hub_light_off.png", .paint = UiTextures::paintHubLightOff},
    {.file = "hub_desk.png", .paint = UiTextures::paintHubDesk},
    {.file = "hub_console.png", .paint = UiTextures::paintHubConsole},
    {.file = "story_story_frame_small_wheel.png", .paint = UiTextures::paintStoryFrameSmallWheel},
    {.file = "story_story_frame_big_wheel.png", .paint = UiTextures::paintStoryFrameBigWheel},
    {.file = "ui_static.webp", .paint = UiTextures::paintUiStatic},
    {.file = "hub_frame.png", .paint = UiTextures::paintHubFrame},
    {.file = "ui_gnome_counter_blank.png", .paint = UiTextures::paintCounterBlank},
    {.file = "ui_small_monitors_frame_and.webp", .paint = UiTextures::paintSmallMonitorsFrame},
    {.file = "hub_tovik.png", .paint = UiTextures::paintHubTovik},
    {.file = "hub_zorb.png", .paint = UiTextures::paintHubZorb},
    {.file = "hub_agents.png", .paint = UiTextures::paintHubAgents},
    {.file = "ui_splash_background.webp", .paint = UiTextures::paintSplash},
    {.file = "SVK_LoadingMain4.webp", .paint = UiTextures::paintSplashChristmas},
    {.file = "ui_splash_background_feskel_day.webp", .paint = UiTextures::paintSplashFeskelDay},
    {.file = "ui_faucet.png", .paint = UiTextures::paintFaucet},
    {.file = "ui_faucet_snow.png", .paint = UiTextures::paintFaucetSnow},
    {.file = "ui_banner_feskel_day.png", .paint = UiTextures::paintFeskelBanner},
    {.file = "ach_confidence.png", .paint = [] { return UiTextures::paintAchievement(0); }},
    {.file = "ach_efficient_cut.png", .paint = [] { return UiTextures::paintAchievement(1); }},
    {.file = "ach_persistence.png", .paint = [] { return UiTextures::paintAchievement(2); }},
    {.file = "ach_quick_finish.png", .paint = [] { return UiTextures::paintAchievement(3); }},
    {.file = "ach_first_file.png", .paint = [] { return UiTextures::paintAchievement(4); }},
    {.file = "ach_ten_files.png", .paint = [] { return UiTextures::paintAchievement(5); }},
    {.file = "ach_all_files.png", .paint = [] { return UiTextures::paintAchievement(6); }},
    {.file = "ach_one_bonus.png", .paint = [] { return UiTextures::paintAchievement(7); }},
    {.file = "ach_all_bonuses.png", .paint = [] { return UiTextures::paintAchievement(8); }},
    {.file = "ach_mining_laser.png", .paint = [] { return UiTextures::paintAchievement(9); }},
    {.file = "ach_lp_one.png", .paint = [] { return UiTextures::paintAchievement(10); }},
    {.file = "ach_trignome_lp_one.png", .paint = [] { return UiTextures::paintAchievement(11); }},
    {.file = "ach_lp_two.png", .paint = [] { return UiTextures::paintAchievement(12); }},
    {.file = "ach_trignome_lp_two.png", .paint = [] { return UiTextures::paintAchievement(13); }},
    {.file = "ach_lp_three.png", .paint = [] { return UiTextures::paintAchievement(14); }},
    {.file = "ach_trignome_lp_three.png", .paint = [] { return UiTextures::paintAchievement(15); }},
    {.file = "ach_lp_four.png", .paint = [] { return UiTextures::paintAchievement(16); }},
    {.file = "ach_trignome_lp_four.png", .paint = [] { return UiTextures::paintAchievement(17); }},
    {.file = "ach_lp_five.png", .paint = [] { return UiTextures::paintAchievement(18); }},
    {.file = "ach_trignome_lp_five.png", .paint = [] { return UiTextures::paintAchievement(19); }},
    {.file = "ach_lp_six.png", .paint = [] { return UiTextures::paintAchievement(20); }},
    {.file = "ach_trignome_lp_six.png", .paint = [] { return UiTextures::paintAchievement(21); }},
    {.file = "ach_lp_seven.png", .paint = [] { return UiTextures::paintAchievement(22); }},
    {.file = "ach_trignome_lp_seven.png", .paint = [] { return UiTextures::paintAchievement(23); }},
    {.file = "ach_lp_eight.png", .paint = [] { return UiTextures::paintAchievement(24); }},
    {.file = "ach_trignome_lp_eight.png", .paint = [] { return UiTextures::paintAchievement(25); }},
    {.file = "ach_lp_nine.png", .paint = [] { return UiTextures::paintAchievement(26); }},
    {.file = "ach_trignome_lp_nine.png", .paint = [] { return UiTextures::paintAchievement(27); }},
    {.file = "ach_locked.png", .paint = UiTextures::paintAchLocked},
    {.file = "chal_panel.png", .paint = UiTextures::paintChalPanel},
    {.file = "chal_panel_agents.png", .paint = UiTextures::paintChalPanelAgents},
    {.file = "zorb_challenge_panel.webp", .paint = UiTextures::paintZorbChallengePanel},
    {.file = "ui_agents_challenge_frame.png", .paint = UiTextures::paintAgentsChallengeFrame},
    {.file = "chal_button.png", .paint = UiTextures::paintChalButton},
    {.file = "chal_button_lit.png", .paint = UiTextures::paintChalButtonLit},
    {.file = "chal_button_done.png", .paint = UiTextures::paintChalButtonDone},
    {.file = "chal_bonus_locked.png", .paint = UiTextures::paintChalBonusLocked},
    {.file = "ui_lev_icon_0_pufkin.png", .paint = UiTextures::paintBonusIconOpen},
    {.file = "ui_lev_icon_1_pufkin.png", .paint = UiTextures::paintBonusIconFinished},
    {.file = "zorb_ui_lev_icon_0_pufkin.png", .paint = UiTextures::paintZorbBonusIconOpen},
    {.file = "zorb_ui_lev_icon_1_pufkin.png", .paint = UiTextures::paintZorbBonusIconFinished},
    {.file = "chal_lock.png", .paint = UiTextures::paintChalLock},
    {.file = "chal_lock_text.png", .paint = UiTextures::paintChalLockText},
    {.file = "chal_deco.png", .paint = UiTextures::paintChalDeco},
    {.file = "chal_art_locked.png", .paint = UiTextures::paintChalArtLocked},
    {.file = "zorb_badge_challenge_unlocked.webp", .paint = UiTextures::paintZorbChallengeArt},
    {.file = "ui_agents_challenge_unlocked_art.png", .paint = UiTextures::paintAgentsChallengeArt},
    {.file = "zorb_ui_button.png", .paint = UiTextures::paintZorbUiButton},
    {.file = "VMD_logo.png", .paint = UiTextures::paintDemoLogo},
    {.file = "VMD_logo-es.png", .paint = UiTextures::paintDemoLogoSpanish},
    {.file = "download_spinner.png", .paint = UiTextures::paintDownloadSpinner},
    {.file = "lp_one.png", .paint = [] { return UiTextures::paintPackTile(0, 1); }},
    {.file = "lp_two.png", .paint = [] { return UiTextures::paintPackTile(0, 2); }},
    {.file = "lp_three.png", .paint = [] { return UiTextures::paintPackTile(0, 3); }},
    {.file = "lp_four.png", .paint = [] { return UiTextures::paintPackTile(0, 4); }},
    {.file = "lp_five.png", .paint = [] { return UiTextures::paintPackTile(0, 5); }},
    {.file = "lp_six.png", .paint = [] { return UiTextures::paintPackTile(0, 6); }},
    {.file = "lp_seven.png", .paint = [] { return UiTextures::paintPackTile(0, 7); }},
    {.file = "lp_eight.png", .paint = [] { return UiTextures::paintPackTile(0, 8); }},
    {.file = "lp_nine.png", .paint = [] { return UiTextures::paintPackTile(0, 9); }},
    {.file = "lp_secret.png", .paint = [] { return UiTextures::paintPackTile(0, 10); }},
    {.file = "lp_bonus.png", .paint = [] { return UiTextures::paintPackTile(0, 0); }},
    {.file = "lp_calendar.png", .paint = [] { return UiTextures::paintPackTile(0, 5); }},
    {.file = "lp_zorb_one.png", .paint = [] { return UiTextures::paintPackTile(1, 1); }},
    {.file = "lp_zorb_two.png", .paint = [] { return UiTextures::paintPackTile(1, 2); }},
    {.file = "lp_zorb_three.png", .paint = [] { return UiTextures::paintPackTile(1, 3); }},
    {.file = "lp_bonus_zorb.png", .paint = [] { return UiTextures::paintPackTile(1, 0); }},
    {.file = "lp_agents_one.png", .paint = [] { return UiTextures::paintPackTile(2, 1); }},
    {.file = "lp_agents_two.png", .paint = [] { return UiTextures::paintPackTile(2, 2); }},
    {.file = "lp_agents_three.png", .paint = [] { return UiTextures::paintPackTile(2, 3); }},
    {.file = "lp_agents_four.png", .paint = [] { return UiTextures::paintPackTile(2, 4); }},
    {.file = "lp_agents_bonus.png", .paint = [] { return UiTextures::paintPackTile(2, 0); }},
    {.file = "pack_locked.png", .paint = UiTextures::paintPackLocked},
    {.file = "pack_frame.png", .paint = UiTextures::paintPackFrame},
    {.file = "zorb_pack_frame.png", .paint = UiTextures::paintZorbPackFrame},
    {.file = "agents_pack_frame.png", .paint = UiTextures::paintAgentsPackFrame},
    {.file = "particle_ash_wind_particle.webp", .paint = UiTextures::paintWindParticle},
    {.file = "UI/results_tube_ring.png", .paint = [] { return UiTextures::paintResultsTubeTile(1); }},
    {.file = "UI/results_tube_tile.png", .paint = [] { return UiTextures::paintResultsTubeTile(2); }},
};

// Decides whether a file belongs to this run. Both the painter table and the named logos are
// filtered through it, so the command line means the same thing for either kind. The loops run
// over the files on offer and not over the arguments, so a name given twice still paints its file
// once.
bool wanted(const char* file, int argc, char** argv) {
    // argv[0] is the program and argv[1] the folder, so an argc of 2 means no file names were
    // given and everything is wanted.
    if (argc <= 2) return true;
    // File names start at argv[2]; starting at 1 would compare the folder as if it were a file.
    for (int i = 2; i < argc; ++i) {
        // The whole name must match, with its case and subfolder: "UI/knob.png" selects the knob,
        // while "knob.png" or "ui/knob.png" does not.
        if (std::strcmp(argv[i], file) == 0) return true;
    }
    // Names were given and none of them is this file, so the caller passes over it before any
    // painting is done.
    return false;
}

// Tests a suffix byte by byte, so case counts and ".WEBP" is not taken for ".webp". An empty
// ending matches any text.
bool endsWith(const std::string& text, const char* ending) {
    // The length leaves out the terminating zero, so it can be set directly against the size of
    // the std::string.
    const size_t n = std::strlen(ending);
    // The size test has to come first: for a text shorter than the ending, text.size() - n would
    // wrap round to a huge unsigned position and compare would throw. With "bg.png" and ".webp"
    // the sizes are 6 and 5, so the compare starts at 1, sees "g.png" and gives false.
    return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

// Encodes one painted image to the given path and passes the encoder's success or failure back.
// Both callers treat false as the end of the run. The encoders get a bare pointer, so rgba must
// hold width * height * 4 bytes, which is the size the Image constructor gives it.
bool write(const std::string& path, const UiTextures::Image& image) {
    // The format follows from the path alone, so changing a row's ending in the table is enough to
    // change how its file is encoded.
    if (endsWith(path, ".webp")) {
        return ToolImages::writeWebp(path, image.rgba.data(), image.width, image.height, true);
    }
    // PNG is the fallback for any ending other than .webp, so a row with a mistyped ending would
    // still be written, with PNG data under that name.
    return ToolImages::writePng(path, image.rgba.data(), image.width, image.height);
}

// The text table's languages, read from it; empty when it cannot be read.
std::vector<Quendal::Language> readTextTable(const std::string& folder) {
    using Quendal::TextManager;
    // The table reader reports every column it reads; only its errors matter here.
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_WARN;
    // The path climbs out of the texture folder: for content/Tovik/Textures it comes to
    // content/Tovik/Script/ZQ.txt. The result is not returned but left in
    // TextManager::mDictionary, which writeNamedLogos reads again later. The log level has to be
    // lowered before this call to quiet it, and it stays that way for the rest of the run.
    TextManager::loadScriptFromTSV(folder + "/../Script/ZQ.txt", {});
    std::vector<Quendal::Language> languages;
    // The dictionary is keyed by language, and each value holds that language's strings by key.
    // The list built here takes the dictionary's own iteration order.
    for (const auto& [language, strings] : TextManager::mDictionary) {
        // A language with no strings is left out, because it has no name to draw. It also keeps
        // the caller's test honest, since a table that gave languages but no text yields an empty
        // list and counts as unreadable.
        if (!strings.empty()) languages.push_back(language);
    }
    // No separate error is returned; an empty list is the sign of failure that writeNamedLogos
    // checks for.
    return languages;
}

// Paints every named logo asked for; -1 when one cannot show its whole name
// or cannot be written, else how many were written.
int writeNamedLogos(const std::string& folder, int argc, char** argv) {
    // The table has to be read before anything else here, for two reasons: the set of logo files
    // is worked out from its languages, and the names to draw are looked up in the dictionary this
    // call fills. That holds even when file names were given, as the logos' file names are not
    // known until then.
    const std::vector<Quendal::Language> languages = readTextTable(folder);
    // An empty list is reported on stderr in both kinds of run, but only a full run fails because
    // of it.
    if (languages.empty()) {
        std::fprintf(stderr, "cannot read the text table %s/../Script/ZQ.txt for the logos' names\n", folder.c_str());
        // With file names given, the run may be after ordinary images that need no text, so zero
        // logos is an acceptable answer. If nothing from the painter table matched either, main
        // still fails because its count is zero. A full run is meant to make the logos, so there
        // the missing table gives -1.
        return argc > 2 ? 0 : -1;
    }
    int written = 0;
    // Each entry carries an output file, the language and key of its name, and a painter. Unlike
    // the fixed table, this list depends on which languages the text table holds.
    for (const UiTextures::NamedLogoFile& file : UiTextures::namedLogoFiles(languages)) {
        // Filtered before the lookup, so a name missing from the text table stops the run only
        // when its own logo was asked for.
        if (!wanted(file.file.c_str(), argc, argv)) continue;
        // Bound as a reference into the shared dictionary, so the text found below is valid only
        // while that dictionary is left unchanged.
        const auto& strings = Quendal::TextManager::mDictionary[file.language];
        const auto found = strings.find(file.key);
        // The test against end() must stay on the left, because found->second may not be touched
        // when the key is absent. A key with empty text is treated like a missing one, as there
        // would be nothing to draw.
        if (found == strings.end() || found->second.empty()) {
            std::fprintf(stderr, "%s: the text table has no name %s in its language\n", file.file.c_str(),
                         file.key.c_str());
            // Giving up at once leaves the logos already written on disk, but their count is lost,
            // since -1 takes its place.
            return -1;
        }
        // A reference to the dictionary's text, used for painting, for the check after it and for
        // the error message, so all three work from the same string.
        const std::string& name = found->second;
        // The logo painter takes the text to draw, which is why these files cannot be rows of
        // kPainters, whose painters take no arguments. What comes back is more than a picture: the
        // image is one part of it, and showsWholeName judges the whole result.
        const UiTextures::NamedLogo logo = file.paint(name);
        // Checked after painting but before writing, so a logo that lacks part of its name does
        // not replace a file already on disk.
        if (!UiTextures::showsWholeName(logo, name)) {
            std::fprintf(stderr, "%s: the fonts cannot draw the whole name \"%s\"\n", file.file.c_str(), name.c_str());
            return -1;
        }
        // Joined in the same way as in main, so a logo's file name is relative to the output
        // folder and may contain a subfolder too.
        const std::string path = folder + "/" + file.file;
        // Only the picture is passed on; the rest of the logo was needed just for the check above.
        if (!write(path, logo.image)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return -1;
        }
        // Printed after the write has succeeded. Paths go to stdout and complaints to stderr, so
        // stdout can be used as the list of files made.
        std::printf("%s\n", path.c_str());
        ++written;
    }
    // Zero is a normal result, for instance when the file names given are all rows of the painter
    // table. Callers must therefore test for a negative value and not for zero.
    return written;
}

}  // namespace

// Runs in three stages: the fixed table, the logos drawn from the text table, then the title
// menu's image lists. The exit code is 0 on success, 1 when something could not be made or nothing
// matched, and 2 when the folder argument is missing. A failure ends the run where it happens, and
// files written before it are kept.
int main(int argc, char** argv) {
    // This guards argv[1] below; the file names after it are optional.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [file...]\n", argv[0]);
        return 2;
    }
    // Used as given and joined with "/" to every name, so the folder needs no slash at its end.
    // The text table is also found relative to it.
    const std::string folder = argv[1];
    // Counts the images from both the table and the logos; the last check uses it to tell whether
    // the file names given matched anything.
    int written = 0;
    for (const Entry& entry : kPainters) {
        // Tested before entry.paint() is called, so a run for one file does not spend time
        // painting the others.
        if (!wanted(entry.file, argc, argv)) continue;
        const std::string path = folder + "/" + entry.file;
        // The painted image is a temporary that lives until the whole condition has been
        // evaluated, long enough for write to encode it through its reference. Only one table
        // image is therefore held at a time.
        if (!write(path, entry.paint())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            // The first failed write stops the run, so neither the remaining rows nor the logos
            // are attempted.
            return 1;
        }
        std::printf("%s\n", path.c_str());
        ++written;
    }
    // Called in named runs as well, because only the list built from the text table can tell
    // whether a given name is a logo.
    const int named = writeNamedLogos(folder, argc, argv);
    // The negative result has to be caught before the addition below, where -1 would quietly lower
    // the count. The reason has already been printed by writeNamedLogos, so nothing is added here.
    if (named < 0) return 1;
    written += named;
    // The boot's image lists come with a full run.
    if (argc <= 2 && !UiTextures::writeTitleImageLists(folder)) {
        // Reached only in a full run, as the test on argc comes first and skips the call when file
        // names were given. The lists are not added to the count of images.
        std::fprintf(stderr, "cannot write the title menu's image lists under %s\n", folder.c_str());
        return 1;
    }
    // In practice this concerns runs with file names, since a full run that gets this far has
    // written all the rows of the table. For example, asking for "knob.png" alone ends here,
    // because the row is called "UI/knob.png".
    if (written == 0) {
        std::fprintf(stderr, "no painter makes any of the files named\n");
        // Matching nothing counts as a failure, so a script that passes a misspelt name gets a
        // nonzero exit code and not a silent success.
        return 1;
    }
    // With file names given, success means that at least one image was written, not that each name
    // found its painter.
    return 0;
}
