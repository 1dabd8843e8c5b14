/*
 * Carries out an HTTP request on libcurl, deciding on redirects and Basic challenges itself.
 * HttpClient::perform() hands the request to a Transfer, whose loop checks the URL, sets up a new
 * easy handle and lets an Exchange run it, then reads the Exchange's flags to see whether another
 * round is needed. Exchange's static functions pass accepted headers and body bytes to the
 * caller's callbacks on the thread that called perform(). The request, callbacks and cancel flag
 * are referred to, not copied, so they must outlive the call. The settings shared by the whole
 * process are handed out as copies under a mutex.
 */
#include "Platform/HttpClient.h"

#include "Platform/Crypto.h"
#include "Platform/ServiceLog.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

namespace Tovik {

namespace {

std::mutex gSettingsMutex;
HttpSettings gSettings;

bool sameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Blank text gives an empty string; onHeader() relies on that to recognise the line that ends the
// headers.
std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string port;
};

struct CurlUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// A part the URL lacks makes curl_url_get() fail and reads as empty here. The text it returns is
// allocated by libcurl, so it is copied and then released with curl_free().
std::string urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK) return std::string();
    std::string text = value;
    curl_free(value);
    return text;
}

bool parseUrl(const std::string& text, UrlParts& parts) {
    std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
    parts.scheme = urlPart(url.get(), CURLUPART_SCHEME);
    parts.host = urlPart(url.get(), CURLUPART_HOST);
    parts.port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    return !parts.host.empty();
}

// A Location value resolved against the URL it came from.
std::string resolveUrl(const std::string& base, const std::string& location) {
    std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
    if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK)
        return std::string();
    return urlPart(url.get(), CURLUPART_URL);
}

bool sameOrigin(const UrlParts& a, const UrlParts& b) {
    return sameName(a.scheme, b.scheme) && sameName(a.host, b.host) && a.port == b.port;
}

// A body cut off by onBody() arrives as a write error and would read as NetworkFailure here, so
// Transfer::run() looks at mTooLarge before it asks this function.
HttpError errorOf(CURLcode code) {
    switch (code) {
        case CURLE_OK: return HttpError::None;
        case CURLE_OPERATION_TIMEDOUT: return HttpError::TimedOut;
        case CURLE_ABORTED_BY_CALLBACK: return HttpError::Cancelled;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT: return HttpError::CannotConnect;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR: return HttpError::SecureConnectionFailed;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return HttpError::UnsupportedURL;
        default: return HttpError::NetworkFailure;
    }
}

// What one request of a transfer (the first, a redirect's or a challenge's
// answer) is sent with.
struct Attempt {
    std::string url;
    std::string method;
    HttpHeaders headers;
    bool sendCredentials = false;
    // Once a redirect to another origin clears this, it stays false for the rest of the transfer,
    // even if a later redirect leads back.
    bool credentialsAllowed = true;
};

// One request on one easy handle. A response that the transfer will follow
// (a redirect, or a Basic challenge it will answer) is held back from the
// callbacks: its headers are kept for the decision and its body dropped.
class Exchange {
public:
    // A negative noProgressSeconds takes the shared setting, and zero switches the check off. The
    // transfer's start is handed in, so the pace deadline runs on across redirects, while the idle
    // clock starts anew with each exchange.
    Exchange(const HttpRequest& request, const HttpCallbacks& callbacks, const std::atomic<bool>* cancel,
             std::chrono::steady_clock::time_point transferStart)
        : mRequest(request),
          mCallbacks(callbacks),
          mCancel(cancel),
          mTransferStart(transferStart),
          mLastActivity(std::chrono::steady_clock::now()),
          mNoProgressSeconds(request.noProgressSeconds < 0.0 ? HttpClient::settings().noProgressSeconds
                                                             : request.noProgressSeconds) {}

    bool mFollowable = false;   // decided when the headers end
    bool mWillAnswerChallenge = false;
    bool mOverLimit = false;    // a redirect beyond kMaxRedirects
    bool mTooLarge = false;
    bool mCancelled = false;
    bool mStalled = false;
    HttpResponse mResponse;
    // Counts the body bytes delivered to the caller; those of a held response are not included.
    int64_t mReceived = 0;
    // Set before run(): whether a 401 would be answered with credentials.
    bool mMayAnswerChallenge = false;
    bool mMayRedirect = true;

