/*
 * Gathers named curves and serialises them as a version 1 or version 2 collection, in memory or to
 * a file. write checks the version and flags, then hands over to _writeV1, which stores full
 * bodies, or _writeV2, which can quantise keys against ranges shared by the whole collection.
 * _rangesOfCurves must therefore visit the curves before the first body is written. Names are
 * unique within a collection, and curves are written in the order they were added.
 */
#include "Math/CurveCollectionWriter.h"

#include "Math/CurveManager.h"
#include "Math/CurveTweenedLinear.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Quendal {

namespace {

template <typename T>
void _append(std::vector<char>& out, T value) {
    size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// The value record selected by every curve of a per-curve collection, and
// the id positions always use.
const uint8_t VALUE_RECORD_ID = 0;
// Selectors are the record id plus one, so id 0 is selected by 1.
const uint8_t VALUE_RECORD_SELECTOR = VALUE_RECORD_ID + 1;
const uint8_t TIME_RECORD_ID = 3;

}  // namespace

bool CurveCollectionWriter::addCurve(const std::string& name, SharedPtr<Curve> curve) {
    if (name.empty() || curve.isNull()) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Curve collection entry [%s] has no name or no curve\n",
                       name.c_str());
        return false;
    }
    for (const Entry& entry : mEntries) {
        if (entry.name == name) {
            Logger::printf("Quendal", Logger::SEV_ERROR, "Curve collection already holds a curve named [%s]\n",
                           name.c_str());
            return false;
        }
    }
    mEntries.push_back(Entry{name, curve});
    return true;
}

// One Bezier curve clears the flags for the entire collection, because the header holds a single
// flags word for all its curves.
unsigned CurveCollectionWriter::effectiveFlags(unsigned flags) const {
    for (const Entry& entry : mEntries) {
        if (entry.curve->getKind() == Curve::CK_BEZIER) return 0;
    }
    return flags;
}

bool CurveCollectionWriter::write(int version, unsigned flags, std::vector<char>& out) const {
    // Cleared before the checks, so a refused request leaves the buffer empty and not holding
    // earlier bytes.
    out.clear();
    if (version == 1 && flags == 0) {
        _writeV1(out);
        return true;
    }
    bool bothQuantisations = (flags & Curve::WF_QUANTISE_8) && (flags & Curve::WF_QUANTISE_16);
    // Version 1 with any flag set lands here too, as it has no quantised form. The requested flags
    // are checked before effectiveFlags reduces them, so a bad combination fails even when Bezier
    // curves would have cleared it.
    if (version != 2 || flags > 7u || bothQuantisations) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Cannot write a version %d curve collection with flags %u\n",
                       version, flags);
        return false;
    }
    unsigned used = effectiveFlags(flags);
    if (used != flags) {
        Logger::printf("Quendal", Logger::SEV_WARN,
                       "Curve collection holds Bezier curves, which cannot be quantised; written with flags 0\n");
    }
    _writeV2(used, out);
    return true;
}

bool CurveCollectionWriter::writeToFile(const std::string& path, int version, unsigned flags) const {
    std::vector<char> bytes;
    // The bytes are built before the file is opened, since opening with "wb" would empty an
    // existing file even for a refused request.
    if (!write(version, flags, bytes)) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Cannot open [%s] for writing\n", path.c_str());
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write; buffered data can also fail at
    // this point, so its result counts.
    written = std::fclose(file) == 0 && written;
    if (!written) Logger::printf("Quendal", Logger::SEV_ERROR, "Could not write [%s]\n", path.c_str());
    return written;
}

void CurveCollectionWriter::_appendName(std::vector<char>& out, const std::string& name) {
    // The length includes the terminator: "abc" is stored as 4 followed by four bytes.
    _append<uint32_t>(out, static_cast<uint32_t>(name.size() + 1));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back('\0');
}

