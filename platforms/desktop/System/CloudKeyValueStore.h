#pragma once

#include <string>

namespace Tovik {

// The cloud key-value store the progress copy is kept in: text values under
// short keys, set locally and pushed out at synchronize, with a notice when
// another device changed some of them. The shell holds at most one; none
// means the platform offers no store at all.
class CloudKeyValueStore {
public:
    // Posted on the default notification center, the store as its object,
    // when values changed from elsewhere. The user information holds the
    // changed keys as an array under kChangedKeysKey.
    static const char* const kDidChangeExternallyNotification;
    static const char* const kChangedKeysKey;

    virtual ~CloudKeyValueStore() = default;

    // False when the key holds nothing (never set, or unreadable).
    virtual bool stringForKey(const std::string& key, std::string* value) = 0;
    // Kept until the next synchronize; read back at once.
    virtual void setString(const std::string& key, const std::string& value) = 0;
    // Pushes what was set out; false when some of it has to wait for a later call.
    virtual bool synchronize() = 0;
};

}  // namespace Tovik
