#pragma once

#include "AssetDelivery/EasyHTTPURLResponse.h"
#include "Platform/PList.h"

#include <string>

namespace Tovik {

// One response as a URL cache holds it: the response, its body, a user-info
// dictionary and a storage policy.
struct CachedURLResponse {
    enum StoragePolicy { Allowed = 0, AllowedInMemoryOnly = 1, NotAllowed = 2 };

    EasyHTTPURLResponse response;
    std::string data;
    PList userInfo = PList::dict();
    int storagePolicy = Allowed;
};

}  // namespace Tovik
