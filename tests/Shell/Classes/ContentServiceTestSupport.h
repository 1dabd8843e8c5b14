/*
 * Gives content-service tests a fixture that swaps process-wide settings for temporary ones,
 * builds a controller with its forwarder, and puts the saved values back afterwards. Listing
 * bodies and archives are made from small structs, for a test to hand to the loopback service. A
 * test then sends messages by id, pumps the main queue until a condition holds, and reads the
 * outcome from the recorder, the service's targets or the PlayerData rows. The objects are
 * destroyed before the saved values return, so they never run under another test's settings.
 */
#pragma once

// A shell with its content service pointed at a loopback asset-delivery
// service: the view controller and its forwarder on database 1000 (a copy of
// the shipped one), a fresh user store, the fake network status on WiFi, and
// a recorder of every message the bridge passes on or broadcasts.

#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/EasyURLCopy.h"
#include "Classes/ContentFiles.h"
#include "Classes/TovikGameMessageForwarder.h"
#include "Classes/TovikGameViewController.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "IO/IOTestSupport.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"
#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ServiceEnvironment.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "System/Alerts.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ContentServiceTestSupport {

// Hears what the bridge passes on and every reply it broadcasts, in order.
class Recorder : public Quendal::MessageReceiver {
public:
    Recorder() : MessageReceiver(Quendal::MC_ALL) {}
    // Pushes to both vectors on each message, so heard[i] and properties[i] describe the same
    // message; floats and ints pair them by index.
    bool messageRx(const Quendal::Message& message) override {
        heard.push_back(message.mID);
        properties.push_back(message.mProperties);
        return false;
    }
    int count(int id) const {
        int n = 0;
        for (int h : heard) n += h == id ? 1 : 0;
        return n;
    }
    // Gives one value for each message of that id, in arrival order, so a test can check a whole
    // progress sequence and not only its end.
    std::vector<float> floats(int id, const char* key) const {
        std::vector<float> values;
        for (size_t i = 0; i < heard.size(); ++i)
            if (heard[i] == id) values.push_back(properties[i][key].asFloat());
        return values;
    }
    std::vector<int> ints(int id, const char* key) const {
        std::vector<int> values;
        for (size_t i = 0; i < heard.size(); ++i)
            if (heard[i] == id) values.push_back(properties[i][key].asInt());
        return values;
    }
    // Both vectors have to be emptied together, or the indices would no longer match.
    void clear() {
        heard.clear();
        properties.clear();
    }
    std::vector<int> heard;
    std::vector<Quendal::PropertyList> properties;
};

struct Listed {
    std::string name;
    std::string fileName;
    std::string version = "1.0";
    int64_t size = 0;
    int64_t unpacked = 0;
};

// The service's listing reply for these entries.
inline std::string listingBody(const std::vector<Listed>& entries) {
    // Joins the JSON as plain text without escaping, so names and versions must hold no quote or
    // backslash. An entry {"a", "a.zip"} of sizes 10 and 20 gives
    // {"asset":"a","fileName":"a.zip","assetVersion":"1.0","fileSize":10,"fileSizeUncompressed":20}.
    std::string data;
    for (const Listed& e : entries) {
        if (!data.empty()) data += ",";
        data += "{\"asset\":\"" + e.name + "\",\"fileName\":\"" + e.fileName + "\",\"assetVersion\":\"" + e.version +
                "\",\"fileSize\":" + std::to_string(e.size) +
                ",\"fileSizeUncompressed\":" + std::to_string(e.unpacked) + "}";
    }
    return "{\"result\":{\"data\":[" + data + "]}}";
}