    CURLcode run(CURL* easy);

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

private:
    void headersEnded_internal();
    std::string header_internal(const char* name) const;
    double paceDeadline_internal() const;

    const HttpRequest& mRequest;
    const HttpCallbacks& mCallbacks;
    const std::atomic<bool>* mCancel;
    const std::chrono::steady_clock::time_point mTransferStart;
    // Set when the headers end; from then on onBody() drops the body and the pace deadline ignores
    // the announced length.
    bool mHeld = false;
    bool mHeadersEnded = false;
    // When bytes last moved either way; libcurl's own low-speed check averages
    // over several seconds, so a trickle would never count as no progress.
    std::chrono::steady_clock::time_point mLastActivity;
    const double mNoProgressSeconds;
    curl_off_t mLastMoved = 0;
};

std::string Exchange::header_internal(const char* name) const {
    for (const HttpHeader& header : mResponse.headers)
        if (sameName(header.name, name)) return header.value;
    return std::string();
}

size_t Exchange::onHeader(char* data, size_t size, size_t count, void* self) {
    Exchange& exchange = *static_cast<Exchange*>(self);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line: an interim 100 response, or the real one.
        exchange.mResponse.headers.clear();
        size_t space = line.find(' ');
        exchange.mResponse.status = space == std::string::npos ? 0 : strtol(line.c_str() + space + 1, nullptr, 10);
    } else if (trimmed(line).empty()) {
        // The blank line after an interim status such as 100 decides nothing, because the real
        // status line and its headers are still to come.
        if (exchange.mResponse.status >= 200) exchange.headersEnded_internal();
    } else if (size_t colon = line.find(':'); colon != std::string::npos) {
        // Split at the first colon, so a value with colons of its own, such as a Location URL,
        // stays whole.
        exchange.mResponse.headers.push_back({trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1))});
    }
    return size * count;
}

// Sorts the response once its headers are complete: one to follow, one to answer with credentials,
// one past the redirect limit, or one for the caller. A redirect status without a Location is an
// ordinary response and is delivered.
void Exchange::headersEnded_internal() {
    mHeadersEnded = true;
    long status = mResponse.status;
    std::string length = header_internal("Content-Length");
    mResponse.expectedLength = length.empty() ? -1 : strtoll(length.c_str(), nullptr, 10);
    bool redirect = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
                    !header_internal("Location").empty();
    std::string challenge = header_internal("WWW-Authenticate");
    bool basic = strncasecmp(challenge.c_str(), "Basic", 5) == 0;
    mFollowable = redirect && mMayRedirect;
    mWillAnswerChallenge = status == 401 && basic && mMayAnswerChallenge;
    // A redirect past the limit is an error, not a response to deliver.
    mOverLimit = redirect && !mMayRedirect;
    mHeld = mFollowable || mWillAnswerChallenge || mOverLimit;
    if (!mHeld && mCallbacks.onResponse) mCallbacks.onResponse(mResponse);
}

size_t Exchange::onBody(char* data, size_t size, size_t count, void* self) {
    Exchange& exchange = *static_cast<Exchange*>(self);
    size_t bytes = size * count;
    // The full count has to be returned even though the bytes are dropped, since libcurl takes a
    // smaller one as a failed write.
    if (exchange.mHeld) return bytes;
    // Checked before delivery, so the caller never gets more than maxBytes: with a bound of 100
    // and 90 received, a piece of 20 is refused whole. A negative maxBytes sets no bound. When an
    // encoding was asked for, the bytes counted here are the decoded ones.
    if (exchange.mRequest.maxBytes >= 0 && exchange.mReceived + static_cast<int64_t>(bytes) > exchange.mRequest.maxBytes) {
        exchange.mTooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    exchange.mReceived += static_cast<int64_t>(bytes);
    if (exchange.mCallbacks.onData) exchange.mCallbacks.onData(data, bytes);
    if (exchange.mCallbacks.onProgress) exchange.mCallbacks.onProgress(exchange.mReceived, exchange.mResponse.expectedLength);
    return bytes;
}

int Exchange::onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    Exchange& exchange = *static_cast<Exchange*>(self);
    // Movement in either direction counts as progress, so a long upload is not taken for a stall.
    if (downloaded + uploaded != exchange.mLastMoved) {
        exchange.mLastMoved = downloaded + uploaded;
        exchange.mLastActivity = std::chrono::steady_clock::now();
    }
    if (exchange.mCancel && exchange.mCancel->load()) exchange.mCancelled = true;
    // Any value but 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return exchange.mCancelled ? 1 : 0;
}

