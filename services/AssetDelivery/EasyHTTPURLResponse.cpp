/*
 * Turns the transport's HTTP response into the form the cache keeps, splitting Content-Type into a
 * MIME type and a text encoding on the way. Header fields sit in a map ordered by exact spelling,
 * so a lookup without case has to walk it.
 */
#include "AssetDelivery/EasyHTTPURLResponse.h"

#include <strings.h>

namespace Tovik {

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

}  // namespace

EasyHTTPURLResponse::EasyHTTPURLResponse(const std::string& url, const std::string& mimeType, int64_t expectedContentLength,
                                         const std::string& textEncodingName, const HeaderFields& headerFields,
                                         int statusCode)
    : mURL(url),
      mMIMEType(mimeType),
      mExpectedContentLength(expectedContentLength),
      mTextEncodingName(textEncodingName),
      mAllHeaderFields(headerFields),
      mStatusCode(statusCode) {}

EasyHTTPURLResponse EasyHTTPURLResponse::fromHttp(const HttpResponse& response) {
    HeaderFields fields;
    // For an exactly repeated name the last value wins; names that differ only in case stay
    // separate entries.
    for (const HttpHeader& header : response.headers) fields[header.name] = header.value;
    EasyHTTPURLResponse result(response.url, std::string(), response.expectedLength, std::string(), fields,
                               static_cast<int>(response.status));
    std::string type = result.headerValue("Content-Type");
    size_t semicolon = type.find(';');
    // Without a semicolon the position is npos, so the whole value is taken and the loop below
    // never runs.
    result.mMIMEType = trimmed(type.substr(0, semicolon));
    // In "text/html; charset=utf-8" the semicolon is at 9, the parameter trims to "charset=utf-8"
    // and substr(8) leaves "utf-8". A later charset replaces an earlier one.
    for (size_t at = semicolon; at != std::string::npos; at = type.find(';', at + 1)) {
        std::string parameter = trimmed(type.substr(at + 1, type.find(';', at + 1) - at - 1));
        if (strncasecmp(parameter.c_str(), "charset=", 8) == 0) result.mTextEncodingName = parameter.substr(8);
    }
    return result;
}

std::string EasyHTTPURLResponse::headerValue(const std::string& name) const {
    for (const auto& [field, value] : mAllHeaderFields)
        if (strcasecmp(field.c_str(), name.c_str()) == 0) return value;
    return std::string();
}

}  // namespace Tovik
