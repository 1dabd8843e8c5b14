#pragma once

#include "AssetDelivery/EasyHTTPURLResponse.h"
#include "AssetDelivery/URLError.h"
#include "Platform/PList.h"

#include <string>

namespace Tovik {

extern const char* const kEasyURLDownloadTypeData;        // "DATA"
extern const char* const kEasyURLDownloadTypeImage;       // "IMAGE"
extern const char* const kEasyURLDownloadTypeDictionary;  // "DICTIONARY"
extern const char* const kEasyURLDownloadTypeArray;       // "ARRAY"
extern const char* const kEasyURLDownloadTypeCustom;      // "CUSTOM"

// The downloader's delegate: the copier's four calls without the destination.
// Every call is optional and arrives on the main thread.
class EasyURLDownloaderNotifyProtocol {
public:
    // What a completed download delivers: the bytes ("DATA"), or the root of
    // the property list they hold ("DICTIONARY", "ARRAY").
    struct Object {
        bool isPropertyList = false;
        std::string data;
        PList propertyList;
    };

    virtual ~EasyURLDownloaderNotifyProtocol() = default;

    // False when the delegate does without completion reports: then nothing
    // at all is reported at the end of a download, not even a parse failure.
    virtual bool implementsCompleteWithObject() const { return true; }

    virtual void downloadForURLStartedWithResponse(const std::string& /*url*/, const EasyHTTPURLResponse& /*response*/,
                                                   int /*tag*/) {}
    virtual void downloadForURLHasCompletedPercent(const std::string& /*url*/, float /*fraction*/, int /*tag*/) {}
    virtual void downloadForURLCompleteWithObject(const std::string& /*url*/, const Object& /*object*/, int /*tag*/) {}
    virtual void downloadForURLFailedWithError(const std::string& /*url*/, const URLError& /*error*/, int /*tag*/) {}
};

}  // namespace Tovik
