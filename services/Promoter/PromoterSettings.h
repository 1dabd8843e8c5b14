#pragma once

#include <string>

namespace Tovik {

// The promoter's ad endpoint and the maker's reverse-domain prefix of its
// error domain, from the shell's settings ("promoter").
struct PromoterSettings {
    std::string endpoint;
    std::string errorDomainPrefix;

    static const PromoterSettings& shared();
    static void setShared(const PromoterSettings& settings);
};

}  // namespace Tovik
