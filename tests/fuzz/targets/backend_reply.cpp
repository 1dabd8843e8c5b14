// Replies of the maker's backend: a property list whose root must be a
// dictionary, read for its status code, reason and content as the analytics
// queue reads them. A code that is no status (1e300, nan, 200.5) must read as
// a failed reply, never as a cast beyond range.

#include "FuzzTarget.h"

#include "Analytics/Network/QXDBackendResponse.h"

#include <cstdlib>

using Tovik::PList;
using Tovik::QXDBackendResponse;

TOVIK_FUZZ_TARGET(backend_reply) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PList reply;
    bool parsed = QXDBackendResponse::parseReply(bytes, reply);
    if (!reply.is(PList::Type::Dict)) abort();
    if (!parsed && !reply.dictValue().empty()) abort();
    QXDBackendResponse response(nullptr, PList::Dict());
    response.setReply(reply);
    const int64_t code = response.statusCode();
    if (response.ok() != (code == 1)) abort();
    const PList* status = reply.find("status");
    const PList* element = status ? status->find("code") : nullptr;
    if (element && element->is(PList::Type::Real) && (code > 2147483647LL || code < -2147483647LL)) abort();
    (void)response.statusText();
    const PList* content = response.content();
    if (content && content->is(PList::Type::String) && content->stringValue().empty()) abort();
    return 0;
}
