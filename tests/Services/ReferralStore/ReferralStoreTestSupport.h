/*
 * Prepares the process-wide state that referral store tests depend on and puts it back afterwards.
 * SetUp saves the shared environment and settings, then installs a small phone screen and a fake
 * reachability. A test calls useServer to point the settings at its own loopback server, waits for
 * asynchronous work with pumpUntil, and takes request addresses apart with queryPairs. The
 * environment, the settings, the reachability and the main queue are shared objects, so two tests
 * on this fixture must not run at the same time in one process.
 */
#pragma once

#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/ServiceEnvironment.h"
#include "ReferralStore/ReferralStoreSettings.h"
#include "Services/Platform/ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace TestSupport {

// A 320 x 480 point screen of scale 2 in en-US, the store's settings on a
// loopback server, and the services' reachability under the test's hand.
class ReferralStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedEnvironment = Tovik::ServiceEnvironment::shared();
        // A copy is changed, so fields not named here keep their values and the saved one stays
        // intact for TearDown.
        Tovik::ServiceEnvironment environment = mSavedEnvironment;
        environment.bundleIdentifier = "com.example.tovik";
        environment.screenWidthPoints = 320.0f;
        environment.screenHeightPoints = 480.0f;
        environment.screenScale = 2.0f;
        environment.languages = {"en-US"};
        Tovik::ServiceEnvironment::setShared(environment);
        network = std::make_shared<Tovik::FakeReachability>();
        network->setNetworkStatus(2);
        Tovik::ReachabilityProvider::setShared(network);
        mSavedSettings = Tovik::ReferralStoreSettings::shared();
    }
    void TearDown() override {
        // Work still queued runs while the test's environment, reachability and settings are in
        // place. After the restore below it would meet the saved ones instead.
        Tovik::MainQueue::shared().pump();
        Tovik::ReachabilityProvider::setShared(nullptr);
        Tovik::ServiceEnvironment::setShared(mSavedEnvironment);
        Tovik::ReferralStoreSettings::setShared(mSavedSettings);
    }

    // The settings pointing at server: bootstrap "/boot/", configuration
    // "/config", default store "/default/", resources from the content folder.
    void useServer(const LoopbackServer& server) {
        Tovik::ReferralStoreSettings settings;
        settings.bootstrapUrl = server.url("/boot/");
        settings.configUrl = server.url("/config");
        settings.defaultStoreUrl = server.url("/default/");
        settings.keyId = "E7A2C519-0B6F-4D38-A1C9-3F8E20B7D4A6";
        settings.secret = "C3FA2786BE512742E234D42DAB66AC58AF3AA8CCC075F323";
        settings.resourceFolder = std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/ReferralStore";
        Tovik::ReferralStoreSettings::setShared(settings);
    }

    static bool pumpUntil(const std::function<bool()>& pred, double seconds = 5.0) {
        return Tovik::MainQueue::shared().runUntil(pred, seconds);
    }

    // The query of an address as pairs, and how many there were.
    static std::map<std::string, std::string> queryPairs(const std::string& url, int* count = nullptr) {
        // For "/a?x=1&y=2&x=3" the map holds x=3 and y=2 while n is 3, so a count above the map's
        // size reveals a repeated key. Values stay encoded as they stand in the address.
        std::map<std::string, std::string> pairs;
        const size_t mark = url.find('?');
        int n = 0;
        if (mark == std::string::npos) return pairs;
        size_t at = mark + 1;
        // at may equal the size, as after a trailing '&': the part is then empty, has no '=' and
        // is skipped, and end + 1 ends the loop.
        while (at <= url.size()) {
            size_t end = url.find('&', at);
            if (end == std::string::npos) end = url.size();
            const std::string part = url.substr(at, end - at);
            const size_t equals = part.find('=');
            if (equals != std::string::npos) {
                pairs[part.substr(0, equals)] = part.substr(equals + 1);
                ++n;
            }
            at = end + 1;
        }
        if (count != nullptr) *count = n;
        return pairs;
    }

    std::shared_ptr<Tovik::FakeReachability> network;

private:
    Tovik::ServiceEnvironment mSavedEnvironment;
    Tovik::ReferralStoreSettings mSavedSettings;
};

}  // namespace TestSupport
