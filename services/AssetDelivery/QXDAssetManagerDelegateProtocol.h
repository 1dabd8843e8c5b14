#pragma once

#include "AssetDelivery/QXDError.h"

namespace Tovik {

// What a manager tells its list delegate, on the thread that started the
// listing (the main thread in the application). Both calls are optional.
class QXDAssetManagerDelegateProtocol {
public:
    virtual ~QXDAssetManagerDelegateProtocol() = default;

    // A listing reply was received and processed, also one with no usable entry.
    virtual void assetManagerServerListDidFinishLoading() {}
    // The listing connection failed; the catalogs are unchanged.
    virtual void assetManagerServerListDidFailWithError(const QXDError& /*error*/) {}
};

}  // namespace Tovik
