#pragma once

#include "Platform/HttpClient.h"

#include <cstdint>
#include <map>
#include <string>

namespace Tovik {

// An HTTP response as the transport hands it on and the response cache keeps
// it: what the base response knows (URL, MIME type, expected length, text
// encoding) plus the header fields and the status code.
class EasyHTTPURLResponse {
public:
    typedef std::map<std::string, std::string> HeaderFields;

    EasyHTTPURLResponse() = default;
    EasyHTTPURLResponse(const std::string& url, const std::string& mimeType, int64_t expectedContentLength,
                        const std::string& textEncodingName, const HeaderFields& headerFields, int statusCode);

    // MIME type and encoding come from Content-Type ("text/html; charset=utf-8").
    static EasyHTTPURLResponse fromHttp(const HttpResponse& response);

    const std::string& URL() const { return mURL; }
    const std::string& MIMEType() const { return mMIMEType; }
    int64_t expectedContentLength() const { return mExpectedContentLength; }
    const std::string& textEncodingName() const { return mTextEncodingName; }
    const HeaderFields& allHeaderFields() const { return mAllHeaderFields; }
    int statusCode() const { return mStatusCode; }

    // A field's value with the name compared without case; empty when absent.
    std::string headerValue(const std::string& name) const;

private:
    std::string mURL;
    std::string mMIMEType;
    int64_t mExpectedContentLength = -1;
    std::string mTextEncodingName;
    HeaderFields mAllHeaderFields;
    int mStatusCode = 0;
};

}  // namespace Tovik
