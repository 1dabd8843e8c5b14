/*
 * Sends configuration requests to a loopback HTTP server and checks what went out and what the
 * delegate heard back. The handler runs on a server thread and stores each request under a mutex,
 * while the tests pump the main queue until a recording delegate has been called. Further tests
 * call the URL builder, the language rule, the address check and the escaping directly, with
 * tables of inputs and exact results.
 */
#include "Platform/MainQueue.h"
#include "ReferralStore/QXNReferralStoreConnectionDelegate.h"
#include "ReferralStore/QXNReferralStoreConnectionManager.h"
#include "ReferralStore/QXNReferralStoreDeviceInfo.h"
#include "ReferralStore/QXNReferralStoreUtility.h"
#include "ReferralStoreTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace Tovik;
using TestSupport::LoopbackServer;

namespace {

// Counts callbacks instead of setting a flag, so a second callback for one request shows up as 2.
// Either outcome ends the pumping, so an unexpected failure still reaches the expectations.
struct Outcome : QXNReferralStoreConnectionDelegate {
    int successes = 0;
    int failures = 0;
    std::string data;
    QXNReferralStoreError error;
    void storeConnectionDidSucceedWithData(QXNReferralStoreConnectionManager&, const std::string& body) override {
        ++successes;
        data = body;
    }
    void storeConnectionDidFailWithError(QXNReferralStoreConnectionManager&, const QXNReferralStoreError& e) override {
        ++failures;
        error = e;
    }
    bool heard() const { return successes + failures > 0; }
};

class ConfigRequestTest : public TestSupport::ReferralStoreTest {
protected:
    void SetUp() override {
        ReferralStoreTest::SetUp();
        server.server.Get(R"(/config.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            ++requests;
            lastTarget = req.target;
            headers.clear();
            for (const auto& [name, value] : req.headers) headers += name + ": " + value + "\n";
            authorization = req.get_header_value("Authorization");
            res.status = replyStatus;
            res.set_content(replyBody, "application/json");
        });
        server.start();
        useServer(server);
    }

    LoopbackServer server;
    std::mutex mutex;
    int requests = 0;
    std::string lastTarget;
    std::string headers;
    std::string authorization;
    int replyStatus = 200;
    std::string replyBody = "{\"offers\":[1,2]}";
};

}  // namespace

TEST_F(ConfigRequestTest, QueryStartsWithAmpersandAndCarriesTheDevice) {
    struct Case {
        const char* name;
        const char* userId;
        const char* appId;
        int pairs;
        const char* product;
    };
    // With a user and an app the query has seven pairs: product_id, referralstore_version, locale,
    // device_pixel_ratio, view_width, view_height and ombrel_id. An empty user drops ombrel_id and
    // leaves six, while an empty app id keeps product_id and fills in com.example.tovik.
    const Case cases[] = {
        {.name = "user and app", .userId = "u42", .appId = "app.one", .pairs = 7, .product = "app.one"},
        {.name = "no user", .userId = "", .appId = "app.one", .pairs = 6, .product = "app.one"},
        {.name = "empty app id", .userId = "u42", .appId = "", .pairs = 7, .product = "com.example.tovik"},
    };
    for (const Case& c : cases) {
        const std::string url = QXNReferralStoreUtility::generateUrlForGcsUrl("https://api.example.com/cfg", c.userId, c.appId);
        // The 29 characters are the 27 of the base address plus ?&, so the first pair follows an
        // ampersand too.
        EXPECT_EQ(url.compare(0, 29, "https://api.example.com/cfg?&"), 0) << c.name << ": " << url;
        int count = 0;
        auto pairs = queryPairs(url, &count);
        EXPECT_EQ(count, c.pairs) << c.name;
        EXPECT_EQ(pairs["product_id"], c.product) << c.name;
        EXPECT_EQ(pairs["referralstore_version"], "01.02.01") << c.name;
        EXPECT_EQ(pairs["locale"], "en-US") << c.name;
        EXPECT_EQ(pairs["device_pixel_ratio"], "2") << c.name;
        EXPECT_EQ(pairs["view_width"], "320") << c.name;
        EXPECT_EQ(pairs["view_height"], "480") << c.name;
        // count() is used because operator[] would create a missing entry and return an empty
        // string, which looks like a key sent with no value.
        EXPECT_EQ(pairs.count("ombrel_id"), c.userId[0] != '\0' ? 1u : 0u) << c.name;
    }
}

