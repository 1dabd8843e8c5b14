#pragma once

namespace Tovik {

// The gate every asset download passes before it starts.
class QXDNetworkReachability {
public:
    // Whether the maker's public web host (AssetDeliverySettings::reachabilityHost)
    // is reachable over WiFi, status 2. A carrier connection (1) and no
    // connection (0) both say no, whatever the mode: every asset download
    // needs WiFi. Any thread; the answer is asked on the main thread.
    static bool isNetworkReachable(int mode);
};

}  // namespace Tovik
