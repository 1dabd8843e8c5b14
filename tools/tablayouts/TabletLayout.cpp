#include "TabletLayout.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

namespace TabletLayoutTool {

namespace {

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

Document parseLayout(const std::string& xml, std::string& error) {
    Document doc(xmlReadMemory(xml.data(), int(xml.size()), "layout.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING |
                                                                                  XML_PARSE_NOERROR),
                 xmlFreeDoc);
    if (!doc) {
        error = "not XML";
        return doc;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || std::strcmp(reinterpret_cast<const char*>(root->name), "Widgets") != 0) {
        error = "not a layout: the root is not \"Widgets\"";
        doc.reset();
    }
    return doc;
}

bool isElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool hasAttribute(xmlNode* node, const char* name) {
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return "";
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

void setAttribute(xmlNode* node, const char* name, const std::string& value) {
    xmlSetProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value.c_str()));
}

// Layout numbers as the engine reads them: a float that does not parse is 0.
float readFloat(const std::string& text) {
    float value = 0.0f;
    if (std::sscanf(text.c_str(), "%f", &value) != 1 || !std::isfinite(value)) return 0.0f;
    return value;
}

std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// Whole points, as the screen coordinate form reads its absolute part ("%d"),
// kept inside an int whatever the phone file held.
int wholePoints(float value) {
    const float clamped = std::fmax(-1.0e6f, std::fmin(1.0e6f, value));
    return int(std::lround(clamped));
}

// One axis of the two screens: the phone's side, the tablet's, and where the
// doubled phone screen starts on the tablet's.
struct Axis {
    float phone, tablet, corner;
};
constexpr Axis kAxes[2] = {
    {.phone = PhoneScreen::kWidth, .tablet = TabletScreen::kWidth, .corner = TabletScreen::kLeft},
    {.phone = PhoneScreen::kHeight, .tablet = TabletScreen::kHeight, .corner = TabletScreen::kTop},
};

// A screen coordinate, x then y: a part relative to the screen's side and points.
struct ScreenCoordText {
    float relative[2] = {0.0f, 0.0f};
    int points[2] = {0, 0};

    // As the engine's "%f %f %d %d", without sscanf's undefined overflow: a
    // point count out of an int's range is clamped.
    static bool read(const std::string& text, ScreenCoordText& out) {
        const char* at = text.c_str();
        char* end = nullptr;
        float relative[2] = {0.0f, 0.0f};
        long points[2] = {0, 0};
        int count = 0;
        for (; count < 2; ++count) {
            relative[count] = std::strtof(at, &end);
            if (end == at) break;
            at = end;
        }
        for (int i = 0; count == 2 && i < 2; ++i) {
            points[i] = std::strtol(at, &end, 10);
            if (end == at) break;
            at = end;
        }
        if (count < 1 || !std::isfinite(relative[0]) || !std::isfinite(relative[1])) return false;
        for (int i = 0; i < 2; ++i) {
            out.relative[i] = relative[i];
            out.points[i] = int(std::clamp(points[i], -1000000L, 1000000L));
        }
        return true;
    }
    std::string text() const {
        return number(relative[0]) + " " + number(relative[1]) + " " + std::to_string(points[0]) + " " +
               std::to_string(points[1]);
    }
    // Its length along axis i of a screen whose side that is.
    float on(int i, float side) const { return relative[i] * side + float(points[i]); }
    // Points that give length along axis i of a screen of that side, the relative part kept.
    void setLength(int i, float length, float side) { points[i] = wholePoints(length - relative[i] * side); }
};

void doubleExtent(xmlNode* node, const char* name) {
    ScreenCoordText size;
    if (!hasAttribute(node, name) || !ScreenCoordText::read(attribute(node, name), size)) return;
    for (int i = 0; i < 2; ++i) {
        size.setLength(i, TabletScreen::kScale * size.on(i, kAxes[i].phone), kAxes[i].tablet);
    }
    setAttribute(node, name, size.text());
}

// An edge this close to the phone screen's edge is on it: relative parts
// worked out in floats land a hair away.
constexpr float kOnEdge = 0.01f;

// Where a box lies along one axis, in points of its screen.
struct Span {
    float low, high;
    bool reachesLow() const { return low <= kOnEdge; }
    bool reachesHigh(const Axis& axis) const { return high >= axis.phone - kOnEdge; }
    bool fills(const Axis& axis) const { return reachesLow() && reachesHigh(axis); }
};

// A phone span on the tablet: doubled from the doubled screen's corner. A
// band across the phone's screen (toEdges) also covers the tablet's margin
// beside it: an edge on or past the phone's edge lands on the tablet's, or
// further out where its doubled place lies further.
Span tabletSpan(Span phone, const Axis& axis, bool toEdges) {
    Span tablet{.low = axis.corner + TabletScreen::kScale * phone.low,
                .high = axis.corner + TabletScreen::kScale * phone.high};
    if (toEdges && phone.reachesLow()) tablet.low = std::fmin(tablet.low, 0.0f);
    if (toEdges && phone.reachesHigh(axis)) tablet.high = std::fmax(tablet.high, axis.tablet);
    return tablet;
}

// A size whose place is not known here (a child's, or one whose position a
// prototype gives): doubled, and one that fills the phone's side at least
// fills the tablet's.
float tabletLength(float phone, const Axis& axis) {
    const float doubled = TabletScreen::kScale * phone;
    return phone >= axis.phone - kOnEdge ? std::fmax(doubled, axis.tablet) : doubled;
}

// An entry's "size" and "pos" as the layout reader places them: "pos" is the
// box's centre, or, with "justifyWidget" (anchor), its offset from the point
// of the screen at the anchor to the same point of the box.
struct EntryBox {
    ScreenCoordText size, pos;
    float anchor[2] = {0.0f, 0.0f};
    bool hasSize = false, hasPos = false, justified = false, onScreen = false, sizeIsPlain = false;

