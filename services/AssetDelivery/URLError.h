#pragma once

#include "Platform/HttpClient.h"

#include <string>

namespace Tovik {

// A failed transfer as the delegates receive it: the URL loading system's
// code (negative, as the platform numbered them), a readable text, and the
// HTTP status when the failure is the server's answer.
struct URLError {
    enum Code {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        BadServerResponse = -1011,
        DataLengthExceedsMaximum = -1103,
        SecureConnectionFailed = -1200,
        CannotOpenFile = -3000,
        // The body could not be written where it was going; posixError says why
        // (no space left and a file-size limit are want of room, a refused write is not).
        CannotWriteToFile = -3003,
        ResourceUnavailable = -1008,
    };

    int code = Unknown;
    std::string message;
    long httpStatus = 0;
    // The errno of a failed write of the body; 0 for anything else.
    int posixError = 0;

    static URLError fromHttp(const HttpResult& result);
};

}  // namespace Tovik
