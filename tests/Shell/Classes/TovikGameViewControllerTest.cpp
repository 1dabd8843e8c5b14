/*
 * Runs the game's view controller through its start-up and frame loop and checks what it leaves
 * behind in global state. The early tests call single steps, such as choosing platform classes, a
 * language or user folders, on a controller built without a view. The BootTest cases boot it
 * fully: a device description is published, a view and an offscreen context are made from it, and
 * the controller is taken through its life-cycle calls in order. Device, platform, settings,
 * screen and language values are shared statics, so a test that changes them has to put them back
 * before the next one runs.
 */
#include "Classes/TovikGameViewController.h"

#include "Classes/DeviceHelpers.h"
#include "Classes/EAGLView.h"
#include "Classes/LocalAdInterstitial.h"
#include "Classes/TovikGameAppDelegate.h"
#include "Shell/Classes/ScriptedAdClient.h"
#include "Flow/ScreenTypes.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "support/StubScreenLoader.h"
#include "Classes/TovikGameMessageForwarder.h"
#include "IO/FileManager.h"
#include "System/LocalDirRemoteFolder.h"
#include "Data/GameSettings.h"
#include "Graphics/ScreenCoord.h"
#include "Messaging/BroadcastManager.h"
#include "Analytics/Network/QXDReachability.h"
#include "Platform/FakeReachability.h"
#include "Platform/NotificationCenter.h"
#include "ScreenManagement/ScreenManager.h"
#include "Shell/FixtureGLContext.h"
#include "System/Clock.h"
#include "System/DeviceInfo.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "support/GLTestContext.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Quendal::PlatformManager;
using Quendal::ScreenCoord;
using Quendal::Vector2;
using Tovik::DeviceInfo;
using Tovik::GameSettings;
using Tovik::TovikGameViewController;

namespace {

// Publishes a device for the length of a scope. The destructor also resets the platform manager
// and the game settings, because the controller calls under test write their results there.
// Declare it before the controller, so that the controller is destroyed first and the reset comes
// last.
class DeviceScope {
public:
    explicit DeviceScope(const DeviceInfo& info) { DeviceInfo::setShared(info); }
    ~DeviceScope() {
        DeviceInfo::setShared(DeviceInfo());
        PlatformManager::getInstancePtr()->resetToDefaults();
        GameSettings::resetToDefaults();
    }
};

// Memory is the same 4096 for each device built here, so the different memory classes expected of
// the machine cases, 64 for iPhone1,1 and 128 for iPod2,1, have to come from the machine name.
DeviceInfo device(const std::string& machine, float scale, bool pad = false) {
    DeviceInfo info;
    info.machine = machine;
    info.scale = scale;
    info.isPad = pad;
    info.memoryMB = 4096;
    return info;
}

// One machine identifier with the classes it must lead to. The expected class values are also used
// as bits, since the test ORs them together to form the expected flags.
struct MachineCase {
    const char* name;
    const char* machine;
    int memoryClass;
    int generationClass;
    int simulator;
    int frameInterval;
    int targetFramerate;
};

// GoogleTest finds this overload through the argument's namespace. Without it a failing case would
// be printed as the raw bytes of the struct, pointers included.
void PrintTo(const MachineCase& c, std::ostream* os) {
    *os << c.name;
}

class PlatformConstantsTest : public ::testing::TestWithParam<MachineCase> {};

TEST_P(PlatformConstantsTest, ClassesAndFrameRate) {
    const MachineCase& c = GetParam();
    DeviceScope scope(device(c.machine, 1.0f));
    // No view or clock is needed, because only the constants step is called and nothing is booted
    // or drawn.
    TovikGameViewController controller(nullptr, nullptr, {});
    controller.setPlatformConstants();
    const PlatformManager* platform = PlatformManager::getInstancePtr();
    EXPECT_EQ(platform->memoryClass, c.memoryClass);
    EXPECT_EQ(platform->generationClass, c.generationClass);
    EXPECT_EQ(platform->isSimulator, c.simulator);
    // The flags are the four classes ORed together: iPod2,1 gives 128 | 4 plus the phone and
    // standard resolution bits. The simulator mark is kept apart, so x86_64 expects the same flags
    // as the unknown machine and differs only in isSimulator.
    EXPECT_EQ(platform->platformFlags, c.memoryClass | c.generationClass | PlatformManager::PF_DEVICE_PHONE |
                                           PlatformManager::PF_RESOLUTION_STANDARD);
    EXPECT_EQ(controller.animationFrameInterval(), c.frameInterval);
    EXPECT_EQ(GameSettings::TargetFramerate, c.targetFramerate);
}

// An unrecognised machine is treated like the newest class, 1024 and 32, and not like the weakest.
// A frame interval of 2 goes with a target framerate value of 0 in these cases, and an interval of
// 1 with a value of 1. The lambda turns the name field into the test's suffix, so names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Machines, PlatformConstantsTest,
    ::testing::Values(MachineCase{"Unknown", "desktop", 1024, 32, 0, 1, 1},
                      MachineCase{"PodTouch2G", "iPod2,1", 128, 4, 0, 2, 0},
                      MachineCase{"Phone1G", "iPhone1,1", 64, 1, 0, 2, 0},
                      MachineCase{"Phone3GS", "iPhone2,1", 256, 8, 0, 1, 1},
                      MachineCase{"Simulator", "x86_64", 1024, 32, 1, 1, 1}),
    [](const ::testing::TestParamInfo<MachineCase>& info) { return info.param.name; });

