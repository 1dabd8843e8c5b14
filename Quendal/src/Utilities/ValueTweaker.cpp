/*
 * Keeps a table of named, typed values as text and copies them into variables that callers have
 * bound by name. Values arrive through loadFromFile or setTweakableValue, bindings through
 * mapTweakableValue, and either may come first: a binding with no value of its type waits in
 * mPendingMappings until one appears. Whenever a value is set or a binding is made live, the text
 * is parsed and written through the bound pointers. Those pointers are raw, so an owner must call
 * removeMappingsForOwner before its variables go away.
 */
#include "Utilities/ValueTweaker.h"

#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace Quendal {

// A live binding in mMappings always has the type of its tweakable; _fireMappings relies on that
// when it casts the untyped target.
std::map<std::string, ValueTweaker::TweakableValue> ValueTweaker::mTweakables;
// Keyed by name, then owner. For one name, an owner's binding is either live or waiting here, not
// both, and a name whose last waiting binding goes is erased as well.
std::map<std::string, std::map<void*, ValueTweaker::PendingBinding>> ValueTweaker::mPendingMappings;

namespace {

// Both texts are printf formats taking the name and then the type number, so a new one must keep
// that order.
const char* mismatchMessage(ValueTweaker::ValueDataType bindingType) {
    return bindingType == ValueTweaker::VDT_VECTOR2
               ? "Error!  trying to map a Vector2 to a tweakable (%s) with mismatched type: %d\n"
               : "Error!  trying to map a float to a tweakable (%s) with mismatched type: %d\n";
}

}  // namespace

int ValueTweaker::TweakableValue::asInt() const {
    // sscanf leaves the variable alone when nothing parses, so bad text, like a wrong type, yields
    // 0. The other readers fall back to their own defaults in the same way.
    int value = 0;
    if (mType == VDT_INT) std::sscanf(mText.c_str(), "%d", &value);
    return value;
}

float ValueTweaker::TweakableValue::asFloat() const {
    float value = 0.0f;
    if (mType == VDT_FLOAT) std::sscanf(mText.c_str(), "%f", &value);
    return value;
}

Vector2 ValueTweaker::TweakableValue::asVector2() const {
    Vector2 value(0.0f, 0.0f);
    // Components that are missing stay at zero: "3" gives (3, 0).
    if (mType == VDT_VECTOR2) std::sscanf(mText.c_str(), "%f %f", &value.X, &value.Y);
    return value;
}

Rect ValueTweaker::TweakableValue::asRect() const {
    Rect value(0.0f, 0.0f, 1.0f, 1.0f);
    if (mType == VDT_RECT) {
        std::sscanf(mText.c_str(), "%f %f %f %f", &value.UpperLeft.X, &value.UpperLeft.Y, &value.Size.X,
                    &value.Size.Y);
    }
    return value;
}

// Channels missing from a short text stay at the default's 255.
Color ValueTweaker::TweakableValue::asColor() const {
    int r = 255, g = 255, b = 255, a = 255;
    if (mType == VDT_COLOR) std::sscanf(mText.c_str(), "%d %d %d %d", &r, &g, &b, &a);
    return Color(r, g, b, a);
}

void ValueTweaker::TweakableValue::removeMappingForOwner(void* owner) { mMappings.erase(owner); }

// Limits are inclusive, and NaN and infinities are refused even with the widest range. One
// component out of range refuses the whole vector. Types other than float and Vector2 have no
// range check. Text that does not parse is checked as the 0 it reads as.
bool ValueTweaker::TweakableValue::_fits(const Binding& binding) const {
    const auto inside = [&](float v) { return std::isfinite(v) && v >= binding.min && v <= binding.max; };
    if (mType == VDT_FLOAT) return inside(asFloat());
    if (mType == VDT_VECTOR2) {
        const Vector2 v = asVector2();
        return inside(v.X) && inside(v.Y);
    }
    return true;
}

