/*
 * Checks the texts the analytics client produces: percent encoding, signatures, call parameters,
 * credential headers, multipart bodies, JSON and time strings. The connection tests build a call
 * through ConnectionFixture and inspect its parameters and headers; none of them gives the call a
 * return target, so they look at it before any reply. Expected values are mostly written out as
 * literals, and a change of spacing, key order or escaping shows up as a failure. The network
 * status source and the clock are static, so the fixture clears both when a test ends.
 */
#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Analytics/Network/QXDDevice.h"
#include "Analytics/Network/QXDJSON.h"
#include "Analytics/Network/QXDURLEncoding.h"
#include "Analytics/Network/UTCTimeString.h"
#include "Platform/UserDefaults.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include <cstdlib>
#include <ctime>

using namespace Tovik;

namespace {

const char* const kEndpoint = "https://bi.tovik-studio.example/velmo/bi/v1";

// A connection on a device whose store works, so the identifiers are set.
struct ConnectionFixture {
    // The members are declared in the order they need each other: defaults takes a path inside
    // dir, device takes defaults, and connection takes the address of device. Reordering them
    // would hand out a member that is not yet built.
    TestSupport::TempDir dir;
    UserDefaults defaults{dir / "UserDefaults.json"};
    QXDDevice device{defaults};
    std::shared_ptr<QXDBackendConnection> connection = QXDBackendConnection::initWithURL(kEndpoint, "key", "s3cr3t", &device);
    // A fixed source makes the result the same on every machine; the 2 comes back as the text "2"
    // in the "onlineflag" of analytics calls.
    ConnectionFixture() { QXDBackendConnection::setNetworkStatusSource([] { return 2; }); }
    ~ConnectionFixture() {
        QXDBackendConnection::setNetworkStatusSource(nullptr);
        // Cleared for every test, though few set it, because a frozen clock would otherwise carry
        // over into later ones.
        QXDBackendConnection::setClock(nullptr);
    }
};

// The space and the slash are both changed by percent encoding, so a signature over these values
// also depends on how they are encoded.
PList::Dict knownParameters() {
    return {{"a", PList::string("hello world")}, {"b", PList::string("x/y")}, {"method", PList::string("m")}};
}

}  // namespace