// Each half has its own block so that the first DeviceScope has reset the platform manager before
// the second device is published. Otherwise the retina class and the scale of 2 could still be
// there when the pad is examined.
TEST(PlatformConstantsScaleTest, ARetinaScreenSetsItsClassAndScaleAndAPadItsDeviceClass) {
    {
        DeviceScope scope(device("desktop", 2.0f));
        TovikGameViewController controller(nullptr, nullptr, {});
        controller.setPlatformConstants();
        EXPECT_EQ(PlatformManager::getInstancePtr()->resolutionClass, PlatformManager::PF_RESOLUTION_RETINA);
        EXPECT_FLOAT_EQ(PlatformManager::getInstancePtr()->screenScale, 2.0f);
    }
    {
        DeviceScope scope(device("desktop", 1.0f, true));
        TovikGameViewController controller(nullptr, nullptr, {});
        controller.setPlatformConstants();
        EXPECT_EQ(PlatformManager::getInstancePtr()->resolutionClass, PlatformManager::PF_RESOLUTION_STANDARD);
        EXPECT_FLOAT_EQ(PlatformManager::getInstancePtr()->screenScale, 1.0f);
        EXPECT_EQ(PlatformManager::getInstancePtr()->deviceClass, PlatformManager::PF_DEVICE_TABLET);
    }
}

struct LocaleCase {
    const char* name;
    const char* language;
    const char* locale;
    Quendal::Language expected;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.name;
}

class LocalizationTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocalizationTest, PreferredLanguageAndLocaleChooseTheGameLanguage) {
    const LocaleCase& c = GetParam();
    DeviceInfo info;
    info.preferredLanguage = c.language;
    info.localeIdentifier = c.locale;
    DeviceScope scope(info);
    TestSupport::TempDir library;
    // Starting from German means that a different language found afterwards was written by
    // initLocalization and was not simply there before.
    Quendal::TextManager::mCurrentLanguage = Quendal::GERMAN;
    TovikGameViewController controller(nullptr, nullptr, {"", library.path()});
    controller.initLocalization();
    EXPECT_EQ(Quendal::TextManager::mCurrentLanguage, c.expected);
    // DeviceScope does not cover the current language, so it is put back by hand. The check above
    // is an EXPECT, which does not leave the function, so this line is reached even when the case
    // fails.
    Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
}

