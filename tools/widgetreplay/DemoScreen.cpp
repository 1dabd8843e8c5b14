/*
 * Builds a fixed set of widgets inside one manager, steps them frame by frame and turns what they
 * report into text. Touches go straight to mManager, and its calls back to handleEvent and
 * handleFocus each append a line to mLines, which takeLines hands over and empties. The set,
 * slider and bar are also kept as raw pointers for update and describe. Both use them without a
 * null check, so build has to run first, and once.
 */
#include "DemoScreen.h"

#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"

#include <cstdio>

using namespace Quendal;

namespace WidgetReplay {

namespace {

// Takes a bare file name: "toggle_on.png" is looked up as "/Tovik/Textures/UI/toggle_on.png".
SharedPtr<Texture> uiTexture(const char* name) {
    return TextureManager::getManager()->getTexture(std::string("/Tovik/Textures/UI/") + name);
}

// The event's number is the index, so the table must keep the order of FocusEvent. A value outside
// 0 to 6 gives "?".
const char* focusName(FocusEvent event) {
    static const char* names[] = {"down accepted", "entered", "released on leave", "released on move",
                                  "released on hold", "up", "lost"};
    return (event >= 0 && event < 7) ? names[event] : "?";
}

// Every value is passed as a double, so patterns must use conversions such as %g, never %d, and at
// most three of them. Values the pattern doesn't use are ignored, and text beyond 159 characters
// is cut off.
std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

}  // namespace

DemoScreen::DemoScreen() : mManager(this, ScreenCoord::sScreenSize) {
    // The pinch needs a second finger down while the first is still held.
    mManager.mMultiTouch = true;
}

void DemoScreen::build() {
    auto* bar = new Widget_ProgressBar(kBarId, Vector2(160, 30), Vector2(280, 24), uiTexture("progress_bg.png"),
                                       uiTexture("progress_fill.png"), 0.0f, Widget_ProgressBar::FM_REPEAT);
    bar->setPadding(0.02f, 0.02f, 0.2f, 0.2f);
    bar->setRepeatStep(0.1f);
    mManager.addWidget(bar, 0);
    mBar = bar;

    // The scrollers get the smallest priority numbers, so they can take a
    // drag over from the buttons on their pages.
    mSet = new Widget_ScrollableSet(kSetId, Vector2(160, 150), Vector2(320, 200));
    // The spacing equals the set's 320 width, so a neighbouring page lies one full width away.
    mSet->setDistanceBetween(320.0f);
    mManager.addWidget(mSet, 0);
    _buildPages();

    mSlider = new Widget_Slider(kSliderId, Vector2(160, 290), Vector2(280, 32));
    mSlider->setBGTexture(uiTexture("slider_track.png"));
    mSlider->setHandleTexture(uiTexture("slider_handle.png"));
    mSlider->setStepTexture(uiTexture("slider_step.png"));
    mSlider->setLineTexture(uiTexture("slider_line.png"));
    mSlider->setHandleSize(Vector2(40, 40));
    mSlider->setStepSize(Vector2(8, 24));
    mManager.addWidget(mSlider, 1);
    mSet->linkSlider(mSlider);

    _buildList();

    auto* toggle = new Widget_Toggle(kToggleId, Vector2(210, 350), Vector2(64, 32));
    toggle->setTextureOn(uiTexture("toggle_on.png"));
    toggle->setTextureOff(uiTexture("toggle_off.png"));
    mManager.addWidget(toggle, 1);

    auto* timed = new Widget_TimedButton(kTimedId, Vector2(290, 350), Vector2(48, 48));
    timed->setActiveTexture(uiTexture("timed_active.png"));
    timed->setInactiveTexture(uiTexture("timed_inactive.png"));
    timed->setMaxTime(3.0f);
    timed->setTimeLeft(3.0f);
    timed->setEnabled(true);
    mManager.addWidget(timed, 1);

    mManager.addWidget(new Widget_Canvas(kCanvasId, Vector2(240, 425), Vector2(140, 90)), 2);
}

// Needs mSet, so build creates the set first. Page ids run from 10 to 12 and panel ids from 100 to
// 102; the panel ids aren't in DemoIds.
void DemoScreen::_buildPages() {
    const char* titles[] = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i) {
        // A page and its members are placed around y 0: the set moves the page
        // to its own y, and the members go along.
        auto* page = new Widget_Group(kFirstPageId + i, Vector2(160, 0), Vector2(280, 180));
        mManager.addWidget(page, 5);
        auto* panel = new Widget_Label(100 + i, Vector2(160, 0), Vector2(260, 170), uiTexture("label_panel.png"),
                                       titles[i], "normal", 0.2f, Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
        mManager.addWidget(panel, 5);
        page->addWidget(panel);
        if (i == 0) {
            // Its y of 50 is relative to the page centre: with the set at y 150 the button lands
            // at 200, where the script taps. Its priority of 4 puts it ahead of the page and panel
            // at 5.
            auto* button = new Widget_PushButton(kPageButtonId, Vector2(160, 50), Vector2(120, 36),
                                                 uiTexture("button_normal.png"), false, "Go", "normal");
            button->mHilightTexture = uiTexture("button_hilight.png");
            button->mHilightRect = button->mHilightTexture->getUVRect();
            mManager.addWidget(button, 4);
            page->addWidget(button);
        }
        mSet->addGroup(page);
    }
}

void DemoScreen::_buildList() {
    auto* list = new Widget_ScrollableGroup(kListId, Vector2(80, 400), Vector2(140, 140));
    mManager.addWidget(list, 0);
    // Five rows at a 60 pitch fill the 300 height exactly. Centred on 400, the group spans 250 to
    // 550, so the first row's centre is 280 and the last one's 520. The list shows only 140 of
    // that.
    auto* rows = new Widget_Group(kListGroupId, Vector2(80, 400), Vector2(140, 300));
    mManager.addWidget(rows, 5);
    for (int i = 0; i < 5; ++i) {
        auto* row = new Widget_Label(kFirstRowId + i, Vector2(80, 280.0f + 60.0f * float(i)), Vector2(130, 54),
                                     uiTexture("label_tile.png"), "Row " + std::to_string(i + 1), "normal", 0.15f,
                                     Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
        mManager.addWidget(row, 5);
        rows->addWidget(row);
    }
    list->setGroup(rows);
    // Zero in x keeps the scrolling vertical.
    list->setDirectionMask(Vector2(0, 1));
    list->snapTo(Vector2(0, -1));
}

void DemoScreen::update(float dt) {
    mManager.update(dt);
    // The bar follows the slider, which the set moves without firing.
    const float value = mSlider->getValue();
    // Runs after the manager's update, so the bar takes this frame's slider value, and is skipped
    // while the two already agree.
    if (value != mBar->getValue()) mBar->updateValue(value);
}

std::string DemoScreen::describe() const {
    return format("set off=%g page=%g slider=%g", double(mSet->getInternalScrollPosition()),
                  double(mSet->getIndex()), double(mSlider->getValue()));
}

// The ret fields mean something different for each widget, so each case picks its own. Ids without
// a case print the raw valInt1 and valFloat1.
void DemoScreen::handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget*) {
    std::string line = "event w" + std::to_string(widgetId) + " ";
    switch (widgetId) {
        case kSliderId: line += format("slider value=%g", double(ret.valFloat1)); break;
        case kToggleId: line += ret.valBool ? "toggle on" : "toggle off"; break;
        case kTimedId:
            // Four values need two format calls, as one takes three. The "s" after %g is a
            // literal: 3 prints as "left=3s".
            line += format("timed pressed=%g active=%g", double(ret.valBool), double(ret.valInt1)) +
                    format(" left=%gs fraction=%g", double(ret.valFloat1), double(ret.valFloat2));
            break;
        case kBarId: line += format("bar value=%g", double(ret.valFloat1)); break;
        case kCanvasId: {
            static const char* kinds[] = {"", "down", "drag", "tap", "release", "pinch"};
            // Kinds outside 1 to 5 fall back to the empty name at index 0. Kind 3 from finger 1 at
            // (243, 432) gives "canvas tap finger 1 (243, 432)".
            const int kind = ret.valInt1 >= 1 && ret.valInt1 <= 5 ? ret.valInt1 : 0;
            line += std::string("canvas ") + kinds[kind] + " finger " + std::to_string(ret.valInt2) +
                    format(" (%g, %g)", double(ret.valFloat1), double(ret.valFloat2));
            break;
        }
        case kPageButtonId: line += "page button pressed"; break;
        default: line += format("i1=%g f1=%g", double(ret.valInt1), double(ret.valFloat1)); break;
    }
    mLines.push_back(line);
}

void DemoScreen::handleFocus(Widget* widget, FocusEvent event) {
    mLines.push_back("focus w" + std::to_string(widget->getWidgetNameAsInt()) + " " + focusName(event));
}

std::vector<std::string> DemoScreen::takeLines() {
    // Swapping with an empty vector moves the lines out without copying and leaves mLines ready
    // for the next events.
    std::vector<std::string> lines;
    lines.swap(mLines);
    return lines;
}

}  // namespace WidgetReplay
