/*
 * Checks how the game's view controller turns a drawn frame or a downloaded picture into an image
 * or a file, and how its frame loop gives way to the referral store. The capture test paints known
 * colours into a buffer and reads them back through the controller. The download tests serve
 * pictures from a local HTTP thread and pump the main queue until an alert tells the outcome.
 * Others check folder choice and file naming, and the last boots the whole game. Much of the state
 * is process-wide, so teardowns and a scope guard restore it.
 */
#include "Classes/EAGLView.h"
#include "Classes/TovikGameAppDelegate.h"
#include "Classes/TovikGameViewController.h"
#include "Data/GameSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/PngWriter.h"
#include "Graphics/Textures/TextureFormats.h"
#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/RecordingWebView.h"
#include "ReferralStore/ReferralStoreSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Shell/FixtureGLContext.h"
#include "System/Alerts.h"
#include "System/Clock.h"
#include "System/PictureFiles.h"
#include "System/DeviceInfo.h"
#include "Text/TextManager.h"
#include "Utilities/PlatformManager.h"
#include "support/GLTestContext.h"
#include "support/TempDir.h"

#include <EGL/egl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Tovik;
using Quendal::PlatformManager;
using Quendal::ScreenCoord;
using Quendal::Vector2;

namespace {

// A 640 x 960 colour buffer: the retina phone's whole screen.
class RetinaFramebuffer {
public:
    // The OES calls are extensions, so their addresses are asked from EGL at run time; this needs
    // a current GL context.
    RetinaFramebuffer() {
        auto proc = [](const char* name) { return eglGetProcAddress(name); };
        auto gen = reinterpret_cast<PFNGLGENRENDERBUFFERSOESPROC>(proc("glGenRenderbuffersOES"));
        auto bind = reinterpret_cast<PFNGLBINDRENDERBUFFEROESPROC>(proc("glBindRenderbufferOES"));
        auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEOESPROC>(proc("glRenderbufferStorageOES"));
        auto attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>(proc("glFramebufferRenderbufferOES"));
        mDelete = reinterpret_cast<PFNGLDELETERENDERBUFFERSOESPROC>(proc("glDeleteRenderbuffersOES"));
        const Quendal::GraphicsGL::Procs& procs = Quendal::GraphicsGL::getProcs();
        procs.glGenFramebuffersOES(1, &mFramebuffer);
        // The attach call below works on whichever framebuffer is bound, and the storage call on
        // whichever renderbuffer is bound, so both binds have to come first.
        Quendal::GraphicsGL::bindFramebuffer(int(mFramebuffer));
        gen(1, &mRenderbuffer);
        bind(GL_RENDERBUFFER_OES, mRenderbuffer);
        storage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, 640, 960);
        attach(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, mRenderbuffer);
        // The status is only stored here, because a fatal gtest assertion cannot be used in a
        // constructor; the test asserts complete() before it draws.
        mComplete = procs.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    }
    // These are GL calls too, so the object has to be a local of the test body and end while the
    // fixture's context is still current.
    ~RetinaFramebuffer() {
        Quendal::GraphicsGL::bindFramebuffer(0);
        Quendal::GraphicsGL::getProcs().glDeleteFramebuffersOES(1, &mFramebuffer);
        mDelete(1, &mRenderbuffer);
    }
    bool complete() const { return mComplete; }

private:
    GLuint mFramebuffer = 0;
    GLuint mRenderbuffer = 0;
    PFNGLDELETERENDERBUFFERSOESPROC mDelete = nullptr;
    bool mComplete = false;
};

class CaptureTest : public TestSupport::GLTest {
protected:
    // A scale of 2 or a 320 x 480 screen left behind would change what later tests in the same
    // process measure.
    void TearDown() override {
        DeviceInfo::setShared(DeviceInfo());
        ScreenCoord::sScreenSize = Vector2();
    }
};

}  // namespace

