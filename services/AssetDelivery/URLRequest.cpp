/*
 * Looks up and replaces header fields by name without regard to case, and splits the host and port
 * out of a URL with libcurl's parser.
 */
#include "AssetDelivery/URLRequest.h"

#include <curl/curl.h>
#include <strings.h>

#include <memory>

namespace Tovik {

namespace {

struct CurlUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

}  // namespace

std::string URLRequest::headerValue(const std::string& name) const {
    for (const HttpHeader& header : headers)
        if (strcasecmp(header.name.c_str(), name.c_str()) == 0) return header.value;
    // A field present with an empty value gives the same result; hasHeader tells the two apart.
    return std::string();
}

bool URLRequest::hasHeader(const std::string& name) const {
    for (const HttpHeader& header : headers)
        if (strcasecmp(header.name.c_str(), name.c_str()) == 0) return true;
    return false;
}

void URLRequest::setHeader(const std::string& name, const std::string& value) {
    for (HttpHeader& header : headers)
        if (strcasecmp(header.name.c_str(), name.c_str()) == 0) {
            // The new spelling of the name replaces the old one too.
            header = {name, value};
            return;
        }
    headers.push_back({name, value});
}

bool URLRequest::hostOf(const std::string& url, std::string& host, std::string& port) {
    std::unique_ptr<CURLU, CurlUrlFree> parsed(curl_url());
    // With no flags libcurl guesses no scheme, so "example.com/a" is refused.
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* value = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &value, 0) != CURLUE_OK) return false;
    host = value;
    curl_free(value);
    port.clear();
    if (curl_url_get(parsed.get(), CURLUPART_PORT, &value, 0) == CURLUE_OK) {
        port = value;
        curl_free(value);
    }
    return !host.empty();
}

}  // namespace Tovik
