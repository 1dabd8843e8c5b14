#pragma once

#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <cfloat>
#include <cstddef>
#include <map>
#include <string>

namespace Quendal {

// Named values for run-time tuning, read from a "name;type;value" text file at
// start-up. Code binds its own variables to a value, and every later change of
// that value is written straight into them, so a developer tool that reloads
// the file retunes the running game. Main thread only; the store is static.
class ValueTweaker {
public:
    enum ValueDataType {
        VDT_STRING = 0,
        VDT_INT = 1,
        VDT_FLOAT = 2,
        VDT_VECTOR2 = 3,
        VDT_RECT = 4,
        VDT_COLOR = 5,
    };

    // One value. The text is kept as read and parsed on demand; the type is
    // the last line's.
    class TweakableValue {
    public:
        TweakableValue() = default;
        TweakableValue(ValueDataType type, const std::string& text) : mType(type), mText(text) {}

        // Parsed with the value's own format; a value of another type gives the
        // default (0, 0, (0, 0), (0, 0, 1, 1), white), and so does a number that
        // does not parse.
        int asInt() const;
        float asFloat() const;
        Vector2 asVector2() const;
        Rect asRect() const;
        Color asColor() const;

        // A bound variable and the numbers it may take. A tuning file is
        // edited by hand while the game runs: one stray value (a radius of
        // 0.001 asks the fluid grid for hundreds of gigabytes, NaN gravity
        // freezes the water) must not reach the code that trusts its variable.
        struct Binding {
            void* target = nullptr;
            float min = -FLT_MAX;
            float max = FLT_MAX;
        };

        void removeMappingForOwner(void* owner);
        // Writes the value into every bound variable whose range holds it
        // (every component of a vector2, non-finite numbers never); a value
        // outside a binding's range is logged and that variable keeps what
        // it had.
        void _fireMappings();
        bool _fits(const Binding& binding) const;

        ValueDataType mType = VDT_STRING;
        // owner -> bound variable; one variable per owner.
        std::map<void*, Binding> mMappings;
        std::string mText;
        std::string mName;  // for the log
    };

    // A tweak file is a few hundred short lines typed by hand. One pasted
    // value of megabytes held the game for minutes (the number parse is far
    // from linear), so the file and each line are bounded.
    static constexpr long long kMaxFileBytes = 64 * 1024;
    static constexpr size_t kMaxLineLength = 256;

    // Skips the header line, then takes every line of exactly three
    // ";"-separated fields. A file that cannot be opened leaves the store as
    // it is, and so does one past kMaxFileBytes (logged); a line past
    // kMaxLineLength is logged with its number and skipped. An empty file
    // gives nothing and says nothing.
    static void loadFromFile(const std::string& path);

    // Creates the value, or updates a known one and pushes it into its bound
    // variables. A line of another type than the known value's retypes it:
    // the variables bound to the old type keep what they have and wait, as
    // unread names do, for a line of their type; those waiting for the new
    // type take it now.
    static void setTweakableValue(const std::string& name, const std::string& value, ValueDataType type);

    // Binds target for owner (replacing the owner's earlier binding) and writes
    // the current value into all bound variables. A value of another type is
    // reported, binds nothing yet and waits like a name not read yet. A name
    // no file has given yet binds when a value of the binding's type is read
    // (a value of another type is reported then): a name added to the tweak
    // file while the game runs reaches the objects made before it, and so
    // does a line whose type is corrected.
    static void mapTweakableValue(const std::string& name, float* target, void* owner);
    static void mapTweakableValue(const std::string& name, Vector2* target, void* owner);
    // The same, for a variable that takes only numbers in [min, max] (each
    // component of a vector2); the plain forms take any finite number.
    static void mapTweakableValue(const std::string& name, float* target, void* owner, float min, float max);
    static void mapTweakableValue(const std::string& name, Vector2* target, void* owner, float min, float max);

    // Owners call this before their bound variables go away.
    static void removeMappingsForOwner(void* owner);

    // "int", "float", "vector2", "rect", "color" in any case; anything else is a
    // string. Lower-cases name in place.
    static ValueDataType _StringToValueType(std::string& name);

    // Ordered by name. Public so tests can start from an empty store.
    static std::map<std::string, TweakableValue> mTweakables;

    // A binding asked for a name not read yet, with the type it expects.
    struct PendingBinding {
        ValueDataType type;
        TweakableValue::Binding binding;
    };
    // name -> owner -> binding, until a value of the binding's type or the
    // owner's removeMappingsForOwner. Public like mTweakables.
    static std::map<std::string, std::map<void*, PendingBinding>> mPendingMappings;

private:
    // Moves the name's waiting bindings of the value's type into it.
    static void _takePendingBindings(TweakableValue& tweakable, bool reportMismatches);
    template <typename T>
    static void _map(const std::string& name, T* target, void* owner, ValueDataType type, const char* message,
                     float min, float max);
};

}  // namespace Quendal
