/*
 * Builds the description of the device and app from the shared ServiceEnvironment, reading it
 * afresh on each call, so the shell must have filled it beforehand; only the time zone comes from
 * the C library.
 */
#include "Promoter/QXDClientInfo.h"

#include "Platform/ServiceEnvironment.h"

#include <ctime>

namespace Tovik {

namespace {

// The local zone's abbreviation ("CET"), as strftime's "%Z" gives it.
std::string timeZoneAbbreviation_internal() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = "";
    std::strftime(text, sizeof(text), "%Z", &local);
    return text;
}

}  // namespace

PList::Dict QXDClientInfo::dictionary() {
    const ServiceEnvironment& environment = ServiceEnvironment::shared();
    // Only the part before the first "-" or "_" is sent: "en-GB" gives "en", and a plain "en"
    // stays whole. An empty list also gives "en".
    const std::string first = environment.languages.empty() ? std::string("en") : environment.languages.front();
    return PList::Dict{
        {"machine_type", PList::string(environment.machine)},
        {"language", PList::string(first.substr(0, first.find_first_of("-_")))},
        {"time_zone", PList::string(timeZoneAbbreviation_internal())},
        {"app_version", PList::string(environment.bundleVersion)},
        {"model", PList::string(environment.model)},
        {"os_version", PList::string(environment.systemVersion)},
    };
}

// The match is exact and case-sensitive, so an unset idiom gives "unknown".
std::string QXDClientInfo::deviceInterfaceIdiom() {
    const std::string& idiom = ServiceEnvironment::shared().idiom;
    if (idiom == "phone") return "iPhone";
    if (idiom == "pad") return "iPad";
    return "unknown";
}

}  // namespace Tovik
