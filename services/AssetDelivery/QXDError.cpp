#include "AssetDelivery/QXDError.h"

namespace Tovik {

const char* const QXDError::kCocoaDomain = "NSCocoaErrorDomain";
const char* const QXDError::kURLDomain = "NSURLErrorDomain";

QXDError QXDError::cocoa(int code, const std::string& message) {
    QXDError error;
    error.domain = kCocoaDomain;
    error.code = code;
    error.message = message;
    return error;
}

QXDError QXDError::fromURLError(const URLError& urlError) {
    QXDError error;
    error.domain = kURLDomain;
    error.code = urlError.code;
    error.message = urlError.message;
    error.httpStatus = urlError.httpStatus;
    return error;
}

PList QXDError::toPList() const {
    PList::Dict entries;
    entries["domain"] = PList::string(domain);
    entries["code"] = PList::integer(code);
    entries["description"] = PList::string(message);
    if (httpStatus != 0) entries["httpStatus"] = PList::integer(httpStatus);
    return PList::dict(std::move(entries));
}

}  // namespace Tovik
