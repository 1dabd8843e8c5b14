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

struct ScreenCoordText {
    float rx = 0.0f, ry = 0.0f;
    int ax = 0, ay = 0;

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
        out.rx = relative[0];
        out.ry = relative[1];
        out.ax = int(std::clamp(points[0], -1000000L, 1000000L));
        out.ay = int(std::clamp(points[1], -1000000L, 1000000L));
        return true;
    }
    std::string text() const {
        return number(rx) + " " + number(ry) + " " + std::to_string(ax) + " " + std::to_string(ay);
    }
};

// The phone's length along an axis: relative part of the phone screen plus points.
float phoneLength(float relative, int points, float phoneSide) { return relative * phoneSide + float(points); }

// A distance or size (no anchor): twice the phone's, its relative part kept.
int doubledPoints(float relative, int points, float phoneSide, float tabletSide) {
    return wholePoints(TabletScreen::kScale * phoneLength(relative, points, phoneSide) - relative * tabletSide);
}

void doubleExtent(xmlNode* node, const char* name) {
    ScreenCoordText size;
    if (!hasAttribute(node, name) || !ScreenCoordText::read(attribute(node, name), size)) return;
    const int ax = doubledPoints(size.rx, size.ax, PhoneScreen::kWidth, TabletScreen::kWidth);
    const int ay = doubledPoints(size.ry, size.ay, PhoneScreen::kHeight, TabletScreen::kHeight);
    size.ax = ax;
    size.ay = ay;
    setAttribute(node, name, size.text());
}

// A size that fills the phone's width (or height) fills the tablet's; any
// other is doubled.
void scaleSize(xmlNode* node) {
    ScreenCoordText size;
    if (!hasAttribute(node, "size") || !ScreenCoordText::read(attribute(node, "size"), size)) return;
    const float width = phoneLength(size.rx, size.ax, PhoneScreen::kWidth);
    const float height = phoneLength(size.ry, size.ay, PhoneScreen::kHeight);
    ScreenCoordText tablet;
    if (width >= PhoneScreen::kWidth) {
        tablet.rx = width / PhoneScreen::kWidth;
    } else {
        tablet.rx = size.rx;
        tablet.ax = doubledPoints(size.rx, size.ax, PhoneScreen::kWidth, TabletScreen::kWidth);
    }
    if (height >= PhoneScreen::kHeight) {
        tablet.ry = height / PhoneScreen::kHeight;
    } else {
        tablet.ry = size.ry;
        tablet.ay = doubledPoints(size.ry, size.ay, PhoneScreen::kHeight, TabletScreen::kHeight);
    }
    setAttribute(node, "size", tablet.text());
}

// A position on the screen (no parent, or justified on the screen) moves with
// the doubled phone screen's corner; one from a parent is a doubled offset.
void scalePosition(xmlNode* node) {
    ScreenCoordText pos;
    if (!hasAttribute(node, "pos") || !ScreenCoordText::read(attribute(node, "pos"), pos)) return;
    float jx = 0.0f, jy = 0.0f;
    const bool justified = hasAttribute(node, "justifyWidget");
    if (justified && std::sscanf(attribute(node, "justifyWidget").c_str(), "%f %f", &jx, &jy) != 2) jx = jy = 0.0f;
    if (!std::isfinite(jx) || !std::isfinite(jy)) jx = jy = 0.0f;
    const bool onScreen = justified || !hasAttribute(node, "parent");
    const float x = TabletScreen::kScale * phoneLength(pos.rx + jx, pos.ax, PhoneScreen::kWidth) -
                    (pos.rx + jx) * TabletScreen::kWidth + (onScreen ? TabletScreen::kLeft : 0.0f);
    const float y = TabletScreen::kScale * phoneLength(pos.ry + jy, pos.ay, PhoneScreen::kHeight) -
                    (pos.ry + jy) * TabletScreen::kHeight + (onScreen ? TabletScreen::kTop : 0.0f);
    pos.ax = wholePoints(x);
    pos.ay = wholePoints(y);
    setAttribute(node, "pos", pos.text());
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

// The kinds that draw text at a scale the layout gives rather than fit it to their size.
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

// A label given its text by the layout fits the text into its box at its
// base scale, but "textScale" is read after the text and sets the scale
// unfitted. So a label that sets no scale of its own copies this prototype,
// whose base scale the copy has before its text is set; a prototype's copies
// have their prototype's.
const char* const kLabelPrototype = "tabletLabelText";

// labelPrototypeUsed: set when an entry is made to copy kLabelPrototype.
void scaleEntry(xmlNode* node, BaseChain& chain, bool& labelPrototypeUsed) {
    const std::string type = attribute(node, "type");
    const bool isPrototype = isElement(node, "WidgetPrototype");
    if (drawsTextAtItsScale(type)) {
        // An entry that overrides a widget of a base file keeps the base's
        // scale unless it gives its own.
        const bool overrides = !isPrototype && chain.widgetIds.count(widgetId(node)) != 0;
        const bool ownScale = readFloat(attribute(node, "textScale")) != 0.0f;
        const std::string prototype = attribute(node, "prototype");
        const bool copies = !prototype.empty() && prototype != "NONE";
        const float scale = phoneTextScale(node, chain);
        if (isPrototype || ownScale) {
            setAttribute(node, "textScale", number(TabletScreen::kScale * scale));
        } else if (!overrides && !copies && type == "WT_LABEL" && !hasAttribute(node, "parent")) {
            // (A copy keeps its prototype's place unless it gives "pos"; a
            // child without one would lose its parent's, so it takes a scale.)
            setAttribute(node, "prototype", kLabelPrototype);
            labelPrototypeUsed = true;
        } else if (!overrides && !copies) {
            setAttribute(node, "textScale", number(TabletScreen::kScale * scale));
        }
        if (isPrototype) chain.prototypeTextScales[attribute(node, "name")] = scale;
    }
    if (!isPrototype) chain.widgetIds.insert(widgetId(node));
    scalePosition(node);
    scaleSize(node);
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
    bool labelPrototypeUsed = false;
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (isElement(node, "Widget") || isElement(node, "WidgetPrototype")) scaleEntry(node, seen, labelPrototypeUsed);
    }
    if (labelPrototypeUsed) {
        xmlNode* prototype = xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar*>("WidgetPrototype"), nullptr);
        setAttribute(prototype, "name", kLabelPrototype);
        setAttribute(prototype, "type", "WT_LABEL");
        setAttribute(prototype, "textScale", number(TabletScreen::kScale));
        if (root->children != nullptr) {
            xmlAddPrevSibling(root->children, prototype);
        } else {
            xmlAddChild(root, prototype);
        }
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
