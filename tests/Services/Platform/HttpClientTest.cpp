/*
 * Runs HttpClient against real HTTP servers on the loopback interface and checks what reaches the
 * caller. The fixture registers its routes before it starts the server; tests add their own
 * routes, perform a request, and compare the result with what a Received collected from the
 * callbacks. Slow routes wait on a shared Stall, which teardown releases so that no handler holds
 * up the end of a test. Timing checks leave room on both sides but stay well below the time the
 * server would stall. Settings belong to the whole process, so tests that change them put them
 * back.
 */
#include "Platform/Crypto.h"
#include "Platform/HttpClient.h"

#include "ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using Tovik::Crypto;
using Tovik::HttpCallbacks;
using Tovik::HttpClient;
using Tovik::HttpError;
using Tovik::HttpHeaders;
using Tovik::HttpRequest;
using Tovik::HttpResponse;
using Tovik::HttpResult;
using TestSupport::LoopbackServer;
using TestSupport::patternBody;

namespace {

// Uses the steady clock, so a change of the system time cannot disturb the measured spans.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What one transfer handed to its callbacks.
struct Received {
    int responses = 0;
    HttpResponse response;
    std::string body;
    int chunks = 0;
    std::vector<std::pair<int64_t, int64_t>> progress;

    // The callbacks keep a pointer to this object, so it must stay in place until perform has
    // returned.
    HttpCallbacks callbacks() {
        HttpCallbacks c;
        c.onResponse = [this](const HttpResponse& r) {
            ++responses;
            response = r;
        };
        c.onData = [this](const char* bytes, size_t size) {
            body.append(bytes, size);
            ++chunks;
        };
        c.onProgress = [this](int64_t got, int64_t expected) { progress.emplace_back(got, expected); };
        return c;
    }
};

// Lets a handler that stalls end as soon as the test is done with it.
struct Stall {
    // Atomic because the test's thread sets it while handlers read it on threads of the server.
    std::atomic<bool> released{false};
    void wait(double seconds) {
        auto start = std::chrono::steady_clock::now();
        while (!released && secondsSince(start) < seconds) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(patternBody(200000), "application/octet-stream");
        });
        server.server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            // Called again and again with the number of bytes sent so far: three parts of 30,000,
            // then done at 90,000. No length is announced, so the client cannot know the total.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 90000) {
                    sink.done();
                    return true;
                }
                std::string part = patternBody(90000).substr(offset, 30000);
                return sink.write(part.data(), part.size());
            });
        });
        server.server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(patternBody(50000), "text/plain");
        });
        // Echoes two request headers, so a test can see from the body what was really sent.
        server.server.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent") + "|" + req.get_header_value("X-Application"), "text/plain");
        });
        server.server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            // Holds back the whole response, headers included, unlike /trickle, which sends its
            // headers and a first chunk before it falls silent.
            stall.wait(5.0);
            res.set_content("late", "text/plain");
        });
        server.server.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                if (offset > 0) stall.wait(5.0);  // one chunk, then silence
                // Returning false ends the response at once when the test has released the stall,
                // so nothing more is sent to a client that has gone.
                return !stall.released && sink.write("first chunk", 11);
            });
        });
        // Counts requests, and apart from them those with credentials, so a test can tell a first
        // try without a password from the answers to a challenge.
        server.server.Get("/private", [this](const httplib::Request& req, httplib::Response& res) {
            ++privateRequests;
            if (req.has_header("Authorization")) ++privateWithCredentials;
            if (req.get_header_value("Authorization") == "Basic " + Crypto::base64Encode("puffkin:fluid")) {
                res.set_content("secret", "text/plain");
                return;
            }
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"tovik\"");
            res.set_content("who are you", "text/plain");
        });
        server.start();
    }
    // Runs before the members are destroyed, so handlers still waiting return while the fixture is
    // whole.
    void TearDown() override { stall.released = true; }

    HttpRequest get(const std::string& path) {
        HttpRequest request;
        request.url = server.url(path);
        return request;
    }

    Stall stall;
    std::atomic<int> privateRequests{0};
    std::atomic<int> privateWithCredentials{0};
    // Declared last and so destroyed first: its handlers use the stall and the counters above,
    // which must outlive it.
    LoopbackServer server;
};

}  // namespace

