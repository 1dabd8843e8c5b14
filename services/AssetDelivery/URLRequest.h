#pragma once

#include "Platform/HttpClient.h"

#include <string>

namespace Tovik {

// A request as the transport and the response cache see it: the URL, method,
// header fields in the order they were set, and the body.
struct URLRequest {
    std::string url;
    std::string method = "GET";
    HttpHeaders headers;
    std::string body;
    double timeoutSeconds = 10.0;

    // The value of a field, the name compared without case; empty when absent.
    std::string headerValue(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    // Replaces a field of the same name in its place, else appends it.
    void setHeader(const std::string& name, const std::string& value);

    // The host of url, empty when it has none; port the explicit port or empty.
    static bool hostOf(const std::string& url, std::string& host, std::string& port);
};

}  // namespace Tovik
