#include "World/LevelFileModel.h"

#include "IO/XML.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <system_error>

namespace Tovik {

using Quendal::Logger;
using Quendal::Property;
using Quendal::PropertyList;
using Quendal::StringHelper;

namespace {

const char* const kLevelFileModelTag = "TOVIK";

// The objects the game puts into a level by itself (the shower heads, the
// villain's food and evil object, the portal's door and floor, tracks laid
// along paths).
const char* const kSkippedFiles[] = {"grelm_shower_head.hs", "shower_head_morloff.hs"};
const char* const kSkippedNames[] = {"MORLOFF_FOOD", "ZORB_EVIL_OBJ"};
const char* const kSkippedNameParts[] = {"PORTAL_DOOR_", "PORTAL_BOTTOM_", "_autotrack"};

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const xmlChar* xml(const std::string& text) { return xml(text.c_str()); }

// The number of key as a link of stem ("ConnectedDoor2": 2), as the loader
// spells it; false for any other key.
bool linkNumber(const std::string& key, const std::string& stem, size_t& number) {
    if (key.size() <= stem.size() || key.compare(0, stem.size(), stem) != 0) return false;
    const std::string digits = key.substr(stem.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    number = size_t(std::stoul(digits));
    return std::to_string(number) == digits;
}

const char* const kDoorLink = "ConnectedDoor";

// object with its kept links renamed; one to a target gone is left out.
LevelFileModel::Object withKeptLinksRenamed(const LevelFileModel::Object& object,
                                            const std::map<std::string, std::string>& renames) {
    LevelFileModel::Object out = object;
    out.keptLinks.clear();
    for (const auto& [key, name] : object.keptLinks) {
        const auto renamed = renames.find(name);
        if (renamed == renames.end()) {
            out.keptLinks.emplace_back(key, name);
        } else if (!renamed->second.empty()) {
            out.keptLinks.emplace_back(key, renamed->second);
        }
    }
    return out;
}

bool isGenerator(const PropertyList& properties) {
    const Property* type = properties.getValueForKey("Type");
    return type != nullptr && InteractiveObject::objectTypeForName(type->asString()) == InteractiveObject::OT_GENERATOR;
}

// A stem's links, numbered as LevelFileModel::Object::keptLinks says.
void writeNumberedLinks(PropertyList& out, const std::string& stem, const LevelFileModel::Object& object,
                        const std::set<std::string>& whole) {
    std::vector<std::string> live;
    for (const auto& [key, name] : object.objectLinks) {
        if (key == stem) live.push_back(LevelFileModel::linkName(name, whole));
    }
    std::vector<std::pair<size_t, std::string>> kept;
    for (const auto& [key, name] : object.keptLinks) {
        size_t number = 0;
        if (linkNumber(key, stem, number)) kept.emplace_back(number, name);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const size_t count = live.size() + kept.size();
    std::vector<const std::string*> slots(count, nullptr);
    std::vector<const std::string*> late;
    for (const auto& [number, name] : kept) {
        if (number < count && slots[number] == nullptr) {
            slots[number] = &name;
        } else {
            late.push_back(&name);
        }
    }
    size_t next = 0;
    auto fill = [&](const std::string* name) {
        while (slots[next] != nullptr) ++next;
        slots[next] = name;
    };
    for (const std::string& name : live) fill(&name);
    for (const std::string* name : late) fill(name);
    for (size_t i = 0; i < count; ++i) out.setValueForKey(stem + std::to_string(i), *slots[i]);
}

bool alwaysWritten(const std::string& key) {
    return key == "Type" || key == "StarType" || StringHelper::stringContains(key, "FluidType") ||
           StringHelper::stringContains(key, "NumberParticles");
}

// printf into a string of whatever length the numbers need: a value cut
// short would read back as another value.
std::string formatted(const char* format, double x, double y) {
    const int length = std::snprintf(nullptr, 0, format, x, y);
    if (length <= 0) return std::string();
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, x, y);
    text.resize(size_t(length));
    return text;
}

// value as format spells it when that reads back as the same float, else with
// the nine digits that always do. A place written to six decimals moved the
// object by a fraction of a float's step, and the fluid, which runs the same
// from the same start, then ran differently: a level saved with no edit was
// won later than its dig proves, or not at all.
std::string exactly(const char* format, float value) {
    // One number: the second is not read.
    const std::string text = formatted(format, double(value), 0.0);
    if (std::strtof(text.c_str(), nullptr) == value) return text;
    return formatted("%.9g", double(value), 0.0);
}

std::string exactly(const char* format, const Quendal::Vector2& point) {
    return exactly(format, point.X) + " " + exactly(format, point.Y);
}

// The points the loader would take: one it would refuse is left out here, so
// the rest keep their order and numbering.
std::vector<Quendal::Vector2> safePoints(const LevelFileModel::Object& object) {
    std::vector<Quendal::Vector2> kept;
    for (const Quendal::Vector2& point : object.pathPoints) {
        if (InteractiveObject::isSafePosition(point)) {
            kept.push_back(point);
        } else {
            Logger::printf(kLevelFileModelTag, Logger::SEV_ERROR,
                           "level editor: '%s' path point %s is out of range; not written\n", object.name.c_str(),
                           formatted("%g %g", double(point.X), double(point.Y)).c_str());
        }
    }
    return kept;
}

std::string pointListText(const std::vector<Quendal::Vector2>& points) {
    std::string text;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i != 0) text += ",";
        text += formatted("%.8f %.8f", double(points[i].X), double(points[i].Y));
    }
    return text;
}

// Saves and frees document (see XML::saveDocument), logging a failure.
bool saveDocument(xmlDocPtr document, const std::string& path) {
    if (Quendal::XML::saveDocument(document, path)) return true;
    Logger::printf(kLevelFileModelTag, Logger::SEV_ERROR, "level editor: could not write %s\n", path.c_str());
    return false;
}

// The "Property" elements of a kept object's element, by key (the first of a key).
std::map<std::string, xmlNodePtr> propertyElements(xmlNodePtr element) {
    std::map<std::string, xmlNodePtr> found;
    for (xmlNodePtr list = element->children; list != nullptr; list = list->next) {
        if (!Quendal::XML::isElement(list, "Properties")) continue;
        for (xmlNodePtr property = list->children; property != nullptr; property = property->next) {
            std::string key;
            if (Quendal::XML::isElement(property, "Property") &&
                Quendal::XML::readString(property, "name", key) == Quendal::XML::Read::Ok) {
                found.emplace(key, property);
            }
        }
    }
    return found;
}

// Gives the element's property key the value value, "" taking it out; a
// property it lacks is added to its first property list.
void setElementProperty(xmlNodePtr element, std::map<std::string, xmlNodePtr>& properties, const std::string& key,
                        const std::string& value) {
    const auto found = properties.find(key);
    if (found != properties.end()) {
        if (!value.empty()) {
            xmlSetProp(found->second, xml("value"), xml(value));
            return;
        }
        xmlUnlinkNode(found->second);
        xmlFreeNode(found->second);
        properties.erase(found);
        return;
    }
    if (value.empty()) return;
    for (xmlNodePtr list = element->children; list != nullptr; list = list->next) {
        if (!Quendal::XML::isElement(list, "Properties")) continue;
        xmlNodePtr property = xmlNewChild(list, nullptr, xml("Property"), nullptr);
        xmlNewProp(property, xml("name"), xml(key));
        xmlNewProp(property, xml("value"), xml(value));
        properties.emplace(key, property);
        return;
    }
}

// The element as it was read, under root, each of its links passed through
// renames: one to a goal's door follows its door, one to a target gone is
// taken out and the later ones of its key close up (each keeping its element
// and its place among the properties). Its other links stay as read, whole.
void addKeptObject(xmlNodePtr root, const LevelFileModel::KeptObject& object,
                   const std::map<std::string, std::string>& renames) {
    xmlDocPtr read = nullptr;
    xmlNodePtr element = Quendal::XML::loadDocMemory(object.xml.data(), object.xml.size(), "Object", read);
    if (element != nullptr) {
        xmlNodePtr copy = xmlDocCopyNode(element, root->doc, 1);
        std::map<std::string, xmlNodePtr> properties = propertyElements(copy);
        for (const LevelFileModel::LinkKey& row : LevelFileModel::linkKeys()) {
            const std::vector<LevelFileModel::HeldLink> before = LevelFileModel::linksOf(object.properties, row);
            const std::vector<LevelFileModel::HeldLink> after = LevelFileModel::linksOf(object.properties, row, renames);
            const bool same = std::equal(before.begin(), before.end(), after.begin(), after.end(),
                                         [](const auto& a, const auto& b) { return a.target == b.target; });
            if (same) continue;
            if (!row.numbered) {
                setElementProperty(copy, properties, row.key, after.empty() ? std::string() : after[0].target);
                continue;
            }
            for (size_t i = 0; i < before.size(); ++i) {
                const std::string number = std::to_string(i);
                setElementProperty(copy, properties, row.key + number, i < after.size() ? after[i].target : "");
                if (*row.companion != '\0') {
                    setElementProperty(copy, properties, row.companion + number,
                                       i < after.size() ? after[i].companion : "");
                }
            }
        }
        xmlAddChild(root, copy);
    } else {
        Logger::printf(kLevelFileModelTag, Logger::SEV_ERROR, "level editor: kept object '%s' lost\n",
                       object.name.c_str());
    }
    if (read != nullptr) xmlFreeDoc(read);
}

}  // namespace

