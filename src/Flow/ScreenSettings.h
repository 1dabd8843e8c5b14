#pragma once

#include "Flow/ScreenTypes.h"
#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <string>
#include <vector>

namespace Quendal {
class WidgetManager;
class Widget_Label;
class Widget_PushButton;
}  // namespace Quendal

namespace Tovik {

// The game's navigation policy: every move between screens goes through one
// of these rules, which decide what is popped, pushed or swapped on the
// engine's stack, which properties the new screens get, and which
// transitions carry the change for how long. Screens never queue a
// transition of their own. Every change is queued on the screen manager and
// happens at its next flush, so each "is that screen on the stack" below
// looks at the stack as it is when the rule runs.
//
// Overlays (dialogue, pause menu, download screen, debug menu, the list
// zoom) are committed without a transition; menu screens slide over the menu
// backdrop (520); other changes fade; the way from the results back into a
// level is an iris.
class ScreenSettings {
public:
    ScreenSettings() = delete;

    // Pops everything and pushes the main menu: "FirstLoad" 1 when firstLoad
    // (committed at once), "PlayIntro" 0 when the settings backdrop was on
    // the stack. Over either backdrop the menu slides in, else it fades.
    static void goMainMenu(bool firstLoad, Quendal::PropertyList props);
    // The menu screens over the backdrop. forward: deeper into the menus.
    static void goHub(bool forward, Quendal::PropertyList props);
    // World select; coming from a story show it dollies to the next pack.
    static void goChapterSelect(bool forward, Quendal::PropertyList props);
    static void goLevelSelect(bool forward, Quendal::PropertyList props);
    // The play screen with the level's properties: one already on the stack
    // is revealed as it is (the launch replaces it, GameSettings::goPlayLevel),
    // else every screen goes and a new one is pushed. Iris from the results,
    // slide from the menus, fade otherwise.
    static void goGame(Quendal::PropertyList props);
    static void goGameMenu(Quendal::PropertyList props);
    static void goLevelResults(Quendal::PropertyList props);
    static void goDialogue(Quendal::PropertyList props);
    static void goZorbDownload(Quendal::PropertyList props);
    static void goAgentsDownload(Quendal::PropertyList props);
    // The settings pages, sliding over the backdrop.
    static void goSettings(bool forward, Quendal::PropertyList props);
    static void goSettingsProfile(bool forward);
    static void goSettingsLanguages(bool forward);
    static void goSettingsReset(bool forward);
    static void goCredits(bool forward);
    // The list zoom (525) leading to the achievements, collectibles or
    // challenges; "CurrentScreen" is the top screen's id (-1 on an empty stack).
    static void goAchievements(int widgetPressed);
    static void goCollectibles(int widgetPressed);
    // fromLevel adds "BonusLevelType": the collectible type of the current
    // bonus level, 0 when it has none.
    static void goCollectiblesWithType(int widgetPressed, bool fromLevel);
    static void goChallenges(int widgetPressed);
    static void goEditorLevelSelect(Quendal::PropertyList props);
    static void goDebugMenu(bool showVersion);
    static void goPerformanceTest();

    // Story shows: each finds its show file and plays it under an iris, or,
    // when the storyline has none, goes to world select dollying to pack
    // packIndex + 1. The answer of the file check arrives inside the call.
    static void goPayoffIntro(int packIndex);
    static void goPayoff(int packIndex);
    static void goPayoffAfterIntro(int packIndex);
    static void goPayoffAfterPayoff(int packIndex);
    // The current story's pre-level show.
    static void goPreoff(int packIndex);

    // Builds the stack anew without its top dropCount screens: every kept
    // screen is destroyed and pushed again with props, under a fade. A
    // negative dropCount counts as 0 (logged); n or more leaves the stack empty.
    static void refreshStack(Quendal::PropertyList props, int dropCount, bool withLoadingText);
    // The same after a content pack arrived; with "goChallenges" in props it
    // keeps the screens up to the lowest world select, which ends on top.
    static void refreshStackAfterPackInstall(Quendal::PropertyList props, int dropCount);

    // The screens a level is started from, bottom first, so that a level
    // that cannot be loaded can put them back. Recorded when a level starts
    // from the menus; a level started from another level (next, retry)
    // records none, and the failed load falls back to level select.
    static void rememberLaunchStack();
    // Rebuilds the recorded stack under a fade, with notice (a dialogue's
    // properties) on top, and forgets it: a second failure cannot send the
    // player back twice. False, doing nothing, when none is recorded.
    static bool returnToLaunchStack(const Quendal::PropertyList& notice);
    static inline std::vector<unsigned> mLaunchStack;