void CurveCollectionWriter::_writeV1(std::vector<char>& out) const {
    _append<uint32_t>(out, CurveManager::COLLECTION_MAGIC_V1);
    _append<uint32_t>(out, static_cast<uint32_t>(mEntries.size()));
    for (const Entry& entry : mEntries) {
        const Curve& curve = *entry.curve;
        _appendName(out, entry.name);
        _append<uint32_t>(out, static_cast<uint32_t>(curve.getKind()));
        // The full body of the base class: version 1 lays out the tween block
        // itself, with 32-bit easing types and no duration count.
        size_t at = out.size();
        // The explicit Curve:: skips the subclass overrides. The position is kept as an offset
        // because resize may move the storage.
        out.resize(at + curve.Curve::getWriteSize(0));
        curve.Curve::writeToBuffer(out.data() + at);
        if (curve.getKind() != Curve::CK_TWEENED_LINEAR) continue;
        const auto& tweened = static_cast<const TweenedLinearCurve&>(curve);
        // Walks by key count, so a tweened curve needs a duration and an easing function for each
        // key. The pairs of floats come first, then the easing types as a second block.
        for (unsigned i = 0; i < tweened.mKeys.size(); ++i) {
            _append<float>(out, tweened.mDurations[i].valueChange);
            _append<float>(out, tweened.mDurations[i].duration);
        }
        for (unsigned i = 0; i < tweened.mKeys.size(); ++i) {
            _append<uint32_t>(out, Tweens::getTweenTypeForEasingFunction(tweened.mEasingFunctions[i]));
        }
    }
}

// Writes the header, then any range records, then each curve as name, kind, selector and body. A
// reader needs the flags to know which record layout follows: id-tagged records, a bare value
// range and time range, or nothing.
void CurveCollectionWriter::_writeV2(unsigned flags, std::vector<char>& out) const {
    CompressionRecord time;
    CompressionRecord value;
    _rangesOfCurves(time, value);
    _append<uint32_t>(out, CurveManager::COLLECTION_MAGIC_V2);
    _append<uint32_t>(out, 0);
    _append<uint32_t>(out, static_cast<uint32_t>(mEntries.size()));
    _append<uint32_t>(out, flags);
    if (flags & Curve::WF_PER_CURVE_RECORDS) {
        _append<uint32_t>(out, 2);
        _append<uint8_t>(out, VALUE_RECORD_ID);
        _append<float>(out, value.min);
        _append<float>(out, value.max);
        _append<uint8_t>(out, TIME_RECORD_ID);
        _append<float>(out, time.min);
        _append<float>(out, time.max);
    } else if (flags != 0) {
        _append<float>(out, value.min);
        _append<float>(out, value.max);
        _append<float>(out, time.min);
        _append<float>(out, time.max);
    }
    for (const Entry& entry : mEntries) {
        const Curve& curve = *entry.curve;
        _appendName(out, entry.name);
        _append<uint8_t>(out, static_cast<uint8_t>(curve.getKind()));
        // Written whatever the flags are, so the fields before a body keep the same layout.
        _append<uint8_t>(out, VALUE_RECORD_SELECTOR);
        size_t at = out.size();
        // These calls are virtual, so a subclass that changes its body must keep its size and
        // write methods in step.
        out.resize(at + curve.getWriteSize(flags));
        curve.writeToBuffer(out.data() + at, flags, time, value);
    }
}

void CurveCollectionWriter::_rangesOfCurves(CompressionRecord& time, CompressionRecord& value) const {
    bool any = false;
    for (const Entry& entry : mEntries) {
        // The range methods read key 0, so empty curves are passed over. If no curve has keys,
        // both records keep their default state.
        if (entry.curve->mKeys.size() == 0) continue;
        Vector2 positions = entry.curve->getMinMaxKeyPosition();
        Vector2 values = entry.curve->getMinMaxNonTimeValue();
        // The first key's tangents are quantised too, though the curve's own
        // range leaves them out.
        if (entry.curve->getKind() != Curve::CK_BEZIER) {
            const CurveKey& first = entry.curve->mKeys[0];
            values.X = std::min({values.X, first.getTangentIn(), first.getTangentOut()});
            values.Y = std::max({values.Y, first.getTangentIn(), first.getTangentOut()});
        }
        // The first curve with keys sets the ranges outright; merging it with the default records
        // could widen them for no reason. After that they only grow: positions 0 to 4 and 2 to 9
        // give 0 to 9.
        if (!any) {
            time = CompressionRecord(positions.X, positions.Y);
            value = CompressionRecord(values.X, values.Y);
            any = true;
            continue;
        }
        time = CompressionRecord(std::min(time.min, positions.X), std::max(time.max, positions.Y));
        value = CompressionRecord(std::min(value.min, values.X), std::max(value.max, values.Y));
    }
}

}  // namespace Quendal