static xmlDocPtr levelDocument(const LevelFileModel& model);
static xmlDocPtr groupsDocument(const LevelFileModel& model);

Property LevelFileModel::angleProperty(float radians) { return Property(radians * 57.295776f); }

bool LevelFileModel::isSkipped(const Object& object) { return isSkipped(object.name, object.filename); }

bool LevelFileModel::isSkipped(const std::string& name, const std::string& filename) {
    for (const char* file : kSkippedFiles) {
        if (StringHelper::stringContains(filename, file)) return true;
    }
    for (const char* skipped : kSkippedNames) {
        if (name == skipped) return true;
    }
    for (const char* part : kSkippedNameParts) {
        if (StringHelper::stringContains(name, part)) return true;
    }
    return false;
}

std::string LevelFileModel::nodeName(const std::string& name) {
    return Quendal::UTF8Helper::cutBetweenCharacters(name, kNameLength);
}

std::string LevelFileModel::linkName(const std::string& target, const std::set<std::string>& whole) {
    return whole.count(target) != 0 ? target : nodeName(target);
}

std::set<std::string> LevelFileModel::keptNames() const {
    std::set<std::string> names;
    for (const KeptObject& object : keptObjects) names.insert(object.name);
    return names;
}

const std::vector<LevelFileModel::LinkKey>& LevelFileModel::linkKeys() {
    static const std::vector<LinkKey> keys = {
        // A receiving spout's sources, each with its share.
        {.key = "ConnectedSpout", .numbered = true, .mayNameDoor = false, .heldByRecord = true,
         .companion = "ConnectedSpoutProbability"},
        // A switch's targets.
        {.key = "ConnectedObject", .numbered = true, .mayNameDoor = true, .heldByRecord = true, .companion = ""},
        // A spout's generators, a generator's doors.
        {.key = "ConnectedGenerator", .numbered = true, .mayNameDoor = false, .heldByRecord = false, .companion = ""},
        {.key = kDoorLink, .numbered = true, .mayNameDoor = true, .heldByRecord = false, .companion = ""},
        // A fan's drain, a balloon's spout; a spout's converter.
        {.key = "ConnectedSpout", .numbered = false, .mayNameDoor = false, .heldByRecord = false, .companion = ""},
        {.key = "ConnectedConverter", .numbered = false, .mayNameDoor = false, .heldByRecord = false, .companion = ""},
        // What a rider rides: kept among the record's properties.
        {.key = "Parent", .numbered = false, .mayNameDoor = true, .heldByRecord = true, .companion = ""},
    };
    return keys;
}