// The language code alone does not settle Spanish: es with es_ES gives Castilian, while es with
// es_AR gives the other Spanish table. A language that is not offered, such as sv, ends as
// language 0 and does not keep the German set beforehand.
INSTANTIATE_TEST_SUITE_P(Locales, LocalizationTest,
                         ::testing::Values(LocaleCase{"SpanishInSpain", "es", "es_ES", Quendal::CASTILIANSPANISH},
                                           LocaleCase{"SpanishInArgentina", "es", "es_AR", Quendal::SPANISH_NTSC},
                                           LocaleCase{"French", "fr", "fr_FR", Quendal::FRENCH_NTSC},
                                           LocaleCase{"Unsupported", "sv", "sv_SE", Quendal::Language(0)}),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

// A desktop names its language by a POSIX locale, from --lang or the
// environment; the game must come up in the offered language it stands for.
struct PosixLocaleCase {
    const char* name;
    // A given option wins over the environment: OptionChina pairs zh_CN with a LANG of en_US.UTF-8
    // and expects simplified Chinese.
    const char* override;  // --lang
    // A colon-separated list of preferences that comes before LANG: zh_TW:en with a LANG of
    // en_US.UTF-8 expects traditional Chinese.
    const char* languageList;  // LANGUAGE
    const char* lang;  // LANG
    Quendal::Language expected;
};

void PrintTo(const PosixLocaleCase& c, std::ostream* os) {
    *os << c.name;
}

class PosixLocaleTest : public ::testing::TestWithParam<PosixLocaleCase> {};

TEST_P(PosixLocaleTest, ThePosixLocaleStartsTheGameInTheOfferedLanguage) {
    const PosixLocaleCase& c = GetParam();
    DeviceInfo info;
    // The device description has to be filled from the locale strings before DeviceScope publishes
    // it, since initLocalization works from the shared one. The third argument stays null, so none
    // of the cases covers it.
    info.readLocale(c.override, c.languageList, nullptr, c.lang);
    DeviceScope scope(info);
    TestSupport::TempDir library;
    Quendal::TextManager::mCurrentLanguage = Quendal::GERMAN;
    TovikGameViewController controller(nullptr, nullptr, {"", library.path()});
    controller.initLocalization();
    EXPECT_EQ(Quendal::TextManager::mCurrentLanguage, c.expected)
        << "preferred " << info.preferredLanguage << ", locale " << info.localeIdentifier;
    Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
}

// Chinese is the involved case. A script decides when there is one, so zh_Hant_SG is traditional
// although zh_SG is simplified; without a script the region decides, and zh alone is simplified.
// An encoding suffix such as .UTF-8 changes nothing, and both hyphen and underscore separate the
// parts. Regions without a table of their own fall to their language's table: de_AT to German,
// pt_PT to Brazilian Portuguese, and es_MX to the Spanish that is not Castilian.
INSTANTIATE_TEST_SUITE_P(
    Locales, PosixLocaleTest,
    ::testing::Values(
        PosixLocaleCase{"LangChina", "", nullptr, "zh_CN.UTF-8", Quendal::CHINESE_SIMPLIFIED},
        PosixLocaleCase{"OptionChina", "zh_CN", nullptr, "en_US.UTF-8", Quendal::CHINESE_SIMPLIFIED},
        PosixLocaleCase{"OptionSingapore", "zh_SG", nullptr, nullptr, Quendal::CHINESE_SIMPLIFIED},
        PosixLocaleCase{"OptionTaiwan", "zh_TW", nullptr, nullptr, Quendal::CHINESE_TRADITIONAL},
        PosixLocaleCase{"LangHongKong", "", nullptr, "zh_HK.UTF-8", Quendal::CHINESE_TRADITIONAL},
        PosixLocaleCase{"OptionMacao", "zh_MO.UTF-8", nullptr, nullptr, Quendal::CHINESE_TRADITIONAL},
        PosixLocaleCase{"LanguageListTaiwan", "", "zh_TW:en", "en_US.UTF-8", Quendal::CHINESE_TRADITIONAL},
        PosixLocaleCase{"ScriptSimplified", "zh-Hans", nullptr, nullptr, Quendal::CHINESE_SIMPLIFIED},
        PosixLocaleCase{"ScriptTraditional", "zh-Hant", nullptr, nullptr, Quendal::CHINESE_TRADITIONAL},
        PosixLocaleCase{"ScriptBeforeRegion", "zh_Hant_SG", nullptr, nullptr, Quendal::CHINESE_TRADITIONAL},
        PosixLocaleCase{"ChineseAlone", "zh", nullptr, nullptr, Quendal::CHINESE_SIMPLIFIED},
        PosixLocaleCase{"Japan", "", nullptr, "ja_JP.UTF-8", Quendal::JAPANESE},
        PosixLocaleCase{"Korea", "ko_KR", nullptr, nullptr, Quendal::KOREAN},
        PosixLocaleCase{"Canada", "fr_CA.UTF-8", nullptr, nullptr, Quendal::FRENCH_NTSC},
        PosixLocaleCase{"Austria", "de_AT", nullptr, nullptr, Quendal::GERMAN},
        PosixLocaleCase{"Switzerland", "it_CH", nullptr, nullptr, Quendal::ITALIAN},
        PosixLocaleCase{"Spain", "es_ES.UTF-8", nullptr, nullptr, Quendal::CASTILIANSPANISH},
        PosixLocaleCase{"Mexico", "es_MX", nullptr, nullptr, Quendal::SPANISH_NTSC},
        PosixLocaleCase{"Portugal", "pt_PT", nullptr, nullptr, Quendal::PORTUGUESE_BRAZILIAN},
        PosixLocaleCase{"Brazil", "pt-BR", nullptr, nullptr, Quendal::PORTUGUESE_BRAZILIAN},
        PosixLocaleCase{"Belgium", "nl_BE", nullptr, nullptr, Quendal::DUTCH},
        PosixLocaleCase{"Czechia", "cs_CZ", nullptr, nullptr, Quendal::CZECH},
        PosixLocaleCase{"Poland", "pl_PL", nullptr, nullptr, Quendal::POLISH},
        PosixLocaleCase{"Russia", "ru_RU.UTF-8", nullptr, nullptr, Quendal::RUSSIAN},
        PosixLocaleCase{"NotOffered", "sv_SE", nullptr, nullptr, Quendal::Language(0)}),
    [](const ::testing::TestParamInfo<PosixLocaleCase>& info) { return info.param.name; });

// The search goes down into subfolders, keeps .txt files and leaves out others such as c.csv.
// Results are virtual paths and not disk paths: VOSK/Content/Script/sub/b.txt in the library
// becomes /Tovik/Script/sub/b.txt. The vectors are compared element by element, so the order of
// the list counts too.
TEST(LocalizationScriptTest, EveryTextTableBelowTheDownloadedScriptsIsListedAndNothingElse) {
    TestSupport::TempDir library;
    const std::string script = library / "VOSK/Content/Script";
    std::filesystem::create_directories(script + "/sub");
    library.write("VOSK/Content/Script/a.txt", "TEXT_ID\tENGLISH_NTSC\n");
    library.write("VOSK/Content/Script/sub/b.txt", "TEXT_ID\tENGLISH_NTSC\n");
    library.write("VOSK/Content/Script/c.csv", "x");
    EXPECT_EQ(TovikGameViewController::additionalScriptPaths(library.path()),
              (std::vector<std::string>{"/Tovik/Script/a.txt", "/Tovik/Script/sub/b.txt"}));
    // A library without the script folder, as before anything has been downloaded, must give an
    // empty list and not an exception.
    TestSupport::TempDir empty;
    EXPECT_TRUE(TovikGameViewController::additionalScriptPaths(empty.path()).empty());
}

TEST(UserFoldersTest, TheGameFoldersAreMadeInTheLibraryAndExistingOnesKept) {
    TestSupport::TempDir library;
    // Levels is made beforehand with a player's file in it, while Objects and Music are left out.
    // One call therefore meets both an existing folder, whose contents must survive, and absent
    // ones.
    std::filesystem::create_directories(library / "Tovik/Levels");
    library.write("Tovik/Levels/mine.xml", "<Objects/>");
    TovikGameViewController controller(nullptr, nullptr, {"", library.path()});
    controller.createUserFolders();
    for (const char* folder : {"Tovik/Levels", "Tovik/Objects", "Tovik/Music"}) {
        EXPECT_TRUE(std::filesystem::is_directory(library / folder)) << folder;
    }
    EXPECT_TRUE(std::filesystem::exists(library / "Tovik/Levels/mine.xml"));
    // Parents are not made: a missing Library is printed and the boot goes on.
    EXPECT_FALSE(TovikGameViewController::createDirectoryHere(library / "missing", "Tovik"));
    EXPECT_FALSE(std::filesystem::exists(library / "missing"));
}

// The whole boot on the EGL fixture, with the game's content as the bundle.
class BootTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // The content is linked into the temporary bundle, which avoids copying it, so the boot
        // reads the real files of the source tree. Anything written below bundle/Content would
        // land in that tree.
        std::filesystem::create_directory_symlink(std::string(TOVIK_SOURCE_DIR) + "/content", bundle / "Content");
        // Booting raises the logger's threshold to errors, so the earlier value is kept here for
        // TearDown.
        mSeverity = Quendal::Logger::mMinimalSeverityToLog;
    }
    // Runs after the test body has ended, so a Booted held there is already destroyed when the
    // screen manager and the shared values are reset. The temporary folders and the clock are
    // fixture members and outlive this call.
    void TearDown() override {
        Quendal::ScreenManager::_resetForTesting();
        Quendal::Logger::mMinimalSeverityToLog = mSeverity;
        DeviceInfo::setShared(DeviceInfo());
        PlatformManager::getInstancePtr()->resetToDefaults();
        GameSettings::resetToDefaults();
        ScreenCoord::sScreenSize = ScreenCoord::sResConvert = ScreenCoord::sRealScreenSize =
            ScreenCoord::sRealScreenConvert = ScreenCoord::sDesignRes = Vector2();
    }

    // Members are destroyed in reverse order: first the controller, which was given a plain
    // pointer to the view, then the view, then the context. Keep the controller last when adding
    // members.
    struct Booted {
        std::shared_ptr<ShellTest::FixtureGLContext> context;
        std::unique_ptr<Tovik::EAGLView> view;
        std::unique_ptr<TovikGameViewController> controller;
    };

    // Follows the order in which the application brings up the controller. The device goes first,
    // because the sizes of the context and the view are taken from it, and the work of the boot
    // itself happens in viewWillAppear. The beforeAppearing hook runs just ahead of that, which is
    // the last chance to set something up that the boot should pick up. Without an ad factory the
    // controller keeps its own choice.
    Booted boot(const DeviceInfo& info, std::shared_ptr<Tovik::AdClientFactory> ads = nullptr,
                const std::function<void(TovikGameViewController&)>& beforeAppearing = {}) {
        DeviceInfo::setShared(info);
        Booted b;
        // The context is sized in pixels and the view below in points: a phone 320 points wide at
        // scale 2 has a framebuffer 640 wide.
        b.context = std::make_shared<ShellTest::FixtureGLContext>(info.pixelWidth(), info.pixelHeight());
        b.view = std::make_unique<Tovik::EAGLView>(info.pointsWidth, info.pointsHeight);
        b.controller = std::make_unique<TovikGameViewController>(b.view.get(), &clock,
                                                                 TovikGameViewController::Paths{bundle.path(), library.path()});
        auto context = b.context;
        // Has to come before awakeFromNib for the interstitials to be made by this factory.
        if (ads) b.controller->setAdClientFactory(ads);
        // The lambda holds its own reference to the context and hands out that same object, so the
        // presents counted in b.context are the controller's. The strings are the publisher
        // followed by the launch, boot and story-end zones, in the order the interstitial test
        // expects them back.
        b.controller->awakeFromNib([context]() { return context; }, {"pub", "launch", "boot", "story_end", {}, {}});
        b.controller->viewDidLoad(nullptr);
        if (beforeAppearing) beforeAppearing(*b.controller);
        b.controller->viewWillAppear();
        return b;
    }

    TestSupport::TempDir bundle;
    TestSupport::TempDir library;
    // Controllers receive its address, so it must outlive them. Tests move it by hand, and one
    // step counts as one refresh, about 1/60 second.
    Tovik::Clock clock{true};
    int mSeverity = 0;
};