// Writes to every live binding of this tweakable, not just the newest, so a variable changed
// elsewhere since the last call is overwritten too. A refused value skips its own target and the
// rest still get theirs.
void ValueTweaker::TweakableValue::_fireMappings() {
    for (auto& mapping : mMappings) {
        if (!_fits(mapping.second)) {
            Logger::printf("Quendal", Logger::SEV_ERROR,
                           "ValueTweaker: %s value [%s] is outside [%g, %g]; the bound variable keeps its value\n",
                           mName.c_str(), mText.c_str(), double(mapping.second.min), double(mapping.second.max));
            continue;
        }
        void* target = mapping.second.target;
        switch (mType) {
            case VDT_STRING:
                *static_cast<std::string*>(target) = mText;
                break;
            case VDT_INT:
                *static_cast<int*>(target) = asInt();
                break;
            case VDT_FLOAT:
                *static_cast<float*>(target) = asFloat();
                break;
            case VDT_VECTOR2:
                *static_cast<Vector2*>(target) = asVector2();
                break;
            case VDT_RECT:
                *static_cast<Rect*>(target) = asRect();
                break;
            case VDT_COLOR:
                *static_cast<Color*>(target) = asColor();
                break;
        }
    }
}

void ValueTweaker::loadFromFile(const std::string& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    if (!file.is_open()) return;

    // Measured before anything is read: a file past the bound is refused
    // whole, rather than half taken.
    file.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which the test below catches together with files that are too
    // large.
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || size > kMaxFileBytes) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "ValueTweaker: %s is %lld bytes, more than the %lld a tweak file may hold; not read\n",
                       path.c_str(), static_cast<long long>(size), static_cast<long long>(kMaxFileBytes));
        return;
    }

    std::string line;
    std::getline(file, line);  // the header, whatever it holds
    std::vector<std::string> fields;
    for (int number = 2; std::getline(file, line); ++number) {
        if (line.size() > kMaxLineLength) {
            Logger::printf("Quendal", Logger::SEV_ERROR,
                           "ValueTweaker: %s line %d is %zu characters, more than the %zu a line may hold; skipped\n",
                           path.c_str(), number, line.size(), kMaxLineLength);
            continue;
        }
        // split appends, so fields of the previous line would otherwise be counted with this
        // one's.
        fields.clear();
        StringHelper::split(line, ';', fields);
        // split drops a trailing empty field, so "speed;float;" has two fields and is skipped,
        // while "speed;float;2;" has three and is taken.
        if (fields.size() != 3) continue;
        std::printf("got elements! name[%s]  datatype[%s]  value[%s]\n", fields[0].c_str(), fields[1].c_str(),
                    fields[2].c_str());
        setTweakableValue(fields[0], fields[2], _StringToValueType(fields[1]));
    }
}

void ValueTweaker::setTweakableValue(const std::string& name, const std::string& value, ValueDataType type) {
    auto found = mTweakables.find(name);
    if (found == mTweakables.end()) {
        TweakableValue& created = mTweakables.emplace(name, TweakableValue(type, value)).first->second;
        // Must be set before the call below, which looks up the waiting bindings by mName.
        created.mName = name;
        // Objects that asked for the name before any file gave it take it now.
        _takePendingBindings(created, true);
        created._fireMappings();
        return;
    }
    TweakableValue& tweakable = found->second;
    if (tweakable.mType != type) {
        // A line of another type is a correction as often as a slip: the
        // value takes it, and what was bound to the old type waits, as a
        // name not read yet does, for a line of its own type.
        Logger::printf("Quendal", Logger::SEV_INFO, "ValueTweaker: %s is now of type %d (was %d)\n", name.c_str(),
                       static_cast<int>(type), static_cast<int>(tweakable.mType));
        // Runs before mType changes, because each parked binding has to record the type it was
        // made for. If "speed" goes from float to vector2, its float binding waits here and a
        // waiting Vector2 binding is taken up further down.
        for (const auto& entry : tweakable.mMappings) {
            mPendingMappings[name][entry.first] = PendingBinding{tweakable.mType, entry.second};
        }
        tweakable.mMappings.clear();
        tweakable.mType = type;
        tweakable.mText = value;
        // Reporting is off, since the bindings parked just above would each print a mismatch.
        _takePendingBindings(tweakable, false);
    } else {
        tweakable.mText = value;
    }
    tweakable._fireMappings();
}

