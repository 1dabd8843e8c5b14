#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

namespace Quendal {

class Texture;
class Widget;
class WidgetManager;
class Widget_Canvas;
class Widget_ColorPicker;
class Widget_IconList;
class Widget_Label;
class Widget_MovingTextBox;
class Widget_ProgressBar;
class Widget_PushButton;
class Widget_SlideWheel;
class Widget_Slider;
class Widget_Spinner;
class Widget_TimedButton;
class Widget_Toggle;

// Builds a screen's widgets from its XML layout file ("Widgets" root). A
// layout may name a base layout ("baseLayoutFile") applied first, declare
// prototypes ("WidgetPrototype") that widgets copy, and override widgets of
// its base by repeating their id with the same type.
//
// The chain: the requested file is read with the device tags, each base by
// its exact name; every file is read once to find its base (A, B, C), then
// again to be built, base first (C, B, A). The requested file is built under
// the name it was found by: a device's variant (A-Tab on a tablet, A-HD on a
// retina screen) with its own bases, in place of the plain A. Reads answer inside readFile, so a
// whole chain, done callback included, normally runs inside loadWidgetsXML;
// the statics below hold it and must not be shared by two chains at once.
//
// Layouts come from downloaded packs too: a chain stops at a base already in
// it or after kMaxChainFiles files, base and texture paths that would climb
// out of the content folders are refused, and a value that does not parse
// takes its form's default. Every refusal is logged.
class WidgetHelper {
public:
    struct LoadPassThroughParams {
        WidgetManager* manager = nullptr;
        SharedPtr<Callback> done;
    };

    static const int kMaxChainFiles = 16;
    // Layers above this are refused (logged; the default 1 is used).
    static const int kMaxLayer = 1 << 16;
    // Positions, sizes (points), speeds and slider values larger than this,
    // or not finite, are refused (logged; the default is used): a layout has
    // no use for them, and past them the conversions to int and the page and
    // step arithmetic made from them overflow.
    static constexpr float kLargestNumber = 1.0e6f;
    // A slider's values over its step make an int: at most this many steps.
    static constexpr float kMaxSlideSteps = 1.0e9f;

    // path is the plain path (no device tag). done (may be null) gets an int*:
    // FileManager's RC_SUCCESS, RC_FILE_NOT_FOUND or RC_XML_ERROR, for the
    // requested file only. A path whose load is pending is refused without a
    // callback, also from inside its own done callback.
    static void loadWidgetsXML(const std::string& path, WidgetManager* manager, SharedPtr<Callback> done);
    // Forgets every pending load, the chain and the prototypes (tests).
    static void resetToDefaults();

    static std::map<std::string, LoadPassThroughParams> mCallbackMap;
    static std::vector<std::string> mFilesToRead;
    static std::map<std::string, Widget*> mPrototypes;  // owned, deleted when their chain ends
    static std::string texturePath;                     // the last parsed file's, kept afterwards

