// layoutdump: builds a screen layout as a screen would and prints, for each
// widget in the order the layout built it, its id, kind, box, layer and text,
// and under it what its kind's attributes set (a slider's range and step, an
// icon list's grid and scroll limit, ...).
//
//   layoutdump /Tovik/Data/SN_LayoutDemo.xml
//   layoutdump /Tovik/Data/SN_AllKinds.xml

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_ColorPicker.h"
#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_MovingTextBox.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScoreCounter.h"
#include "Graphics/GUI/Widget_SlideWheel.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/GUI/Widget_Spinner.h"
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Utilities/Logger.h"
#include "common/HeadlessGL.h"
#include "common/LayoutContent.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

// Searches the name-to-type table backwards, by value. The returned text belongs to the table's
// entry, so it stays valid only while that entry does; a type with no entry prints as "?".
const char* typeName(unsigned type) {
    for (const auto& entry : Widget::widgetEnumMap) {
        if (unsigned(entry.second) == type) return entry.first.c_str();
    }
    return "?";
}

// mWidgetType alone decides the cast, so the tag has to match the object's real class. Kinds other
// than labels and push buttons give an empty string, which main prints as a pair of empty quotes.
std::string textOf(Widget* widget) {
    if (widget->mWidgetType == WT_LABEL) return static_cast<Widget_Label*>(widget)->getText();
    if (widget->mWidgetType == WT_PUSH_BUTTON) return static_cast<Widget_PushButton*>(widget)->mCaption;
    return "";
}

// Builds the text in a fixed buffer, so anything beyond 255 characters is cut off; long toggle
// texts or font names can reach that. The arguments are not converted to suit the pattern: strings
// must be passed through c_str() and sizes cast to int for %d.
std::string format(const char* pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof(text), pattern, args);
    va_end(args);
    return text;
}

const char* has(const SharedPtr<Texture>& texture) {
    return texture ? "yes" : "no";
}

// Describes the first group of kinds. An empty result means the kind is not handled here, and main
// then asks wheelsAndLists, so a case added here must return some text.
std::string valueControls(Widget* widget) {
    switch (widget->mWidgetType) {
        case WT_TIMED_BUTTON: {
            auto* button = static_cast<Widget_TimedButton*>(widget);
            return format("max time %.1f s, active texture %s, inactive texture %s", button->mMaxTime,
                          has(button->mActiveTexture), has(button->mInactiveTexture));
        }
        case WT_TOGGLE: {
            auto* toggle = static_cast<Widget_Toggle*>(widget);
            // The state comes from isOn() just after loading, before any touch, hence "starts".
            return format("on \"%s\", off \"%s\", align %d, text scale %.2f, starts %s", toggle->mTextOn.c_str(),
                          toggle->mTextOff.c_str(), toggle->mAlign, toggle->mTextScale, toggle->isOn() ? "on" : "off");
        }
        case WT_SLIDER: {
            auto* slider = static_cast<Widget_Slider*>(widget);
            return format("range %.2f..%.2f step %.2f, handle %.0f x %.0f, step marks %s", slider->mMinValue,
                          slider->mMaxValue, slider->mStep, slider->mHandleSize.X, slider->mHandleSize.Y,
                          slider->mShowSteps ? "on" : "off");
        }
        case WT_PROGRESS_BAR: {
            auto* bar = static_cast<Widget_ProgressBar*>(widget);
            return format("fill mode %d, repeat step %.2f, fill %.2f x %.2f of the bar", int(bar->mFillMode),
                          bar->mRepeatStep, bar->mFillScale.X, bar->mFillScale.Y);
        }
        case WT_CANVAS: {
            auto* canvas = static_cast<Widget_Canvas*>(widget);
            return format("tap within %.2f s and %.1f units", canvas->mTapDuration, canvas->mTapDistance);
        }
        default: return "";
    }
}

