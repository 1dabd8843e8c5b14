#pragma once

#include <map>
#include <set>
#include <string>

namespace TabletLayoutTool {

// The tablet variant ("-Tab") of a phone layout. A tablet shows the phone's
// 320 x 480 point screen at twice the size, centred on its 768 x 1024 points:
// every point of the phone screen lands at (64, 32) + 2 x that point, so a
// layout keeps its proportions, its widgets their relations (nothing a phone
// layout lines up comes apart) and the phone's art is drawn at the size its
// twice-as-large pictures would have. The 64- and 32-point margins the
// doubled screen leaves are covered by the bands across the phone's screen
// (widgets that fill its width or height): such a band is stretched across
// the tablet, and each of its edges that lies on the phone screen's edge
// moves out to the tablet's, so that the strips along a page's top and
// bottom still meet the screen's edges. A box larger than the phone's screen
// is doubled like the rest; only an edge whose doubled place would stop
// short of the tablet's edge is carried out to it.
// Text drawn at a layout's scale (labels, toggles, moving text) is drawn
// twice as large; a button's caption follows its size already.
//
// Absolute numbers of a layout are points as they stand on each screen
// (WidgetHelper), which is why the doubling is written into a file of its
// own that the tablet's file tags find first, rather than worked out while
// the phone's file is read.
struct PhoneScreen {
    static constexpr float kWidth = 320.0f;
    static constexpr float kHeight = 480.0f;
};
struct TabletScreen {
    static constexpr float kWidth = 768.0f;
    static constexpr float kHeight = 1024.0f;
    static constexpr float kScale = 2.0f;
    // Where the doubled phone screen's top-left corner lies.
    static constexpr float kLeft = (kWidth - kScale * PhoneScreen::kWidth) / 2.0f;
    static constexpr float kTop = (kHeight - kScale * PhoneScreen::kHeight) / 2.0f;
};

// What the layouts a file builds on (its "baseLayoutFile" chain) already
// define: the widget ids an entry of the file overrides rather than makes,
// and the phone text scale of each prototype (1 when a prototype sets none).
struct BaseChain {
    std::set<int> widgetIds;
    std::map<std::string, float> prototypeTextScales;
};

// The path a layout's tablet variant goes by: "-Tab" before the extension.
std::string tabletName(const std::string& path);

// Reads a phone layout; false with error set when it is not one (no XML, or a
// root other than "Widgets"). baseFile: its "baseLayoutFile", empty without.
// chain gains the file's own ids and prototypes, for the files built on it.
bool readPhoneLayout(const std::string& xml, std::string& baseFile, BaseChain& chain, std::string& error);

// The tablet variant of a phone layout whose bases define chain (the file's
// own entries not yet in it); its base file is the base's tablet variant.
// False with error set when xml is not a layout.
bool makeTabletLayout(const std::string& xml, const BaseChain& chain, std::string& out, std::string& error);

}  // namespace TabletLayoutTool