TEST_F(HttpClientTest, StreamsBodiesWithAndWithoutContentLength) {
    struct Case {
        const char* path;
        size_t size;
        // The length the server announces, or -1 when it announces none.
        int64_t expected;
    };
    const Case cases[] = {{.path = "/big", .size = 200000, .expected = 200000},
                          {.path = "/chunked", .size = 90000, .expected = -1}};
    for (const Case& c : cases) {
        Received got;
        HttpResult result = HttpClient().perform(get(c.path), got.callbacks());
        EXPECT_EQ(result.error, HttpError::None) << c.path;
        EXPECT_EQ(got.responses, 1) << c.path;
        EXPECT_EQ(got.response.status, 200) << c.path;
        EXPECT_EQ(got.response.expectedLength, c.expected) << c.path;
        EXPECT_EQ(got.body, patternBody(c.size)) << c.path;
        EXPECT_GT(got.chunks, 1) << c.path;
        // One progress report for each chunk of data, no more and no fewer.
        ASSERT_EQ(got.progress.size(), static_cast<size_t>(got.chunks)) << c.path;
        // The last report carries the full count, with the expected length still -1 for the
        // chunked body.
        EXPECT_EQ(got.progress.back(), std::make_pair(static_cast<int64_t>(c.size), c.expected)) << c.path;
        EXPECT_EQ(result.bytesReceived, static_cast<int64_t>(c.size)) << c.path;
    }
}

TEST_F(HttpClientTest, RequestHeadersReplaceDefaultsOfTheSameName) {
    HttpClient client;
    client.setDefaultHeaders({{"User-Agent", "default agent"}, {"X-Application", "Tovik"}});
    HttpRequest request = get("/headers");
    // Written in lower case on purpose: header names compare without regard to case, so this
    // replaces User-Agent, while X-Application keeps its default.
    request.headers = {{"user-agent", "own agent"}};
    Received got;
    client.perform(request, got.callbacks());
    EXPECT_EQ(got.body, "own agent|Tovik");
}

TEST_F(HttpClientTest, PostsMultipartBytesExactly) {
    const std::string boundary = "tovik-boundary-0123";
    // Holds a line that looks like a boundary, a zero byte and a byte above 127, any of which
    // would be damaged if the body were handled as text.
    const char rawFile[] = "line one\r\n--not-a-boundary\r\n\0\x01\xfe";
    // Takes the size from the array, because a length found by searching for the end would stop at
    // the zero byte inside. The 1 taken off is the terminator of the literal.
    const std::string fileBytes(rawFile, sizeof(rawFile) - 1);
    std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"event\"\r\n\r\nlevel_won\r\n";
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"log\"; filename=\"log.bin\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n" + fileBytes + "\r\n--" + boundary + "--\r\n";
    std::string contentLength;
    std::string event;
    httplib::MultipartFormData file;
    server.server.Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
        contentLength = req.get_header_value("Content-Length");
        event = req.get_file_value("event").content;
        file = req.get_file_value("log");
        res.set_content("ok", "text/plain");
    });
    HttpRequest request = get("/form");
    request.method = "POST";
    request.body = body;
    request.contentType = "multipart/form-data; boundary=" + boundary;
    Received got;
    HttpResult result = HttpClient().perform(request, got.callbacks());
    EXPECT_EQ(result.response.status, 200);
    // Measured on the server's side: the announced length must count the bytes past the embedded
    // zero as well.
    EXPECT_EQ(contentLength, std::to_string(body.size()));
    EXPECT_EQ(event, "level_won");
    EXPECT_EQ(file.filename, "log.bin");
    EXPECT_EQ(file.content_type, "application/octet-stream");
    EXPECT_EQ(file.content, fileBytes);
}

TEST_F(HttpClientTest, OfferedEncodingIsDecoded) {
    HttpRequest request = get("/text");
    // The caller asks for gzip itself and must still receive plain bytes.
    request.headers.push_back({"Accept-Encoding", "gzip"});
    Received got;
    HttpResult result = HttpClient().perform(request, got.callbacks());
    ASSERT_EQ(result.error, HttpError::None) << result.message;
    bool compressed = false;
    // The header stays visible to the caller although the body has been decoded. Without this
    // check the test would also pass if the server had sent the text uncompressed.
    for (const auto& header : got.response.headers) compressed = compressed || header.name == "Content-Encoding";
    EXPECT_TRUE(compressed) << "the server compressed the body";
    EXPECT_EQ(got.body, patternBody(50000));
}