TEST(ReferralStoreDeviceInfoTest, LanguageRule) {
    struct Case {
        const char* first;
        const char* locale;
        const char* language;
    };
    // A first language with a region is kept as it is. A bare one gets a hyphen and the locale's
    // country: de with de_AT.UTF-8 gives de-AT. A locale without a country leaves the hyphen at
    // the end, as in fr-, and an empty first language gives en_US even under fr_FR.
    const Case cases[] = {
        {.first = "de-AT", .locale = "", .language = "de-AT"},
        {.first = "de", .locale = "de_AT.UTF-8", .language = "de-AT"},
        {.first = "", .locale = "fr_FR.UTF-8", .language = "en_US"},  // no preferred language
        {.first = "fr", .locale = "C", .language = "fr-"},
        {.first = "en", .locale = "C.UTF-8", .language = "en-"},  // the encoding names no country
        {.first = "pt", .locale = "pt_BR.UTF-8@latin", .language = "pt-BR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXNReferralStoreDeviceInfo::languageFor(c.first, c.locale), c.language) << c.first << " " << c.locale;
}

TEST_F(ConfigRequestTest, AtMost4096CharactersAreSent) {
    const std::string query = QXNReferralStoreUtility::generateUrlForGcsUrl("", "u42", "app.one");
    const std::string stem = server.url("/config/");
    for (size_t total : {size_t(4096), size_t(4097)}) {
        // Address, padding and query add up to total, so the two rounds differ by a single p.
        const std::string base = stem + std::string(total - query.size() - stem.size(), 'p');
        ASSERT_EQ(QXNReferralStoreUtility::generateUrlForGcsUrl(base, "u42", "app.one").size(), total);
        Outcome outcome;
        {
            // The manager is gone before the last pump, so a callback still queued for it would
            // show up in the counts.
            QXNReferralStoreConnectionManager manager;
            manager.fetchConfigDetailForUrl(base, "u42", "app.one", &outcome);
            EXPECT_EQ(manager.started(), total == 4096);
            if (total == 4096) {
                EXPECT_TRUE(pumpUntil([&] { return outcome.heard(); }));
            }
        }
        MainQueue::shared().pump();
        // The longer address is dropped silently: not started, and neither a success nor a failure
        // is reported.
        EXPECT_EQ(outcome.successes, total == 4096 ? 1 : 0) << total;
        EXPECT_EQ(outcome.failures, 0) << total;
    }
    EXPECT_EQ(requests, 1);
}

TEST_F(ConfigRequestTest, StatusTable) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool succeeds;
    };
    // Success takes status 200 and a body that is not empty; the body is handed over unparsed, so
    // plain text passes too. 201 fails even with valid JSON.
    const Case cases[] = {
        {.name = "200 with JSON", .status = 200, .body = "{\"a\":1}", .succeeds = true},
        {.name = "200 with text", .status = 200, .body = "not json at all", .succeeds = true},
        {.name = "empty 200", .status = 200, .body = "", .succeeds = false},
        {.name = "201", .status = 201, .body = "{\"a\":1}", .succeeds = false},
        {.name = "204", .status = 204, .body = "", .succeeds = false},
        {.name = "404", .status = 404, .body = "missing", .succeeds = false},
    };
    for (const Case& c : cases) {
        replyStatus = c.status;
        replyBody = c.body;
        // Declared before the manager, so it is destroyed after it; the manager has been given its
        // address.
        Outcome outcome;
        QXNReferralStoreConnectionManager manager;
        manager.fetchConfigDetailForUrl(server.url("/config"), "", "", &outcome);
        ASSERT_TRUE(pumpUntil([&] { return outcome.heard(); })) << c.name;
        EXPECT_EQ(outcome.successes, c.succeeds ? 1 : 0) << c.name;
        EXPECT_EQ(outcome.failures, c.succeeds ? 0 : 1) << c.name;
        if (c.succeeds) {
            EXPECT_EQ(outcome.data, c.body) << c.name;
        } else {
            // The code in the error is 200 in every failing row, even for a 404, so it does not
            // tell the HTTP status. The domain is the host without its port, followed by
            // /mobilenetwork.
            EXPECT_EQ(outcome.error.code, 200) << c.name;
            EXPECT_EQ(outcome.error.domain, "127.0.0.1/mobilenetwork") << c.name;
        }
    }
}

