// Replies of the maker's backend: a property list whose root must be a
// dictionary, read for its status code, reason and content.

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
    const PList* status = reply.find("status");
    const PList* code = status ? status->find("code") : nullptr;
    if (code) (void)code->integerValue();
    return 0;
}