TEST_F(HttpClientTest, HeadGetsHeadersAndNoBody) {
    HttpRequest request = get("/big");
    request.method = "HEAD";
    Received got;
    HttpResult result = HttpClient().perform(request, got.callbacks());
    EXPECT_EQ(result.error, HttpError::None);
    EXPECT_EQ(got.response.status, 200);
    // HEAD still reports the length a GET would have, though no data callback runs.
    EXPECT_EQ(got.response.expectedLength, 200000);
    EXPECT_EQ(got.chunks, 0);
}

TEST_F(HttpClientTest, StalledServersTimeOut) {
    struct Case {
        const char* name;
        const char* path;
        double total;
        double noProgress;
    };
    // 0 switches a limit off, so each case leaves only one that can end the transfer. A negative
    // no-progress time falls back to the settings of the process.
    const Case cases[] = {
        {.name = "total time", .path = "/stall", .total = 1.0, .noProgress = 0.0},
        {.name = "no progress after the first chunk", .path = "/trickle", .total = 0.0, .noProgress = 1.0},
        // A request that asks for no time of its own takes the process's.
        {.name = "the process's no-progress time", .path = "/trickle", .total = 0.0, .noProgress = -1.0},
    };
    // Kept so that the shorter time applies only to the case that needs it, and the other cases
    // run with the settings they found.
    const Tovik::HttpSettings saved = HttpClient::settings();
    Tovik::HttpSettings oneSecond = saved;
    oneSecond.noProgressSeconds = 1.0;
    for (const Case& c : cases) {
        HttpRequest request = get(c.path);
        request.timeoutSeconds = c.total;
        request.noProgressSeconds = c.noProgress;
        HttpClient::setSettings(c.noProgress < 0.0 ? oneSecond : saved);
        auto start = std::chrono::steady_clock::now();
        HttpResult result = HttpClient().perform(request, HttpCallbacks());
        double took = secondsSince(start);
        // Restored before the checks, so a failing case cannot pass its settings on to the next.
        HttpClient::setSettings(saved);
        EXPECT_EQ(result.error, HttpError::TimedOut) << c.name;
        EXPECT_GE(took, 0.9) << c.name;
        // Far below the 5 seconds a handler stalls, so a client that simply waited for the server
        // would fail here.
        EXPECT_LT(took, 2.5) << c.name;
    }
}

// A body that keeps arriving a byte at a time never trips the no-progress
// time: a deadline that grows with its size (the announced length, or the
// caller's bound without one) ends it; a body that keeps the pace is whole.
TEST_F(HttpClientTest, ATrickleEndsAtADeadlineScaledToItsSize) {
    // Sends the first byte at once and then one every 0.2 seconds, about 5 a second, so 100 bytes
    // would take some 20 seconds.
    auto drip = [this](size_t offset, httplib::DataSink& sink) {
        if (offset > 0) stall.wait(0.2);
        return !stall.released && sink.write("d", 1);
    };
    server.server.Get("/drip-announced", [drip](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100, "application/octet-stream",
                                 [drip](size_t offset, size_t, httplib::DataSink& sink) { return drip(offset, sink); });
    });
    server.server.Get("/drip", [drip](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", drip);
    });
    // The deadline is 0.5 seconds plus the size divided by 100. With 100 bytes announced that is
    // 1.5 seconds, although the bound of 1,000 would allow 10.5, so the announced length wins.
    // With none announced, the bound of 200 gives 2.5 seconds. The last case announces 200,000
    // bytes and finishes long before its deadline.
    struct Case {
        const char* name;
        const char* path;
        int64_t bound;
        HttpError error;
        double atLeast;  // seconds
        double below;
    };
    // Half a second to spare and 100 bytes a second.
    const Case cases[] = {
        {.name = "100 bytes announced", .path = "/drip-announced", .bound = 1000, .error = HttpError::TimedOut,
         .atLeast = 1.4, .below = 2.4},
        {.name = "none announced, a bound of 200", .path = "/drip", .bound = 200, .error = HttpError::TimedOut,
         .atLeast = 2.4, .below = 3.4},
        {.name = "200,000 bytes at once", .path = "/big", .bound = -1, .error = HttpError::None, .atLeast = 0.0,
         .below = 2.0},
    };
    for (const Case& c : cases) {
        HttpRequest request = get(c.path);
        // Turned off so that only the pace can end the transfer.
        request.noProgressSeconds = 0.0;
        request.pace = {.baseSeconds = 0.5, .minBytesPerSecond = 100.0, .bytes = c.bound};
        auto start = std::chrono::steady_clock::now();
        HttpResult result = HttpClient().perform(request, HttpCallbacks());
        double took = secondsSince(start);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_GE(took, c.atLeast) << c.name;
        EXPECT_LT(took, c.below) << c.name;
    }
}