const LevelFileModel::LinkKey* LevelFileModel::linkKeyOf(const std::string& key, size_t& number) {
    for (const LinkKey& row : linkKeys()) {
        if (row.numbered ? linkNumber(key, row.key, number) : key == row.key) return &row;
    }
    return nullptr;
}

std::vector<LevelFileModel::HeldLink> LevelFileModel::linksOf(const PropertyList& properties, const LinkKey& row,
                                                              const std::map<std::string, std::string>& renames) {
    std::vector<HeldLink> links;
    auto add = [&](const Property* target, const Property* companion) {
        const auto renamed = renames.find(target->asString());
        if (renamed != renames.end() && renamed->second.empty()) return;
        links.push_back({renamed != renames.end() ? renamed->second : target->asString(),
                         companion != nullptr ? companion->asString() : std::string()});
    };
    if (!row.numbered) {
        if (const Property* target = properties.getValueForKey(row.key)) add(target, nullptr);
        return links;
    }
    for (int i = 0;; ++i) {
        const std::string number = std::to_string(i);
        const Property* target = properties.getValueForKey(row.key + number);
        if (target == nullptr) break;
        add(target, *row.companion != '\0' ? properties.getValueForKey(row.companion + number) : nullptr);
    }
    return links;
}

PropertyList LevelFileModel::outputProperties(const Object& object, const std::set<std::string>& whole) {
    PropertyList stored = object.properties;
    stored.setValueForKey("Angle", angleProperty(object.angle));
    PropertyList out;
    for (const auto& [key, value] : stored) {
        const Property* fallback = object.defaultProperties.getValueForKey(key);
        if (alwaysWritten(key) || fallback == nullptr || fallback->asString() != value.asString()) {
            out.setValueForKey(key, value);
        }
    }
    // Link targets are named as the loader names objects, cut like the
    // names written above them, or a long name would lose its links.
    if (const Property* parent = out.getValueForKey("Parent")) out.setValueForKey("Parent", linkName(parent->asString(), whole));
    for (size_t i = 0; i < object.spoutConnections.size(); ++i) {
        out.setValueForKey("ConnectedSpout" + std::to_string(i), linkName(object.spoutConnections[i].name, whole));
        out.setValueForKey("ConnectedSpoutProbability" + std::to_string(i),
                           Property(object.spoutConnections[i].probability));
    }
    std::set<std::string> targets;
    for (const std::string& name : object.connectedObjects) targets.insert(linkName(name, whole));
    int i = 0;
    for (const std::string& name : targets) out.setValueForKey("ConnectedObject" + std::to_string(i++), name);
    // The links the objects hold themselves, a numbered one given by its
    // stem alone and numbered here round the kept links of its stem; the
    // kept object is written back under its name as read, so a kept link
    // keeps that name too.
    for (const LinkKey& row : linkKeys()) {
        if (row.numbered && !row.heldByRecord) writeNumberedLinks(out, row.key, object, whole);
    }
    for (const std::pair<std::string, std::string>& link : object.objectLinks) {
        const bool numbered = std::any_of(linkKeys().begin(), linkKeys().end(), [&link](const LinkKey& row) {
            return row.numbered && !row.heldByRecord && link.first == row.key;
        });
        if (!numbered) out.setValueForKey(link.first, linkName(link.second, whole));
    }
    for (const auto& [key, name] : object.keptLinks) {
        size_t number = 0;
        const LinkKey* row = linkKeyOf(key, number);
        if ((row == nullptr || !row->numbered) && !out.keyExists(key)) out.setValueForKey(key, name);
    }
    const std::vector<Quendal::Vector2> points = safePoints(object);
    if (object.pathIsPointList) {
        const std::string text = pointListText(points);
        if (!text.empty()) out.setValueForKey("PathPoints", text);
    } else {
        for (size_t p = 0; p < points.size(); ++p) {
            out.setValueForKey("PathPos" + std::to_string(p), exactly("%g", points[p]));
        }
    }
    // What the loader would refuse (a "nan" angle or share, a number past its
    // range) is not written: the reload keeps the default, as it would have.
    std::vector<std::string> refused;
    for (const auto& [key, value] : out) {
        if (!InteractiveObject::isSafeValue(value.asString())) refused.push_back(key);
    }
    for (const std::string& key : refused) {
        Logger::printf(kLevelFileModelTag, Logger::SEV_ERROR,
                       "level editor: '%s' %s '%s' is out of range; not written\n", object.name.c_str(), key.c_str(),
                       out.getValueForKey(key)->asString().c_str());
        out.removeValueForKey(key);
    }
    return out;
}

