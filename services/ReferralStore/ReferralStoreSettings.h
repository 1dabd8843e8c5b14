#pragma once

#include <string>

namespace Tovik {

// Where the referral store goes and what it presents, from the shell's
// settings ("referralStore"). The key id and secret authorise the
// configuration request; they are never logged and travel only to the host of
// configUrl, over https (or to a loopback test server).
struct ReferralStoreSettings {
    std::string bootstrapUrl;     // the page the configuration is handed to
    std::string configUrl;        // the configuration request's base address
    std::string defaultStoreUrl;  // shown without a configuration
    std::string keyId;
    std::string secret;
    std::string resourceFolder;   // holds "offline.html" and "close_button.png"

    static const ReferralStoreSettings& shared();
    static void setShared(const ReferralStoreSettings& settings);
};

}  // namespace Tovik