TEST_F(HttpClientTest, CancellationStopsAStalledTransferPromptly) {
    std::atomic<bool> cancel{false};
    std::atomic<bool> firstData{false};
    HttpCallbacks callbacks;
    callbacks.onData = [&](const char*, size_t) { firstData = true; };
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&] {
        while (!firstData) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Gives the transfer time to go quiet after its first chunk, so the cancellation has to be
        // noticed while no data arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Written before the flag is set, so once perform has seen the flag, the time can be read
        // on the test's thread.
        cancelledAt = std::chrono::steady_clock::now();
        cancel = true;
    });
    HttpResult result = HttpClient().perform(get("/trickle"), callbacks, &cancel);
    double afterCancel = secondsSince(cancelledAt);
    canceller.join();
    EXPECT_EQ(result.error, HttpError::Cancelled);
    // The handler would stay silent for up to 5 seconds; half a second shows that the flag is
    // looked at during the wait and not only when data comes in.
    EXPECT_LT(afterCancel, 0.5);
}

// The first request goes out without credentials and is answered with 401. The right password then
// succeeds: 2 requests, 1 with credentials. The wrong one is sent twice and refused twice: 3
// requests, 2 with credentials, after which the client gives up.
TEST_F(HttpClientTest, BasicCredentialsAnswerAChallengeAndAreDroppedAfterTwoRefusals) {
    struct Case {
        const char* password;
        long status;
        HttpError error;
        const char* body;
        int requests;
        int withCredentials;
    };
    const Case cases[] = {
        {.password = "fluid", .status = 200, .error = HttpError::None, .body = "secret", .requests = 2, .withCredentials = 1},
        {.password = "wrong", .status = 401, .error = HttpError::AuthenticationRefused, .body = "who are you", .requests = 3,
         .withCredentials = 2},
    };
    for (const Case& c : cases) {
        // Reset because both cases run against the same server and the counts are compared
        // exactly.
        privateRequests = 0;
        privateWithCredentials = 0;
        HttpRequest request = get("/private");
        request.username = "puffkin";
        request.password = c.password;
        Received got;
        HttpResult result = HttpClient().perform(request, got.callbacks());
        EXPECT_EQ(result.response.status, c.status) << c.password;
        EXPECT_EQ(result.error, c.error) << c.password;
        EXPECT_EQ(got.body, c.body) << c.password;  // answered challenges are not shown
        EXPECT_EQ(got.responses, 1) << c.password;
        EXPECT_EQ(privateRequests.load(), c.requests) << c.password;
        EXPECT_EQ(privateWithCredentials.load(), c.withCredentials) << c.password;
    }
}

TEST_F(HttpClientTest, RedirectsKeepAuthorizationOnlyWithinTheOrigin) {
    // The same host on another port, which is enough to make it a different origin.
    LoopbackServer other;
    // A value no request would send, so a handler that never ran is not mistaken for one that saw
    // no header.
    std::string seenOther = "unset";
    other.server.Get("/landing", [&](const httplib::Request& req, httplib::Response& res) {
        seenOther = req.get_header_value("Authorization");
        res.set_content("other", "text/plain");
    });
    other.start();
    std::string seenHere = "unset";
    server.server.Get("/landing", [&](const httplib::Request& req, httplib::Response& res) {
        seenHere = req.get_header_value("Authorization");
        res.set_content("here", "text/plain");
    });
    server.server.Get("/to-other", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(other.url("/landing")); });
    server.server.Get("/to-here", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/landing", 307); });
    server.server.Get(R"(/loop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // Each step leads to the next number, so the address at the end tells how many redirects
        // were followed.
        res.set_redirect("/loop/" + std::to_string(std::stoi(req.matches[1]) + 1));
    });
    for (const char* path : {"/to-other", "/to-here"}) {
        HttpRequest request = get(path);
        request.headers = {{"Authorization", "Bearer token"}};
        Received got;
        HttpResult result = HttpClient().perform(request, got.callbacks());
        EXPECT_EQ(result.error, HttpError::None) << path;
        // The redirect itself is not handed to the callbacks; they see only the response it leads
        // to.
        EXPECT_EQ(got.responses, 1) << path;
    }
    EXPECT_EQ(seenOther, "");
    EXPECT_EQ(seenHere, "Bearer token");

    HttpResult loop = HttpClient().perform(get("/loop/0"), HttpCallbacks());
    EXPECT_EQ(loop.error, HttpError::TooManyRedirects);
    // Five redirects are followed, from /loop/0 to /loop/5; the one that /loop/5 answers with is
    // refused, and the result names the last address reached.
    EXPECT_EQ(loop.response.url, server.url("/loop/5"));
}

