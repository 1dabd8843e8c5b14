#pragma once

#include "Platform/PList.h"

#include <string>

namespace Tovik {

// The device description an interstitial request carries, from the
// services' environment.
class QXDClientInfo {
public:
    // "machine_type", "language", "time_zone", "app_version", "model", "os_version".
    static PList::Dict dictionary();
    // "iPhone" for the phone idiom, "iPad" for the pad, "unknown" otherwise.
    static std::string deviceInterfaceIdiom();
};

}  // namespace Tovik
