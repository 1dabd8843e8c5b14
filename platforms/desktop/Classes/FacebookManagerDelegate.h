#pragma once

#include "System/SocialClient.h"

#include <nlohmann/json.hpp>

namespace Tovik {

// What the social-network manager reports, each to one delegate (the root
// view controller). Every call is optional: the defaults do nothing.
class FacebookManagerDelegate {
public:
    virtual ~FacebookManagerDelegate() = default;

    virtual void permissionsSuccess() {}
    virtual void loginSuccess() {}
    // cancelled: the player turned the login down.
    virtual void loginFailed(bool /*cancelled*/) {}
    virtual void logoutSuccess() {}
    // type: the request type the result answers; arrayOfDictionaries is
    // always a JSON array.
    virtual void requestSuccessful(int /*type*/, const nlohmann::json& /*arrayOfDictionaries*/) {}
    virtual void requestFailed(int /*type*/, const SocialClient::Error& /*error*/) {}
    virtual void dialogFinished() {}
};

}  // namespace Tovik