TEST_F(HttpClientTest, RefusedTransfers) {
    struct Case {
        const char* name;
        std::string url;
        int64_t maxBytes;
        HttpError error;
    };
    // The https case reaches a server that speaks no TLS, so it fails in the handshake. Plain http
    // is accepted for loopback only; a name under .invalid cannot resolve, so UnsupportedURL shows
    // that the address was refused before any lookup.
    const Case cases[] = {
        {.name = "body over the bound", .url = server.url("/big"), .maxBytes = 10000, .error = HttpError::TooLarge},
        {.name = "https to a plain server", .url = "https://127.0.0.1:" + std::to_string(server.port()) + "/big",
         .maxBytes = -1, .error = HttpError::SecureConnectionFailed},
        {.name = "plain http off loopback", .url = "http://services.example.invalid/big", .maxBytes = -1,
         .error = HttpError::UnsupportedURL},
        {.name = "other scheme", .url = "file:///etc/hostname", .maxBytes = -1, .error = HttpError::UnsupportedURL},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        request.url = c.url;
        request.maxBytes = c.maxBytes;
        Received got;
        HttpResult result = HttpClient().perform(request, got.callbacks());
        EXPECT_EQ(result.error, c.error) << c.name;
        // For the case with a bound, what was delivered may not pass it even though the transfer
        // fails; the others must deliver nothing.
        EXPECT_LE(static_cast<int64_t>(got.body.size()), c.maxBytes < 0 ? 0 : c.maxBytes) << c.name;
    }
}

TEST_F(HttpClientTest, TraceLogsHeadersWithSecretsHidden) {
    Tovik::HttpSettings settings;
    settings.trace = true;
    // Names only the query field. Authorization must be hidden without being listed.
    settings.secretFields = {"token"};
    HttpClient::setSettings(settings);
    HttpRequest request = get("/headers?token=hunter2&level=3");
    request.headers = {{"Authorization", "Bearer hunter2"}};
    // The trace goes to stderr, so the capture has to surround the request closely; output of the
    // test itself would end up in the same text.
    testing::internal::CaptureStderr();
    HttpResult result = HttpClient().perform(request, HttpCallbacks());
    std::string trace = testing::internal::GetCapturedStderr();
    // Back to defaults, so tests that run later do not trace.
    HttpClient::setSettings(Tovik::HttpSettings());
    EXPECT_EQ(result.error, HttpError::None);
    EXPECT_NE(trace.find("[HttpClient] > GET /headers?token=***&level=3"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Authorization: ***"), std::string::npos) << trace;
    EXPECT_NE(trace.find("[HttpClient] < HTTP/1.1 200"), std::string::npos) << trace;
    // The same secret was used in the address and in the header, so one search covers both places,
    // wherever else the trace might repeat them.
    EXPECT_EQ(trace.find("hunter2"), std::string::npos) << trace;
}

TEST(HttpClientRedactTest, TraceHidesCredentialsAndSecretFields) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {.text = "Authorization: Basic cHVmZjpmbHVpZA==\r\n", .expected = "Authorization: ***\r\n"},
        {.text = "cookie: session=1\r\nAccept: */*\r\n", .expected = "cookie: ***\r\nAccept: */*\r\n"},
        {.text = "GET /post?user=7&secret=abc&sig=9f HTTP/1.1\r\n", .expected = "GET /post?user=7&secret=***&sig=*** HTTP/1.1\r\n"},
        {.text = "GET /post?nosecret=abc HTTP/1.1\r\n", .expected = "GET /post?nosecret=abc HTTP/1.1\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(HttpClient::redact(c.text, {"secret", "sig"}), c.expected) << c.text;
}
