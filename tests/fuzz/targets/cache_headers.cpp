// Response header blocks as the response cache reads them: "Name: value"
// lines become the response's fields, the Content-Type gives its MIME type
// and encoding, and the "Date" field, in the HTTP form, says how old an
// entry is. A date that reads must write and read back to the same second.

#include "FuzzTarget.h"

#include "AssetDelivery/DateFormatterUtil.h"
#include "AssetDelivery/EasyCache.h"
#include "AssetDelivery/EasyHTTPURLResponse.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

using Tovik::DateFormatterUtil;
using Tovik::EasyCache;
using Tovik::EasyHTTPURLResponse;
using Tovik::HttpResponse;

TOVIK_FUZZ_TARGET(cache_headers) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    HttpResponse http;
    http.status = 200;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const size_t value = line.find_first_not_of(' ', colon + 1);
        http.headers.push_back({line.substr(0, colon), value == std::string::npos ? std::string() : line.substr(value)});
    }
    const EasyHTTPURLResponse response = EasyHTTPURLResponse::fromHttp(http);
    (void)response.headerValue("Etag");
    (void)response.headerValue("Last-Modified");
    double seconds = 0.0;
    if (!EasyCache::responseDate(response, seconds)) return 0;
    if (!std::isfinite(seconds)) abort();
    const char* const format = "EEE, dd MMM yyyy HH:mm:ss zzz";
    DateFormatterUtil& formatter = DateFormatterUtil::sharedFormatter();
    double again = 0.0;
    if (formatter.dateFromString(formatter.stringFromDate(seconds, format), format, again) && again != seconds) abort();
    return 0;
}
