#pragma once

#include <map>
#include <string>

namespace Tovik {

// Turns a "qxdanalytics" link of the store's page into an event's fields.
// Stateless. Only the query is read; it is outside input, so a query that is
// itself a web address and a "url" field that is not one both yield nothing.
class QXNReferralStoreRequestParser {
public:
    typedef std::map<std::string, std::string> Fields;

    // Lower-case keys to values percent-escaped again; empty when the link
    // carries nothing usable. A part without "=" is skipped.
    static Fields analyticsDataDict(const std::string& url);
};

}  // namespace Tovik