// Seconds from the transfer's start the body may take at the request's
// pace; 0: no such deadline. Before the answer's headers (or with no length
// announced) the bound on the body is its size.
double Exchange::paceDeadline_internal() const {
    const HttpRequest::Pace& pace = mRequest.pace;
    if (pace.minBytesPerSecond <= 0.0) return 0.0;
    // Starts from the size the request allows; a shorter announced length can only tighten it.
    // With a base of 10 seconds and 1000 bytes per second, 50000 allowed bytes give 60 seconds,
    // and a Content-Length of 20000 brings that down to 30. The length of a held response is
    // passed over, because it describes a redirect's or challenge's own body. If neither size is
    // known there is no deadline.
    int64_t size = pace.bytes;
    if (mHeadersEnded && !mHeld && mResponse.expectedLength >= 0 && (size < 0 || mResponse.expectedLength < size))
        size = mResponse.expectedLength;
    if (size < 0) return 0.0;
    return pace.baseSeconds + static_cast<double>(size) / pace.minBytesPerSecond;
}

// The easy handle runs inside a multi handle so that the wait for socket
// activity wakes every 50 ms to look at the cancel flag and the time since
// the last progress: a stalled server sends nothing that would call the
// progress callback sooner.
CURLcode Exchange::run(CURL* easy) {
    CURLM* multi = curl_multi_init();
    curl_multi_add_handle(multi, easy);
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        curl_multi_perform(multi, &running);
        // Looked at before the cancel flag and the deadlines, so a transfer that has just ended
        // keeps its own result.
        if (!running) break;
        if (mCancel && mCancel->load()) {
            mCancelled = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        double idle = std::chrono::duration<double>(std::chrono::steady_clock::now() - mLastActivity).count();
        // Measured from the last moved byte; the deadline below is measured from the start of the
        // whole transfer instead, so a steady but slow trickle passes this check and is stopped by
        // that one.
        if (mNoProgressSeconds > 0.0 && idle > mNoProgressSeconds) {
            mStalled = true;
            break;
        }
        const double deadline = paceDeadline_internal();
        if (deadline > 0.0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - mTransferStart).count() > deadline) {
            mStalled = true;
            break;
        }
        // Returns as soon as a socket is active, and after 50 ms at the latest.
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    int left = 0;
    // The easy handle's result comes only as a message on the multi handle. After a break for a
    // cancel or a stall there is no such message, so the result set by hand stands.
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    if (mStalled) result = CURLE_OPERATION_TIMEDOUT;
    // The easy handle must leave the multi handle before either is cleaned up; the easy handle
    // itself still belongs to Transfer::run().
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    return result;
}

// Logs the headers sent and received, after redact() has gone over them; bodies and TLS records
// are passed over. The settings are read on each call, so a changed list of secret fields takes
// effect in a running transfer.
int onTrace(CURL*, curl_infotype type, char* data, size_t size, void*) {
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN) return 0;
    HttpSettings settings = HttpClient::settings();
    std::string text = HttpClient::redact(std::string(data, size), settings.secretFields);
    ServiceLog::log("HttpClient", "%s %s", type == CURLINFO_HEADER_OUT ? ">" : "<", trimmed(text).c_str());
    return 0;
}

struct CurlSlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct CurlEasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

class Transfer {
public:
    Transfer(const HttpRequest& request, const HttpCallbacks& callbacks, const std::atomic<bool>* cancel)
        : mRequest(request),
          mCallbacks(callbacks),
          mCancel(cancel),
          mStart(std::chrono::steady_clock::now()),
          mCAFile(HttpClient::settings().caFile) {}

    HttpResult run(const HttpHeaders& defaultHeaders);

private:
    bool checkUrl_internal(const std::string& url, HttpResult& result);
    void configure_internal(CURL* easy, const Attempt& attempt, curl_slist* headers, Exchange& exchange);
    curl_slist* headerList_internal(const Attempt& attempt);
    bool redirect_internal(const Exchange& exchange, Attempt& attempt, HttpResult& result);
    long remainingMilliseconds_internal() const;

