/*
 * Checks how settings are put together from a command line and a JSON file, and how DeviceInfo
 * derives language, scale and window size. Both sources write into the same ShellSettings, so a
 * file leaves alone what it does not mention. A value of the wrong JSON type is passed over
 * without failing the load, while broken JSON is refused. The locale and scale checks are tables
 * of inputs and expected results.
 */
#include "System/ShellSettings.h"

#include "System/DeviceInfo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using Tovik::DeviceInfo;
using Tovik::ShellSettings;

namespace {

// Puts a program name in front, since parseArguments expects the usual argc and argv. The list is
// a copy, so the caller's own is unchanged, and out is not reset first, which lets a test lay
// arguments over a loaded file.
bool parse(std::vector<const char*> args, ShellSettings& out) {
    args.insert(args.begin(), "tovik");
    return ShellSettings::parseArguments(int(args.size()), args.data(), out);
}

TEST(ShellSettingsTest, ArgumentsAreReadAndBadOnesRefused) {
    ShellSettings s;
    ASSERT_TRUE(parse({"--headless", "--log-messages", "--frames", "240", "--device", "pad", "--scale", "1", "--machine", "iPod2,1",
                       "--memory-mb", "128", "--lang", "es_ES", "--log-level", "1", "--launch-push-uri", ""},
                      s));
    EXPECT_TRUE(s.headless);
    EXPECT_TRUE(s.logMessages);
    EXPECT_EQ(s.frames, 240);
    EXPECT_EQ(s.device, "pad");
    EXPECT_EQ(s.scale, 1.0f);
    EXPECT_EQ(s.machine, "iPod2,1");
    EXPECT_EQ(s.memoryMB, 128);
    EXPECT_EQ(s.logLevel, 1);
    // The push address was given but empty: its presence alone marks a remote launch.
    EXPECT_TRUE(s.launchRemote);
    EXPECT_TRUE(s.launchPushURI.empty());
    EXPECT_FALSE(s.launchLocal);

    // In turn: an unknown device, too few frames, trailing letters, a scale and a log level out of
    // range, a missing value and an unknown option.
    for (const std::vector<const char*>& bad : std::vector<std::vector<const char*>>{
             {"--device", "watch"}, {"--frames", "0"}, {"--frames", "12x"}, {"--scale", "9"},
             {"--log-level", "6"}, {"--frames"}, {"--unknown", "1"}}) {
        ShellSettings refused;
        EXPECT_FALSE(parse(bad, refused)) << bad[0];
    }
}

TEST(ShellSettingsTest, TheCloudFolderOfTheCommandLineWinsOverTheFilesAndAdZonesAreRead) {
    TestSupport::TempDir dir;
    ShellSettings s;
    EXPECT_TRUE(s.cloudStoreFolder().empty());
    ASSERT_TRUE(s.loadFile(dir.write("a.json", R"({"cloudFolder": "/shared/cloud", "gameServicesAlias": "Ada",
        "adLevelZones": {"1000": "hero", "1001": 7, "1003": "none"},
        "adOfferWallZones": ["w1", "w2", 3, "w4"]})")));
    EXPECT_EQ(s.cloudStoreFolder(), "/shared/cloud");
    EXPECT_EQ(s.gameServicesAlias, "Ada");
    // The number under 1001 and the word none under 1003 both leave their level without an entry.
    EXPECT_EQ(s.adLevelZones, (std::map<int, std::string>{{1000, "hero"}}));
    EXPECT_EQ(s.adOfferWallZones, (std::vector<std::string>{"w1", "w2", "w4"}));
    ASSERT_TRUE(parse({"--cloud-dir", "/mine"}, s));
    EXPECT_EQ(s.cloudStoreFolder(), "/mine");
    // Loading the file again after the arguments does not undo them, so the command line wins in
    // either order.
    s.loadFile(dir / "a.json");
    EXPECT_EQ(s.cloudStoreFolder(), "/mine");
}

TEST(ShellSettingsTest, DeveloperModeComesFromTheCommandLineOrTheFile) {
    ShellSettings s;
    EXPECT_FALSE(s.developer);
    EXPECT_EQ(s.developerTweakFile, "Content/Tovik/Data/tweakables.csv");
    ASSERT_TRUE(parse({"--dev", "--dev-remote", "/srv/remote"}, s));
    EXPECT_TRUE(s.developer);
    EXPECT_EQ(s.developerRemoteFolder, "/srv/remote");
    ShellSettings refused;
    EXPECT_FALSE(parse({"--dev-remote"}, refused));

    ShellSettings file;
    EXPECT_TRUE(file.loadText(R"({"developer": true, "developerRemoteFolder": "/r", "developerTweakFile": "t.csv"})",
                              "dev.json"));
    EXPECT_TRUE(file.developer);
    EXPECT_EQ(file.developerRemoteFolder, "/r");
    EXPECT_EQ(file.developerTweakFile, "t.csv");
}

TEST(ShellSettingsTest, TheSettingsFileOverridesOnlyTheKeysItHoldsAndAMalformedOneChangesNothing) {
    TestSupport::TempDir dir;
    ShellSettings s;
    s.trackerAppId = "kept";
    EXPECT_TRUE(s.loadFile(dir.write("a.json", R"({"analyticsAppKey": "K", "adBootZone": 5})")));
    EXPECT_EQ(s.analyticsAppKey, "K");
    EXPECT_EQ(s.trackerAppId, "kept");
    EXPECT_TRUE(s.adBootZone.empty());
    EXPECT_FALSE(s.loadFile(dir.write("b.json", "[1, 2")));
    EXPECT_EQ(s.analyticsAppKey, "K");
    // A file that does not exist counts as success, so the settings file is optional.
    EXPECT_TRUE(s.loadFile(dir / "absent.json"));
}

TEST(ShellSettingsTest, TheShippedSettingsFileHoldsEveryServiceKey) {
    ShellSettings s;
    ASSERT_TRUE(s.loadFile(std::string(TOVIK_SOURCE_DIR) + "/platforms/desktop/shell.json"));
    // Lengths are checked, not contents, so a key can be replaced by another of the same length
    // without touching this test.
    EXPECT_EQ(s.analyticsAppKey.size(), 36u);
    EXPECT_EQ(s.analyticsSecret.size(), 36u);
    EXPECT_FALSE(s.trackerAppId.empty());
    EXPECT_EQ(s.audiencePublisherSecret.size(), 32u);
    EXPECT_FALSE(s.reachabilityHost.empty());
    EXPECT_FALSE(s.guidedAccess);
    EXPECT_EQ(s.links.siblingSchemes,
              (std::vector<std::string>{"tremblix3://areyouthere", "tremblix3lite://areyouthere"}));
}

TEST(ShellSettingsTest, LinksAndGuidedAccessComeFromTheFileAndKeepTheirDefaultsOtherwise) {
    TestSupport::TempDir dir;
    ShellSettings s;
    const Tovik::BridgeLinks defaults;
    ASSERT_TRUE(s.loadFile(dir.write("links.json", R"({"guidedAccess": true, "links": {"helpSite": "https://h.example",
        "termsOfUse": 7, "siblingSchemes": ["one://x", 2]}})")));
    EXPECT_TRUE(s.guidedAccess);
    EXPECT_EQ(s.links.helpSite, "https://h.example");
    // A value of the wrong type and, on the next line, a key left out both keep the default.
    EXPECT_EQ(s.links.termsOfUse, defaults.termsOfUse);
    EXPECT_EQ(s.links.redirectBase, defaults.redirectBase);
    EXPECT_EQ(s.links.siblingSchemes, std::vector<std::string>{"one://x"});
}

TEST(ShellSettingsTest, TheSocialPageAndTheDeviceAccountComeFromTheFile) {
    TestSupport::TempDir dir;
    ShellSettings shipped;
    ASSERT_TRUE(shipped.loadFile(std::string(TOVIK_SOURCE_DIR) + "/platforms/desktop/shell.json"));
    EXPECT_FALSE(shipped.social.pageId.empty());
    EXPECT_EQ(shipped.social.objectPageAddress(), "https://" + shipped.social.objectPageHost + "/svk_fb_object.php");
    EXPECT_FALSE(shipped.social.accountSet) << "the local user stands for the device's account";
    const char* user = std::getenv("USER");
    // Copied before setenv, which may invalidate the pointer getenv returned. The check below is
    // an EXPECT, so the line that restores or unsets the variable is reached even if it fails.
    const std::string saved = user != nullptr ? user : "";
    setenv("USER", "tester", 1);
    EXPECT_EQ(shipped.social.deviceAccount(), "tester");
    if (user != nullptr) setenv("USER", saved.c_str(), 1); else unsetenv("USER");

    ShellSettings s;
    ASSERT_TRUE(s.loadFile(dir.write("social.json", R"({"social": {"pageId": "12", "appId": 7, "account": ""}})")));
    EXPECT_EQ(s.social.pageId, "12");
    EXPECT_TRUE(s.social.appId.empty());
    // An empty account differs from none at all: the shipped file sets none and falls back to
    // USER, whereas here the answer stays empty.
    EXPECT_EQ(s.social.deviceAccount(), "") << "an empty account means the device has none";
}

// One environment for readLocale, where a null pointer stands for a variable that is not set. The
// name ends the generated test's name, so it must be unique and hold only letters and digits.
struct LocaleCase {
    const char* name;
    const char* override;
    const char* language;
    const char* lcAll;
    const char* lang;
    const char* expectedLanguage;
    const char* expectedLocale;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LocaleCase.
void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DeviceLocaleTest, LanguageAndLocaleFromTheEnvironment) {
    const LocaleCase& c = GetParam();
    DeviceInfo info;
    info.readLocale(c.override, c.language, c.lcAll, c.lang);
    EXPECT_EQ(info.preferredLanguage, c.expectedLanguage);
    EXPECT_EQ(info.localeIdentifier, c.expectedLocale);
}

// The override settles both values. Without it a language list decides the language but not the
// locale, so fr:en with LANG es_ES.UTF-8 gives fr and es_ES, and LC_ALL goes before LANG. The
// encoding after the dot is dropped; C, POSIX or nothing at all gives en and en_US.
INSTANTIATE_TEST_SUITE_P(
    Environments, DeviceLocaleTest,
    ::testing::Values(LocaleCase{"Lang", "", nullptr, nullptr, "es_ES.UTF-8", "es", "es_ES"},
                      LocaleCase{"LcAllBeforeLang", "", nullptr, "es_AR.UTF-8", "fr_FR.UTF-8", "es", "es_AR"},
                      LocaleCase{"LanguageListFirst", "", "fr:en", nullptr, "es_ES.UTF-8", "fr", "es_ES"},
                      LocaleCase{"OverrideWins", "es_ES", "fr", "de_DE", "it_IT", "es", "es_ES"},
                      LocaleCase{"POSIX", "", nullptr, "C", "POSIX", "en", "en_US"},
                      LocaleCase{"Nothing", "", nullptr, nullptr, nullptr, "en", "en_US"}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

struct ScaleCase {
    const char* device;
    float forcedScale;
    int displayWidth;
    int displayHeight;
    float scale;
    int pixelWidth;
    int pixelHeight;
};

TEST(DeviceInfoTest, TheScaleIsTwoWhenTheDisplayFitsItAndTheWindowIsPointsTimesScale) {
    // A phone is 320 by 480 points: at scale 2 its 960 pixels fit a height of 1080 but not 768. A
    // pad's 2048 fit 2160 but not 1080. A forced scale of 1 wins even where 2 would fit, 0 leaves
    // the choice to the display, and a display of 0 by 0 gives 2.
    const ScaleCase rows[] = {
        {"phone", 0, 1920, 1080, 2, 640, 960},  {"phone", 0, 1366, 768, 1, 320, 480},
        {"phone", 1, 1920, 1080, 1, 320, 480},  {"phone", 0, 0, 0, 2, 640, 960},
        {"pad", 0, 1920, 1080, 1, 768, 1024},   {"pad", 0, 3840, 2160, 2, 1536, 2048},
    };
    for (const ScaleCase& row : rows) {
        ShellSettings s;
        s.device = row.device;
        s.scale = row.forcedScale;
        s.memoryMB = 512;
        const DeviceInfo info = DeviceInfo::fromSettings(s, row.displayWidth, row.displayHeight);
        SCOPED_TRACE(std::string(row.device) + " on " + std::to_string(row.displayWidth));
        EXPECT_EQ(info.isPad, std::string(row.device) == "pad");
        EXPECT_EQ(info.scale, row.scale);
        EXPECT_EQ(info.pixelWidth(), row.pixelWidth);
        EXPECT_EQ(info.pixelHeight(), row.pixelHeight);
        EXPECT_EQ(info.memoryMB, 512);
        EXPECT_EQ(info.machine, "desktop");
    }
}

}  // namespace
