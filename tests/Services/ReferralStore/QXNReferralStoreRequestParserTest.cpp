/*
 * Follows qxdanalytics links from their text to the analytics event they cause. The first test
 * checks the parser alone, which turns a link's query into a map of fields and gives an empty map
 * when nothing may be used. The others send links through the web view of a whole store, where
 * those fields are laid over twelve defaults and handed to a sink that collects the events. An
 * empty map sends no event at all.
 */
#include "Platform/RecordingWebView.h"
#include "ReferralStore/QXNReferralStoreRequestParser.h"
#include "ReferralStore/QXNReferralStoreViewController.h"
#include "ReferralStoreTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tovik;

namespace {

typedef std::map<std::string, std::string> Fields;

// The twelve fields of the event sent for a bridge link on a default store
// (empty ombrelId, default bootstrap address).
struct EventCase {
    const char* name;
    const char* link;
    Fields expected;  // the fields that differ from the defaults
    bool sent;
};

class BridgeTest : public TestSupport::ReferralStoreTest {
protected:
    struct Event {
        std::string name;
        Fields context;
    };

    std::unique_ptr<QXNReferralStoreViewController> makeStore(const std::string& ombrelId = "") {
        QXNReferralStoreViewController::Platform platform;
        platform.analyticsSink = [this](const std::string& name, const PList& context) {
            Event event{name, {}};
            // Values are turned into strings so that the whole context can be compared with a
            // Fields map at once, including fields that should not be there.
            for (const auto& [key, value] : context.dictValue()) event.context[key] = value.stringValue();
            events.push_back(event);
        };
        auto store = std::make_unique<QXNReferralStoreViewController>(platform);
        store->setOmbrelId(ombrelId);
        return store;
    }

    // Player id and url are read from the store under test, the rest is fixed; a test overlays its
    // own differences on this map.
    Fields defaults(const QXNReferralStoreViewController& store, const std::string& creative) const {
        return Fields{{"referralstore_version", "01.02.01"}, {"player_id", store.ombrelId()}, {"creative", creative},
                      {"placement", "More_Ombrel"}, {"offer", ""}, {"type", "Tap"}, {"gross_revenue", ""},
                      {"currency", ""}, {"locale", "en-US"}, {"message", ""}, {"orientation", "Portrait"},
                      {"url", store.bootStrapUrl()}};
    }

    std::vector<Event> events;
};

}  // namespace