    const HttpRequest& mRequest;
    const HttpCallbacks& mCallbacks;
    const std::atomic<bool>* mCancel;
    std::chrono::steady_clock::time_point mStart;
    // Read once: the transfer keeps one trust for all its redirects.
    std::string mCAFile;
    int mRedirects = 0;
    // Counted over the whole transfer, like mRedirects, and not set back when a redirect leads to
    // another URL.
    int mCredentialTries = 0;
};

// Run for the first URL and again for every redirect target. Plain http passes only to a loopback
// host or to one listed in plainHttpHosts, compared without regard to case; a refusal fills in the
// error and message.
bool Transfer::checkUrl_internal(const std::string& url, HttpResult& result) {
    UrlParts parts;
    if (!parseUrl(url, parts) || !(sameName(parts.scheme, "http") || sameName(parts.scheme, "https"))) {
        result.error = HttpError::UnsupportedURL;
        result.message = "only http and https URLs are fetched";
        return false;
    }
    if (sameName(parts.scheme, "http") && !HttpClient::isLoopbackHost(parts.host)) {
        HttpSettings settings = HttpClient::settings();
        bool listed = std::any_of(settings.plainHttpHosts.begin(), settings.plainHttpHosts.end(),
                                  [&](const std::string& host) { return sameName(host, parts.host); });
        if (!listed) {
            result.error = HttpError::UnsupportedURL;
            result.message = "plain http to " + parts.host + " is not allowed";
            return false;
        }
    }
    return true;
}

// The caller owns the list and has to free it. curl_slist_append() copies each text, so the
// temporary strings built here may go at once.
curl_slist* Transfer::headerList_internal(const Attempt& attempt) {
    curl_slist* list = nullptr;
    for (const HttpHeader& header : attempt.headers) {
        // The answer to a challenge replaces any Authorization the request carried.
        if (attempt.sendCredentials && sameName(header.name, "Authorization")) continue;
        list = curl_slist_append(list, (header.name + ": " + header.value).c_str());
    }
    // Tied to the method, so the type goes away together with the body when a redirect turns a
    // POST into a GET.
    if (attempt.method == "POST" && !mRequest.contentType.empty())
        list = curl_slist_append(list, ("Content-Type: " + mRequest.contentType).c_str());
    // The body goes at once; the server's go-ahead would only cost a round trip.
    list = curl_slist_append(list, "Expect:");
    if (attempt.sendCredentials) {
        std::string token = Crypto::base64Encode(mRequest.username + ":" + mRequest.password);
        list = curl_slist_append(list, ("Authorization: Basic " + token).c_str());
    }
    return list;
}

// What is left of one time budget shared by all rounds. libcurl reads 0 as no limit, so 0 is
// returned only when the request sets none, and a spent budget gives 1: of 30 seconds, 29.5 spent
// leave 500 ms, and 31 spent leave 1 ms.
long Transfer::remainingMilliseconds_internal() const {
    if (mRequest.timeoutSeconds <= 0.0) return 0;
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    return std::max(1L, static_cast<long>(std::ceil((mRequest.timeoutSeconds - spent) * 1000.0)));
}

void Transfer::configure_internal(CURL* easy, const Attempt& attempt, curl_slist* headers, Exchange& exchange) {
    curl_easy_setopt(easy, CURLOPT_URL, attempt.url.c_str());
    // Keeps libcurl from using signals for its timeouts, which would not do in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl must not follow redirects itself: each target has to pass redirect_internal() and
    // checkUrl_internal() first.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 asks that the certificate match the host name, on top of the check of its chain
    // above.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!mCAFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, mCAFile.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // Tells libcurl that no body follows, so it does not wait for the one a Content-Length
    // announces.
    if (attempt.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (attempt.method == "POST") {
        // libcurl keeps this pointer and does not copy the body, so the request must stay
        // unchanged until the exchange ends. The size is given separately, which lets the body
        // hold zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, mRequest.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(mRequest.body.size()));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    // A request that offers an encoding gets its body decoded, so callers
    // always see the bytes the resource holds.
    for (const HttpHeader& header : attempt.headers)
        if (sameName(header.name, "Accept-Encoding")) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, header.value.c_str());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, remainingMilliseconds_internal());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
    // Progress calls are off by default; without this line onProgress() would not run, and the
    // idle clock would never be set forward.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Exchange::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange);
    if (HttpClient::settings().trace) {
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &onTrace);
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    }
}