// With 320 x 480 points at scale 2 the picture must be 640 x 960 pixels. GL counts rows from the
// bottom and the picture from the top, so a capture that forgot to flip would show blue in row 0
// instead of red.
TEST_F(CaptureTest, RetinaCaptureIsTwiceThePointsWithTheTopFirst) {
    DeviceInfo phone;
    phone.scale = 2.0f;
    DeviceInfo::setShared(phone);
    ScreenCoord::sScreenSize = Vector2(320, 480);
    RetinaFramebuffer framebuffer;
    ASSERT_TRUE(framebuffer.complete());
    glViewport(0, 0, 640, 960);
    // glClear respects the scissor box, so two clears paint the two halves without any geometry.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 480, 640, 480);  // GL's upper half: the screen's top
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 640, 480);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // View and clock are null, so the pixels can only come from the framebuffer that is bound now.
    TovikGameViewController controller(nullptr, nullptr, {});
    const RgbaImage picture = controller.getUIImageFromScreen();
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 960);
    struct Probe {
        int x, y;
        uint8_t r, b;
    };
    // Rows 479 and 480 lie on either side of the seam, so a shift by a single row fails. Column
    // 639 and row 959 are the last ones and show that the capture reaches the edges.
    for (const Probe& p : {Probe{0, 0, 255, 0}, Probe{639, 479, 255, 0}, Probe{0, 480, 0, 255}, Probe{320, 959, 0, 255}}) {
        EXPECT_EQ(picture.pixel(p.x, p.y)[0], p.r) << p.x << "," << p.y;
        EXPECT_EQ(picture.pixel(p.x, p.y)[2], p.b) << p.x << "," << p.y;
    }
}