std::vector<std::string> LevelFileModel::sharedNames() const {
    std::map<std::string, int> uses;
    std::vector<std::string> order;
    auto use = [&](const std::string& name) {
        if (uses[name]++ == 0) order.push_back(name);
    };
    for (const Object& object : objects) {
        if (!isSkipped(object)) use(nodeName(object.name));
    }
    // A kept object reads again under its name cut as any other is.
    for (const KeptObject& object : keptObjects) use(nodeName(object.name));
    std::vector<std::string> shared;
    for (const std::string& name : order) {
        if (uses[name] > 1) shared.push_back(name);
    }
    return shared;
}

std::set<std::string> LevelFileModel::litDoors() const {
    const std::set<std::string> whole = keptNames();
    size_t number = 0;
    const LinkKey& doors = *linkKeyOf(std::string(kDoorLink) + "0", number);
    std::set<std::string> lit;
    for (const Object& object : objects) {
        if (isSkipped(object) || !isGenerator(object.properties)) continue;
        const PropertyList written = outputProperties(withKeptLinksRenamed(object, renames), whole);
        for (const HeldLink& door : linksOf(written, doors)) lit.insert(door.target);
    }
    for (const KeptObject& object : keptObjects) {
        if (!isGenerator(object.properties)) continue;
        for (const HeldLink& door : linksOf(object.properties, doors, renames)) lit.insert(door.target);
    }
    return lit;
}

