#pragma once

#include "SocialPicture.h"

#include <map>
#include <string>

namespace Tovik {

// The desktop's record of what the player shared: there is no network to
// post to, so every tweet, feed dialog, photo upload and social action is
// appended as one JSON line to "posts.jsonl" in the player's social folder
// ({"time": ISO 8601 UTC, "kind", "texts", "addresses"}), its picture beside
// it as "capture-<n>.png" (the lowest free n, named in the line's "capture").
// Values that look like web addresses go under "addresses", the rest under
// "texts". Nothing secret is handed to it.
class SocialPostLog {
public:
    explicit SocialPostLog(const std::string& folder) : mFolder(folder) {}

    // False, logged, when the folder, the picture or the line cannot be written;
    // a picture written for a line that failed is removed again.
    bool record(const std::string& kind, const std::map<std::string, std::string>& values,
                const SocialPicture* capture);

    const std::string& folder() const { return mFolder; }
    std::string postsPath() const { return mFolder + "/posts.jsonl"; }

private:
    std::string mFolder;
};

}  // namespace Tovik
