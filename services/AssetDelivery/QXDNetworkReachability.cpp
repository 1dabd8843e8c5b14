/*
 * Asks EasyHostReachability for the configured host's status and accepts only 2; the mode argument
 * has no influence.
 */
#include "AssetDelivery/QXDNetworkReachability.h"

#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/EasyHostReachability.h"

namespace Tovik {

bool QXDNetworkReachability::isNetworkReachable(int /*mode*/) {
    return EasyHostReachability::hostStatus(AssetDeliverySettings::shared().reachabilityHost) == 2;
}

}  // namespace Tovik