namespace {

// Encodes a picture of 3 x 2 pixels, each (200, 0, 0, 255): the 24 bytes start at zero and the
// loop sets the first and fourth byte of every group of four.
std::string pngBytes() {
    std::vector<uint8_t> rgba(3 * 2 * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200, rgba[i + 3] = 255;
    Quendal::PngWriter::Picture picture;
    picture.pixels = rgba.data();
    picture.width = 3;
    picture.height = 2;
    std::vector<uint8_t> out;
    EXPECT_TRUE(Quendal::PngWriter::writeMemory(picture, out));
    return std::string(out.begin(), out.end());
}

class PictureSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Writing to a connection that the other side has closed raises SIGPIPE, which would end
        // the whole test process by default.
        signal(SIGPIPE, SIG_IGN);
        mServer.Get("/picture.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(pngBytes(), "image/png");
        });
        mServer.Get("/broken.png", [](const httplib::Request&, httplib::Response& res) {
            // A picture cut short: its header and half its data.
            const std::string bytes = pngBytes();
            res.set_content(bytes.substr(0, bytes.size() / 2), "image/png");
        });
        // Binding to a free port before the thread starts means url() already knows the port, and
        // parallel test runs do not fight over a fixed one.
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        while (!mServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void TearDown() override {
        // stop() makes the listening call return, which lets the join finish; destroying a thread
        // that is still joinable would terminate the program.
        mServer.stop();
        mThread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

    // Saves one address and answers the shell's alerts shown for it (title, message).
    std::vector<std::pair<std::string, std::string>> save(TovikGameViewController& controller,
                                                          const std::string& address) {
        // Alerts are shared, so an older record would satisfy the wait below before this download
        // has ended.
        Alerts::shared().clearRecorded();
        controller.downloadImageToPhotoRoll(address);
        EXPECT_TRUE(MainQueue::shared().runUntil([&] { return !Alerts::shared().recorded().empty(); }, 10.0));
        // Runs whatever is still queued after the first alert, so that a second alert for the same
        // download would appear in the returned list and fail the caller's comparison.
        MainQueue::shared().pump();
        std::vector<std::pair<std::string, std::string>> shown;
        for (const Alerts::Record& record : Alerts::shared().recorded()) {
            EXPECT_EQ(record.alert.buttons, std::vector<std::string>{"OK"});
            shown.emplace_back(record.alert.title, record.alert.message);
        }
        Alerts::shared().clearRecorded();
        return shown;
    }

    TestSupport::TempDir pictures;

private:
    httplib::Server mServer;
    int mPort = 0;
    std::thread mThread;
};

}  // namespace

TEST_F(PictureSaveTest, ServedPictureIsSavedAsPng) {
    TovikGameViewController controller(nullptr, nullptr, {});
    // The test does not create this subfolder itself; saving has to cope with that.
    controller.setPicturesFolder(pictures / "Tovik");
    using Shown = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(save(controller, url("/picture.png")),
              (Shown{{Quendal::TextManager::getString("DOWNLOAD_SUCCESS"), Quendal::TextManager::getString("IMAGE_SAVED")}}));
    // Fatal on purpose: the next line indexes the first entry, which must exist.
    ASSERT_EQ(controller.savedPictures().size(), 1u);
    std::ifstream in(controller.savedPictures()[0], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    Quendal::TextureBuffer image;
    // Both temporaries from str() live until the end of the full expression, so the data pointer
    // stays valid during the decode.
    ASSERT_TRUE(Quendal::decodeImage(reinterpret_cast<const unsigned char*>(bytes.str().data()),
                                     unsigned(bytes.str().size()), image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels[0], 200);
    // The decoded pixels belong to the caller and are released with free, not delete.
    std::free(image.pixels);
    // A second save gets a name of its own.
    save(controller, url("/picture.png"));
    ASSERT_EQ(controller.savedPictures().size(), 2u);
    EXPECT_NE(controller.savedPictures()[0], controller.savedPictures()[1]);
}

// One picture arrives but cannot be decoded, the other has no handler on the server and is
// answered with an error status. Both must end in the same alert, with an empty message.
TEST_F(PictureSaveTest, FailuresSaveNothingAndSaySo) {
    struct Case {
        const char* name;
        std::string path;
    };
    for (const Case& c : {Case{"corrupt", "/broken.png"}, Case{"missing", "/nothing-here.png"}}) {
        TovikGameViewController controller(nullptr, nullptr, {});
        controller.setPicturesFolder(pictures / "Tovik");
        using Shown = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(save(controller, url(c.path)), (Shown{{Quendal::TextManager::getString("DOWNLOADING_FAILED"), ""}}))
            << c.name;
        EXPECT_TRUE(controller.savedPictures().empty()) << c.name;
        // The folder may have been created before the failure, but it must hold nothing. is_empty
        // throws for a path that does not exist, hence the exists check in front of it.
        EXPECT_FALSE(std::filesystem::exists(pictures / "Tovik") && !std::filesystem::is_empty(pictures / "Tovik"))
            << c.name;
    }
}

namespace {

// Sets an environment variable for the scope (unset when value is null) and puts it back.
class ScopedEnv {
public:
    // Only the name's pointer is kept, so it must outlive the guard, as a string literal does.
    // mHad tells a variable that was unset from one that was set to an empty string.
    ScopedEnv(const char* name, const char* value) : mName(name) {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        // Copied before the change, because the pointer from getenv may become invalid once setenv
        // or unsetenv runs.
        if (mHad) mOld = old;
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (mHad) setenv(mName, mOld.c_str(), 1);
        else unsetenv(mName);
    }

private:
    const char* mName;
    bool mHad = false;
    std::string mOld;
};

}  // namespace

// Walks down the sources one at a time: each step takes away or adds one source and checks which
// folder is chosen then. Tovik is appended to the result in every case.
TEST(PicturesFolderTest, TheVariableThenTheDesktopsUserDirsThenHomePicturesElseTheOption) {
    EXPECT_EQ(TovikGameViewController::defaultPicturesFolder("/srv/pics"), "/srv/pics/Tovik");
    TestSupport::TempDir home;
    ScopedEnv homeVariable("HOME", home.path().c_str());
    // Points the configuration lookup into the temporary home, so the real user's user-dirs.dirs
    // cannot influence the result. setenv copies the text, so the temporary path may die with this
    // statement.
    ScopedEnv config("XDG_CONFIG_HOME", (home / "conf").c_str());
    ScopedEnv pictures("XDG_PICTURES_DIR", "/data/pictures");
    EXPECT_EQ(TovikGameViewController::defaultPicturesFolder(), "/data/pictures/Tovik");
    // Removing it by hand does not disturb the guard, which still restores the value from before
    // the test.
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_EQ(TovikGameViewController::defaultPicturesFolder(), home / "Pictures/Tovik") << "no user-dirs.dirs";
    std::filesystem::create_directories(home / "conf");
    // The folder is named Bilder so that an answer read from this file differs from the Pictures
    // default checked just above.
    home.write("conf/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                      "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(TovikGameViewController::defaultPicturesFolder(), home / "Bilder/Tovik");
}

TEST(PicturesFolderTest, UserDirsLinesAreReadAsTheDesktopWritesThem) {
    struct Case {
        const char* name;
        const char* text;
        const char* folder;
    };
    // An empty folder means that no usable line was found. Of the usable ones, "/mnt/usb
    // stick/Fotos/" loses its trailing slash, an escaped quote loses its backslash, and leading
    // spaces before the variable are allowed.
    const Case cases[] = {
        {"home relative", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ana/Pictures"},
        {"absolute, spaces", "XDG_PICTURES_DIR=\"/mnt/usb stick/Fotos/\"", "/mnt/usb stick/Fotos"},
        {"escaped quote", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"", "/home/ana/My \"Pics\""},
        {"commented out", "#XDG_PICTURES_DIR=\"/elsewhere\"", ""},
        {"relative", "XDG_PICTURES_DIR=\"Pictures\"", ""},
        {"another variable", "XDG_PICTURES_DIRS=\"/x\"\nXDG_MUSIC_DIR=\"$HOME/Music\"", ""},
        {"unquoted", "XDG_PICTURES_DIR=$HOME/Pictures", ""},
        {"unclosed", "XDG_PICTURES_DIR=\"$HOME/Pictures", ""},
        {"$HOMEWARD is not $HOME", "XDG_PICTURES_DIR=\"$HOMEWARD\"", ""},
        {"the last line wins", "XDG_PICTURES_DIR=\"/a\"\n  XDG_PICTURES_DIR=\"/b\"", "/b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureFiles::picturesDirFromUserDirs(c.text, "/home/ana"), c.folder) << c.name;
    }
}

namespace {

// Has the signature of link() and fails the same way, with -1 and errno. EPERM is the answer that
// must lead to copying instead.
int refuseLinks(const char*, const char*) {
    errno = EPERM;  // what FAT answers
    return -1;
}

// EIO does not mean that links are unsupported, so the save must fail here rather than fall back
// to a copy.
int failLinks(const char*, const char*) {
    errno = EIO;
    return -1;
}

}  // namespace

// On a file system without hard links the picture is copied to its own name;
// two saves still get two names, and no temporary file stays behind.
TEST(PictureFilesTest, WithoutHardLinksThePictureIsCopiedToANameOfItsOwn) {
    // One row of two opaque pixels, so byte 4 is the red of the second pixel, the 40 checked at
    // the end.
    const std::vector<uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 255};
    struct Case {
        const char* name;
        // Null is the ordinary case; the other two replace the call that makes the hard link.
        PictureFiles::LinkFunction link;
        bool saved;
    };
    for (const Case& c : {Case{"links", nullptr, true}, Case{"no links (FAT)", refuseLinks, true},
                          Case{"a failing disk", failLinks, false}}) {
        TestSupport::TempDir folder;
        std::string first, second;
        EXPECT_EQ(PictureFiles::writeUniquePng(folder.path(), rgba.data(), 2, 1, &first, c.link), c.saved) << c.name;
        // The same folder and pixels again, so the first name is already taken and the second save
        // has to move on to picture-2.png.
        EXPECT_EQ(PictureFiles::writeUniquePng(folder.path(), rgba.data(), 2, 1, &second, c.link), c.saved) << c.name;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order. The comparison covers the full listing, so a
        // leftover temporary file would fail it as well.
        std::sort(names.begin(), names.end());
        if (!c.saved) {
            EXPECT_TRUE(names.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"picture-1.png", "picture-2.png"})) << c.name;
        EXPECT_EQ(first, folder / "picture-1.png") << c.name;
        std::ifstream in(second, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Quendal::TextureBuffer image;
        ASSERT_TRUE(Quendal::decodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size()),
                                         image))
            << c.name;
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.pixels[4], 40) << c.name;
        std::free(image.pixels);
    }
}

namespace {

// The boot on the EGL fixture, with an application delegate, so that the
// window's root can change.
class StoreRootTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // The boot finds the repository's real content under the temporary bundle without copying
        // it.
        std::filesystem::create_directory_symlink(std::string(TOVIK_SOURCE_DIR) + "/content", bundle / "Content");
        network = std::make_shared<FakeReachability>();
        network->setNetworkStatus(0);  // the offline page: no server needed
        ReachabilityProvider::setShared(network);
        ReferralStoreSettings settings;
        settings.resourceFolder = std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/ReferralStore";
        ReferralStoreSettings::setShared(settings);
    }
    void TearDown() override {
        // Work still queued runs first, while the providers and managers it may use are in place.
        MainQueue::shared().pump();
        ReachabilityProvider::setShared(nullptr);
        ReferralStoreSettings::setShared(ReferralStoreSettings());
        Quendal::ScreenManager::_resetForTesting();
        DeviceInfo::setShared(DeviceInfo());
        PlatformManager::getInstancePtr()->resetToDefaults();
        GameSettings::resetToDefaults();
        ScreenCoord::sScreenSize = ScreenCoord::sResConvert = ScreenCoord::sRealScreenSize =
            ScreenCoord::sRealScreenConvert = ScreenCoord::sDesignRes = Vector2();
    }

    std::shared_ptr<FakeReachability> network;
    TestSupport::TempDir bundle;
    TestSupport::TempDir library;
    Clock clock{true};
};

}  // namespace