// Moves the waiting bindings of the tweakable's present type into its live mappings and leaves the
// others waiting. It writes no variable itself; callers follow it with _fireMappings.
void ValueTweaker::_takePendingBindings(TweakableValue& tweakable, bool reportMismatches) {
    auto pending = mPendingMappings.find(tweakable.mName);
    if (pending == mPendingMappings.end()) return;
    for (auto it = pending->second.begin(); it != pending->second.end();) {
        if (it->second.type == tweakable.mType) {
            tweakable.mMappings[it->first] = it->second.binding;
            // erase returns the next entry, so the loop must not advance again after it.
            it = pending->second.erase(it);
            continue;
        }
        if (reportMismatches)
            std::printf(mismatchMessage(it->second.type), tweakable.mName.c_str(), static_cast<int>(tweakable.mType));
        ++it;
    }
    if (pending->second.empty()) mPendingMappings.erase(pending);
}

// Makes a binding live if the name exists with this type, and otherwise stores it as waiting. An
// owner has one binding per name, so mapping a second variable under the same owner and name
// replaces the first.
template <typename T>
void ValueTweaker::_map(const std::string& name, T* target, void* owner, ValueDataType type, const char* message,
                        float min, float max) {
    auto found = mTweakables.find(name);
    if (found == mTweakables.end()) {
        mPendingMappings[name][owner] = PendingBinding{type, TweakableValue::Binding{target, min, max}};
        return;
    }
    TweakableValue& tweakable = found->second;
    if (tweakable.mType != type) {
        // Kept until a line gives the name the binding's type.
        std::printf(message, name.c_str(), static_cast<int>(tweakable.mType));
        // The owner's earlier binding of the tweakable's type is replaced by this request, so it
        // must stop receiving values.
        tweakable.mMappings.erase(owner);
        mPendingMappings[name][owner] = PendingBinding{type, TweakableValue::Binding{target, min, max}};
        return;
    }
    // A waiting binding of another type from the same owner is dropped; left in place, a later
    // change of type would bring it back beside the new one.
    auto pending = mPendingMappings.find(name);
    if (pending != mPendingMappings.end()) {
        pending->second.erase(owner);
        if (pending->second.empty()) mPendingMappings.erase(pending);
    }
    tweakable.mMappings[owner] = TweakableValue::Binding{target, min, max};
    // Gives the new variable its value at once instead of at the next load.
    tweakable._fireMappings();
}

void ValueTweaker::mapTweakableValue(const std::string& name, float* target, void* owner) {
    // The widest finite range: in effect just NaN and infinities are refused.
    mapTweakableValue(name, target, owner, -FLT_MAX, FLT_MAX);
}

void ValueTweaker::mapTweakableValue(const std::string& name, Vector2* target, void* owner) {
    mapTweakableValue(name, target, owner, -FLT_MAX, FLT_MAX);
}

void ValueTweaker::mapTweakableValue(const std::string& name, float* target, void* owner, float min, float max) {
    _map(name, target, owner, VDT_FLOAT, "Error!  trying to map a float to a tweakable (%s) with mismatched type: %d\n",
         min, max);
}

void ValueTweaker::mapTweakableValue(const std::string& name, Vector2* target, void* owner, float min, float max) {
    _map(name, target, owner, VDT_VECTOR2,
         "Error!  trying to map a Vector2 to a tweakable (%s) with mismatched type: %d\n", min, max);
}

// The owner serves purely as a key and is never dereferenced. Live and waiting bindings both have
// to go, as a waiting one could still be made live by a later line.
void ValueTweaker::removeMappingsForOwner(void* owner) {
    for (auto& entry : mTweakables) entry.second.removeMappingForOwner(owner);
    for (auto it = mPendingMappings.begin(); it != mPendingMappings.end();) {
        it->second.erase(owner);
        it = it->second.empty() ? mPendingMappings.erase(it) : std::next(it);
    }
}

// Lower-cases the caller's string in place. Any unknown word, even "float " with a space, counts
// as a string.
ValueTweaker::ValueDataType ValueTweaker::_StringToValueType(std::string& name) {
    name = StringHelper::toLower(name);
    if (name == "int") return VDT_INT;
    if (name == "float") return VDT_FLOAT;
    if (name == "vector2") return VDT_VECTOR2;
    if (name == "rect") return VDT_RECT;
    if (name == "color") return VDT_COLOR;
    return VDT_STRING;
}

}  // namespace Quendal