// Prepares the attempt for the next round. Every refusal returns before the attempt is touched, so
// a refused redirect leaves it as it was sent.
bool Transfer::redirect_internal(const Exchange& exchange, Attempt& attempt, HttpResult& result) {
    std::string location;
    for (const HttpHeader& header : exchange.mResponse.headers)
        if (sameName(header.name, "Location")) location = header.value;
    std::string target = resolveUrl(attempt.url, location);
    UrlParts from;
    UrlParts to;
    parseUrl(attempt.url, from);
    // A step from https down to http is refused here even when the host is listed for plain http;
    // checkUrl_internal() looks at one URL alone and could not tell.
    if (target.empty() || !parseUrl(target, to) || !(sameName(to.scheme, "http") || sameName(to.scheme, "https")) ||
        (sameName(from.scheme, "https") && sameName(to.scheme, "http"))) {
        result.error = HttpError::RedirectRefused;
        result.message = "redirect to \"" + location + "\" refused";
        return false;
    }
    // Another port or scheme of the same host is another service.
    UrlParts first;
    // Compared with the URL first asked for, not with the last hop, so a chain of redirects cannot
    // drift away step by step.
    if (mRequest.redirectsStayOnHost && (!parseUrl(mRequest.url, first) || !sameOrigin(first, to))) {
        result.error = HttpError::RedirectRefused;
        result.message = "redirect to \"" + location + "\" refused: not the host and port asked";
        return false;
    }
    if (!sameOrigin(from, to)) {
        // Credentials belong to the origin that asked for them.
        attempt.credentialsAllowed = false;
        attempt.sendCredentials = false;
        attempt.headers.erase(std::remove_if(attempt.headers.begin(), attempt.headers.end(),
                                             [](const HttpHeader& h) { return sameName(h.name, "Authorization"); }),
                              attempt.headers.end());
    }
    long status = exchange.mResponse.status;
    // A POST answered with 301, 302 or 303 goes on as a GET without its body, while 307 and 308
    // keep the method and send the body again.
    if (status == 303 || ((status == 301 || status == 302) && attempt.method == "POST")) attempt.method = "GET";
    attempt.url = target;
    ++mRedirects;
    return true;
}

HttpResult Transfer::run(const HttpHeaders& defaultHeaders) {
    HttpResult result;
    Attempt attempt;
    attempt.url = mRequest.url;
    attempt.method = mRequest.method;
    attempt.headers = defaultHeaders;
    // The request's own headers win: one with the same name replaces the default in its place, and
    // others are added at the end.
    for (const HttpHeader& header : mRequest.headers) {
        auto same = std::find_if(attempt.headers.begin(), attempt.headers.end(),
                                 [&](const HttpHeader& h) { return sameName(h.name, header.name); });
        if (same != attempt.headers.end()) *same = header;
        else attempt.headers.push_back(header);
    }
    for (;;) {
        if (!checkUrl_internal(attempt.url, result)) return result;
        Exchange exchange(mRequest, mCallbacks, mCancel, mStart);
        // At most two answers go out. A server that keeps refusing sees three requests: one
        // without credentials and two with them. The third 401 is no longer held back, so it
        // reaches the caller's callbacks.
        exchange.mMayAnswerChallenge = attempt.credentialsAllowed && !mRequest.username.empty() && mCredentialTries < 2;
        exchange.mMayRedirect = mRedirects < HttpClient::kMaxRedirects;
        std::unique_ptr<CURL, CurlEasyFree> easy(curl_easy_init());
        // libcurl does not copy the header list, so it has to live until run() has returned; it is
        // freed at the end of the round together with the easy handle.
        std::unique_ptr<curl_slist, CurlSlistFree> headers(headerList_internal(attempt));
        configure_internal(easy.get(), attempt, headers.get(), exchange);
        CURLcode code = exchange.run(easy.get());
        result.response = exchange.mResponse;
        result.response.url = attempt.url;
        result.bytesReceived = exchange.mReceived;
        // Set from the flag, so a cancel is reported as one whatever code libcurl ended with.
        if (exchange.mCancelled) code = CURLE_ABORTED_BY_CALLBACK;
        result.error = exchange.mTooLarge ? HttpError::TooLarge : errorOf(code);
        if (code != CURLE_OK) {
            result.message = exchange.mTooLarge ? "body longer than the bound" : curl_easy_strerror(code);
            return result;
        }
        if (exchange.mFollowable) {
            if (!redirect_internal(exchange, attempt, result)) return result;
        } else if (exchange.mOverLimit) {
            // This response was held back, so the caller's callbacks saw nothing of it; only the
            // result tells of it.
            result.error = HttpError::TooManyRedirects;
            result.message = "more than 5 redirects";
            return result;
        } else if (exchange.mWillAnswerChallenge) {
            ++mCredentialTries;
            attempt.sendCredentials = true;
        } else {
            // A 401 counts as refused credentials only after two answers were sent. Without a user
            // name, or with a challenge other than Basic, it is returned as an ordinary response
            // with no error.
            if (result.response.status == 401 && mCredentialTries >= 2) {
                result.error = HttpError::AuthenticationRefused;
                result.message = "credentials refused";
            }
            return result;
        }
    }
}

}  // namespace

