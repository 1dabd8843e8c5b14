// svc_analytics_demo: shows the analytics client's events, signatures and
// backlog working on this machine, with nothing leaving it.
//
//   svc_analytics_demo [user-folder]
//
// Starts a backend of its own on 127.0.0.1 that checks every request's
// signature with its own code and answers "code 1", and plays three runs of
// the application on one user folder (a fresh temporary one unless given):
//   1. launch: "app_start", "player_info" and "user_info" are posted; then
//      the backend goes away, "level_end" is logged and the application
//      terminates: "app_end" fails and the unsent requests go to a backlog file;
//   2. the backend is back, a new launch posts "app_start" and sends each
//      stored request once, unchanged, and deletes the file;
//   3. a third launch posts only "app_start".
// Each request the backend receives is printed with its event, whether its
// signature checked out and the reply code; the backlog file's path is
// printed when it is written and when it is gone.

#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Analytics/Network/QXDDevice.h"
#include "Analytics/QXDAnalytics.h"
#include "Analytics/QXDAnalyticsSettings.h"
#include "common/TempFolder.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/UserDefaults.h"

#include "support/AnalyticsLoopbackBackend.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
namespace fs = std::filesystem;

namespace {

struct Run {
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<QXDDevice> device;
};

QXDAnalytics& launch(Run& run, const std::string& library, const std::string& endpoint) {
    QXDAnalytics::shutdown();
    run.device.reset();
    run.defaults = std::make_unique<UserDefaults>(library + "/UserDefaults.json");
    run.device = std::make_unique<QXDDevice>(*run.defaults);
    QXDAnalytics::Environment environment;
    environment.defaults = run.defaults.get();
    environment.device = run.device.get();
    environment.libraryFolder = library;
    QXDAnalytics::setEnvironment(environment);
    const QXDAnalyticsSettings settings = QXDAnalyticsSettings::shared();
    QXDAnalytics& client = *QXDAnalytics::initWithURL(endpoint, settings.appKey, settings.appSecret);
    NotificationCenter::defaultCenter().post(QXDAnalytics::UIApplicationDidFinishLaunchingNotification);
    return client;
}

void settle() {
    MainQueue::shared().runUntil([] { return false; }, 0.3);
    MainQueue::shared().runUntil([] { return QXDBackendResponse::fetchesInFlight() == 0; }, 15.0);
}

std::vector<std::string> backlogFiles(const std::string& library) {
    std::vector<std::string> files;
    if (!fs::exists(library + "/analytics")) return files;
    for (const auto& entry : fs::recursive_directory_iterator(library + "/analytics"))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::string user;
    if (argc > 1) {
        user = argv[1];
    } else {
        user = ToolTemp::makeFolder("tovik-analytics");
        if (user.empty()) return 1;
    }
    const std::string library = user + "/Library";
    fs::create_directories(library);
    ServiceEnvironment environment;
    environment.bundleIdentifier = "com.tovikstudio.tovik";
    environment.bundleVersion = "1.0";
    environment.model = "Desktop";
    environment.systemVersion = "6.1";
    environment.machine = "x86_64";
    environment.libraryFolder = library;
    ServiceEnvironment::setShared(environment);
    QXDBackendConnection::setNetworkStatusSource([] { return 2; });

    const QXDAnalyticsSettings defaults;
    auto backend = std::make_unique<TestSupport::AnalyticsLoopbackBackend>(defaults.appSecret);
    backend->onRequest = [](const TestSupport::ReceivedRequest& request) {
        printf("  backend: POST %-13s signature %-7s reply HTTP %d, code 1\n", request.field("method").c_str(),
               request.signatureChecked ? "checked" : "WRONG", request.replyCode);
        fflush(stdout);
    };
    backend->start();
    const int port = backend->port();
    const std::string endpoint = backend->url("/velmo/bi/v1");
    QXDAnalyticsSettings settings;
    settings.endpoint = endpoint;
    QXDAnalyticsSettings::setShared(settings);
    printf("user folder %s, backend %s\n", user.c_str(), endpoint.c_str());

    Run run;
    printf("run 1: launch\n");
    QXDAnalytics& first = launch(run, library, endpoint);
    PList none = PList::dict({{"device_id", PList::string("NULL")}, {"player_id", PList::string("NULL")}});
    PList userInfo = PList::dict({{"device_id", PList::string("NULL")}, {"user_id", PList::string("NULL")},
                                  {"user_id_domain", PList::string("NULL")}, {"user_profile", PList::string("NULL")}});
    first.logAnalyticsEvent(std::string("player_info"), &none);
    first.logAnalyticsEvent(std::string("user_info"), &userInfo);
    first.flushAnalyticsQueue();
    settle();
    printf("run 1: backend stopped; level_end logged; terminate\n");
    backend->stop();
    PList level = PList::dict({{"level", PList::string("7")}, {"stars", PList::integer(3)}});
    first.logAnalyticsEvent(std::string("level_end"), &level);
    NotificationCenter::defaultCenter().post(QXDAnalytics::UIApplicationWillTerminateNotification);
    settle();
    for (const std::string& file : backlogFiles(library)) printf("  backlog file written: %s\n", file.c_str());

    backend = std::make_unique<TestSupport::AnalyticsLoopbackBackend>(defaults.appSecret);
    backend->onRequest = [](const TestSupport::ReceivedRequest& request) {
        printf("  backend: POST %-13s signature %-7s reply HTTP %d, code 1\n", request.field("method").c_str(),
               request.signatureChecked ? "checked" : "WRONG", request.replyCode);
        fflush(stdout);
    };
    backend->start(port);
    printf("run 2: backend back, launch\n");
    launch(run, library, endpoint);
    settle();
    settle();
    std::vector<std::string> left = backlogFiles(library);
    printf("  backlog files left: %zu\n", left.size());

    printf("run 3: launch\n");
    launch(run, library, endpoint);
    settle();
    QXDAnalytics::shutdown();
    backend->stop();
    if (argc <= 1) fs::remove_all(user);
    return left.empty() ? 0 : 1;
}
