/*
 * Drives six call recorders, held by two ad objects and two shared singletons, far past their
 * capacity and checks what is left at both ends. A table pairs a call taking an index with readers
 * for the size, the oldest and the newest entry, so one loop can test recorders of different
 * types. With 1,000 calls numbered 0 to 999 and a limit of 256, the survivors are 744 to 999.
 */
#include "Classes/LocalAdBannerView.h"
#include "Classes/LocalAdInterstitial.h"
#include "System/LinkOpener.h"
#include "System/PushRegistry.h"
#include "System/RecentHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Tovik::LinkOpener;
using Tovik::PushRegistry;

// Each recorder the running program keeps, after 1,000 calls: the latest 256
// in order, the newest last.
TEST(RecentHistoryTest, EachRecorderKeepsItsLatest256) {
    Tovik::LocalAdInterstitial interstitial("publisher", "zone", nullptr, false);
    Tovik::LocalAdBannerView banner("publisher", "zone", nullptr);
    PushRegistry::shared().reset();
    LinkOpener::shared().reset();
    // Set before the rows run, as the last of them asks the opener to open a thousand addresses.
    LinkOpener::shared().setHeadless(true);
    struct Recorder {
        const char* name;
        std::function<void(int)> call;
        std::function<size_t()> size;
        std::function<std::string()> oldest;
        std::function<std::string()> newest;
        std::string expectedOldest;
        std::string expectedNewest;
    };
    auto link = [](int i) { return "https://example.invalid/" + std::to_string(i); };
    // 744 is even and 999 odd, so an ad row expects its even call as the oldest and its odd call
    // as the newest. The lambdas hold the ad objects and link by reference, so those must outlive
    // this table.
    const std::vector<Recorder> recorders = {
        {"interstitial calls", [&](int i) { i % 2 ? interstitial.showAd() : interstitial.cacheAd(); },
         [&] { return interstitial.calls().size(); }, [&] { return interstitial.calls().front(); },
         [&] { return interstitial.calls().back(); }, "cacheAd", "showAd"},
        {"banner calls", [&](int i) { i % 2 ? banner.hideAd() : banner.showAd(); },
         [&] { return banner.calls().size(); }, [&] { return banner.calls().front(); },
         [&] { return banner.calls().back(); }, "showAd", "hideAd"},
        {"badge history", [](int i) { PushRegistry::shared().setApplicationIconBadgeNumber(i); },
         [] { return PushRegistry::shared().badgeHistory().size(); },
         [] { return std::to_string(PushRegistry::shared().badgeHistory().front()); },
         [] { return std::to_string(PushRegistry::shared().badgeHistory().back()); }, "744", "999"},
        {"registrations", [](int i) { PushRegistry::shared().registerForRemoteNotificationTypes(i); },
         [] { return PushRegistry::shared().registrationHistory().size(); },
         [] { return PushRegistry::shared().registrationHistory().front(); },
         [] { return PushRegistry::shared().registrationHistory().back(); }, "register 744", "register 999"},
        {"links asked", [&](int i) { LinkOpener::shared().canOpenURL(link(i)); },
         [] { return LinkOpener::shared().asked().size(); }, [] { return LinkOpener::shared().asked().front(); },
         [] { return LinkOpener::shared().asked().back(); }, link(744), link(999)},
        {"links opened", [&](int i) { LinkOpener::shared().openURL(link(i)); },
         [] { return LinkOpener::shared().opened().size(); }, [] { return LinkOpener::shared().opened().front(); },
         [] { return LinkOpener::shared().opened().back(); }, link(744), link(999)},
    };
    for (const Recorder& recorder : recorders) {
        for (int i = 0; i < 1000; ++i) recorder.call(i);
        // Stops on a wrong size, since front() and back() below need a history that is not empty.
        // The 744 in the table follows from this limit, so the two change together.
        ASSERT_EQ(recorder.size(), Tovik::kRecentHistoryLimit) << recorder.name;
        EXPECT_EQ(recorder.oldest(), recorder.expectedOldest) << recorder.name;
        EXPECT_EQ(recorder.newest(), recorder.expectedNewest) << recorder.name;
    }
    // The registry and the opener are shared by the whole process, so their entries are cleared
    // for later tests.
    PushRegistry::shared().reset();
    LinkOpener::shared().reset();
}

}  // namespace