TEST_F(BootTest, APhoneGetsItsPointsDesignResolutionAndRealSize) {
    DeviceInfo phone;
    phone.scale = 2.0f;
    Booted b = boot(phone);
    EXPECT_EQ(ScreenCoord::sScreenSize, Vector2(320, 480));
    EXPECT_EQ(ScreenCoord::sDesignRes, Vector2(320, 480));
    // The conversion is the screen size over the design size, so a phone of 320 by 480 points
    // gives exactly 1 in both directions, whatever its pixel scale.
    EXPECT_EQ(ScreenCoord::sResConvert, Vector2(1, 1));
    EXPECT_EQ(ScreenCoord::sRealScreenSize, Vector2(50.8f, 76.2f));
    // The real size is in millimetres, so this is points per millimetre: 320 / 50.8, about 6.3.
    EXPECT_FLOAT_EQ(ScreenCoord::sRealScreenConvert.X, 320.0f / 50.8f);
    EXPECT_EQ(b.view->framebufferWidth(), 640);
    EXPECT_EQ(Quendal::Logger::mMinimalSeverityToLog, int(Quendal::Logger::SEV_ERROR));
    EXPECT_EQ(GameSettings::currentSKU, 2);
    EXPECT_EQ(GameSettings::ContentBasePath, bundle.path() + "/Content");
    EXPECT_EQ(GameSettings::UserStoreBasePath, library.path());
    EXPECT_EQ(Quendal::ScreenManager::mLayerCount, 2u);
    EXPECT_TRUE(std::filesystem::is_directory(library / "Tovik/Music"));
    // Drawn once and presented once, inside the boot.
    EXPECT_EQ(b.context->mPresents, 1);
}

