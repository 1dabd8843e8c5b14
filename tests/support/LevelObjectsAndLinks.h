#pragma once

// What a level object file says of its objects and their links, as the
// level loader reads them, so that two files that spell a level differently
// (a grid cell or a place, defaults written or left out, properties in
// another order) can be compared for what a save must keep: each object's
// name, kind and definition file, and its links by key, numbers and all.

#include "IO/XML.h"
#include "Utilities/PropertyList.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

// One line per object, in the file's order: "name type file" and each link
// ("Connected..." keys and "Parent") as key=target, in key order, a spout's
// share as a number. One line saying so when the file does not parse.
inline std::vector<std::string> levelObjectsAndLinks(const std::string& text) {
    xmlDocPtr document = nullptr;
    xmlNodePtr root = Quendal::XML::loadDocMemory(text.data(), text.size(), "Objects", document);
    if (root == nullptr) return {"(the file does not parse)"};
    std::vector<std::string> lines;
    int created = 0;
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
        if (!Quendal::XML::isElement(node, "Object")) continue;
        std::string name;
        // The loader's name for an object without one: the objects made so far.
        if (Quendal::XML::readString(node, "name", name) != Quendal::XML::Read::Ok || name.empty()) {
            name = std::to_string(created);
        }
        ++created;
        Quendal::PropertyList properties;
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            if (Quendal::XML::isElement(child, "Properties")) Quendal::XML::parsePropertyList(child, properties);
        }
        auto value = [&properties](const char* key) {
            const Quendal::Property* p = properties.getValueForKey(key);
            return p != nullptr ? p->asString() : std::string("-");
        };
        std::string line = name + " " + value("Type") + " " + value("Filename");
        for (const auto& [key, property] : properties) {
            if (key.rfind("Connected", 0) != 0 && key != "Parent") continue;
            std::string target = property.asString();
            if (key.rfind("ConnectedSpoutProbability", 0) == 0) {
                char number[32];
                std::snprintf(number, sizeof number, "%g", std::strtod(target.c_str(), nullptr));
                target = number;
            }
            line += " " + key + "=" + target;
        }
        lines.push_back(line);
    }
    xmlFreeDoc(document);
    return lines;
}

// The definition files a level object file's objects name, each once.
inline std::set<std::string> levelDefinitionFiles(const std::string& text) {
    std::set<std::string> files;
    xmlDocPtr document = nullptr;
    xmlNodePtr root = Quendal::XML::loadDocMemory(text.data(), text.size(), "Objects", document);
    if (root == nullptr) return files;
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
        if (!Quendal::XML::isElement(node, "Object")) continue;
        Quendal::PropertyList properties;
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            if (Quendal::XML::isElement(child, "Properties")) Quendal::XML::parsePropertyList(child, properties);
        }
        if (const Quendal::Property* file = properties.getValueForKey("Filename")) files.insert(file->asString());
    }
    xmlFreeDoc(document);
    return files;
}

}  // namespace TestSupport
