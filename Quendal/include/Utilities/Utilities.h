#pragma once

#include <map>

namespace Quendal {
namespace Utilities {

// Builds a map in one chained expression: create_map<K, V>(k1, v1)(k2, v2).
template <typename K, typename V>
class create_map {
public:
    create_map(const K& key, const V& value) { mMap[key] = value; }

    create_map& operator()(const K& key, const V& value) {
        mMap[key] = value;
        return *this;
    }

    operator std::map<K, V>() const { return mMap; }

private:
    std::map<K, V> mMap;
};

}  // namespace Utilities
}  // namespace Quendal
