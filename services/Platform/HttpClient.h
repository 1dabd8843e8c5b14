#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Tovik {

struct HttpHeader {
    std::string name;
    std::string value;
};
typedef std::vector<HttpHeader> HttpHeaders;

struct HttpRequest {
    std::string method = "GET";  // "GET", "POST" or "HEAD"
    std::string url;             // http or https only
    HttpHeaders headers;         // sent in this order, after the client's defaults;
                                 // an "Accept-Encoding" field has the body decoded
    std::string body;            // POST only; multipart bodies come ready-made
    std::string contentType;     // POST only
    double timeoutSeconds = 0.0;      // whole transfer, redirects included; 0: none
    // Fails when nothing arrives for this long; 0: never; below 0: the
    // process's setting (HttpSettings::noProgressSeconds).
    double noProgressSeconds = -1.0;
    int64_t maxBytes = -1;            // a longer body aborts the transfer; -1: no bound
    // A whole-transfer deadline that grows with the body, for a download that
    // may be long but must not trickle for ever (a byte every few seconds
    // never trips the no-progress time): the transfer fails, TimedOut, once
    // it has taken longer than baseSeconds plus its size at
    // minBytesPerSecond, its size being the announced length or, without
    // one, bytes (whichever is smaller). minBytesPerSecond 0: none.
    struct Pace {
        double baseSeconds = 0.0;
        double minBytesPerSecond = 0.0;
        int64_t bytes = -1;
    };
    Pace pace;
    // A service that names its own host: a redirect anywhere but the same
    // scheme, host and port (another name of the same machine included) is
    // refused, RedirectRefused.
    bool redirectsStayOnHost = false;
    // Basic credentials, sent only in answer to a 401 that asks for Basic.
    std::string username;
    std::string password;
};

struct HttpResponse {
    long status = 0;
    HttpHeaders headers;
    int64_t expectedLength = -1;  // Content-Length, or -1 when the server sent none
    std::string url;              // after redirects
};

enum class HttpError {
    None,
    Cancelled,
    TimedOut,
    CannotConnect,           // resolve or connect failed
    SecureConnectionFailed,  // TLS handshake or peer verification
    UnsupportedURL,          // not http/https, or plain http to a host not allowed
    TooManyRedirects,
    RedirectRefused,         // https to http, to an unsupported scheme, or off a host it must stay on
    TooLarge,                // body over maxBytes
    AuthenticationRefused,   // the credentials were refused twice
    NetworkFailure,          // anything else the transfer reported
};

struct HttpResult {
    HttpError error = HttpError::None;
    std::string message;
    HttpResponse response;  // status 0 when no response arrived
    int64_t bytesReceived = 0;
};

// Called on the transferring thread, in this order: onResponse once for the
// final response (redirects and answered challenges are not shown), onData
// for each chunk with onProgress after it (expected -1 when unknown).
struct HttpCallbacks {
    std::function<void(const HttpResponse&)> onResponse;
    std::function<void(const char* bytes, size_t size)> onData;
    std::function<void(int64_t received, int64_t expected)> onProgress;
};

// Process-wide transport rules, set by the shell from its settings.
struct HttpSettings {
    // Plain http goes only to loopback addresses and to these hosts.
    std::vector<std::string> plainHttpHosts;
    // Logs every header sent and received; secrets appear as "***".
    bool trace = false;
    // Query and form fields whose values the trace hides, beside the
    // Authorization, Proxy-Authorization and Cookie headers.
    std::vector<std::string> secretFields;
    // A PEM file of certificate authorities trusted in place of the system's
    // (a test's own authority, a build's pinned one); empty: the system's.
    // Peers are verified against it just the same.
    std::string caFile;
    // How long a transfer that asks for no time of its own may go without a
    // byte arriving before it fails; 0: never.
    double noProgressSeconds = 10.0;
};

// One blocking transfer per perform() call, on libcurl with an easy handle of
// its own, run from a worker thread (an operation's main()).
//
// Fixed safety rules, with no switch to loosen them: TLS peer and host name
// are always verified; only http and https; at most kMaxRedirects redirects,
// never from https to http, and neither credentials nor an Authorization
// header follow a redirect to another origin.
class HttpClient {
public:
    static const int kMaxRedirects = 5;

    static void setSettings(const HttpSettings& settings);
    static HttpSettings settings();

    HttpClient();

    // libcurl's process-wide set-up, done once. It is not thread-safe, and on
    // a worker thread it can race the process's exit (OpenSSL already torn
    // down): callers that queue transfers call it on their own thread first,
    // the program at its start.
    static void initialiseLibrary();

    // Sent before each request's own headers; a request header of the same
    // name (case ignored) replaces the default in its place.
    void setDefaultHeaders(const HttpHeaders& headers) { mDefaultHeaders = headers; }

    // cancel may be set from any thread; the transfer stops within about
    // 0.1 s and reports HttpError::Cancelled.
    HttpResult perform(const HttpRequest& request, const HttpCallbacks& callbacks,
                       const std::atomic<bool>* cancel = nullptr) const;

    // The trace's form of a header block or request line.
    static std::string redact(const std::string& text, const std::vector<std::string>& secretFields);
    static bool isLoopbackHost(const std::string& host);
    static const char* errorName(HttpError error);

private:
    HttpHeaders mDefaultHeaders;
};

}  // namespace Tovik
