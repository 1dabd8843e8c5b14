#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"

#include <string>
#include <vector>

namespace Quendal {

// Packs named curves into a binary curve collection in either version the
// curve manager reads (layouts in CurveManager.h). Content tools use it; the
// game only reads collections.
//
// Quantised version 2 collections get their ranges from the curves: one
// value record spanning every value and tangent, one time record spanning
// every key position. Bezier curves cannot be quantised, so a collection
// holding one is written unquantised whatever flags were asked for.
class CurveCollectionWriter {
public:
    // False (logged) for an empty name, a name already added or no curve.
    bool addCurve(const std::string& name, SharedPtr<Curve> curve);

    // version 1 takes flags 0 only; version 2 any combination of
    // Curve::WriteFlags except both quantisations at once. False (logged)
    // for anything else. out is replaced.
    bool write(int version, unsigned flags, std::vector<char>& out) const;
    bool writeToFile(const std::string& path, int version, unsigned flags) const;

    // The flags a version 2 collection is actually written with.
    unsigned effectiveFlags(unsigned flags) const;

private:
    struct Entry {
        std::string name;
        SharedPtr<Curve> curve;
    };

    void _writeV1(std::vector<char>& out) const;
    void _writeV2(unsigned flags, std::vector<char>& out) const;
    void _rangesOfCurves(CompressionRecord& time, CompressionRecord& value) const;
    static void _appendName(std::vector<char>& out, const std::string& name);

    std::vector<Entry> mEntries;
};

}  // namespace Quendal