// The delegate has one root at a time: while rootStore() is set, rootViewController() is null, and
// closing the store swaps them back.
TEST_F(StoreRootTest, NoFrameIsDrawnWhileTheStoreIsRootAndTheGameComesBackAsItWas) {
    DeviceInfo phone;
    DeviceInfo::setShared(phone);
    // The drawing surface is measured in pixels, the view below in points.
    auto context = std::make_shared<ShellTest::FixtureGLContext>(phone.pixelWidth(), phone.pixelHeight());
    EAGLView view(phone.pointsWidth, phone.pointsHeight);
    TovikGameViewController controller(&view, &clock, {bundle.path(), library.path()});
    controller.awakeFromNib([context]() { return context; }, {"pub", "launch", "boot", "story_end", {}, {}});
    TovikGameAppDelegate delegate(&controller, {});
    controller.viewDidLoad(&delegate);
    delegate.readLaunchOptions({});
    controller.viewWillAppear();
    controller.viewDidAppear();
    ASSERT_TRUE(controller.hasDisplayLink());
    // Remembered so that the end can show that coming back installed exactly one new display link.
    const int installed = controller.displayLinksInstalled();

    controller.goReferralStore();
    QXNReferralStoreViewController* store = delegate.rootStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(delegate.rootViewController(), nullptr);
    EXPECT_FALSE(controller.hasDisplayLink());
    // Pumping between the refreshes gives queued work the chance to restart the loop, which must
    // not happen.
    for (int i = 0; i < 5; ++i) {
        MainQueue::shared().pump();
        EXPECT_FALSE(controller.onDisplayRefresh());
    }
    // The cast is unchecked and relies on the store's web view being a RecordingWebView in this
    // build.
    auto* web = static_cast<RecordingWebView*>(store->webView());
    EXPECT_NE(web->pageData().find("No connection"), std::string::npos);

    const WebRect button = web->closeButtonFrame();
    // Touches the middle of the close button, half its width and height from its corner.
    ASSERT_TRUE(web->touch(button.x + button.width / 2, button.y + button.height / 2));
    EXPECT_EQ(delegate.rootViewController(), &controller);
    EXPECT_EQ(delegate.rootStore(), nullptr);
    EXPECT_FALSE(controller.onDisplayRefresh()) << "the loop waits for the next activation";
    MainQueue::shared().pump();  // the store is destroyed after its close

    delegate.applicationDidBecomeActive();
    EXPECT_TRUE(controller.hasDisplayLink());
    EXPECT_EQ(controller.displayLinksInstalled(), installed + 1);
    EXPECT_TRUE(controller.onDisplayRefresh());
}
