// layoutdump: builds a screen layout as a screen would and prints, for each
// widget in the order the layout built it, its id, kind, box, layer and text.
//
//   layoutdump /Tovik/Data/SN_LayoutDemo.xml

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Utilities/Logger.h"
#include "common/HeadlessGL.h"
#include "common/LayoutContent.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Quendal;

namespace {

const char* typeName(unsigned type) {
    for (const auto& entry : Widget::widgetEnumMap) {
        if (unsigned(entry.second) == type) return entry.first.c_str();
    }
    return "?";
}

std::string textOf(Widget* widget) {
    if (widget->mWidgetType == WT_LABEL) return static_cast<Widget_Label*>(widget)->getText();
    if (widget->mWidgetType == WT_PUSH_BUTTON) return static_cast<Widget_PushButton*>(widget)->mCaption;
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    Logger::mMinimalSeverityToLog = Logger::SEV_WARN;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <layout path, e.g. /Tovik/Data/SN_LayoutDemo.xml>\n", argv[0]);
        return 2;
    }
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
    for (PCSNode* node = manager.getRoot()->getFirstChild(); node != nullptr; node = node->getNextSibling())
        widgets.push_back(static_cast<Widget*>(node));
    std::reverse(widgets.begin(), widgets.end());
    std::printf("%-5s %-16s %-33s %-5s %s\n", "id", "type", "box (left top - right bottom)", "layer", "text");
    for (Widget* widget : widgets) {
        char box[64];
        std::snprintf(box, sizeof(box), "(%.1f, %.1f) - (%.1f, %.1f)", widget->mAABB.Min.X, widget->mAABB.Min.Y,
                      widget->mAABB.Max.X, widget->mAABB.Max.Y);
        std::printf("%-5d %-16s %-33s %-5d \"%s\"\n", widget->getWidgetNameAsInt(), typeName(widget->mWidgetType), box,
                    widget->getLayer(), textOf(widget).c_str());
    }
    return 0;
}