    static void _recurseFileReadCallback(void* data);
    static void _fileReadCallback(void* data);
    static void _createAndUpdateWidgetPrototypes(xmlNodePtr root);
    // Null when the entry overrides an existing widget or is skipped.
    static Widget* _createBaseWidget(xmlNodePtr node, Widget* parent, int type, WidgetManager* manager);
    static Widget* _createAndUpdateWidget(xmlNodePtr node, Widget* parent, int type, int id, Vector2 position,
                                          Vector2 size, Widget* existing);
    static void _copyFromPrototype(xmlNodePtr node, Widget* widget, Widget* prototype, Widget* parent, int type);
    static Widget* _extractParent(xmlNodePtr node, WidgetManager* manager);
    static Vector2 _parseSizeToScreen(xmlNodePtr node, Widget* widget);
    static Vector2 _parsePositionToScreen(xmlNodePtr node, Widget* parent, Vector2 size);
    static void _updateBaseWidget(xmlNodePtr node, Widget* widget);
    static void _updateWidgetLabel(xmlNodePtr node, Widget_Label* label);
    static void _updateWidgetPushButton(xmlNodePtr node, Widget_PushButton* button);
    static void _updateWidgetTimedButton(xmlNodePtr node, Widget_TimedButton* button);
    static void _updateWidgetSpinner(xmlNodePtr node, Widget_Spinner* spinner);
    static void _updateWidgetCanvas(xmlNodePtr node, Widget_Canvas* canvas);
    static void _updateWidgetToggle(xmlNodePtr node, Widget_Toggle* toggle);
    static void _updateWidgetSlider(xmlNodePtr node, Widget_Slider* slider);
    // "minSlideVal", "maxSlideVal" (each within kLargestNumber) and then
    // "slideStep" (above 0, at most kMaxSlideSteps steps from 0 to either
    // end); a value refused is logged and the slider keeps its own.
    static void _readSlideValues(xmlNodePtr node, Widget_Slider* slider);
    static void _updateWidgetProgressBar(xmlNodePtr node, Widget_ProgressBar* bar);
    static void _updateWidgetColorPicker(xmlNodePtr node, Widget_ColorPicker* picker);
    // The list's position is worked out again from its icon size, so it needs
    // the entry's parent (null for prototypes).
    static void _updateWidgetIconList(xmlNodePtr node, Widget_IconList* list, Widget* parent);
    static void _updateWidgetSlideWheel(xmlNodePtr node, Widget_SlideWheel* wheel);
    static void _updateWidgetMovingTextBox(xmlNodePtr node, Widget_MovingTextBox* box);
    // Runs the kind's attribute reader; kinds without kind attributes have none.
    static void _updateWidgetOfType(xmlNodePtr node, Widget* widget, int type, Widget* parent);
    // Reads "<prefix>" for all four sides, else "<prefix>L", "R", "T", "B",
    // which must come together: a set that starts with the left side but
    // lacks another is reported (standard output) and the missing sides are
    // 0. Nothing written gives 0 on every side. Left, right, top, bottom.
    static void _parseSidePaddings(xmlNodePtr node, const std::string& prefix, float out[4]);
    static void _clearPrototypes();
    // No texture for an empty name or one that climbs out of the content folders.
    static SharedPtr<Texture> _getTexture(const std::string& name);
    // "texName0", "texName1" ... up to the first absent or empty one.
    static void _getTextureNames(xmlNodePtr node, std::vector<std::string>& list);

    // Value readers. A present value that does not parse is logged and
    // gives the form's default (the fallback).
    static bool _hasAttribute(xmlNodePtr node, const char* name);
    // True when present.
    static bool _parseString(xmlNodePtr node, const char* name, std::string& out);
    static int _parseInt(xmlNodePtr node, const char* name, int fallback = -1);
    static float _parseFloat(xmlNodePtr node, const char* name, float fallback = 0.0f);
    static bool _parseBool(xmlNodePtr node, const char* name);
    static Vector2 _parsePair(xmlNodePtr node, const char* name);
    // "r g b" (alpha 255) when rgba is false, "r g b a" otherwise.
    static Color _parseColor(xmlNodePtr node, const char* name, bool rgba, const Color& fallback);
    // Both give (0, 0), as for an absent value, when a result is out of range.
    static Vector2 _parseRealWorldToScreen(xmlNodePtr node, const char* name);
    static Vector2 _parseScreenCoordToScreen(xmlNodePtr node, const char* name);
    // Finite and within kLargestNumber either way.
    static bool _inLayoutRange(float value);
    static bool _inLayoutRange(const Vector2& value);
    static void _logOutOfRange(xmlNodePtr node, const char* name);
    // A size given in millimetres (mm), or when that is (0, 0) as a screen
    // coordinate (coord) whose height follows its width by the aspect when
    // that attribute is present.
    // value cut towards zero; NaN gives 0 and values beyond int its ends
    // (a layout value written as 1e30 must not make the conversion undefined).
    static int _truncateToInt(float value);
    static Vector2 _parseSizeWithAspect(xmlNodePtr node, const char* mm, const char* coord, const char* aspect);
    // "w:h" or one number; 1 when the value gives no usable aspect.
    static float _parseAspect(xmlNodePtr node, const char* name);

private:
    static void _readFile(const std::string& path, void (*callback)(void*), int policy);
    static void _readNextToBuild();
    static bool _mayFollowBase(const std::string& base);
    static int _buildLayout(xmlNodePtr root, WidgetManager* manager);
    static void _finishChain(const std::string& key, int result);

    // Candidates read while following the bases of the current chain.
    static std::vector<std::string> mChainReads;
};

}  // namespace Quendal