TEST_F(BootTest, APadGetsItsOwnPointsAndConversions) {
    DeviceInfo pad;
    pad.isPad = true;
    pad.pointsWidth = 768;
    pad.pointsHeight = 1024;
    Booted b = boot(pad);
    EXPECT_EQ(ScreenCoord::sScreenSize, Vector2(768, 1024));
    // The design size stays at 320 by 480 on a pad, so the two directions scale differently: 768 /
    // 320 is 2.4 and 1024 / 480 is about 2.13.
    EXPECT_FLOAT_EQ(ScreenCoord::sResConvert.X, 2.4f);
    EXPECT_FLOAT_EQ(ScreenCoord::sResConvert.Y, 1024.0f / 480.0f);
    EXPECT_EQ(ScreenCoord::sRealScreenSize, Vector2(147.8f, 197.1f));
    // Landscape swaps the portrait pair, so the longer side comes first.
    EXPECT_EQ(Tovik::DeviceHelpers::screenDimensionsInMMLandscape(), Vector2(197.1f, 147.8f));
}

// The application makes the remote folder after awakeFromNib: a folder
// linked then has its handler installed by the boot, before the bundle's;
// one linked after the boot is not installed.
TEST_F(BootTest, ARemoteFolderLinkedBeforeTheBootServesItsFilesFirst) {
    TestSupport::TempDir remote;
    std::filesystem::create_directories(remote / "Content/Tovik/Data");
    remote.write("Content/Tovik/Data/SN_Dialogue.xml", "<Widgets/>");
    for (bool early : {true, false}) {
        SCOPED_TRACE(early ? "linked before the boot" : "linked after it");
        const auto link = [&remote](TovikGameViewController& controller) {
            controller.createDropboxResources(std::make_unique<Tovik::LocalDirRemoteFolder>(
                                                  remote.path(), TovikGameViewController::remoteRootPath()),
                                              "Content/Tovik/Data/tweakables.csv");
        };
        // An empty std::function tests as false inside boot, so the second pass gets no hook and
        // links its folder only after the boot has finished.
        Booted b = boot(DeviceInfo(), nullptr, early ? link : std::function<void(TovikGameViewController&)>());
        if (!early) link(*b.controller);
        EXPECT_FALSE(b.controller->bootingUp());
        EXPECT_TRUE(b.controller->dropboxInitComplete());
        // The handler name tells which source answered the read. The callback receives the buffer
        // along with the duty to free it, hence the delete[] even though the contents are not
        // looked at.
        struct Reader {
            void onRead(void* data) {
                auto* params = static_cast<Quendal::FileManager::ReadFileCallbackParameters*>(data);
                handler = params->handlerName;
                delete[] params->buffer;
            }
            std::string handler;
        } reader;
        Quendal::FileManager::getInstancePtr()->readFile("/Tovik/Data/SN_Dialogue.xml",
                                                         Quendal::makeCallback(&reader, &Reader::onRead));
        // The expectation follows the read directly, so it relies on the callback having run
        // before readFile returns.
        EXPECT_EQ(reader.handler == "DROPBOX", early) << reader.handler;
        // The first pass's controller and screens are taken down before the loop comes round, so
        // the second pass starts a boot of its own.
        b.controller.reset();
        Quendal::ScreenManager::_resetForTesting();
    }
}

