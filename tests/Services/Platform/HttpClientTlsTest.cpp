/*
 * Sends the same GET to a local TLS server twice, changing only which authority the client trusts,
 * and checks error, status and body against a table. The settings belong to the HttpClient class
 * and not to one client, so a fresh client made after setSettings works with the new ones. For the
 * same reason the test has to put the old settings back at its end.
 */
#include "Platform/HttpClient.h"

#include "support/TempDir.h"
#include "support/TlsTestServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using Tovik::HttpCallbacks;
using Tovik::HttpClient;
using Tovik::HttpError;
using Tovik::HttpRequest;
using Tovik::HttpResult;
using Tovik::HttpSettings;

namespace {

using TestSupport::UntrustedServer;

}  // namespace

// Peers are always verified: the server of an unknown authority is refused,
// and the same request goes through once that authority is the one the
// settings trust. There is no switch that skips the check.
TEST(HttpClientTlsTest, AnUntrustedServerIsRefusedAndAcceptedWithItsAuthority) {
    UntrustedServer server;
    server.routes = [](httplib::SSLServer& routes) {
        routes.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    };
    ASSERT_TRUE(server.start());
    // Each case starts from this copy, so a caFile set for one case does not carry over into the
    // next.
    const HttpSettings saved = HttpClient::settings();
    struct Case {
        const char* name;
        bool trustTheAuthority;
        HttpError error;
        long status;
        const char* body;
    };
    const Case cases[] = {
        {.name = "system authorities", .trustTheAuthority = false, .error = HttpError::SecureConnectionFailed,
         .status = 0, .body = ""},
        {.name = "the test's authority", .trustTheAuthority = true, .error = HttpError::None, .status = 200,
         .body = "hi"},
    };
    for (const Case& c : cases) {
        HttpSettings settings = saved;
        if (c.trustTheAuthority) settings.caFile = server.caFile;
        HttpClient::setSettings(settings);
        HttpRequest request;
        request.url = server.url("/hello");
        std::string body;
        HttpCallbacks callbacks;
        // Appending by size keeps the body whole even if it is delivered in several pieces.
        callbacks.onData = [&](const char* bytes, size_t size) { body.append(bytes, size); };
        HttpResult result = HttpClient().perform(request, callbacks);
        // These are EXPECTs because a failing ASSERT would return here and skip the setSettings
        // that restores the saved settings.
        EXPECT_EQ(result.error, c.error) << c.name << ": " << result.message;
        EXPECT_EQ(result.response.status, c.status) << c.name;
        EXPECT_EQ(body, c.body) << c.name;
    }
    HttpClient::setSettings(saved);
}
