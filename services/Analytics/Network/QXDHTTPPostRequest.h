#pragma once

#include "Analytics/Network/QXDHTTPRequest.h"

namespace Tovik {

// A request that makes a fresh URL request from its URL on every call.
class QXDHTTPPostRequest : public QXDHTTPRequest {
public:
    HttpRequest request() override;
};

}  // namespace Tovik