    static EntryBox read(xmlNode* node) {
        EntryBox box;
        box.hasSize = hasAttribute(node, "size") && ScreenCoordText::read(attribute(node, "size"), box.size);
        box.hasPos = hasAttribute(node, "pos") && ScreenCoordText::read(attribute(node, "pos"), box.pos);
        box.justified = hasAttribute(node, "justifyWidget");
        float* anchor = box.anchor;
        const std::string justification = attribute(node, "justifyWidget");
        if (box.justified && std::sscanf(justification.c_str(), "%f %f", &anchor[0], &anchor[1]) != 2)
            anchor[0] = anchor[1] = 0.0f;
        if (!std::isfinite(anchor[0]) || !std::isfinite(anchor[1])) anchor[0] = anchor[1] = 0.0f;
        box.onScreen = box.justified || !hasAttribute(node, "parent");
        // A size in millimetres, or one an aspect reshapes, is not the box "size" says.
        box.sizeIsPlain =
            !hasAttribute(node, "sizeMM") && !hasAttribute(node, "forceAspect") && !hasAttribute(node, "keepAspect");
        return box;
    }
    // The centre the reader gives the box along axis i of a screen of side.
    float centre(int i, float side) const {
        const float place = pos.on(i, side);
        return justified ? place + anchor[i] * side + size.on(i, side) * (0.5f - anchor[i]) : place;
    }
    Span span(int i, float side) const {
        const float middle = centre(i, side), half = 0.5f * size.on(i, side);
        return {.low = middle - half, .high = middle + half};
    }
};

// A box on the screen whose size and place the entry gives: laid out on the
// tablet as a whole, so that a band across the phone's screen reaches the
// tablet's edges. Size first: the centre a justified box is given depends on it.
void scaleWholeBox(xmlNode* node, EntryBox box) {
    const Span phone[2] = {box.span(0, kAxes[0].phone), box.span(1, kAxes[1].phone)};
    const bool band = phone[0].fills(kAxes[0]) || phone[1].fills(kAxes[1]);
    for (int i = 0; i < 2; ++i) {
        const Span tablet = tabletSpan(phone[i], kAxes[i], band);
        box.size.setLength(i, tablet.high - tablet.low, kAxes[i].tablet);
        // The points of "pos" make up what its relative part (and the
        // justification) leave between their centre and the wanted one.
        box.pos.points[i] = 0;
        box.pos.points[i] = wholePoints(0.5f * (tablet.low + tablet.high) - box.centre(i, kAxes[i].tablet));
    }
    setAttribute(node, "size", box.size.text());
    setAttribute(node, "pos", box.pos.text());
}

void scaleSize(xmlNode* node, EntryBox box) {
    if (!box.hasSize) return;
    for (int i = 0; i < 2; ++i) {
        box.size.setLength(i, tabletLength(box.size.on(i, kAxes[i].phone), kAxes[i]), kAxes[i].tablet);
    }
    setAttribute(node, "size", box.size.text());
}

// A position on the screen (no parent, or justified on the screen) moves with
// the doubled phone screen's corner; one from a parent is a doubled offset.
void scalePosition(xmlNode* node, EntryBox box) {
    if (!box.hasPos) return;
    for (int i = 0; i < 2; ++i) {
        const Axis& axis = kAxes[i];
        const float relative = box.pos.relative[i] + box.anchor[i];
        box.pos.points[i] = wholePoints(TabletScreen::kScale * (relative * axis.phone + float(box.pos.points[i])) -
                                        relative * axis.tablet + (box.onScreen ? axis.corner : 0.0f));
    }
    setAttribute(node, "pos", box.pos.text());
}

void scaleBox(xmlNode* node) {
    const EntryBox box = EntryBox::read(node);
    if (box.hasSize && box.hasPos && box.onScreen && box.sizeIsPlain) {
        scaleWholeBox(node, box);
        return;
    }
    scalePosition(node, box);
    scaleSize(node, box);
}

void doubleNumber(xmlNode* node, const char* name) {
    if (hasAttribute(node, name)) setAttribute(node, name, number(TabletScreen::kScale * readFloat(attribute(node, name))));
}

void doublePair(xmlNode* node, const char* name) {
    if (!hasAttribute(node, name)) return;
    float x = 0.0f, y = 0.0f;
    if (std::sscanf(attribute(node, name).c_str(), "%f %f", &x, &y) != 2 || !std::isfinite(x) || !std::isfinite(y)) return;
    setAttribute(node, name, number(TabletScreen::kScale * x) + " " + number(TabletScreen::kScale * y));
}

// The kinds whose text scale a layout sets: toggles and moving text draw at
// it; a label takes it as its base scale, before the reader fits its text.
bool drawsTextAtItsScale(const std::string& type) {
    return type == "WT_LABEL" || type == "WT_TOGGLE" || type == "WT_MOVING_TEXT_BOX";
}

int widgetId(xmlNode* node) {
    int id = -1;
    if (std::sscanf(attribute(node, "id").c_str(), "%d", &id) != 1) return -1;
    return id;
}

// A phone text scale as the engine reads it: absent or 0 is 1.
float phoneTextScale(xmlNode* node, const BaseChain& chain) {
    const float own = readFloat(attribute(node, "textScale"));
    if (own != 0.0f) return own;
    const auto prototype = chain.prototypeTextScales.find(attribute(node, "prototype"));
    return prototype != chain.prototypeTextScales.end() ? prototype->second : 1.0f;
}

void scaleEntry(xmlNode* node, BaseChain& chain) {
    const std::string type = attribute(node, "type");
    const bool isPrototype = isElement(node, "WidgetPrototype");
    if (drawsTextAtItsScale(type)) {
        // An entry that overrides a widget of a base file keeps the base's
        // scale unless it gives its own; a copy keeps its prototype's. A
        // label's scale is its base scale, which the reader sets before it
        // fits the label's text to its (doubled) box.
        const bool overrides = !isPrototype && chain.widgetIds.count(widgetId(node)) != 0;
        const bool ownScale = readFloat(attribute(node, "textScale")) != 0.0f;
        const std::string prototype = attribute(node, "prototype");
        const bool copies = !prototype.empty() && prototype != "NONE";
        const float scale = phoneTextScale(node, chain);
        if (isPrototype || ownScale || (!overrides && !copies)) {
            setAttribute(node, "textScale", number(TabletScreen::kScale * scale));
        }
        if (isPrototype) chain.prototypeTextScales[attribute(node, "name")] = scale;
    }
    if (!isPrototype) chain.widgetIds.insert(widgetId(node));
    scaleBox(node);
    for (const char* name : {"iconSize", "handleSize", "stepSize"}) doubleExtent(node, name);
    for (const char* name : {"edgePadding", "edgePaddingH", "edgePaddingV", "iconPadding", "tapDistance", "speed"}) {
        doubleNumber(node, name);
    }
    if (type == "WT_MOVING_TEXT_BOX") {
        for (const char* name : {"textPadding", "textPaddingL", "textPaddingR", "textPaddingT", "textPaddingB"}) {
            doubleNumber(node, name);
        }
    }
    for (const char* name : {"textOffset", "textHilightOffset"}) doublePair(node, name);
}

}  // namespace

