// Links the referral store's page asks to open: the bridge's query reader
// turns a "qxdanalytics" link into event fields, the address check runs on
// the query and on any "url" field, and the configuration reply becomes a
// script argument. All of it comes from the page and its server.

#include "FuzzTarget.h"

#include "ReferralStore/QXNReferralStoreRequestParser.h"
#include "ReferralStore/QXNReferralStoreUtility.h"
#include "ReferralStore/QXNReferralStoreViewController.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>

using Tovik::QXNReferralStoreRequestParser;
using Tovik::QXNReferralStoreUtility;
using Tovik::QXNReferralStoreViewController;

TOVIK_FUZZ_TARGET(store_bridge_link) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const QXNReferralStoreRequestParser::Fields fields = QXNReferralStoreRequestParser::analyticsDataDict(text);
    for (const auto& [key, value] : fields) {
        for (char c : key)
            if (std::isupper(static_cast<unsigned char>(c))) abort();
        // Values are escaped: escaping them again changes nothing but "%".
        for (char c : value)
            if (c == ' ' || c == '"' || c == '<' || static_cast<unsigned char>(c) >= 0x80) abort();
    }
    (void)QXNReferralStoreUtility::validateUrl(text);
    // Whatever the reply, the page's argument is one JSON value.
    const std::string argument = QXNReferralStoreViewController::scriptArgumentFor(text);
    if (nlohmann::json::parse(argument, nullptr, false).is_discarded()) abort();
    // A reply over the size or nesting bound never reaches the page.
    if (!QXNReferralStoreViewController::configWithinBounds(text) && argument != "null") abort();
    return 0;
}
