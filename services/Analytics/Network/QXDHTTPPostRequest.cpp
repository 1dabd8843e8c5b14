/*
 * Discards any stored request, even initWithRequest's, so the base rebuilds one.
 */
#include "Analytics/Network/QXDHTTPPostRequest.h"

namespace Tovik {

HttpRequest QXDHTTPPostRequest::request() {
    mRequest.reset();
    return QXDHTTPRequest::request();
}

}  // namespace Tovik