TEST_F(BootTest, ASecondViewWillAppearDoesNotBootAgain) {
    Booted b = boot(DeviceInfo());
    EXPECT_FALSE(b.controller->bootingUp());
    Tovik::TovikGameMessageForwarder* forwarder = b.controller->messageForwarder();
    // A boot sets this value to 2, as the phone test shows, so a 0 that survives the second call
    // proves that the settings step did not run again. The unchanged forwarder pointer and the
    // single present show the same for the other steps.
    GameSettings::currentSKU = 0;
    b.controller->viewWillAppear();
    EXPECT_EQ(GameSettings::currentSKU, 0);
    EXPECT_EQ(b.controller->messageForwarder(), forwarder);
    EXPECT_EQ(b.context->mPresents, 1);
}

TEST_F(BootTest, TheFrameLoopRefusesToStartDuringTheBootAndRunsAfterIt) {
    DeviceInfo::setShared(DeviceInfo());
    // A controller that has never appeared still counts as booting up, so startAnimation must
    // leave it stopped.
    TovikGameViewController early(nullptr, nullptr, {});
    early.startAnimation();
    EXPECT_FALSE(early.isAnimating());

    Booted b = boot(DeviceInfo());
    b.controller->viewDidAppear();
    EXPECT_TRUE(b.controller->isAnimating());
    struct StepRecorder {
        // The update callback passes the address of the frame's step in seconds, so the value is
        // copied out at once.
        void onUpdate(void* data) { steps.push_back(*static_cast<float*>(data)); }
        std::vector<float> steps;
    } recorder;
    Quendal::ScreenManager::mPreUpdateCallback = Quendal::makeCallback(&recorder, &StepRecorder::onUpdate);
    b.controller->drawFrame();
    clock.step();
    b.controller->drawFrame();
    // One present comes from the boot and one from each of the two drawFrame calls.
    EXPECT_EQ(b.context->mPresents, 3);
    // The first frame has no previous time and is capped; the next runs one refresh.
    ASSERT_EQ(recorder.steps.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.steps[0], 1.0f / 15.0f);
    EXPECT_NEAR(recorder.steps[1], 1.0f / 60.0f, 1e-6f);
    b.controller->stopAnimation();
    EXPECT_FALSE(b.controller->isAnimating());
}

TEST_F(BootTest, TheForwarderIsTheFirstReceiverAndPassesOnWhatTheShellDoesNotAnswer) {
    Booted b = boot(DeviceInfo());
    // Registered on construction, after the boot, so it stands behind the forwarder and hears only
    // what the forwarder lets through. It answers false itself, which marks a message as not
    // handled.
    struct Later : Quendal::MessageReceiver {
        Later() : MessageReceiver(Quendal::MC_GENERAL) {}
        bool messageRx(const Quendal::Message&) override {
            ++heard;
            return false;
        }
        int heard = 0;
    } later;
    // 1016 has no handler in the shell; 1046 is the shell's own.
    Quendal::Message message(Quendal::MC_GENERAL, 1016);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
    EXPECT_EQ(later.heard, 1);
    Quendal::Message loaded(Quendal::MC_GENERAL, 1046);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(loaded);
    // The count staying at 1 means that the forwarder answered 1046 and the broadcast ended there.
    EXPECT_EQ(later.heard, 1);
}

