/*
 * Builds, converts and classifies error values. The factories set the domain, and the predicates
 * branch on it first, since a code has a meaning only within its domain. An error can travel as a
 * dictionary through toPList and come back through fromPList, still fit for the same predicates.
 */
#include "AssetDelivery/QXDError.h"

#include <cerrno>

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

// The status and errno come along because isDamagedDownload and isLackOfSpace decide on them as
// well as on the code.
QXDError QXDError::fromURLError(const URLError& urlError) {
    QXDError error;
    error.domain = kURLDomain;
    error.code = urlError.code;
    error.message = urlError.message;
    error.httpStatus = urlError.httpStatus;
    error.posixError = urlError.posixError;
    return error;
}

PList QXDError::toPList() const {
    PList::Dict entries;
    entries["domain"] = PList::string(domain);
    entries["code"] = PList::integer(code);
    entries["description"] = PList::string(message);
    // Zero means not set and is left out; fromPList then falls back to the same zero.
    if (httpStatus != 0) entries["httpStatus"] = PList::integer(httpStatus);
    if (posixError != 0) entries["posixError"] = PList::integer(posixError);
    return PList::dict(std::move(entries));
}

// Each entry counts only when it has the expected type; a missing or mistyped one leaves its field
// at the default.
QXDError QXDError::fromPList(const PList& entries) {
    QXDError error;
    if (!entries.is(PList::Type::Dict)) return error;
    if (const PList* domain = entries.find("domain"); domain != nullptr && domain->is(PList::Type::String))
        error.domain = domain->stringValue();
    if (const PList* code = entries.find("code"); code != nullptr && code->is(PList::Type::Integer))
        error.code = static_cast<int>(code->integerValue());
    if (const PList* text = entries.find("description"); text != nullptr && text->is(PList::Type::String))
        error.message = text->stringValue();
    if (const PList* status = entries.find("httpStatus"); status != nullptr && status->is(PList::Type::Integer))
        error.httpStatus = static_cast<long>(status->integerValue());
    if (const PList* posix = entries.find("posixError"); posix != nullptr && posix->is(PList::Type::Integer))
        error.posixError = static_cast<int>(posix->integerValue());
    return error;
}

// For example, -1011 with status 200 is damaged and with status 404 is not, while -1103 is damaged
// whatever the status.
bool QXDError::isDamagedDownload() const {
    // This compares characters, not pointers, so a domain restored by fromPList matches too.
    if (domain == kCocoaDomain) return code == CannotUnpackArchive;
    if (domain != kURLDomain) return false;
    if (code == URLError::DataLengthExceedsMaximum) return true;
    // A complete 200 answer of the wrong length; an error status keeps its code here too.
    return code == URLError::BadServerResponse && (httpStatus == 0 || httpStatus == 200);
}

bool QXDError::isLackOfSpaceError(int posixError) {
    return posixError == ENOSPC || posixError == EDQUOT || posixError == EFBIG;
}

bool QXDError::isLackOfSpace() const {
    // NotEnoughSpace without an errno is the check before the transfer.
    if (domain == kCocoaDomain) return code == NotEnoughSpace && (posixError == 0 || isLackOfSpaceError(posixError));
    // The errno decides here: -3003 with ENOSPC is want of room, with EACCES it is not.
    return domain == kURLDomain && code == URLError::CannotWriteToFile && isLackOfSpaceError(posixError);
}

}  // namespace Tovik
