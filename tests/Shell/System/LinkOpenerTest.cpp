/*
 * Runs a table of links through the shared opener in headless mode and checks its answers and its
 * two records, opened() and asked(), against that table.
 */
#include "System/LinkOpener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tovik::LinkOpener;

TEST(LinkOpenerTest, OnlyWebLinksAndMarkedSchemesOpenAndHeadlessOnlyRecords) {
    LinkOpener& opener = LinkOpener::shared();
    // The opener is shared, so it is reset before and after: the exact comparisons below must
    // count this test's links alone.
    opener.reset();
    opener.setHeadless(true);
    opener.addOpenableScheme("tremblix3");
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://go.tovikgame.example/svk/rate", true},
        {"http://www.tovikgame.example/terms", true},
        {"tremblix3://areyouthere", true},
        {"tremblix3lite://areyouthere", false},
        {"file:///etc/passwd", false},
        {"https://go.example/a b", false},
        {"https://go.example/\n", false},
        {"://nothing", false},
        {"no-scheme", false},
        {"", false},
    };
    std::vector<std::string> opened;
    for (const Case& c : cases) {
        EXPECT_EQ(opener.canOpenURL(c.url), c.opens) << c.url;
        EXPECT_EQ(opener.openURL(c.url), c.opens) << c.url;
        if (c.opens) opened.push_back(c.url);
    }
    EXPECT_EQ(opener.opened(), opened);
    // Ten links give ten entries, refused ones included, though each went through both canOpenURL
    // and openURL.
    EXPECT_EQ(opener.asked().size(), std::size(cases));
    opener.reset();
}

}  // namespace