TEST_F(BootTest, TheThreeInterstitialsHoldTheirZonesAndNeverLoad) {
    Booted b = boot(DeviceInfo());
    const auto& ads = b.controller->interstitials();
    ASSERT_EQ(ads.size(), 3u);
    EXPECT_EQ(ads[0]->zoneId(), "launch");
    EXPECT_EQ(ads[1]->zoneId(), "boot");
    EXPECT_EQ(ads[2]->zoneId(), "story_end");
    const auto* launch = dynamic_cast<const Tovik::LocalAdInterstitial*>(ads[0].get());
    // This pointer hides the fixture's boot() for the rest of the test, so the controller has to
    // be booted before it is declared.
    auto* boot = dynamic_cast<Tovik::LocalAdInterstitial*>(ads[1].get());
    ASSERT_TRUE(launch != nullptr && boot != nullptr);
    EXPECT_EQ(launch->publisherId(), "pub");
    EXPECT_FALSE(launch->automaticCaching());
    boot->cacheAd();
    boot->showAd();
    // Even after being cached and shown, the local interstitial stays below the loaded state; it
    // only records the calls made on it.
    EXPECT_LT(boot->state(), Tovik::AdInterstitial::kStateLoaded);
    EXPECT_EQ(boot->calls(), (std::vector<std::string>{"cacheAd", "showAd"}));
}

// A full-screen advertisement closed over the play screen leaves all sound
// paused (the pause overlay comes next); over any other screen it starts the
// sound again. Either way the frame loop starts again.
TEST_F(BootTest, ADismissedAdvertisementPausesSoundOverPlayAndRestartsTheLoop) {
    auto ads = std::make_shared<ShellTest::ScriptedAdFactory>();
    Booted b = boot(DeviceInfo(), ads);
    // Sends sound to a loopback output for the length of the test. The manager is torn down before
    // the default output is changed, so that the init below builds a new one on the chosen output.
    // The destructor undoes this even when an ASSERT leaves the test early.
    struct SoundOnLoopback {
        SoundOnLoopback() {
            Quendal::SoundManager::teardown();
            Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
        }
        ~SoundOnLoopback() {
            Quendal::SoundManager::teardown();
            Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
        }
    } sound;
    Quendal::SoundManager* manager = Quendal::SoundManager::getInstancePtr();
    ASSERT_TRUE(manager->init("/Tovik/Audio/sounds.xml", 16000));
    Tovik::TovikGameAppDelegate delegate(b.controller.get(), {});
    delegate.readLaunchOptions({});
    // The boot ran with a null delegate; this second viewDidLoad supplies one. The delegate is
    // declared after b and is therefore destroyed before the controller it points to.
    b.controller->viewDidLoad(&delegate);
    TestSupport::StubScreenLoader standIns({Tovik::ST_Game});
    struct Case {
        const char* name;
        bool overPlay;
    } cases[] = {{"over the play screen", true}, {"over the menu", false}};
    ShellTest::ScriptedInterstitial& boot = *ads->interstitials[1];
    // The order of the cases matters: the first pushes the play screen and the second pops that
    // same screen to get back to the menu.
    for (const Case& c : cases) {
        if (c.overPlay) {
            Quendal::ScreenManager::pushScreen(Tovik::ST_Game);
        } else {
            Quendal::ScreenManager::popScreen(false);
        }
        // A push or pop is only requested until it is committed, so the top screen is checked
        // after the commit and an update of zero length.
        Quendal::ScreenManager::commitScreenChanges();
        Quendal::ScreenManager::update(0.0f);
        ASSERT_EQ(Quendal::ScreenManager::peekTop()->mName == Tovik::ST_Game, c.overPlay) << c.name;
        // Sound starts in the opposite state to the one expected, so the dismissal has to change
        // it: running before the play case, which must end paused, and paused before the menu
        // case, which must end running.
        manager->setAllPaused(!c.overPlay);
        boot.cacheAd();
        boot.showAd();
        ASSERT_TRUE(b.controller->showingFullScreenAd()) << c.name;
        b.controller->stopAnimation();
        // While the advertisement covers the screen, a request to start must not install a display
        // link. The link seen after dismiss() can then only come from the dismissal.
        b.controller->startAnimationIfOnTop();
        EXPECT_FALSE(b.controller->hasDisplayLink()) << c.name;
        boot.dismiss();
        EXPECT_FALSE(b.controller->showingFullScreenAd()) << c.name;
        EXPECT_EQ(manager->areSoundsPaused(), c.overPlay) << c.name;
        EXPECT_TRUE(b.controller->hasDisplayLink()) << c.name;
    }
}

struct StepRecorder {
    void onUpdate(void* data) { steps.push_back(*static_cast<float*>(data)); }
    std::vector<float> steps;
};