TEST(QXDURLEncodingTest, KeptCharactersOfEachEncoding) {
    struct Case {
        const char* text;
        const char* url;
        const char* parameter;
    };
    // The third row is where the two encodings part: "!" stays as it is in a URL but becomes %21
    // in a parameter. In the last row one accented letter is two UTF-8 bytes, and each byte is
    // escaped by itself.
    const Case cases[] = {
        {"AZaz09", "AZaz09", "AZaz09"},
        {"-_.~", "-_.~", "-_.~"},
        {"!*'();@$,", "!*'();@$,", "%21%2A%27%28%29%3B%40%24%2C"},
        {":/=?&+", "%3A%2F%3D%3F%26%2B", "%3A%2F%3D%3F%26%2B"},
        {" %\"#", "%20%25%22%23", "%20%25%22%23"},
        {"\xC3\xA9", "%C3%A9", "%C3%A9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QXDURLEncoding::encodedURLString(c.text), c.url) << c.text;
        EXPECT_EQ(QXDURLEncoding::encodedURLParameterString(c.text), c.parameter) << c.text;
    }
}

TEST(QXDURLEncodingTest, QueryDictionaryKeepsPartsWithOneEquals) {
    // Both "&" and ";" separate parts. "c" has no equals sign and "d=1=2" has two, so both are
    // dropped. Splitting comes before decoding: "e%3D=%41" holds one literal "=", passes, and only
    // then turns into the key "e=" with the value "A".
    auto query = QXDURLEncoding::queryDictionary("a=1&b=x%20y;c&d=1=2&e%3D=%41");
    EXPECT_EQ(query, (std::map<std::string, std::string>{{"a", "1"}, {"b", "x y"}, {"e=", "A"}}));
}

// The expected signatures were made with the openssl command line:
//   printf '%s' "$base" | openssl dgst -sha1 -hmac 's3cr3t&' -binary | base64
TEST(QXDBackendConnectionTest, SignaturesMatchKnownAnswers) {
    ConnectionFixture fixture;
    // The signature is returned already encoded as a parameter, so the "/" and "=" of its Base64
    // text appear as %2F and %3D.
    EXPECT_EQ(fixture.connection->signatureFromArguments(knownParameters(), "POST"), "PadLrLfor3G7d%2FJZf7GUVp5Dqg4%3D");
    EXPECT_EQ(fixture.connection->analyticsSignatureFromArguments(knownParameters(), "POST"),
              "0aBaSU9tSM7kRGhrMDuRUuCaRpU%3D");
}

TEST(QXDBackendConnectionTest, OnlyTheGeneralSignatureFollowsTheURLAndBytesAreNotSigned) {
    ConnectionFixture fixture;
    PList::Dict withBytes = knownParameters();
    // The length is given because the first byte is zero; built from a plain C string the value
    // would be empty.
    withBytes["photo"] = PList::data(std::string("\x00\x01\x02", 3));
    std::string general = fixture.connection->signatureFromArguments(knownParameters(), "POST");
    std::string analytics = fixture.connection->analyticsSignatureFromArguments(knownParameters(), "POST");
    EXPECT_EQ(fixture.connection->signatureFromArguments(withBytes, "POST"), general);
    // From here the parameters are the same and only the URL differs, so a changed signature can
    // come from nothing else.
    fixture.connection->setURL("https://elsewhere.example/v2");
    EXPECT_NE(fixture.connection->signatureFromArguments(knownParameters(), "POST"), general);
    EXPECT_EQ(fixture.connection->analyticsSignatureFromArguments(knownParameters(), "POST"), analytics);
}

TEST(QXDBackendConnectionTest, GeneralCallIsCompletedAndSignedOverItsOwnFields) {
    ConnectionFixture fixture;
    // The fraction .6 tells rounding from truncation: the timestamp expected below is 1360933390,
    // where cutting off the fraction would give 1360933389.
    QXDBackendConnection::setClock([] { return 1360933389.6; });
    auto call = fixture.connection->loginUsername("ada", "pw");
    const PList::Dict& params = call->params();
    EXPECT_EQ(params.at("method").stringValue(), "brastel.auth.login");
    EXPECT_EQ(params.at("format").stringValue(), "plist");
    EXPECT_EQ(params.at("api_key").stringValue(), "key");
    EXPECT_EQ(params.at("timestamp").stringValue(), "1360933390");
    EXPECT_TRUE(params.count("m_token"));
    EXPECT_TRUE(params.count("ios_vendor_id"));
    EXPECT_FALSE(params.count("ios_advertising_id"));
    EXPECT_FALSE(params.count("client_id"));
    // A signature cannot cover itself, so it is taken out of a copy before the rest is signed
    // again. The two agree only if the call was signed after all its other fields had been filled
    // in.
    PList::Dict unsigned_ = params;
    unsigned_.erase("api_sig");
    EXPECT_EQ(params.at("api_sig").stringValue(), fixture.connection->signatureFromArguments(unsigned_, "POST"));
    // General calls carry no credential.
    EXPECT_TRUE(call->request().headers.empty());
    EXPECT_TRUE(call->authUsername().empty());
}

TEST(QXDBackendConnectionTest, AnalyticsEventFieldsTagsAndMerging) {
    ConnectionFixture fixture;
    struct Case {
        const char* event;
        PList::Dict fields;
        const char* tag;        // "" when none
        int64_t isNewUser;      // -1 when absent
    };
    // "game_action" is tagged with its own name. "app_foreground" gets the tag "clicked_link" and
    // is_new_user 0, but a 1 from the caller wins over that 0. "page_view" gets no tag unless the
    // caller brings one.
    const Case cases[] = {
        {"game_action", {}, "game_action", -1},
        {"app_foreground", {}, "clicked_link", 0},
        {"app_foreground", {{"is_new_user", PList::integer(1)}}, "clicked_link", 1},
        {"page_view", {}, "", -1},
        {"page_view", {{"tag", PList::string("mine")}}, "mine", -1},
    };
    for (const Case& c : cases) {
        // No context at all leaves "data" out of the call, while the empty string passed further
        // down sends an empty "data"; the two must stay distinct.
        auto call = fixture.connection->callAnalyticsRemoteMethod(c.event, std::nullopt, &c.fields);
        const PList::Dict& params = call->params();
        EXPECT_EQ(params.at("method").stringValue(), c.event);
        auto tag = params.find("tag");
        EXPECT_EQ(tag == params.end() ? "" : tag->second.stringValue(), c.tag) << c.event;
        auto isNew = params.find("is_new_user");
        EXPECT_EQ(isNew == params.end() ? -1 : isNew->second.integerValue(), c.isNewUser) << c.event;
        EXPECT_FALSE(params.count("data"));
        EXPECT_EQ(params.at("onlineflag").stringValue(), "2");
        EXPECT_FALSE(params.count("ios_advertising_id"));
    }
    // The field appears only after an identifier has been set, and then not in its plain form: the
    // value sent must differ from "AD-ID".
    fixture.connection->setAdvertisingID("AD-ID");
    auto withContext = fixture.connection->callAnalyticsRemoteMethod("e", std::string());
    EXPECT_EQ(withContext->params().at("data").stringValue(), "");
    EXPECT_TRUE(withContext->params().count("ios_advertising_id"));
    EXPECT_NE(withContext->params().at("ios_advertising_id").stringValue(), "AD-ID");
}

TEST(QXDBackendConnectionTest, AnalyticsCallsCarryTheCredentialOnlyToTheEndpointHost) {
    ConnectionFixture fixture;
    // The settings' endpoint is this connection's host over https: the credential goes.
    auto toEndpoint = fixture.connection->callAnalyticsRemoteMethod("e", std::nullopt);
    ASSERT_EQ(toEndpoint->request().headers.size(), 1u);
    EXPECT_EQ(toEndpoint->request().headers[0].name, "Authorization");
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix without tying the test to the rest of the header.
    EXPECT_EQ(toEndpoint->request().headers[0].value.rfind("FD ", 0), 0u);
    EXPECT_FALSE(toEndpoint->authUsername().empty());
    // Each URL misses in one way: another host, the right host without https, and the endpoint's
    // name placed before "@", where it is user information and the real host is other.example.
    for (const char* url : {"https://other.example/velmo/bi/v1", "http://bi.tovik-studio.example/velmo/bi/v1",
                            "https://bi.tovik-studio.example@other.example/x"}) {
        fixture.connection->setURL(url);
        auto elsewhere = fixture.connection->callAnalyticsRemoteMethod("e", std::nullopt);
        // Both ways to send the credential must be closed: the header that goes with the request,
        // and the user name and password kept for answering a challenge.
        EXPECT_TRUE(elsewhere->request().headers.empty()) << url;
        EXPECT_TRUE(elsewhere->authUsername().empty()) << url;
        EXPECT_TRUE(elsewhere->authPassword().empty()) << url;
    }
}

TEST(QXDBackendConnectionTest, StandardReplyFieldsReplaceOnlyWithText) {
    ConnectionFixture fixture;
    // The email is an integer and so not text: it is passed over, and the address stays empty as
    // it was before the reply. The other fields are still taken from the same reply.
    PList reply = PList::dict({{"authenticated", PList::string("ada")},
                               {"authenticated_id", PList::string("")},
                               {"authenticated_email", PList::integer(3)},
                               {"authenticated_avatar", PList::string("https://a.example/p.png")}});
    fixture.connection->processStandardResponseFields(reply);
    EXPECT_TRUE(fixture.connection->authenticated());
    EXPECT_EQ(fixture.connection->authenticatedUsername(), "ada");
    EXPECT_EQ(fixture.connection->authenticatedID(), "");
    EXPECT_EQ(fixture.connection->authenticatedEmailAddress(), "");
    EXPECT_EQ(fixture.connection->authenticatedAvatarURL(), "https://a.example/p.png");
    fixture.connection->logout();
    EXPECT_FALSE(fixture.connection->authenticated());
}

TEST(QXDBackendResponseTest, MultipartBodyHasOnePartPerParameterAndAFilePartForBytes) {
    // "b" is given first but comes out after "a", since the parts follow key order. The bytes need
    // an explicit length, as a zero byte would end a C string.
    PList::Dict parameters = {{"b", PList::data(std::string("\x00\xff", 2))}, {"a", PList::string("hello world")}};
    std::string expected =
        "--GOGO-87dae883c6039b244c0d341f45f8-SEP\r\n"
        "Content-Disposition: form-data; name=\"a\"\r\n\r\nhello world\r\n"
        "--GOGO-87dae883c6039b244c0d341f45f8-SEP\r\n"
        "Content-Disposition: form-data; name=\"b\"; filename=\"uplodedPhoto\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        std::string("\x00\xff", 2) +
        "\r\n"
        "--GOGO-87dae883c6039b244c0d341f45f8-SEP--\r\n";
    EXPECT_EQ(QXDBackendResponse::multipartBody(parameters), expected);
    // With no parameters only the closing delimiter is left, the one with two extra dashes at its
    // end.
    EXPECT_EQ(QXDBackendResponse::multipartBody({}), "--GOGO-87dae883c6039b244c0d341f45f8-SEP--\r\n");
}

TEST(QXDJSONTest, TextsInKeyOrderWithTheirSpacing) {
    struct Case {
        PList value;
        const char* text;
    };
    // The values lose their type on the way: true is written as 1, the real 4.0 as 4, bytes as hex
    // digits in angle brackets. Two spaces stand before each closing bracket. A date of 0.0 is the
    // start of 2001, the point from which property-list dates count.
    const Case cases[] = {
        {PList::dict(), "{  }"},
        {PList::array(), "[  ]"},
        {PList::dict({{"stars", PList::integer(2)}, {"level", PList::string("3")}}), "{ \"level\" : \"3\", \"stars\" : 2  }"},
        {PList::dict({{"l", PList::array({PList::boolean(true), PList::real(2.5), PList::real(4.0)})}}),
         "{ \"l\" : [ 1, 2.5, 4  ]  }"},
        {PList::dict({{"b", PList::data(std::string("\x00\xff", 2))}}), "{ \"b\" : \"<00ff>\"  }"},
        {PList::dict({{"n", PList::dict({{"d", PList::date(0.0)}})}}), "{ \"n\" : { \"d\" : \"2001-01-01 00:00:00\"  }  }"},
    };
    for (const Case& c : cases) {
        std::string text = c.value.is(PList::Type::Dict) ? QXDJSON::JSONStringFromDictionary(&c.value)
                                                          : QXDJSON::JSONStringFromArray(&c.value);
        EXPECT_EQ(text, c.text);
        // The text comparison fixes the unusual spacing; this shows that the result is still valid
        // JSON.
        EXPECT_TRUE(nlohmann::json::accept(text)) << text;
    }
    // A null pointer gives an empty text, unlike an empty dictionary, which gives a pair of
    // braces.
    EXPECT_EQ(QXDJSON::JSONStringFromDictionary(nullptr), "");
    EXPECT_EQ(QXDJSON::JSONStringFromArray(nullptr), "");
}

// A date too far for time_t is written as an empty text, never converted.
TEST(QXDJSONTest, DatesBeyondTimeAreWrittenEmpty) {
    // Converting a double to an integer type that cannot hold it is undefined in C++. NaN compares
    // false with every bound, so a range check has to be phrased to turn it away as well.
    for (double seconds : {1e300, -1e300, std::nan(""), HUGE_VAL}) {
        const PList value = PList::dict({{"d", PList::date(seconds)}});
        EXPECT_EQ(QXDJSON::JSONStringFromDictionary(&value), "{ \"d\" : \"\"  }") << seconds;
        EXPECT_EQ(UTCTimeString(seconds), "") << seconds;
    }
}

TEST(QXDJSONTest, QuotesBackslashesAndControlsSurviveAParser) {
    // JSON allows no raw control characters inside a string, so the newline, the tab and byte 01
    // must be escaped along with the quotes and the backslash. The dictionary key below holds a
    // quote too, because keys need the same care.
    const std::string awkward = "say \"hi\" \\ now\n\t\x01 \xC3\xA9";
    PList context = PList::dict({{"message", PList::string(awkward)}, {"k\"ey", PList::string("v")}});
    std::string text = QXDJSON::JSONStringFromDictionary(&context);
    // The last argument turns exceptions off: a text that does not parse gives a discarded value,
    // and the ASSERT can then print it.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << text;
    EXPECT_EQ(parsed["message"], awkward);
    EXPECT_EQ(parsed["k\"ey"], "v");
}

TEST(UTCTimeStringTest, LocalTimeWithOffsetAndZoneName) {
    struct Case {
        const char* tz;
        const char* text;
    };
    // 2013-02-15 13:03:09 UTC.
    const double when = 1360933389.0;
    // The sign in a TZ value runs against the usual one: "CET-1" is one hour ahead of UTC, so
    // 13:03 becomes 14:03, and "EST5" is five hours behind, 08:03. The offset is in seconds,
    // filled with zeros to five digits: 3600 gives 03600.
    const Case cases[] = {
        {"CET-1", "2013-02-15 14:03:09 03600 (CET)"},
        {"EST5", "2013-02-15 08:03:09 -18000 (EST)"},
        {"UTC0", "2013-02-15 13:03:09 00000 (UTC)"},
    };
    const char* saved = getenv("TZ");
    // Copied at once, because setenv may change or release the text that getenv pointed to.
    std::string previous = saved ? saved : "";
    for (const Case& c : cases) {
        setenv("TZ", c.tz, 1);
        // The C library takes up a changed TZ for certain only after this call.
        tzset();
        EXPECT_EQ(UTCTimeString(when), c.text) << c.tz;
    }
    // A variable that was not set before is removed again, since an empty TZ does not mean the
    // same as none.
    if (saved) setenv("TZ", previous.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}
