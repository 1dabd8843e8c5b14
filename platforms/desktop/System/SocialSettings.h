#pragma once

#include <string>

namespace Tovik {

// The settings file's "social" object: where the game lives on the social
// network and what its posts point at. No application secret is kept: the
// shell never sends one.
struct SocialSettings {
    std::string pageId;          // the game page whose albums are the packs
    std::string appId;
    std::string appNamespace;    // of the social actions, "me/<namespace>:<action>"
    std::string objectPageHost;  // host of the maker's social-object page
    std::string iconPicture;     // the feed post's picture
    std::string storePage;       // the feed post's link
    // The device's account of the network ("account"); unset means the
    // local user ($USER), an empty one that the device has none.
    bool accountSet = false;
    std::string account;

    std::string deviceAccount() const;
    // "https://<objectPageHost>/svk_fb_object.php"
    std::string objectPageAddress() const;
};

}  // namespace Tovik