TEST_F(BootTest, AFrameWhileSuspendedDrawsNothingAndTheNextIsCapped) {
    Booted b = boot(DeviceInfo());
    b.controller->viewDidAppear();
    StepRecorder recorder;
    Quendal::ScreenManager::mPreUpdateCallback = Quendal::makeCallback(&recorder, &StepRecorder::onUpdate);
    b.controller->drawFrame();
    const uint64_t before = b.controller->prevTime();
    const int presents = b.context->mPresents;

    b.controller->suspended();
    EXPECT_FALSE(b.controller->isAnimating());
    // 600 refreshes are about ten seconds. Passed on as a single step they would make the game
    // leap ahead, so the frame after the return must be capped at 1/15 second.
    for (int i = 0; i < 600; ++i) clock.step();
    b.controller->drawFrame();
    EXPECT_EQ(b.context->mPresents, presents);
    // The previous time is left alone while suspended, so the whole gap is still there for the
    // next frame to measure and cap.
    EXPECT_EQ(b.controller->prevTime(), before);
    EXPECT_EQ(recorder.steps.size(), 1u);

    b.controller->backFromSuspension();
    b.controller->drawFrame();
    ASSERT_EQ(recorder.steps.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.steps[1], 1.0f / 15.0f);
    EXPECT_EQ(b.context->mPresents, presents + 1);
}

TEST_F(BootTest, TheLoopWaitsForTheBootAndAnyDialogueThenInstallsOneLink) {
    // viewDidAppear is not called here, so no link exists yet and the counts below start from
    // zero.
    Booted b = boot(DeviceInfo());
    GameSettings::dialogOpen = true;
    b.controller->startAnimation();
    EXPECT_FALSE(b.controller->isAnimating());
    EXPECT_EQ(b.controller->displayLinksInstalled(), 0);
    GameSettings::dialogOpen = false;
    b.controller->startAnimation();
    // Starting a running loop has no effect; a second link would call for two frames on each
    // refresh.
    b.controller->startAnimation();
    EXPECT_TRUE(b.controller->isAnimating());
    EXPECT_EQ(b.controller->displayLinksInstalled(), 1);
}

TEST_F(BootTest, AFrameIntervalOfTwoDrawsEverySecondRefreshAndRestartsTheLoop) {
    Booted b = boot(DeviceInfo());
    b.controller->viewDidAppear();
    // Intervals below 1 are dropped: the old value stays and the loop is not restarted, as the
    // link count of 1 confirms.
    for (int ignored : {0, -1}) {
        b.controller->setAnimationFrameInterval(ignored);
        EXPECT_EQ(b.controller->animationFrameInterval(), 1);
    }
    EXPECT_EQ(b.controller->displayLinksInstalled(), 1);
    std::vector<bool> drawn;
    for (int i = 0; i < 2; ++i) drawn.push_back(b.controller->onDisplayRefresh());
    b.controller->setAnimationFrameInterval(2);
    EXPECT_EQ(b.controller->displayLinksInstalled(), 2);
    for (int i = 0; i < 4; ++i) drawn.push_back(b.controller->onDisplayRefresh());
    // At an interval of 1 both refreshes draw. Setting 2 installs a new link whose count begins
    // afresh, so its first refresh is skipped and its second draws, then the pattern repeats.
    EXPECT_EQ(drawn, (std::vector<bool>{true, true, false, true, false, true}));
    b.controller->stopAnimation();
    EXPECT_FALSE(b.controller->onDisplayRefresh());
}

}  // namespace


// Reports of no connection, or without their status details, are not news:
// the last real status stays.
TEST_F(BootTest, AReachabilityReportOfNoConnectionOrWithoutDetailsIsIgnored) {
    // The provider is shared by the whole process, so the real one is kept to be put back at the
    // end. The fake goes in before the boot, so the controller starts up with it.
    const std::shared_ptr<Tovik::ReachabilityProvider> machine = Tovik::ReachabilityProvider::sharedPointer();
    auto network = std::make_shared<Tovik::FakeReachability>();
    Tovik::ReachabilityProvider::setShared(network);
    DeviceInfo phone;
    Booted b = boot(phone);

    Tovik::PList details = Tovik::PList::dict();
    // Only the presence of this key matters here. Its value stays 0 while the accepted status is 2
    // or 1, so the status is read from the provider and not from the details.
    details.mutableDict()[Tovik::QXDReachabilityCurrentStatusKey] = Tovik::PList::integer(0);
    auto report = [&](int status, const Tovik::PList& info) {
        network->setNetworkStatus(status);
        Tovik::NotificationCenter::defaultCenter().post(Tovik::QXDReachabilityChangedNotification, nullptr, info);
        return b.controller->reachabilityStatus();
    };
    // Nothing has been reported yet, so 0 is simply the starting value. After that 2 is taken, 0
    // is ignored, 1 without details is ignored, and 1 with details replaces the 2.
    EXPECT_EQ(report(0, details), 0);
    EXPECT_EQ(report(2, details), 2);
    EXPECT_EQ(report(0, details), 2);
    EXPECT_EQ(report(1, Tovik::PList::dict()), 2);
    EXPECT_EQ(report(1, details), 1);

    // The controller goes first, so it is no longer there to react when the provider it was booted
    // with is replaced.
    b.controller.reset();
    Tovik::ReachabilityProvider::setShared(machine);
}
