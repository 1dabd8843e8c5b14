#include "World/LevelFileModel.h"

#include "IO/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <libxml/tree.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Tovik {

using Quendal::Logger;
using Quendal::Property;
using Quendal::PropertyList;
using Quendal::StringHelper;

namespace {

const char* const kTag = "TOVIK";

// The objects the game puts into a level by itself (the shower heads, the
// villain's food and evil object, the portal's door and floor, tracks laid
// along paths).
const char* const kSkippedFiles[] = {"grelm_shower_head.hs", "shower_head_morloff.hs"};
const char* const kSkippedNames[] = {"MORLOFF_FOOD", "ZORB_EVIL_OBJ"};
const char* const kSkippedNameParts[] = {"PORTAL_DOOR_", "PORTAL_BOTTOM_", "_autotrack"};

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const xmlChar* xml(const std::string& text) { return xml(text.c_str()); }

bool alwaysWritten(const std::string& key) {
    return key == "Type" || key == "StarType" || StringHelper::stringContains(key, "FluidType") ||
           StringHelper::stringContains(key, "NumberParticles");
}

std::string pointListText(const std::vector<Quendal::Vector2>& points) {
    std::string text;
    char buffer[96];
    for (size_t i = 0; i < points.size(); ++i) {
        std::snprintf(buffer, sizeof(buffer), "%s%.8f %.8f", i == 0 ? "" : ",", double(points[i].X),
                      double(points[i].Y));
        text += buffer;
    }
    return text;
}

// Saves and frees document (see XML::saveDocument), logging a failure.
bool saveDocument(xmlDocPtr document, const std::string& path) {
    if (Quendal::XML::saveDocument(document, path)) return true;
    Logger::printf(kTag, Logger::SEV_ERROR, "level editor: could not write %s\n", path.c_str());
    return false;
}

}  // namespace

Property LevelFileModel::angleProperty(float radians) { return Property(radians * 57.295776f); }

bool LevelFileModel::isSkipped(const Object& object) {
    for (const char* file : kSkippedFiles) {
        if (StringHelper::stringContains(object.filename, file)) return true;
    }
    for (const char* name : kSkippedNames) {
        if (object.name == name) return true;
    }
    for (const char* part : kSkippedNameParts) {
        if (StringHelper::stringContains(object.name, part)) return true;
    }
    return false;
}

PropertyList LevelFileModel::outputProperties(const Object& object) {
    PropertyList stored = object.properties;
    stored.setValueForKey("Angle", angleProperty(object.angle));
    PropertyList out;
    for (const auto& [key, value] : stored) {
        const Property* fallback = object.defaultProperties.getValueForKey(key);
        if (alwaysWritten(key) || fallback == nullptr || fallback->asString() != value.asString()) {
            out.setValueForKey(key, value);
        }
    }
    for (size_t i = 0; i < object.spoutConnections.size(); ++i) {
        out.setValueForKey("ConnectedSpout" + std::to_string(i), object.spoutConnections[i].name);
        out.setValueForKey("ConnectedSpoutProbability" + std::to_string(i),
                           Property(object.spoutConnections[i].probability));
    }
    int i = 0;
    for (const std::string& name : object.connectedObjects) out.setValueForKey("ConnectedObject" + std::to_string(i++), name);
    for (const auto& [key, name] : object.objectLinks) out.setValueForKey(key, name);
    if (object.pathIsPointList) {
        const std::string points = pointListText(object.pathPoints);
        if (!points.empty()) out.setValueForKey("PathPoints", points);
    } else {
        for (size_t p = 0; p < object.pathPoints.size(); ++p) {
            out.setValueForKey("PathPos" + std::to_string(p), object.pathPoints[p]);
        }
    }
    return out;
}

