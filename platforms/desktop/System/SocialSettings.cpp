/*
 * Works out the values derived from the settings; an account that was set, even empty, wins over
 * $USER.
 */
#include "SocialSettings.h"

#include <cstdlib>

namespace Tovik {

std::string SocialSettings::deviceAccount() const {
    if (accountSet) return account;
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}

std::string SocialSettings::objectPageAddress() const {
    return "https://" + objectPageHost + "/svk_fb_object.php";
}

}  // namespace Tovik