    // Queues pops from the top down to the screen with that id; while
    // GameSettings::changeStoryline is set, down through every screen (the
    // flag is cleared). When every screen was queued for popping the id is
    // pushed with props and the result is false; otherwise the screen is
    // revealed as it is and the result is true.
    static bool _popToRevealScreen(ScreenTypes id, Quendal::PropertyList props);
    // The same, committed without a transition.
    static void popToRevealScreen(ScreenTypes id, Quendal::PropertyList props);

    // The transition properties every rule starts from: no pause, and with
    // withLoadingText the localised "LOADING" caption, scaled up with the
    // screen's width (0.5 at 320 points, 1.0 from 768).
    static void _setDefaultTransitionProperties(Quendal::PropertyList& props, bool withLoadingText);
    // Stops the voice lines, hides the subtitle and commits under one fade.
    static void _fadeCommitScreen(bool withLoadingText);
    // Stops the voice lines and commits under one iris.
    static void _irisCommitScreen();
    // Commits [firstTransition, widget slide] (only the slide for -1) over
    // 1 s with the default properties added to props.
    static void _slideCommitScreen(Quendal::PropertyList props, int firstTransition);
    static void _setSlideDirectionProperties(Quendal::PropertyList& props, bool forward);
    static void _goMenuScreen(ScreenTypes id, bool forward, Quendal::PropertyList props);
    static void _goSettingsScreen(ScreenTypes id, bool forward, Quendal::PropertyList props);
    // The story shows' file check (a FileManager::FileExistsCallbackParameters).
    static void _payoffFileExists(void* params);

    // Layout helpers for text that changes with the language and the device.
    //
    // Re-breaks the label's text into its inner box (size times world scale
    // less the paddings) with the font "normal" at scale x
    // GameSettings::desiredTextLineHeight / the font's line height, doubled
    // over 320 points of screen width at the rate of 448 points (at most
    // doubled, from 768 up), then sets it. Without the font "normal", or with
    // a font of no line height, logs and leaves the text as it is.
    static void wrapTextInLabel(Quendal::Widget_Label* label, float scale);
    // The same for a button's caption (its horizontal and vertical paddings
    // are totals), then fits the caption with _resizeFont.
    static void wrapTextInButton(Quendal::Widget_PushButton* button, float scale);
    // Where one line would be drawn smaller than two lines that fill the
    // label's inner height, breaks the text into lines as wide as the label
    // fits text (Widget_Label::TEXT_WIDTH_SHARE of its inner width) at that
    // two-line height, and keeps the break when the label then draws it
    // larger; otherwise the text stays on its line. Measured with the label's
    // own font; a label without font or text is left as it is.
    static void fitTextOnOneOrTwoLines(Quendal::Widget_Label* label);
    // Gives the labels (widgetType 10), push buttons (1) or both (-1) with ids
    // firstId..lastId the smallest fitted text scale among those with text;
    // labels without text get it too. Any other widgetType, or no text in the
    // range, changes nothing.
    static void setTextToSmallestScale(Quendal::WidgetManager* widgets, int firstId, int lastId, int widgetType);
    // A copy of templ with the id newId, moved by step x index, with the
    // background "/Tovik/Textures/" + texture when texture is given (a name
    // that would leave that folder is logged and gives no background) and the
    // text (through TextManager when localize) when text is given. Null when
    // skipIfNoText and text is empty, or skipIfNoTexture and texture is. The
    // caller owns the copy until it adds it to a widget manager.
    static Quendal::Widget_Label* copyAndFormatLabel(Quendal::Widget_Label* templ, int newId, int index,
                                                     const Quendal::Vector2& step, const std::string& text,
                                                     const std::string& texture, bool skipIfNoText,
                                                     bool skipIfNoTexture, bool localize);
    // The button twin: texture and highlightTexture become the normal and the
    // highlight texture, the text the caption; only skipIfNoText gives null.
    static Quendal::Widget_PushButton* copyAndFormatButton(Quendal::Widget_PushButton* templ, int newId, int index,
                                                           const Quendal::Vector2& step, std::string text,
                                                           std::string texture, std::string highlightTexture,
                                                           bool skipIfNoText, bool localize);

private:
    static void _askForShow(const std::string& file, int packIndex);
    static void _rebuildStack(const Quendal::PropertyList& props, int dropCount, bool withLoadingText);
};

}  // namespace Tovik
