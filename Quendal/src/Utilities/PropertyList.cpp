/*
 * Looks up properties by key and prints the whole list as text. getValueForKey suits optional
 * keys, since it reports absence with a null pointer, while operator[] treats a missing key as a
 * programming error.
 */
#include "Utilities/PropertyList.h"

#include "Utilities/Logger.h"

#include <cassert>

namespace Quendal {

const Property* PropertyList::getValueForKey(const std::string& key) const {
    auto it = mPropertyMap.find(key);
    return it == mPropertyMap.end() ? nullptr : &it->second;
}

// The pointer refers to the stored property itself, so changes through it alter the list, and it
// dangles once that entry is erased.
Property* PropertyList::getValueForKey(const std::string& key) {
    auto it = mPropertyMap.find(key);
    return it == mPropertyMap.end() ? nullptr : &it->second;
}

const Property& PropertyList::operator[](const std::string& key) const {
    auto it = mPropertyMap.find(key);
    if (it == mPropertyMap.end()) {
        // Logged ahead of the assert so that the key and the list's contents reach stderr before a
        // debug build aborts.
        Logger::printf("Quenndal", Logger::SEV_FATAL, "No property name '%s' in %s", key.c_str(),
                       description().c_str());
    }
    assert(it != mPropertyMap.end());
    if (it == mPropertyMap.end()) {
        // Release builds carry on with an empty string property rather than read past the map.
        static const Property missing;
        // Static, so the returned reference stays valid after the call.
        return missing;
    }
    return it->second;
}

std::string PropertyList::description() const {
    std::string out = "{\n";
    for (const auto& entry : mPropertyMap) {
        out += "\t" + entry.first + " = " + entry.second.description() + "\n";
    }
    out += "}\n";
    return out;
}

}  // namespace Quendal