TEST_F(ConfigRequestTest, HeadersAtTheServer) {
    Outcome outcome;
    QXNReferralStoreConnectionManager manager;
    manager.setUserAgent("StoreAgent/1.0");
    manager.fetchConfigDetailForUrl(server.url("/config"), "u42", "app.one", &outcome);
    ASSERT_TRUE(pumpUntil([&] { return outcome.heard(); }));
    // The strings are written on the server's thread, so they are read under the same lock.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_NE(headers.find("Accept: application/json\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("User-Agent: StoreAgent/1.0\n"), std::string::npos) << headers;
    EXPECT_EQ(authorization,
              "FD E7A2C519-0B6F-4D38-A1C9-3F8E20B7D4A6:C39E0D7A2B41F8E6D05C9A3B7E2F14D8A6C0B93E5F27D1A4");
    EXPECT_EQ(lastTarget.compare(0, 9, "/config?&"), 0) << lastTarget;
}

TEST_F(ConfigRequestTest, KeyGoesOnlyToTheConfiguredHost) {
    QXNReferralStoreConnectionManager manager;
    auto hasAuthorization = [&](const std::string& url) {
        for (const HttpHeader& header : manager.requestHeaders(url))
            if (header.name == "Authorization") return true;
        return false;
    };
    EXPECT_TRUE(hasAuthorization(server.url("/config?&a=b")));
    EXPECT_FALSE(hasAuthorization("https://elsewhere.example.com/config?&a=b"));
    ReferralStoreSettings settings = ReferralStoreSettings::shared();
    settings.configUrl = "http://api.example.com/config";
    ReferralStoreSettings::setShared(settings);
    // Here the host equals the configured one, so the scheme decides: plain http is refused the
    // key on a remote host, though the loopback server above gets it.
    EXPECT_FALSE(hasAuthorization("http://api.example.com/config?&a=b")) << "plain http beyond this machine";
}

TEST_F(ConfigRequestTest, NothingStartsWithoutDelegateOrAddress) {
    QXNReferralStoreConnectionManager manager;
    manager.fetchConfigDetailForUrl(server.url("/config"), "", "", nullptr);
    EXPECT_FALSE(manager.started());
    Outcome outcome;
    manager.fetchConfigDetailForUrl("", "", "", &outcome);
    EXPECT_FALSE(manager.started());
    // Gives a queued callback the chance to arrive, so the silence checked next means none was
    // sent.
    MainQueue::shared().pump();
    EXPECT_FALSE(outcome.heard());
    EXPECT_EQ(requests, 0);
}

TEST(ReferralStoreUtilityTest, ValidateUrlTable) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // The prefix is 12 characters long, so 4084 slashes bring the address to exactly 4096, which
    // still passes; the 4097 row is one over.
    const std::string longPath = "https://a.b/" + std::string(4096 - 12, '/');
    const Case cases[] = {
        {.name = "dotted https with path and query", .text = "https://cdn.example.com/store/page?x=1&y=2", .valid = true},
        {.name = "http dotted host", .text = "http://shop.example.org", .valid = true},
        {.name = "loopback address", .text = "http://127.0.0.1:8080/boot/", .valid = true},
        {.name = "localhost", .text = "http://localhost/store", .valid = false},
        {.name = "ftp on a dotted host", .text = "ftp://files.example.com/a", .valid = false},
        {.name = "4097 characters", .text = "https://a.b/" + std::string(4097 - 12, 'x'), .valid = false},
        {.name = "4096 characters of slashes", .text = longPath, .valid = true},
        {.name = "line break", .text = "https://a.example.com/x\ny", .valid = false},
        {.name = "empty label", .text = "https://.example.com", .valid = false},
    };
    for (const Case& c : cases) EXPECT_EQ(QXNReferralStoreUtility::validateUrl(c.text), c.valid) << c.name;
    EXPECT_EQ(longPath.size(), 4096u);
}

TEST(ReferralStoreUtilityTest, EscapingKeepsReservedCharacters) {
    // Only the space changes; the reserved characters stay, so escaping a value does not stop an
    // ampersand in it from separating pairs.
    EXPECT_EQ(QXNReferralStoreUtility::urlEscapeString("a b&c=d/e?f:g+h"), "a%20b&c=d/e?f:g+h");
    // Bytes are escaped one at a time, so the two UTF-8 bytes of one letter become %C3%A9. A
    // percent sign is escaped too, so escaping twice changes the text again.
    EXPECT_EQ(QXNReferralStoreUtility::urlEscapeString("\xC3\xA9\"<%"), "%C3%A9%22%3C%25");
    // %20 is decoded, while %2x, whose second digit is not hexadecimal, and the lone % at the end
    // stay as they are.
    EXPECT_EQ(QXNReferralStoreUtility::urlUnescapeString("a%20b%2x%"), "a b%2x%");
}
