#pragma once

#include "Flow/ScreenTypes.h"
#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <string>

namespace Quendal {
class WidgetManager;
class Widget_Label;
class Widget_PushButton;
}  // namespace Quendal

namespace Tovik {

// The game's navigation policy: which screens to pop and push to reach a
// place, with which properties. Every change is queued on the screen manager
// and happens at its next update. So far each change is committed at once,
// without a transition.
class ScreenSettings {
public:
    ScreenSettings() = delete;

    // The play screen with the level's properties: a play screen already on
    // the stack is revealed, else every screen goes and a new one is pushed.
    static void goGame(Quendal::PropertyList props);
    static void goLevelSelect(bool forward, Quendal::PropertyList props);
    static void goChapterSelect(bool forward, Quendal::PropertyList props);
    // The current story's pre-level show ("PackIndex").
    static void goPreoff(int packIndex);

    // Queues pops from the top down to the screen with that id; while
    // GameSettings::changeStoryline is set, down through every screen (the
    // flag is cleared). When every screen was queued for popping the id is
    // pushed with props and the result is false; otherwise the screen is
    // revealed as it is and the result is true.
    static bool _popToRevealScreen(ScreenTypes id, Quendal::PropertyList props);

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

    // Overlays and pages reached from the menus.
    static void goDialogue(Quendal::PropertyList props);
    static void goZorbDownload(Quendal::PropertyList props);
    // The download screen with "Agents" 1.
    static void goAgentsDownload(Quendal::PropertyList props);
    static void goSettingsProfile(bool forward);

private:
    static void _pushAndCommit(ScreenTypes id, const Quendal::PropertyList& props);
};

}  // namespace Tovik
