#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>

namespace Tovik {

// Small named settings of the service clients and the shell, kept in one JSON
// object in a file under the user folder. Changes live in memory until
// synchronize() writes the whole store to a temporary file and renames it
// over the old one, so a crash leaves either the old or the new file.
//
// A file that is not a JSON object, or one nested deeper than kMaxDepth
// levels (the writer recurses once per level, so a deep file would overflow
// the stack at the next save), is set aside as "<name>.corrupt-<time>" with
// a log line, and the store starts empty rather than losing the next save.
class UserDefaults {
public:
    static const int kMaxDepth = 64;

    // The shared store; setStandardPath names its file before first use,
    // else it is "UserDefaults.json" in the environment's Library folder.
    static UserDefaults& standard();
    static void setStandardPath(const std::string& path);

    explicit UserDefaults(const std::string& path);

    bool hasKey(const std::string& key) const;
    // Each getter answers the fallback when the key is absent or holds another type.
    bool boolForKey(const std::string& key, bool fallback = false) const;
    int64_t integerForKey(const std::string& key, int64_t fallback = 0) const;
    double doubleForKey(const std::string& key, double fallback = 0.0) const;
    std::string stringForKey(const std::string& key, const std::string& fallback = std::string()) const;

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, int64_t value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void removeObject(const std::string& key);

    // False (and a log line) when the file could not be written; the values stay in memory.
    bool synchronize();

    const std::string& path() const { return mPath; }

private:
    void load_internal();

    std::string mPath;
    mutable std::mutex mMutex;
    nlohmann::json mValues;
};

}  // namespace Tovik
