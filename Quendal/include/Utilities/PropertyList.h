#pragma once

#include "Utilities/Property.h"

#include <map>
#include <string>

namespace Quendal {

// Ordered map from key to property: the engine's argument bag. Iteration is in
// byte-wise key order.
class PropertyList {
public:
    typedef std::map<std::string, Property> PropertyMap;
    typedef PropertyMap::const_iterator const_iterator;
    typedef PropertyMap::iterator iterator;

    bool keyExists(const std::string& key) const { return mPropertyMap.count(key) != 0; }
    void setValueForKey(const std::string& key, const Property& value) { mPropertyMap[key] = value; }
    const Property* getValueForKey(const std::string& key) const;
    Property* getValueForKey(const std::string& key);
    void removeValueForKey(const std::string& key) { mPropertyMap.erase(key); }

    // The key must exist; a missing key is a programming error (logged, then asserted).
    const Property& operator[](const std::string& key) const;
    const Property& at(const std::string& key) const { return (*this)[key]; }

    std::string description() const;

    bool empty() const { return mPropertyMap.empty(); }
    size_t size() const { return mPropertyMap.size(); }
    const_iterator begin() const { return mPropertyMap.begin(); }
    const_iterator end() const { return mPropertyMap.end(); }
    iterator begin() { return mPropertyMap.begin(); }
    iterator end() { return mPropertyMap.end(); }

    PropertyMap mPropertyMap;
};

}  // namespace Quendal