bool LevelFileModel::writeLevelFile(const std::string& path) const {
    Logger::printf(kLevelFileModelTag, Logger::SEV_DEBUG, "saveLevel saving to: %s\n", path.c_str());
    return saveDocument(levelDocument(*this), path);
}

std::string LevelFileModel::text() const {
    std::string out;
    for (xmlDocPtr document : {levelDocument(*this), groups.empty() ? nullptr : groupsDocument(*this)}) {
        if (document == nullptr) continue;
        xmlChar* bytes = nullptr;
        int size = 0;
        xmlDocDumpMemory(document, &bytes, &size);
        if (bytes != nullptr) out.append(reinterpret_cast<const char*>(bytes), size_t(size));
        xmlFree(bytes);
        xmlFreeDoc(document);
    }
    return out;
}

// The level file's document (the caller frees it).
static xmlDocPtr levelDocument(const LevelFileModel& model) {
    const auto& objects = model.objects;
    const auto& levelProperties = model.levelProperties;
    const auto& regions = model.regions;
    xmlDocPtr document = xmlNewDoc(xml("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, xml("Objects"));
    xmlDocSetRootElement(document, root);
    const std::set<std::string> whole = model.keptNames();
    size_t kept = 0;
    auto keepUpTo = [&](size_t place) {
        for (; kept < model.keptObjects.size() && model.keptObjects[kept].place <= place; ++kept) {
            addKeptObject(root, model.keptObjects[kept], model.renames);
        }
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        keepUpTo(i);
        const LevelFileModel::Object& object = objects[i];
        if (LevelFileModel::isSkipped(object)) continue;
        xmlNodePtr element = xmlNewChild(root, nullptr, xml("Object"), nullptr);
        xmlNewProp(element, xml("name"), xml(LevelFileModel::nodeName(object.name)));
        xmlNodePtr at = xmlNewChild(element, nullptr, xml("AbsoluteLocation"), nullptr);
        // The loader refuses a position out of range and leaves the object at
        // the origin: the file says so rather than holding what it refuses.
        Quendal::Vector2 position = object.position;
        if (!InteractiveObject::isSafePosition(position)) {
            Logger::printf(kLevelFileModelTag, Logger::SEV_ERROR,
                           "level editor: '%s' location %s is out of range; 0 0 written\n", object.name.c_str(),
                           formatted("%g %g", double(position.X), double(position.Y)).c_str());
            position = Quendal::Vector2(0.0f, 0.0f);
        }
        // Whole: a far position cut short would move the object on reload.
        xmlNewProp(at, xml("value"), xml(exactly("%f", position)));
        const LevelFileModel::Object renamed = withKeptLinksRenamed(object, model.renames);
        Quendal::XML::newPropertyList(element, LevelFileModel::outputProperties(renamed, whole), "Properties");
    }
    keepUpTo(std::numeric_limits<size_t>::max());
    if (!levelProperties.empty()) Quendal::XML::newPropertyList(root, levelProperties, "Properties");
    char cell[48];
    for (const LevelFileModel::Region& region : regions) {
        xmlNodePtr element = xmlNewChild(root, nullptr, xml("Region"), nullptr);
        std::snprintf(cell, sizeof(cell), "%d,%d", region.topLeft.X, region.topLeft.Y);
        xmlNewProp(element, xml("tlCell"), xml(cell));
        std::snprintf(cell, sizeof(cell), "%d,%d", region.bottomRight.X, region.bottomRight.Y);
        xmlNewProp(element, xml("brCell"), xml(cell));
        Quendal::XML::newPropertyList(element, region.properties, "Properties");
    }
    return document;
}

LevelFileModel::Write LevelFileModel::writeEditorData(const std::string& path, bool emptyWhenNone) const {
    if (groups.empty() && !emptyWhenNone) {
        std::error_code error;
        if (std::filesystem::remove(path, error)) {
            Logger::printf(kLevelFileModelTag, Logger::SEV_DEBUG, "saveEditorMetafile: no groups, removed %s\n",
                           path.c_str());
        } else if (error) {
            // Left in place it would bring the deleted groups back on the next load.
            Logger::printf(kLevelFileModelTag, Logger::SEV_ERROR,
                           "level editor: could not remove %s (%s); its groups remain\n", path.c_str(),
                           error.message().c_str());
            return Write::Failed;
        }
        return Write::Nothing;
    }
    Logger::printf(kLevelFileModelTag, Logger::SEV_DEBUG, "saveEditorMetafile saving to: %s\n", path.c_str());
    return saveDocument(groupsDocument(*this), path) ? Write::Written : Write::Failed;
}

// The group file's document (the caller frees it).
static xmlDocPtr groupsDocument(const LevelFileModel& model) {
    const auto& groups = model.groups;
    xmlDocPtr document = xmlNewDoc(xml("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, xml("LevelData"));
    xmlDocSetRootElement(document, root);
    xmlNodePtr list = xmlNewChild(root, nullptr, xml("Groups"), nullptr);
    // A member is named as a link to it is.
    const std::set<std::string> whole = model.keptNames();
    for (const std::vector<std::string>& group : groups) {
        xmlNodePtr element = xmlNewChild(list, nullptr, xml("Group"), nullptr);
        for (const std::string& name : group) {
            xmlNodePtr member = xmlNewChild(element, nullptr, xml("Object"), nullptr);
            xmlNewProp(member, xml("name"), xml(LevelFileModel::linkName(name, whole)));
        }
    }
    return document;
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
