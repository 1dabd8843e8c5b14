#pragma once

#include "AssetDelivery/URLError.h"
#include "Platform/PList.h"

#include <string>

namespace Tovik {

// An error of the asset-delivery client as a value: the domain, the code and
// the readable text. The client's own codes live in "NSCocoaErrorDomain";
// transfer failures keep the URL loading system's code in "NSURLErrorDomain".
struct QXDError {
    static const char* const kCocoaDomain;
    static const char* const kURLDomain;

    enum Code {
        NetworkNotReachable = 400,
        // Too little free space for the download, or a write of its file or
        // of its unpacked content that failed for want of room (posixError).
        NotEnoughSpace = 640,
        CannotCreateDestination = 666,
        CannotUnpackArchive = 667,
        // The pack's own bound (AssetDeliverySettings::maxUnpackBytes, with
        // what the pack holds already) stopped the transfer or the unpacking:
        // a download that failed, not one that arrived damaged.
        PackBoundReached = 668,
        // A file of the unpacked content could not be written for another
        // reason than room (posixError: a refused write, a read-only disk).
        CannotWriteContent = 669,
        CannotWriteSaveFile = 701,
        RestoreFailed = 702,
        // A listing reply refused whole, before its records were read: nested
        // too deep or holding more records than one listing may.
        ListingRefused = 703,
    };

    std::string domain;
    int code = 0;
    std::string message;
    long httpStatus = 0;
    // The errno of a failed write; 0 for anything else.
    int posixError = 0;

    static QXDError cocoa(int code, const std::string& message);
    static QXDError fromURLError(const URLError& error);

    // The form a notification carries under "ErrorMsgKey": a dictionary of
    // "domain", "code", "description" and, for a server's answer, "httpStatus";
    // for a failed write, "posixError".
    PList toPList() const;
    // The error of such a dictionary; an empty error for anything else.
    static QXDError fromPList(const PList& entries);

    // True when the bytes arrived but were not what the listing promised: an
    // archive refused while unpacking, or a body longer or shorter than
    // listed. A transfer that never completed (no connection, a time-out, an
    // error status) is not damaged, and neither is a cancellation.
    bool isDamagedDownload() const;
    // True when the download stopped for want of room: too little free space
    // before it started, or a write of its file or its content that failed
    // with no space left, over a quota or past a file-size limit. A write
    // refused for any other reason (permission, a read-only disk) is not.
    bool isLackOfSpace() const;
    static bool isLackOfSpaceError(int posixError);
};

}  // namespace Tovik