void HttpClient::setSettings(const HttpSettings& settings) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gSettings = settings;
}

HttpSettings HttpClient::settings() {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return gSettings;
}

// curl_global_init() should run once, before other libcurl calls. The constructor comes through
// here, and call_once makes clients built on other threads wait until it is done.
void HttpClient::initialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpClient::HttpClient() { initialiseLibrary(); }

// Blocks until the transfer ends. A cancel is the caller's own doing and is not logged as a
// failure.
HttpResult HttpClient::perform(const HttpRequest& request, const HttpCallbacks& callbacks,
                               const std::atomic<bool>* cancel) const {
    HttpResult result = Transfer(request, callbacks, cancel).run(mDefaultHeaders);
    if (result.error != HttpError::None && result.error != HttpError::Cancelled)
        ServiceLog::log("HttpClient", "%s %s failed: %s", request.method.c_str(), request.url.c_str(),
                        result.message.c_str());
    return result;
}

bool HttpClient::isLoopbackHost(const std::string& host) {
    if (sameName(host, "localhost") || host == "::1" || host == "[::1]") return true;
    unsigned a = 0, b = 0, c = 0, d = 0;
    char extra = 0;
    return sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) == 4 && a == 127 && b < 256 && c < 256 && d < 256;
}

// Works line by line, each with its line break kept. In a secret header everything after the colon
// is replaced, so "Cookie: a=b" becomes "Cookie: ***"; elsewhere only the values of the named
// fields are.
std::string HttpClient::redact(const std::string& text, const std::vector<std::string>& secretFields) {
    static const char* kSecretHeaders[] = {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"};
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        start = end == std::string::npos ? text.size() : end + 1;
        size_t colon = line.find(':');
        for (const char* name : kSecretHeaders)
            if (colon != std::string::npos && sameName(trimmed(line.substr(0, colon)), name))
                line = line.substr(0, colon) + ": ***" + line.substr(line.find_last_not_of("\r\n") + 1);
        for (const std::string& field : secretFields) {
            for (size_t at = line.find(field + "="); at != std::string::npos; at = line.find(field + "=", at + 1)) {
                // The name has to begin the line or follow a separator, so that the field "key"
                // does not match inside "monkey=1".
                bool boundary = at == 0 || strchr("?&; \t", line[at - 1]) != nullptr;
                if (!boundary) continue;
                size_t valueStart = at + field.size() + 1;
                // The value ends at the next separator or at the end of the line: "?token=abc&x=1"
                // becomes "?token=***&x=1".
                size_t valueEnd = line.find_first_of("& \t\r\n;", valueStart);
                line.replace(valueStart, (valueEnd == std::string::npos ? line.size() : valueEnd) - valueStart, "***");
            }
        }
        out += line;
    }
    return out;
}

const char* HttpClient::errorName(HttpError error) {
    switch (error) {
        case HttpError::None: return "none";
        case HttpError::Cancelled: return "cancelled";
        case HttpError::TimedOut: return "timed out";
        case HttpError::CannotConnect: return "cannot connect";
        case HttpError::SecureConnectionFailed: return "secure connection failed";
        case HttpError::UnsupportedURL: return "unsupported URL";
        case HttpError::TooManyRedirects: return "too many redirects";
        case HttpError::RedirectRefused: return "redirect refused";
        case HttpError::TooLarge: return "too large";
        case HttpError::AuthenticationRefused: return "authentication refused";
        case HttpError::NetworkFailure: return "network failure";
    }
    // Reached by a value that no case above names. The texts are string literals, so the caller
    // must not free them.
    return "unknown";
}

}  // namespace Tovik