// Goes through a real file of a fixed name in scratch and removes it after reading, so each call
// starts without the last archive. The check is an EXPECT because gtest's ASSERT cannot be used in
// a function that returns a value.
inline std::string zipBytes(const TestSupport::TempDir& scratch, const std::vector<IOTestSupport::ZipMember>& members) {
    const std::string path = scratch / "built.zip";
    EXPECT_TRUE(IOTestSupport::writeZip(path, members));
    const std::string bytes = IOTestSupport::readBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// An archive of exactly size bytes: one stored member padded to fit.
inline std::string zipOfSize(const TestSupport::TempDir& scratch, const std::string& member, size_t size) {
    // An archive with the same member left empty measures everything but the content, the member's
    // name included. If that came to 120 bytes, a size of 1000 would be filled with 880 bytes. The
    // size must not be below the overhead, as the subtraction is unsigned and would wrap.
    const size_t overhead = zipBytes(scratch, {{member, "", false}}).size();
    return zipBytes(scratch, {{member, std::string(size - overhead, 'x'), false}});
}

class ContentServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedEnvironment = Tovik::ServiceEnvironment::shared();
        // Works on a copy with one field changed, so the rest of the environment stays as it was
        // found.
        Tovik::ServiceEnvironment environment = savedEnvironment;
        environment.cachesFolder = caches.path();
        Tovik::ServiceEnvironment::setShared(environment);
        Tovik::EasyURLCopy::sharedCopier();
        reachability = std::make_shared<Tovik::FakeReachability>();
        reachability->setNetworkStatus(2);
        Tovik::ReachabilityProvider::setShared(reachability);
        savedSettings = Tovik::AssetDeliverySettings::shared();
        Tovik::AssetDeliverySettings settings = savedSettings;
        settings.productionRoot = service.root();
        Tovik::AssetDeliverySettings::setShared(settings);
        Tovik::ContentFiles::setServiceConfigured(true);
        ASSERT_TRUE(db.openShipped());
        Tovik::TovikGameViewController::protectPlayersRows();
        savedUserStore = Tovik::GameSettings::UserStoreBasePath;
        Tovik::GameSettings::UserStoreBasePath = library.path();
        savedLanguage = Quendal::TextManager::mCurrentLanguage;
        Tovik::Alerts::shared().clearRecorded();
        // The notification layer (made by the first busy indicator) would take
        // 1053 for its notice ahead of the recorder: it hears nothing here.
        notificationLayer = Tovik::NotificationSingleton::getInstancePtr();
        savedLayerMask = notificationLayer->mCategoryMask;
        notificationLayer->mCategoryMask = Quendal::MessageCategory(0);
        // Comes last, so that the controller is built with the settings, folders and database
        // above already in place.
        makeController();
    }
    void TearDown() override {
        // The forwarder holds a raw pointer to the controller and so goes before it. The pump then
        // runs work still queued while the temporary settings hold, and the alerts are cleared
        // after it because that work may record some.
        recorder.reset();
        forwarder.reset();
        controller.reset();
        Tovik::MainQueue::shared().pump();
        Tovik::Alerts::shared().clearRecorded();
        notificationLayer->mCategoryMask = savedLayerMask;
        Quendal::TextManager::mCurrentLanguage = savedLanguage;
        Tovik::GameSettings::UserStoreBasePath = savedUserStore;
        Tovik::ContentFiles::setServiceConfigured(false);
        Tovik::ReachabilityProvider::setShared(nullptr);
        Tovik::AssetDeliverySettings::setShared(savedSettings);
        Tovik::ServiceEnvironment::setShared(savedEnvironment);
    }

    // A fresh launch on the same folders and database.
    void makeController() {
        // Repeats the teardown order, since a test may call this midway. The folders, the service
        // and the database are left alone, so the new controller finds what the last one stored,
        // while the new recorder starts with nothing heard.
        recorder.reset();
        forwarder.reset();
        controller.reset();
        Tovik::MainQueue::shared().pump();
        controller = std::make_unique<Tovik::TovikGameViewController>(
            nullptr, nullptr, Tovik::TovikGameViewController::Paths{"", library.path()});
        forwarder = std::make_unique<Tovik::TovikGameMessageForwarder>(controller.get());
        recorder = std::make_unique<Recorder>();
    }

    static void send(int id) {
        Quendal::Message message(Quendal::MC_GENERAL, id);
        Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
    }

    // The first reachability report of the run (or a later one).
    void reportNetwork(int status) {
        // The fake changes first, so code that asks for the status while the controller handles
        // the notification gets the same number that the notification carries.
        reachability->setNetworkStatus(status);
        Tovik::PostedNotification notification;
        notification.userInfo = Tovik::PList::dict();
        notification.userInfo.mutableDict()["currentStatus"] = Tovik::PList::integer(status);
        controller->reachabilityStatusChanged(notification);
    }

    // The seconds are an upper limit and not a delay: the wait ends as soon as done holds.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 30.0) {
        return Tovik::MainQueue::shared().runUntil(done, seconds);
    }
    // Pumps for a while, so that what would arrive has arrived.
    void pumpFor(double seconds) { Tovik::MainQueue::shared().runUntil([] { return false; }, seconds); }

    // Counts over the service's whole life, across makeController too, so a test about a second
    // launch should compare with the count before it.
    int listingsAsked() {
        int n = 0;
        for (const std::string& target : service.targets()) n += target.find("/listassets/") != std::string::npos;
        return n;
    }
    int downloadsAsked() {
        int n = 0;
        for (const std::string& target : service.targets()) n += target.find("/downloadasset/") != std::string::npos;
        return n;
    }

    // Answers -1 when no row has that name, which cannot be told from a stored -1.
    static long long row(const char* name) {
        Quendal::DatabaseIterator it(Quendal::MAIN_DATABASE_ID, "SELECT EventValue FROM PlayerData WHERE EventName = ?",
                                     {Quendal::DatabaseValue(name)});
        return it.next() ? it.getLongAtIndex(0) : -1;
    }
    // Updates only, so the row must exist already. The name is spliced into the SQL and must hold
    // no quote. A failed ASSERT leaves this method but not the test that called it.
    void setRow(const char* name, long long value) {
        ASSERT_TRUE(db.run("UPDATE PlayerData SET EventValue = " + std::to_string(value) + " WHERE EventName = '" +
                           name + "';"));
    }

    std::string vosk() const { return library / "VOSK"; }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    // Members are destroyed in reverse order, so the service, folders and database declared here
    // outlast the controller and forwarder below.
    AssetDeliveryTestSupport::AssetService service;
    TestSupport::TempDir caches;
    TestSupport::TempDir library;
    TestSupport::TempDir scratch;
    TestSupport::TestDatabase db;
    std::shared_ptr<Tovik::FakeReachability> reachability;
    std::unique_ptr<Tovik::TovikGameViewController> controller;
    std::unique_ptr<Tovik::TovikGameMessageForwarder> forwarder;
    std::unique_ptr<Recorder> recorder;
    Tovik::ServiceEnvironment savedEnvironment;
    Tovik::AssetDeliverySettings savedSettings;
    std::string savedUserStore;
    Quendal::Language savedLanguage = Quendal::ENGLISH_NTSC;
    Tovik::NotificationSingleton* notificationLayer = nullptr;
    Quendal::MessageCategory savedLayerMask = Quendal::MessageCategory(0);
};

}  // namespace ContentServiceTestSupport