TEST(ReferralStoreRequestParserTest, QueryTable) {
    struct Case {
        const char* name;
        const char* link;
        Fields fields;
    };
    // The query is decoded before it is split: a%26offer%3D5=tail becomes a&offer=5=tail, giving
    // message=a and offer=5, since a value ends at the next equals sign. Values are then escaped
    // again, so big%20sale comes out unchanged. A key written url in lower case has its address
    // checked, and a bad one empties the whole map; URL=notaurl passes and is stored under url.
    const Case cases[] = {
        {.name = "two fields", .link = "qxdanalytics://event?creative=Banner&type=View",
         .fields = {{"creative", "Banner"}, {"type", "View"}}},
        {.name = "keys lower-cased", .link = "qxdanalytics://e?Creative=Big&URL=notaurl",
         .fields = {{"creative", "Big"}, {"url", "notaurl"}}},
        {.name = "valid url kept", .link = "qxdanalytics://e?url=https://shop.example.com/x&offer=7",
         .fields = {{"url", "https://shop.example.com/x"}, {"offer", "7"}}},
        {.name = "invalid url empties all", .link = "qxdanalytics://e?offer=7&url=ftp://x.example.com", .fields = {}},
        {.name = "query that is an address", .link = "qxdanalytics://e?https://evil.example.com/?a=b", .fields = {}},
        {.name = "no query", .link = "qxdanalytics://e", .fields = {}},
        {.name = "empty link", .link = "", .fields = {}},
        {.name = "encoded & and = split", .link = "qxdanalytics://e?message=a%26offer%3D5=tail",
         .fields = {{"message", "a"}, {"offer", "5"}}},
        {.name = "encoded space escaped again", .link = "qxdanalytics://e?message=big%20sale",
         .fields = {{"message", "big%20sale"}}},
        {.name = "later pair wins", .link = "qxdanalytics://e?type=A&TYPE=B", .fields = {{"type", "B"}}},
        {.name = "part without = skipped", .link = "qxdanalytics://e?lonely&type=A", .fields = {{"type", "A"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(QXNReferralStoreRequestParser::analyticsDataDict(c.link), c.fields) << c.name;
}

TEST_F(BridgeTest, EventTable) {
    // The text null leaves the default in place, but an empty value replaces it. Locale and
    // referralstore_version are fixed: a link naming them still sends the event, with the store's
    // own values.
    const EventCase cases[] = {
        {.name = "defaults", .link = "qxdanalytics://e?creative=Banner&type=View",
         .expected = {{"creative", "Banner"}, {"type", "View"}}, .sent = true},
        {.name = "null keeps the default", .link = "qxdanalytics://e?placement=null&type=View",
         .expected = {{"type", "View"}}, .sent = true},
        {.name = "empty value replaces", .link = "qxdanalytics://e?type=&offer=9",
         .expected = {{"creative", "Main_Button"}, {"type", ""}, {"offer", "9"}}, .sent = true},
        {.name = "Creative key", .link = "qxdanalytics://e?Creative=Big", .expected = {{"creative", "Big"}}, .sent = true},
        {.name = "URL key not validated", .link = "qxdanalytics://e?URL=plain", .expected = {{"url", "plain"}},
         .sent = true},
        {.name = "invalid url sends nothing", .link = "qxdanalytics://e?creative=X&url=localhost", .expected = {},
         .sent = false},
        {.name = "address as query sends nothing", .link = "qxdanalytics://e?http://a.example.com/",
         .expected = {}, .sent = false},
        {.name = "locale and version not replaced", .link = "qxdanalytics://e?locale=xx&referralstore_version=9",
         .expected = {}, .sent = true},
        {.name = "re-escaped value", .link = "qxdanalytics://e?message=two%20words",
         .expected = {{"message", "two%20words"}}, .sent = true},
    };
    for (const EventCase& c : cases) {
        auto store = makeStore();
        store->viewDidLoad();
        // Drops what loading the store logged, so that the events counted below come from the link
        // alone.
        events.clear();
        RecordingWebView* web = static_cast<RecordingWebView*>(store->webView());
        EXPECT_FALSE(web->followLink(c.link)) << c.name << ": a bridge link never navigates";
        // Has to stop the test on a mismatch, because events[0] is read below.
        ASSERT_EQ(events.size(), c.sent ? 1u : 0u) << c.name;
        if (!c.sent) continue;
        Fields expected = defaults(*store, "Main_Button");
        for (const auto& [key, value] : c.expected) expected[key] = value;
        EXPECT_EQ(events[0].name, "ad_action") << c.name;
        EXPECT_EQ(events[0].context, expected) << c.name;
    }
}

// The bridge event goes out with an empty player_id although the store has an id. The close event
// after it carries the id again, so emptying it for one event must not change the store.
TEST_F(BridgeTest, PlayerIdEmptiedOnlyForBridgeEvents) {
    auto store = makeStore("ombrel_id");
    store->viewDidLoad();
    events.clear();
    static_cast<RecordingWebView*>(store->webView())->followLink("qxdanalytics://e?type=View");
    store->closeWebView();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].context["player_id"], "");
    EXPECT_EQ(events[1].context["player_id"], "ombrel_id");
    EXPECT_EQ(events[1].context["creative"], "Close_Button");
    EXPECT_EQ(events[1].context["type"], "Tap");
}