// Second half of the lookup, reached only when valueControls returned nothing. No kind is handled
// in both, and a kind in neither gets no detail line.
std::string wheelsAndLists(Widget* widget) {
    switch (widget->mWidgetType) {
        case WT_SPINNER: return format("knob texture %s", has(static_cast<Widget_Spinner*>(widget)->mTexture));
        case WT_SLIDEWHEEL: {
            auto* wheel = static_cast<Widget_SlideWheel*>(widget);
            return format("drum texture %s, uv scale %.2f x %.2f, %s, padding %.0f x %.0f", has(wheel->mTexture),
                          wheel->mUVScale.X, wheel->mUVScale.Y, wheel->mWarpUV ? "warped strips" : "flat",
                          wheel->mPaddingTotal.X, wheel->mPaddingTotal.Y);
        }
        case WT_COLOR_PICKER: {
            auto* picker = static_cast<Widget_ColorPicker*>(widget);
            return format("%d x %d swatches of %.1f x %.1f, edge amount %.2f, padding %d, %s", picker->mColumns,
                          picker->mRows, picker->mSwatchSize.X, picker->mSwatchSize.Y, picker->mEdgeAmount,
                          picker->mEdgePadding, picker->mFireOnUp ? "fires on up" : "fires at once");
        }
        case WT_ICON_LIST: {
            auto* list = static_cast<Widget_IconList*>(widget);
            // size() is a size_t, which a variadic call would not convert, so it is cast to match
            // %d.
            return format("%d icons of %.0f x %.0f, %d a row, padding %d, edge %d, scroll limit %.0f",
                          int(list->mIcons.size()), list->mIconSize.X, list->mIconSize.Y, list->mIconsPerRow,
                          list->mIconPadding, list->mEdgePadding, list->mMinScroll);
        }
        case WT_MOVING_TEXT_BOX: {
            auto* box = static_cast<Widget_MovingTextBox*>(widget);
            // The four paddings print in the order left, right, top, bottom.
            return format("direction %d at %.0f a second, padding %.0f %.0f %.0f %.0f, text colour %d %d %d, font %s",
                          box->mDirection, box->mSpeed, box->mPaddingLeft, box->mPaddingRight, box->mPaddingTop,
                          box->mPaddingBottom, box->mTextColor.r, box->mTextColor.g, box->mTextColor.b,
                          box->mFontName.c_str());
        }
        case WT_SCORE_COUNTER:
            return format("shows %d", static_cast<Widget_ScoreCounter*>(widget)->mValue);
        default: return "";
    }
}

}  // namespace

// Exits with 2 for wrong arguments, 1 when the context or the layout fails, and 0 once the table
// is printed. The table header is printed only after loading succeeds, so a failed run leaves no
// partial table.
int main(int argc, char** argv) {
    Logger::mMinimalSeverityToLog = Logger::SEV_WARN;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <layout path, e.g. /Tovik/Data/SN_LayoutDemo.xml>\n", argv[0]);
        return 2;
    }
    // Widgets hold textures, so a context is made before the layout loads although nothing is
    // drawn here.
    if (!Headless::makeHeadlessContext()) {
        std::fprintf(stderr, "layoutdump: no headless OpenGL ES context\n");
        return 1;
    }
    LayoutContent::setUp(TOVIK_CONTENT_DIR);
    WidgetManager manager(nullptr, ScreenCoord::sScreenSize);
    const int result = LayoutContent::load(argv[1], manager);
    if (result != FileManager::RC_SUCCESS) {
        std::fprintf(stderr, "layoutdump: %s did not load (result %d)\n", argv[1], result);
        return 1;
    }
    // The manager keeps the newest widget first.
    std::vector<Widget*> widgets;
    // Walks only the root's direct children; widgets nested deeper would not be listed. The cast
    // relies on each of those children being a Widget.
    for (PCSNode* node = manager.getRoot()->getFirstChild(); node != nullptr; node = node->getNextSibling())
        widgets.push_back(static_cast<Widget*>(node));
    // Restores building order: children met as C, B, A are printed as A, B, C.
    std::reverse(widgets.begin(), widgets.end());
    std::printf("%-5s %-16s %-33s %-5s %s\n", "id", "type", "box (left top - right bottom)", "layer", "text");
    for (Widget* widget : widgets) {
        char box[64];
        // The box is formatted on its own first so that it can be padded as one column: "(10.0,
        // 20.0) - (110.0, 52.0)" has 28 characters and is filled up to 33. A longer one pushes the
        // later columns right.
        std::snprintf(box, sizeof(box), "(%.1f, %.1f) - (%.1f, %.1f)", widget->mAABB.Min.X, widget->mAABB.Min.Y,
                      widget->mAABB.Max.X, widget->mAABB.Max.Y);
        // The widths repeat those of the header line and must change together with them. The
        // string from textOf is a temporary that lives until printf returns, so its c_str() stays
        // valid for the call.
        std::printf("%-5d %-16s %-33s %-5d \"%s\"\n", widget->getWidgetNameAsInt(), typeName(widget->mWidgetType), box,
                    widget->getLayer(), textOf(widget).c_str());
        std::string kind = valueControls(widget);
        // An empty string is the signal to try the other group; if both are empty, no indented
        // line follows the widget.
        if (kind.empty()) kind = wheelsAndLists(widget);
        if (!kind.empty()) std::printf("      %s\n", kind.c_str());
    }
    return 0;
}
