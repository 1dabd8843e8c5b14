#pragma once

#include "Platform/HttpClient.h"

#include <memory>
#include <string>

namespace Tovik {

class QXDConnectionOperation;

// What a connection operation tells the object that asked for the transfer
// (the backend's HTTP request). Every call is optional and arrives on the
// main thread, in the order the transfer produced them. Credentials travel
// in the request itself (HttpRequest's user name and password) and are
// offered only when the server asks, so no challenge reaches the delegate.
class QXDConnectionDelegate {
public:
    virtual ~QXDConnectionDelegate() = default;

    virtual void connectionDidReceiveResponse(const std::shared_ptr<QXDConnectionOperation>& /*connection*/,
                                              const HttpResponse& /*response*/) {}
    virtual void connectionDidReceiveData(const std::shared_ptr<QXDConnectionOperation>& /*connection*/,
                                          const std::string& /*data*/) {}
    virtual void connectionDidFailWithError(const std::shared_ptr<QXDConnectionOperation>& /*connection*/,
                                            const HttpResult& /*error*/) {}
    virtual void connectionDidFinishLoading(const std::shared_ptr<QXDConnectionOperation>& /*connection*/) {}
};

}  // namespace Tovik