bool LevelFileModel::writeLevelFile(const std::string& path) const {
    Logger::printf(kTag, Logger::SEV_DEBUG, "saveLevel saving to: %s\n", path.c_str());
    xmlDocPtr document = xmlNewDoc(xml("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, xml("Objects"));
    xmlDocSetRootElement(document, root);
    char location[96];
    for (const Object& object : objects) {
        if (isSkipped(object)) continue;
        xmlNodePtr element = xmlNewChild(root, nullptr, xml("Object"), nullptr);
        xmlNewProp(element, xml("name"), xml(object.name));
        xmlNodePtr at = xmlNewChild(element, nullptr, xml("AbsoluteLocation"), nullptr);
        // Whole: a far position cut short would move the object on reload.
        std::snprintf(location, sizeof(location), "%f %f", double(object.position.X), double(object.position.Y));
        xmlNewProp(at, xml("value"), xml(location));
        Quendal::XML::newPropertyList(element, outputProperties(object), "Properties");
    }
    if (!levelProperties.empty()) Quendal::XML::newPropertyList(root, levelProperties, "Properties");
    char cell[48];
    for (const Region& region : regions) {
        xmlNodePtr element = xmlNewChild(root, nullptr, xml("Region"), nullptr);
        std::snprintf(cell, sizeof(cell), "%d,%d", region.topLeft.X, region.topLeft.Y);
        xmlNewProp(element, xml("tlCell"), xml(cell));
        std::snprintf(cell, sizeof(cell), "%d,%d", region.bottomRight.X, region.bottomRight.Y);
        xmlNewProp(element, xml("brCell"), xml(cell));
        Quendal::XML::newPropertyList(element, region.properties, "Properties");
    }
    return saveDocument(document, path);
}

LevelFileModel::Write LevelFileModel::writeEditorData(const std::string& path) const {
    if (groups.empty()) {
        std::error_code error;
        if (std::filesystem::remove(path, error)) {
            Logger::printf(kTag, Logger::SEV_DEBUG, "saveEditorMetafile: no groups, removed %s\n", path.c_str());
        }
        return Write::Nothing;
    }
    Logger::printf(kTag, Logger::SEV_DEBUG, "saveEditorMetafile saving to: %s\n", path.c_str());
    xmlDocPtr document = xmlNewDoc(xml("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, xml("LevelData"));
    xmlDocSetRootElement(document, root);
    xmlNodePtr list = xmlNewChild(root, nullptr, xml("Groups"), nullptr);
    for (const std::vector<std::string>& group : groups) {
        xmlNodePtr element = xmlNewChild(list, nullptr, xml("Group"), nullptr);
        for (const std::string& name : group) {
            xmlNodePtr member = xmlNewChild(element, nullptr, xml("Object"), nullptr);
            xmlNewProp(member, xml("name"), xml(name));
        }
    }
    return saveDocument(document, path) ? Write::Written : Write::Failed;
}

bool LevelFileModel::readGroups(const char* buffer, unsigned long length,
                                std::vector<std::vector<std::string>>& groups) {
    groups.clear();
    if (buffer == nullptr) return false;
    xmlDocPtr document = nullptr;
    xmlNodePtr root = Quendal::XML::loadDocMemory(buffer, length, "LevelData", document);
    if (root == nullptr) return false;
    for (xmlNodePtr list = root->children; list != nullptr; list = list->next) {
        if (!Quendal::XML::isElement(list, "Groups")) continue;
        for (xmlNodePtr group = list->children; group != nullptr; group = group->next) {
            if (!Quendal::XML::isElement(group, "Group")) continue;
            std::vector<std::string>& members = groups.emplace_back();
            for (xmlNodePtr member = group->children; member != nullptr; member = member->next) {
                std::string name;
                if (Quendal::XML::isElement(member, "Object") &&
                    Quendal::XML::readString(member, "name", name) == Quendal::XML::Read::Ok) {
                    members.push_back(name);
                }
            }
        }
    }
    xmlFreeDoc(document);
    return true;
}

}  // namespace Tovik