std::string tabletName(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "-Tab";
    return path.substr(0, dot) + "-Tab" + path.substr(dot);
}

bool readPhoneLayout(const std::string& xml, std::string& baseFile, BaseChain& chain, std::string& error) {
    Document doc = parseLayout(xml, error);
    if (!doc) return false;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    baseFile = attribute(root, "baseLayoutFile");
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (isElement(node, "Widget")) chain.widgetIds.insert(widgetId(node));
        if (isElement(node, "WidgetPrototype") && drawsTextAtItsScale(attribute(node, "type"))) {
            chain.prototypeTextScales[attribute(node, "name")] = phoneTextScale(node, chain);
        }
    }
    return true;
}

bool makeTabletLayout(const std::string& xml, const BaseChain& chain, std::string& out, std::string& error) {
    Document doc = parseLayout(xml, error);
    if (!doc) return false;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (hasAttribute(root, "baseLayoutFile")) setAttribute(root, "baseLayoutFile", tabletName(attribute(root, "baseLayoutFile")));
    BaseChain seen = chain;
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (isElement(node, "Widget") || isElement(node, "WidgetPrototype")) scaleEntry(node, seen);
    }
    xmlNode* note = xmlNewDocComment(
        doc.get(), reinterpret_cast<const xmlChar*>(" The tablet's variant of the phone layout of this name without \"-Tab\", "
                                                    "made by tools/tablayouts at build time: edit the phone layout. "));
    if (note != nullptr && xmlAddPrevSibling(doc->children, note) == nullptr) xmlFreeNode(note);
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &text, &size, "utf-8");
    if (text == nullptr) {
        error = "could not write the layout";
        return false;
    }
    out.assign(reinterpret_cast<const char*>(text), size_t(size));
    xmlFree(text);
    return true;
}

}  // namespace TabletLayoutTool
