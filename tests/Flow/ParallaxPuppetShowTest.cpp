/*
 * Runs puppet show scripts, most of them written in the tests and some shipped with the game, and
 * checks what gets parsed, when cues fire, what reaches the screen and what is refused. The
 * fixture serves scripts and pictures from memory; load() stores a text, calls init() and updates
 * with zero time until the show has loaded or failed. A loaded show stands still until start(),
 * after which update() moves its clock and fires the cues a frame covers. Drawing tests step the
 * frame loop, draw the show and read single pixels back. The file manager and the logger's
 * threshold are shared between tests, so handlers are removed and the threshold is put back.
 */
#include "Flow/ParallaxPuppetShow.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/LayoutTestSupport.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "IO/FileManager.h"
#include "ScreenManagement/Transition.h"
#include "Utilities/Logger.h"
#include "support/FrameStepper.h"
#include "support/PngFiles.h"
#include "support/ShippedContent.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Quendal::Vector2;
using Tovik::ParallaxPuppetShow;

namespace {

// Counts the animations a manager begins.
class BeganCounter : public Quendal::Callback {
public:
    // The manager reports its other events through the same callback, so the event kind is tested
    // and everything but a beginning is ignored.
    void invoke(void* data) override {
        if (static_cast<Quendal::AnimationCallbackParameters*>(data)->event == Quendal::AET_BEGAN) ++began;
    }
    // Grows until the reader sets it back to 0; EachCueKindFiresInItsWindow does so after every
    // frame, which makes it a count per frame.
    int began = 0;
};

// Holds every read under "/Late/" until told to answer: a handler that
// fetches from afar (the developer's remote folder) answers on a later frame.
class LateFiles : public Quendal::FileManager::FileHandler {
public:
    // Says no for every path, even one under "/Late/" that mFiles holds: only reads are held back,
    // questions about existence are answered at once.
    void fileExists(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                    const Quendal::PropertyList& userData) override {
        Quendal::FileManager::getInstancePtr()->_existFail(path, this, done, userData);
    }
    void readFile(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                  const Quendal::PropertyList& userData) override {
        // rfind with start position 0 can match at index 0 alone, so this is a test for the
        // prefix. A path such as "/Test/Late/x" does not match and is failed at once.
        if (path.rfind("/Late/", 0) == 0) mWaiting.push_back({path, done, userData});
        else Quendal::FileManager::getInstancePtr()->_readFail(path, this, done, userData);
    }
    // Also passed along with the contents in answer(), as the name of the handler that served the
    // file.
    std::string getName() const override { return "late"; }

    // Answers each held read with its file, or passes it on as missing.
    void answer() {
        // The entry is copied out and erased before its callback runs. The callback may ask for
        // another file under "/Late/", which appends to mWaiting; a reference into the vector
        // could dangle then, while the copy stays good and the loop simply goes on to the new
        // entry.
        while (!mWaiting.empty()) {
            Held held = mWaiting.front();
            mWaiting.erase(mWaiting.begin());
            auto file = mFiles.find(held.path);
            Quendal::FileManager* files = Quendal::FileManager::getInstancePtr();
            // A path without an entry in mFiles is how a test makes a held read fail late instead
            // of at the moment it is asked for.
            if (file == mFiles.end()) {
                files->_readFail(held.path, this, held.done, held.userData);
                continue;
            }
            files->_readSuccess(held.path, this);
            // std::string::copy writes no closing zero, so the reader has to go by the size handed
            // over with the buffer. The callback gets this copy and the text in mFiles stays as it
            // was.
            char* buffer = new char[file->second.size()];
            file->second.copy(buffer, file->second.size());
            // The parameters point into held.userData, so held has to outlive the invoke below;
            // being a local copy, it does.
            Quendal::FileManager::ReadFileCallbackParameters params(held.path, buffer, file->second.size(), held.path,
                                                                    getName(), &held.userData);
            held.done->invoke(&params);
        }
    }

    // What an answer on a later frame needs. Path and user data are kept by value because the
    // references given to readFile need not outlive that call.
    struct Held {
        std::string path;
        Quendal::SharedPtr<Quendal::Callback> done;
        Quendal::PropertyList userData;
    };
    // In the order the reads came in; answer() serves them from the front, so the oldest goes
    // first.
    std::vector<Held> mWaiting;
    // Contents by full path. An entry may be added after the read was asked for, since it is
    // looked up only in answer().
    std::map<std::string, std::string> mFiles;
};

// Rises from 1 at 0 s to 3 at 2 s. The position of the last key is what gives the camera animation
// its length of 2 in the test with late curves.
const char* const kCurve =
    "<Curve type=\"Linear\"><Keys><Key position=\"0\" value=\"1\"/><Key position=\"2\" value=\"3\"/></Keys>"
    "</Curve>";

// Puts the sections under the root element a show expects. Sections of one kind may occur several
// times in body, which the tests use to add a duration or a buffer to the shared camera.
std::string script(const std::string& body) { return "<PuppetShow>" + body + "</PuppetShow>"; }

// A camera of the screen's shape (320 x 480 points) around the origin.
const char* const kMainCamera = "<Scene><Camera name=\"CAMERA\" pos=\"0 0\" height=\"480\" isMainCamera=\"\"/></Scene>";

class PuppetShowTest : public ::testing::Test {
protected:
    // Raises the log threshold to fatal, as many scripts here name pictures that do not exist.
    // Tests that examine the log lower it to error around their capture and raise it again
    // afterwards.
    void SetUp() override {
        TestSupport::addShippedContent(1);
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        Quendal::FileManager::getInstancePtr()->addFileHandler(0, &mFiles);
        // An opaque red square for the drawing tests.
        TestSupport::PngPicture red;
        // 8 x 8 gives the 64 pixels of the loop below, with four samples each in the order red,
        // green, blue, alpha.
        red.width = red.height = 8;
        for (int i = 0; i < 64; ++i) red.samples.insert(red.samples.end(), {255, 0, 0, 255});
        const std::vector<uint8_t> png = TestSupport::writePngFile(red);
        mFiles.mFiles["/Test/red.png"] = std::string(png.begin(), png.end());
    }
    void TearDown() override {
        // mFiles is a member of the fixture and dies with it, while the file manager lives on;
        // without this the manager would keep a pointer to a destroyed handler.
        Quendal::FileManager::getInstancePtr()->removeFileHandler(&mFiles);
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // The script served as "/Test/show.ps" and read; updates until loaded (at most 50).
    void load(ParallaxPuppetShow& show, const std::string& text) {
        // Replaces the text of an earlier load, so one test can load several shows through the
        // same path.
        mFiles.mFiles["/Test/show.ps"] = text;
        show.init("/Test/show.ps");
        // Stops on failure as well, so a caller that needs a loaded show has to check mLoaded
        // itself. The zero time step keeps loading apart from the times a test counts.
        for (int i = 0; i < 50 && !show.mLoaded && !show.mFailed; ++i) show.update(0.0f);
    }

    // Clears to black, draws the show and reads the pixel under a screen point.
    uint32_t drawnAt(ParallaxPuppetShow& show, Vector2 point) {
        mFrames.step();  // the context current, with the frame loop's viewport
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The blending the show's screen draws it with.
        Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Drawn straight after the clear, so a pixel that is not black comes from the show.
        show.draw();
        return mFrames.pixelAt(point);
    }

    // Red is the lowest byte of the packed pixel and green the next. Opaque red has 255 and 0
    // there and passes; black fails on red and white fails on green. Blue is not looked at.
    static bool isRed(uint32_t rgba) {
        return (rgba & 0xFF) > 200 && ((rgba >> 8) & 0xFF) < 60;
    }

    // Constructed with the fixture, so it exists before SetUp runs and is still there after
    // TearDown.
    TestSupport::FrameStepper mFrames;
    LayoutTest::MemoryFiles mFiles;
    int mSavedSeverity = 0;
};

// The expected layer is the depth above the whole part of the smallest depth, times 100, plus the
// bias. The whole part is cut towards zero: -1.5 gives -1, so depth 0 lands on 100 and -1.5 itself
// on -50, while -0.5 gives 0 and leaves 0.3 at 30. The depth's share stops at 1000000000 and
// adding the bias stops at the int limits, so 50 plus INT_MAX stays INT_MAX.
TEST(PuppetShowLayersTest, TheDepthsGiveLayersAboveTheSmallestDepthsWholePart) {
    const struct {
        float depth, smallest;
        int bias, layer;
    } cases[] = {
        {.depth = -0.5f, .smallest = -0.5f, .bias = 0, .layer = -50},
        {.depth = 0.3f, .smallest = -0.5f, .bias = 0, .layer = 30},
        {.depth = 0.3f, .smallest = -0.5f, .bias = 4, .layer = 34},
        {.depth = -1.5f, .smallest = -1.5f, .bias = 0, .layer = -50},
        {.depth = 0.0f, .smallest = -1.5f, .bias = 0, .layer = 100},
        {.depth = 0.0f, .smallest = -1.5f, .bias = -3, .layer = 97},
        {.depth = 0.5f, .smallest = 0.0f, .bias = 0, .layer = 50},
        // Numbers a script can no longer give (they are bounded at load) still
        // give a defined layer.
        {.depth = 1e30f, .smallest = 0.0f, .bias = 0, .layer = 1000000000},
        {.depth = 0.5f, .smallest = 0.0f, .bias = INT_MAX, .layer = INT_MAX},
        {.depth = -1e30f, .smallest = 0.0f, .bias = INT_MIN, .layer = INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " of " << c.smallest << " bias " << c.bias);
        EXPECT_EQ(ParallaxPuppetShow::layerForDepth(c.depth, c.smallest, c.bias), c.layer);
    }
}

// The smallest depth is the -3 of "empty", so "far" gets (-1.5 + 3) * 100 = 150 and "near" gets (0
// + 3) * 100 + 2 = 302. Were "empty" left out, the base would be -1 and the layers -50 and 102.
TEST_F(PuppetShowTest, LoadingGivesEveryDrawableItsLayer) {
    ParallaxPuppetShow show;
    load(show, script(std::string(kMainCamera) +
                      "<Elements>"
                      "<Element type=\"sprite\" name=\"far\" spriteImage=\"/Test/none.png\" depth=\"-1.5\"/>"
                      "<Element type=\"sprite\" name=\"near\" spriteImage=\"/Test/none.png\" depth=\"0\""
                      " layer_bias=\"2\"/>"
                      "<Element type=\"sprite\" name=\"empty\" depth=\"-3\"/>"
                      "</Elements>"));
    ASSERT_TRUE(show.mLoaded);
    // The element without a drawable still counts for the smallest depth.
    EXPECT_EQ(show._findElement("far")->drawable->getLayer(), 150);
    EXPECT_EQ(show._findElement("near")->drawable->getLayer(), 302);
    // A sprite element without an image has no drawable, so code that walks the elements has to
    // expect null here. A path to a missing picture, as in the other two, still gives one.
    EXPECT_EQ(show._findElement("empty")->drawable, nullptr);
}

// The offset from the camera centre is multiplied by 1 + depth. The centre lies at x = 160 on a
// screen 320 wide, so an offset of 40 comes out at 160 + 40 = 200, 160 + 80 = 240 or 160 + 0 =
// 160.
TEST_F(PuppetShowTest, DepthPushesAnElementAwayFromTheCameraCentre) {
    ASSERT_TRUE(mFrames.hasGL());
    // A 20-unit square 40 units right of the camera centre: at depth 0 it is
    // drawn there, at 1 twice as far out, at -1 on the centre. One world unit
    // is one screen point here.
    const struct {
        const char* depth;
        float drawnX;
    } cases[] = {{"0", 200.0f}, {"1", 240.0f}, {"-1", 160.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        ParallaxPuppetShow show;
        load(show, script(std::string(kMainCamera) +
                          "<Elements><Element type=\"sprite\" name=\"box\" spriteImage=\"/Test/red.png\""
                          " pos=\"40 0\" size=\"20 20\" depth=\"" +
                          c.depth + "\"/></Elements>"));
        ASSERT_TRUE(show.mLoaded);
        // All three places are read for every depth, which shows that the square is at its own
        // place and absent from the others. It reaches 10 points to either side, and the places
        // are 40 apart, so one square cannot cover two.
        for (float x : {160.0f, 200.0f, 240.0f}) {
            EXPECT_EQ(isRed(drawnAt(show, Vector2(x, 240))), x == c.drawnX) << x;
        }
        // Put back after drawing.
        EXPECT_EQ(show._findElement("box")->drawable->getLocalPosition(), Vector2(40, 0));
    }
}

TEST_F(PuppetShowTest, AnyIsMainCameraMarksTheMainCameraAndTheLastOneWins) {
    ParallaxPuppetShow show;
    // The presence of the attribute decides, not its value: "false" still marks A, and B, which
    // lacks it, does not take over although it comes later.
    load(show, script("<Scene><Camera name=\"A\" isMainCamera=\"false\"/><Camera name=\"B\"/></Scene>"));
    ASSERT_TRUE(show.mLoaded);
    EXPECT_EQ(show.mMainCamera, show._findCamera("A"));
    ParallaxPuppetShow two;
    // The third camera carries no mark, so being last in the script does not make it the main one;
    // B is the last that is marked.
    load(two, script("<Scene><Camera name=\"A\" isMainCamera=\"no\"/><Camera name=\"B\" isMainCamera=\"\"/>"
                     "<Camera pos=\"3 4\" width=\"90\" aspect=\"3:2\"/></Scene>"));
    EXPECT_EQ(two.mMainCamera, two._findCamera("B"));
    // Without a name the camera is "CAMERA"; a width gives the height through the aspect.
    ASSERT_NE(two._findCamera("CAMERA"), nullptr);
    // 90 wide at 3:2 is 90 * 2 / 3 = 60 high.
    EXPECT_EQ(two._findCamera("CAMERA")->camera.getSize(), Vector2(90, 60));
    EXPECT_EQ(two._findCamera("CAMERA")->camera.getPosition(), Vector2(3, 4));
}

// Uses init() directly, since load() would run through the steps that are checked here. The memory
// handler answers within init(), so the first section is there before any update; the two that
// remain take one update each, and the show counts as loaded with the last one.
TEST_F(PuppetShowTest, OneRootChildIsParsedPerUpdate) {
    ParallaxPuppetShow show;
    mFiles.mFiles["/Test/show.ps"] =
        "<PuppetShow><Scene><Camera isMainCamera=\"\"/></Scene><Elements><Element name=\"a\"/></Elements>"
        "<Scene><Duration value=\"2\"/></Scene></PuppetShow>";
    show.init("/Test/show.ps");
    // The first section comes with the read.
    EXPECT_NE(show.mMainCamera, nullptr);
    EXPECT_TRUE(show.mElements.empty());
    EXPECT_EQ(show.update(1.0f), 1);
    EXPECT_EQ(show.mElements.size(), 1u);
    // -1 stands until a Duration has been parsed, and means that the show has no end.
    EXPECT_EQ(show.mEndTime, -1.0f);
    EXPECT_FALSE(show.mLoaded);
    EXPECT_EQ(show.update(1.0f), 1);
    EXPECT_EQ(show.mEndTime, 2.0f);
    EXPECT_TRUE(show.mLoaded);
    // Loading time is not show time, and nothing started it.
    EXPECT_EQ(show.mTime, 0.0f);
    // Loaded but not started, update() returns 0. While loading it returned 1, so the return value
    // tells the caller whether there is still something to wait for.
    EXPECT_EQ(show.update(1.0f), 0);
}

// Three curves are asked for and held back, so the whole script is parsed while the show stays in
// loading. The second round never provides "h.xml", whose read then fails when the others are
// answered.
TEST_F(PuppetShowTest, LoadingWaitsUntilTheCameraCurvesGiveTheCameraAnimationALength) {
    // Curves still on their way leave the camera animation without a
    // length; the show waits for them, and fails once one of them cannot come.
    for (const bool allArrive : {true, false}) {
        SCOPED_TRACE(allArrive ? "every curve arrives" : "one curve is missing");
        LateFiles late;
        Quendal::FileManager::getInstancePtr()->addFileHandler(-1, &late);
        // Names of their own: the curve manager keeps every curve it has read.
        const std::string folder = allArrive ? "/Late/all/" : "/Late/some/";
        late.mFiles[folder + "x.xml"] = kCurve;
        late.mFiles[folder + "y.xml"] = kCurve;
        if (allArrive) late.mFiles[folder + "h.xml"] = kCurve;
        ParallaxPuppetShow show;
        load(show, script("<Scene><Camera isMainCamera=\"\"/><CameraCurves pos_x=\"" + folder + "x.xml\" pos_y=\"" +
                          folder + "y.xml\" height=\"" + folder + "h.xml\"/></Scene>"));
        // Called while the show is still loading: it must not play yet, but the request has to be
        // remembered, as no second start() follows.
        show.start();
        // Waiting for curves counts as loading, so update() keeps returning 1 although no section
        // is left to parse.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(show.update(0.1f), 1);
        EXPECT_FALSE(show.mLoaded);
        EXPECT_FALSE(show.mFailed);
        EXPECT_FALSE(show.mPlaying);
        late.answer();
        show.update(0.1f);
        // late is local to this round of the loop, so it has to leave the file manager before it
        // is destroyed.
        Quendal::FileManager::getInstancePtr()->removeFileHandler(&late);
        EXPECT_EQ(show.mLoaded, allArrive);
        EXPECT_EQ(show.mFailed, !allArrive);
        // With all curves the show is now playing and returns 1; after a failure it returns 0, so
        // a caller does not wait for ever.
        EXPECT_EQ(show.update(0.1f), allArrive ? 1 : 0);
        if (!allArrive) continue;
        // The start asked for while loading happens now, with the camera animation.
        Quendal::Animation* camera = show.mMainCamera->curves->getAnimation("CAMERA");
        EXPECT_TRUE(show.mPlaying);
        EXPECT_TRUE(camera->isPlaying());
        EXPECT_EQ(camera->getLength(), 2.0f);
    }
}

// 60 updates of 0.1 s make 6 s of show time, after which the camera has gone from the origin to
// (40, 20) and from a height of 480 to 400. At 2:3 the width must then be 400 * 2 / 3, about
// 266.67, although no curve is given for it.
TEST_F(PuppetShowTest, TheShippedCurvesMoveTheMainCamera) {
    ParallaxPuppetShow show;
    load(show, script("<Scene><Camera isMainCamera=\"\" height=\"480\" aspect=\"2:3\"/><CameraCurves"
                      " pos_x=\"/Tovik/Curves/show_pan_x.xml\" pos_y=\"/Tovik/Curves/show_pan_y.xml\""
                      " height=\"/Tovik/Curves/show_zoom_height.xml\"/></Scene>"));
    ASSERT_TRUE(show.mLoaded);
    show.start();
    for (int i = 0; i < 60; ++i) show.update(0.1f);
    const Quendal::Camera& camera = show.mMainCamera->camera;
    EXPECT_NEAR(camera.getPosition().X, 40.0f, 0.01f);
    EXPECT_NEAR(camera.getPosition().Y, 20.0f, 0.01f);
    // The height follows its curve and the width keeps the camera's shape.
    EXPECT_NEAR(camera.getSize().Y, 400.0f, 0.01f);
    EXPECT_NEAR(camera.getSize().X, 400.0f * 2.0f / 3.0f, 0.01f);
}

TEST_F(PuppetShowTest, WithoutADurationTheShowPlaysOnAndWithOneItStopsPastIt) {
    ParallaxPuppetShow endless;
    load(endless, script(kMainCamera));
    endless.start();
    // 600 updates of 0.5 s are five minutes of show time. The assertion ends the test at the first
    // wrong return instead of reporting hundreds.
    for (int i = 0; i < 600; ++i) ASSERT_EQ(endless.update(0.5f), 1);
    EXPECT_TRUE(endless.mPlaying);

    ParallaxPuppetShow timed;
    load(timed, script(std::string(kMainCamera) + "<Scene><Duration value=\"1\"/></Scene>"));
    timed.start();
    // 0.25 is exact in binary, so four steps sum to exactly 1 and the comparison with the end time
    // is not blurred by rounding. The show stops once its time is greater than the end, which the
    // fifth step brings about.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(timed.update(0.25f), 1) << i;
    EXPECT_TRUE(timed.mPlaying);  // exactly at the end: not yet past it
    EXPECT_EQ(timed.update(0.25f), 1);  // the frame it stops on
    EXPECT_FALSE(timed.mPlaying);
    EXPECT_EQ(timed.update(0.25f), 0);
}

// Each cue kind at time 0, inside a frame and on a frame boundary, over three
// frames of 0.25 s: [0, 0.25], [0.25, 0.5], [0.5, 0.75]. Animation cues count
// both ends of a frame, the others only its end.
TEST_F(PuppetShowTest, EachCueKindFiresInItsWindow) {
    enum Kind { ANIMATION, CAMERA_MOVE, TRANSITION, COLOR, VISIBILITY };
    const struct {
        const char* name;
        Kind kind;
        const char* time;
        // Frames are counted from 1. A cue at 0 lies on the open start of the first frame and so
        // does not fire for the kinds that leave the start out. At 0.5 an animation cue fires
        // twice, as the end of frame 2 and as the start of frame 3.
        std::vector<int> frames;
    } cases[] = {
        {"animation at 0", ANIMATION, "0", {1}},
        {"animation inside", ANIMATION, "0.4", {2}},
        {"animation on a boundary", ANIMATION, "0.5", {2, 3}},
        {"camera move at 0", CAMERA_MOVE, "0", {}},
        {"camera move inside", CAMERA_MOVE, "0.4", {2}},
        {"camera move on a boundary", CAMERA_MOVE, "0.5", {2}},
        {"transition at 0", TRANSITION, "0", {}},
        {"transition inside", TRANSITION, "0.4", {2}},
        {"transition on a boundary", TRANSITION, "0.5", {2}},
        {"colour at 0", COLOR, "0", {}},
        {"colour inside", COLOR, "0.4", {2}},
        {"colour on a boundary", COLOR, "0.5", {2}},
        {"visibility at 0", VISIBILITY, "0", {}},
        {"visibility inside", VISIBILITY, "0.4", {2}},
        {"visibility on a boundary", VISIBILITY, "0.5", {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string t = c.time;
        std::string cues;
        switch (c.kind) {
            case ANIMATION: cues = "<AnimationCues><Cue time=\"" + t + "\" element=\"box\" name=\"a\"/></AnimationCues>"; break;
            case CAMERA_MOVE:
                cues = "<CameraMoves><CameraMove time=\"" + t +
                       "\" cameraName=\"CAMERA\" startPos=\"7 7\" duration=\"0\"/></CameraMoves>";
                break;
            case TRANSITION:
                cues = "<Transitions><Transition time=\"" + t + "\" type=\"fade\" duration=\"5\"/></Transitions>";
                break;
            case COLOR: cues = "<ColorCues><Cue time=\"" + t + "\" element=\"box\" color=\"10 20 30\"/></ColorCues>"; break;
            case VISIBILITY:
                cues = "<VisibilityCues><Cue time=\"" + t + "\" element=\"box\" visible=\"false\"/></VisibilityCues>";
                break;
        }
        ParallaxPuppetShow show;
        // One script serves every kind: a sprite for colour and visibility, an animation "a"
        // without tracks for the animation cue, and the camera and its starting place for the
        // camera move.
        load(show, script(std::string(kMainCamera) +
                          "<Elements><Element type=\"sprite\" name=\"box\" spriteImage=\"/Test/none.png\"/></Elements>"
                          "<Choreography><ElementAnimation name=\"a\" element=\"box\"/></Choreography>" +
                          cues));
        ASSERT_TRUE(show.mLoaded);
        ParallaxPuppetShow::ShowElement* box = show._findElement("box");
        auto* sprite = static_cast<Quendal::Sprite*>(box->drawable);
        Quendal::SharedPtr<BeganCounter> counter(new BeganCounter());
        // The counter listens on the box's own animation manager. Both pointers share ownership,
        // so the test can go on reading the count.
        box->animations->setCallback(1, Quendal::static_pointer_cast<Quendal::Callback>(counter));
        ParallaxPuppetShow::SceneCamera* camera = show.mMainCamera;
        show.start();
        std::vector<int> fired;
        // After each frame the effect of the cue is undone, so a hit in the next frame can only
        // come from the cue firing again and not from what the last one left behind.
        for (int frame = 1; frame <= 3; ++frame) {
            show.update(0.25f);
            bool hit = false;
            switch (c.kind) {
                case ANIMATION:
                    hit = counter->began > 0;
                    counter->began = 0;
                    break;
                case CAMERA_MOVE:
                    // With duration 0 and no end position the move amounts to a jump to (7, 7),
                    // reached in the frame the cue fires in.
                    hit = camera->camera.getPosition() == Vector2(7, 7);
                    // Queue and running animations are cleared before the position is set, since a
                    // move left in them could put the camera back at (7, 7) in the next frame and
                    // look like a second firing.
                    camera->controller.clearQueue();
                    camera->camera.clearAnimations();
                    camera->camera.setPosition(Vector2(0, 0));
                    break;
                case TRANSITION:
                    // The transition lasts 5 s and would outlive all three frames. The test
                    // deletes it and sets the pointer to null, so that the show does not go on
                    // with a destroyed object and the next frame starts without one.
                    hit = show.mCurrentTransition != nullptr;
                    delete show.mCurrentTransition;
                    show.mCurrentTransition = nullptr;
                    break;
                case COLOR:
                    hit = sprite->mColor == Quendal::Color(10, 20, 30, 255);
                    sprite->mColor = Quendal::Color::White;
                    break;
                case VISIBILITY:
                    hit = !box->visible;
                    box->visible = true;
                    break;
            }
            if (hit) fired.push_back(frame);
        }
        EXPECT_EQ(fired, c.frames);
    }
}

// The first update covers both cues at 0.1, and the later one in the script has the last word: the
// colour is 4 5 6 and the box is visible again. The second runs from 0.15 to 0.25 and covers the
// cues at 0.2, which stand in two separate sections; the order holds across sections too.
TEST_F(PuppetShowTest, TwoCuesAtOneTimeOnOneElementApplyInFileOrder) {
    ParallaxPuppetShow show;
    load(show, script(std::string(kMainCamera) +
                      "<Elements><Element type=\"sprite\" name=\"box\" spriteImage=\"/Test/none.png\"/></Elements>"
                      "<ColorCues><Cue time=\"0.1\" element=\"box\" color=\"1 2 3\"/>"
                      "<Cue time=\"0.1\" element=\"box\" color=\"4 5 6\"/></ColorCues>"
                      "<VisibilityCues><Cue time=\"0.1\" element=\"box\" visible=\"false\"/>"
                      "<Cue time=\"0.1\" element=\"box\" visible=\"true\"/></VisibilityCues>"
                      "<ColorCues><Cue time=\"0.2\" element=\"box\" color=\"9 9 9\"/></ColorCues>"
                      "<ColorCues><Cue time=\"0.2\" element=\"box\" color=\"7 7 7\"/></ColorCues>"));
    show.start();
    show.update(0.15f);
    ParallaxPuppetShow::ShowElement* box = show._findElement("box");
    EXPECT_EQ(static_cast<Quendal::Sprite*>(box->drawable)->mColor, Quendal::Color(4, 5, 6, 255));
    EXPECT_TRUE(box->visible);
    show.update(0.1f);
    EXPECT_EQ(static_cast<Quendal::Sprite*>(box->drawable)->mColor, Quendal::Color(7, 7, 7, 255));
}

// Elements live in a multimap, which keeps entries with equal keys in the order they were
// inserted, so the range below runs in script order. A lookup by name gives the first of them, and
// the depth of 0.1 tells which one that was.
TEST_F(PuppetShowTest, ANameDeclaredTwiceKeepsBothElementsAndCuesReachTheFirst) {
    ParallaxPuppetShow show;
    load(show, script(std::string(kMainCamera) +
                      "<Elements><Element name=\"twin\" depth=\"0.1\"/><Element name=\"twin\" depth=\"0.2\"/>"
                      "<Element name=\"twin\" depth=\"0.3\"/></Elements>"
                      "<VisibilityCues><Cue time=\"0.1\" element=\"twin\" visible=\"false\"/></VisibilityCues>"));
    ASSERT_EQ(show.mElements.count("twin"), 3u);
    show.start();
    show.update(0.2f);
    std::vector<bool> visible;
    for (auto [it, end] = show.mElements.equal_range("twin"); it != end; ++it) visible.push_back(it->second.visible);
    EXPECT_EQ(visible, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(show._findElement("twin")->depth, 0.1f);
}

// A move gives heights only; the width follows from the camera's shape of 320 x 480, so a height
// of 240 gives 160 and 120 gives 80. Without an end height the start height is kept to the end.
TEST_F(PuppetShowTest, ACameraMoveWithHeightsResizesAndWithoutKeepsTheSize) {
    const struct {
        const char* name;
        const char* heights;
        Vector2 startSize, endSize;
    } cases[] = {
        {"no heights", "", Vector2(320, 480), Vector2(320, 480)},
        {"a start height is also the end height", " startHeight=\"240\"", Vector2(160, 240), Vector2(160, 240)},
        {"both heights", " startHeight=\"240\" endHeight=\"120\"", Vector2(160, 240), Vector2(80, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParallaxPuppetShow show;
        load(show, script(std::string(kMainCamera) +
                          "<CameraMoves><CameraMove time=\"0.01\" cameraName=\"CAMERA\" startPos=\"10 20\""
                          " endPos=\"110 20\" duration=\"1\"" +
                          c.heights + "/></CameraMoves>"));
        show.start();
        // The jump to the start, and the first hundredth of a second of the eased move.
        show.update(0.01f);
        const Quendal::Camera& camera = show.mMainCamera->camera;
        EXPECT_NEAR(camera.getPosition().X, 10.0f, 0.5f);
        EXPECT_NEAR(camera.getPosition().Y, 20.0f, 0.5f);
        EXPECT_NEAR(camera.getSize().X, c.startSize.X, 0.5f);
        EXPECT_NEAR(camera.getSize().Y, c.startSize.Y, 0.5f);
        // 3 s in all, well past the move's duration of 1 s, so the camera must have come to rest
        // at the end values.
        for (int i = 0; i < 30; ++i) show.update(0.1f);
        EXPECT_NEAR(camera.getPosition().X, 110.0f, 0.01f);
        EXPECT_NEAR(camera.getPosition().Y, 20.0f, 0.01f);
        EXPECT_NEAR(camera.getSize().X, c.endSize.X, 0.01f);
        EXPECT_NEAR(camera.getSize().Y, c.endSize.Y, 0.01f);
    }
}

// The quad is 100 points across and shows a view 100 units across, so a unit of the far camera is
// a point on the screen. The box of 40 units reaches 20 points from the middle: 40 points out is
// still in the quad but beside the box, and 100 points out is past the quad's edge at 50. The
// declared buffer is half of the screen's 320 wide, and 1:1 makes it 160 x 160.
TEST_F(PuppetShowTest, ACameraQuadShowsWhatTheOtherCameraSees) {
    ASSERT_TRUE(mFrames.hasGL());
    // A box far from the main view that only the second camera sees, shown
    // through a quad over the middle of the screen; with a declared render
    // buffer and with the default one made when the quad is first drawn.
    const struct {
        const char* name;
        const char* buffer;
        Vector2 bufferSize;
    } cases[] = {
        {"declared buffer", "<Scene><RenderBuffer aspect=\"1:1\" sizeByScreenWidthPercent=\"0.5\"/></Scene>",
         Vector2(160, 160)},
        {"default buffer", "", Vector2(512, 512)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParallaxPuppetShow show;
        load(show, script(std::string(kMainCamera) + c.buffer +
                          "<Scene><Camera name=\"FAR\" pos=\"1000 1000\" height=\"100\" aspect=\"1:1\"/></Scene>"
                          "<Elements>"
                          "<Element type=\"sprite\" name=\"box\" spriteImage=\"/Test/red.png\" pos=\"1000 1000\""
                          " size=\"40 40\"/>"
                          "<Element type=\"camera_quad\" name=\"window\" camera=\"FAR\""
                          " quadPoints=\"-50 50;50 50;-50 -50;50 -50\"/>"
                          "</Elements>"));
        ASSERT_TRUE(show.mLoaded);
        EXPECT_TRUE(isRed(drawnAt(show, Vector2(160, 240))));
        // The box fills the middle two fifths of the camera's view only.
        EXPECT_FALSE(isRed(drawnAt(show, Vector2(160 + 40, 240))));
        EXPECT_FALSE(isRed(drawnAt(show, Vector2(160 + 100, 240))));
        // Checked after drawing, because the default buffer does not exist before a quad has been
        // drawn.
        ASSERT_TRUE(show.mRenderTexture);
        EXPECT_EQ(show.mRenderTexture->getSize(), c.bufferSize);
    }
}

// The cue at 0.3 fires during the first run of 0.4 s. After the second start the clock is at 0
// again, so at 0.2 the box must still be visible and at 0.4 it must be hidden once more.
TEST_F(PuppetShowTest, StartingAgainRestartsTheClockAndTheCues) {
    ParallaxPuppetShow show;
    load(show, script(std::string(kMainCamera) +
                      "<Elements><Element type=\"sprite\" name=\"box\" spriteImage=\"/Test/none.png\"/></Elements>"
                      "<VisibilityCues><Cue time=\"0.3\" element=\"box\" visible=\"false\"/></VisibilityCues>"));
    show.start();
    for (int i = 0; i < 4; ++i) show.update(0.1f);
    EXPECT_FALSE(show._findElement("box")->visible);
    // Set by hand so that the next hiding can only come from the cue firing a second time.
    show._findElement("box")->visible = true;
    show.start();
    EXPECT_EQ(show.mTime, 0.0f);
    show.update(0.2f);
    EXPECT_TRUE(show._findElement("box")->visible);
    show.update(0.2f);
    EXPECT_FALSE(show._findElement("box")->visible);
}

// Covers scripts that fail on reading or parsing and scripts whose camera curves cannot be had. In
// the last case the curve path leads back to the script itself, a file that is found but holds no
// curve.
TEST_F(PuppetShowTest, ScriptsThatCannotBePlayedFailInsteadOfLoadingForEver) {
    const struct {
        const char* name;
        const char* text;  // null: no file
    } cases[] = {
        {"another root", "<Show><Scene/></Show>"},
        {"a root without children", "<PuppetShow/>"},
        {"broken XML", "<PuppetShow><Scene></PuppetShow"},
        {"no file", nullptr},
        {"a camera curve file that is not there",
         "<PuppetShow><Scene><Camera isMainCamera=\"\"/><CameraCurves pos_x=\"/Test/gone.xml\""
         " pos_y=\"/Tovik/Curves/show_pan_y.xml\" height=\"/Tovik/Curves/show_zoom_height.xml\"/></Scene>"
         "<Elements><Element type=\"sprite\" name=\"a\"/></Elements></PuppetShow>"},
        {"a camera curve file without a curve",
         "<PuppetShow><Scene><Camera isMainCamera=\"\"/><CameraCurves pos_x=\"/Test/bad.ps\""
         " pos_y=\"/Tovik/Curves/show_pan_y.xml\" height=\"/Tovik/Curves/show_zoom_height.xml\"/></Scene>"
         "</PuppetShow>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParallaxPuppetShow show;
        // The path is the same in every case, so for the missing file the text of the case before
        // has to be taken away.
        if (c.text != nullptr) mFiles.mFiles["/Test/bad.ps"] = c.text;
        else mFiles.mFiles.erase("/Test/bad.ps");
        // The threshold must come down before init(), as some of these failures are logged within
        // that call; the capture then holds the errors of this case alone.
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        show.init("/Test/bad.ps");
        // A script is parsed a section a frame, and curves settle after it.
        for (int i = 0; i < 5; ++i) show.update(0.0f);
        const std::string log = testing::internal::GetCapturedStderr();
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        EXPECT_TRUE(show.mFailed);
        // The message has to name the script even when a curve file is at fault, so that the
        // failing show can be found from the log.
        EXPECT_NE(log.find("/Test/bad.ps"), std::string::npos) << log;
        EXPECT_EQ(show.update(1.0f), 0);
        EXPECT_FALSE(show.mLoaded);
        // Starting and drawing a failed show must do no harm. Nothing is expected of them beyond
        // returning.
        show.start();
        show.draw();
    }
}

// Story packs are downloaded, and a number past its range would reach an int
// cast (a draw layer, a render texture's or a camera quad's viewport size):
// it is logged and read as its default, and the show loads, plays and draws.
TEST_F(PuppetShowTest, NumbersOutOfRangeAreLoggedAndReadAsTheirDefaults) {
    // One sprite "e" with a real picture, so that it has a drawable whose layer can be read. The
    // attributes under test are put into its tag.
    const auto sprite = [](const std::string& attributes) {
        return "<Elements><Element type=\"sprite\" name=\"e\" spriteImage=\"/Test/red.png\" " + attributes +
               "/></Elements>";
    };
    // A far camera and a quad that shows it.
    const auto seen = [](const std::string& camera) {
        return "<Scene>" + camera + "</Scene><Elements><Element type=\"camera_quad\" name=\"q\" camera=\"FAR\""
               " quadPoints=\"-50 50;50 50;-50 -50;50 -50\"/></Elements>";
    };
    // Taken from a fresh camera instead of written as numbers, so the check follows the default
    // wherever it is set.
    const Vector2 defaultSize = Quendal::Camera().getSize();
    const struct {
        const char* name;
        std::string body;
        const char* attribute;
        std::function<void(ParallaxPuppetShow&)> check;
    } cases[] = {
        {"a depth of 1e30", sprite("depth=\"1e30\""), "depth",
         [](ParallaxPuppetShow& show) {
             EXPECT_EQ(show._findElement("e")->depth, 0.0f);
             EXPECT_EQ(show._findElement("e")->drawable->getLayer(), 0);
         }},
        {"a depth that is not a number", sprite("depth=\"nan\""), "depth",
         [](ParallaxPuppetShow& show) { EXPECT_EQ(show._findElement("e")->depth, 0.0f); }},
        {"a layer bias at the int limit", sprite("depth=\"0.5\" layer_bias=\"2147483647\""), "layer_bias",
         [](ParallaxPuppetShow& show) {
             // The refused bias is read as 0 while the depth of 0.5 in the same tag still counts:
             // 0.5 * 100 + 0 = 50. One bad attribute does not spoil its neighbours.
             EXPECT_EQ(show._findElement("e")->layerBias, 0);
             EXPECT_EQ(show._findElement("e")->drawable->getLayer(), 50);
         }},
        {"a layer bias at the int floor", sprite("layer_bias=\"-2147483648\""), "layer_bias",
         [](ParallaxPuppetShow& show) { EXPECT_EQ(show._findElement("e")->layerBias, 0); }},
        {"a render buffer 1e30 screens wide", "<Scene><RenderBuffer sizeByScreenWidthPercent=\"1e30\"/></Scene>",
         "sizeByScreenWidthPercent", [](ParallaxPuppetShow& show) { EXPECT_FALSE(show.mRenderTexture); }},
        {"a render buffer of aspect 2147483647:1",
         "<Scene><RenderBuffer aspect=\"2147483647:1\" sizeByScreenHeightPercent=\"0.25\"/></Scene>", "aspect",
         [](ParallaxPuppetShow& show) {
             // With the aspect refused the buffer is still made, as its height is valid, and the
             // default shape is square.
             ASSERT_TRUE(show.mRenderTexture);
             EXPECT_EQ(show.mRenderTexture->getSize().X, show.mRenderTexture->getSize().Y);
         }},
        {"a camera of size 1e30 x 1", seen("<Camera name=\"FAR\" size=\"1e30 1\"/>"), "size",
         [&](ParallaxPuppetShow& show) { EXPECT_EQ(show._findCamera("FAR")->camera.getSize(), defaultSize); }},
        {"a camera of aspect 0:0", seen("<Camera name=\"FAR\" aspect=\"0:0\" height=\"90\"/>"), "aspect",
         [](ParallaxPuppetShow& show) {
             // The height of 90 stands and the default aspect of 2:3 gives the width: 90 * 2 / 3 =
             // 60.
             EXPECT_EQ(show._findCamera("FAR")->camera.getSize(), Vector2(60, 90));
         }},
        {"a cue 1e30 s in", "<VisibilityCues><Cue time=\"1e30\" element=\"e\"/></VisibilityCues>", "time",
         [](ParallaxPuppetShow& show) { EXPECT_EQ(show.mVisibilityCues.begin()->first, 0.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParallaxPuppetShow show;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        load(show, script(std::string(kMainCamera) + c.body));
        const std::string log = testing::internal::GetCapturedStderr();
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        // Unlike the scripts that fail outright, a number out of range must leave the show
        // loadable.
        ASSERT_TRUE(show.mLoaded);
        // The attribute is looked up together with the equals sign and the quote, so a message
        // that merely contains the word does not count.
        EXPECT_NE(log.find(std::string(c.attribute) + "=\""), std::string::npos) << log;
        // Runs before the show is started or drawn, so it sees what loading alone produced; a
        // first drawing could add a default render buffer.
        c.check(show);
        show.start();
        show.update(0.25f);
        // The colour is of no interest here; the call makes the numbers pass through the drawing
        // code.
        if (mFrames.hasGL()) drawnAt(show, Vector2(160, 240));
    }
    // At the ends of their ranges the same attributes are taken as written,
    // and a camera this wide still draws through its quad.
    ParallaxPuppetShow show;
    load(show, script(std::string(kMainCamera) + sprite("depth=\"-100\" layer_bias=\"100000\"") +
                      seen("<Camera name=\"FAR\" size=\"1000000 0.000001\"/>")));
    ASSERT_TRUE(show.mLoaded);
    // The smallest depth is now -100, that of "e" itself, so its depth adds (-100 + 100) * 100 = 0
    // and the bias of 100000 is all that remains.
    EXPECT_EQ(show._findElement("e")->drawable->getLayer(), 100000);
    EXPECT_EQ(show._findCamera("FAR")->camera.getSize(), Vector2(1000000, 0.000001f));
    if (mFrames.hasGL()) drawnAt(show, Vector2(160, 240));
}

// Most tags come without attributes, so each reader has to supply its own default. A quad needs
// four points; given two, it takes none of them and keeps its zeros.
TEST_F(PuppetShowTest, MissingAttributesReadAsZeroOrEmpty) {
    ParallaxPuppetShow show;
    load(show, script("<Scene><Camera isMainCamera=\"\"/></Scene>"
                      "<Elements><Element/><Element type=\"camera_quad\" quadPoints=\"1 2;3 4\"/></Elements>"
                      "<CameraMoves><CameraMove/></CameraMoves>"
                      "<Transitions><Transition/></Transitions>"
                      "<Choreography><ElementAnimation element=\"\"><SpriteAnimation/><Movement/>"
                      "</ElementAnimation></Choreography>"
                      "<AnimationCues><Cue/></AnimationCues><ColorCues><Cue/></ColorCues>"
                      "<VisibilityCues><Cue/></VisibilityCues>"));
    ASSERT_TRUE(show.mLoaded);
    // Both elements go under the empty name; the quad's two points stay (0, 0).
    ASSERT_EQ(show.mElements.count(""), 2u);
    for (const auto& [name, element] : show.mElements) {
        EXPECT_EQ(element.depth, 0.0f);
        for (const Vector2& point : element.quadPoints) EXPECT_EQ(point, Vector2(0, 0));
    }
    ASSERT_EQ(show.mCameraMoves.size(), 1u);
    EXPECT_EQ(show.mCameraMoves.begin()->first, 0.0f);
    EXPECT_EQ(show.mCameraMoves.begin()->second.cameraName, "");
    EXPECT_EQ(show.mCameraMoves.begin()->second.duration, 0.0f);
    // Without a type the transition gets type 1, not 0.
    EXPECT_EQ(show.mTransitions.begin()->second.type, 1u);
    // A missing colour reads as black, but opaque: only the three colour parts become 0.
    EXPECT_EQ(show.mColorCues.begin()->second.color, Quendal::Color(0, 0, 0, 255));
    // Plays past the cues, all of which stand at time 0 with nothing filled in. Getting through is
    // the whole check.
    show.start();
    for (int i = 0; i < 5; ++i) show.update(0.1f);
}

// A path with ".." is refused before it is read. An element with such a path is dropped as a
// whole: "c" goes although its skeleton path is in order. For the camera curves only the one track
// is dropped, which leaves the vertical position and the height, and the show still loads, whereas
// a curve file that is missing makes it fail.
TEST_F(PuppetShowTest, NamesWithAParentSegmentLeaveTheirElementOrTrackOut) {
    ParallaxPuppetShow show;
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    testing::internal::CaptureStderr();
    load(show, script("<Scene><Camera isMainCamera=\"\"/><CameraCurves pos_x=\"/Tovik/../x.xml\""
                      " pos_y=\"/Tovik/Curves/show_pan_y.xml\" height=\"/Tovik/Curves/show_zoom_height.xml\"/></Scene>"
                      "<Elements>"
                      "<Element type=\"sprite\" name=\"a\" spriteFile=\"/Tovik/../../etc/passwd\"/>"
                      "<Element type=\"sprite\" name=\"b\" spriteImage=\"../secret.png\"/>"
                      "<Element type=\"skeleton\" name=\"c\" skeletonFile=\"/Tovik/Skeletons/snibb.skeleton\""
                      " animFile=\"/Tovik/../snibb.xml\"/>"
                      "<Element type=\"sprite\" name=\"d\" spriteImage=\"/Test/none.png\"/>"
                      "</Elements>"));
    const std::string log = testing::internal::GetCapturedStderr();
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
    ASSERT_TRUE(show.mLoaded);
    EXPECT_EQ(show.mElements.size(), 1u);
    EXPECT_NE(show._findElement("d"), nullptr);
    EXPECT_EQ(show.mMainCamera->curves->getAnimation("CAMERA")->getNumericTracks().size(), 2u);
    for (const char* refused : {"/Tovik/../x.xml", "/Tovik/../../etc/passwd", "../secret.png", "/Tovik/../snibb.xml"})
        EXPECT_NE(log.find(refused), std::string::npos) << refused;
    // Looks at what the memory handler was asked for, which shows that the paths were turned away
    // beforehand and not merely looked for in vain.
    for (const auto& read : mFiles.mAsked) EXPECT_EQ(read.find(".."), std::string::npos) << read;
}

// Plays the real scripts at 30 frames a second. An end time of at most 10 s takes about 300
// frames, so the limit of 400 is reached only by a show that does not stop, and the last check
// then finds it still playing.
TEST_F(PuppetShowTest, EveryShippedScriptLoadsAndPlaysToItsEnd) {
    for (const char* path :
         {"/Tovik/Payoffs/payoff_0.puppetshow", "/Tovik/Payoffs/zorb_preoff_0.puppetshow",
          "/Tovik/Payoffs/zorb_payoff_0.puppetshow", "/Tovik/Payoffs/agents_preoff_0.puppetshow",
          "/Tovik/Payoffs/agents_payoff_intro.puppetshow", "/Tovik/Payoffs/agents_payoff_0.puppetshow",
          "/PuppetShows/intro_01.ps"}) {
        SCOPED_TRACE(path);
        ParallaxPuppetShow show;
        show.init(path);
        for (int i = 0; i < 50 && !show.mLoaded; ++i) show.update(0.0f);
        ASSERT_TRUE(show.mLoaded);
        EXPECT_GE(show.mEndTime, 5.0f);
        EXPECT_LE(show.mEndTime, 10.0f);
        EXPECT_FALSE(show.mElements.empty());
        show.start();
        int frames = 0;
        while (show.update(1.0f / 30.0f) == 1 && frames < 400) {
            // Draws about once per second of show time, enough to take the drawing code through
            // different moments of the show without rendering each frame.
            if (frames % 30 == 0 && mFrames.hasGL()) show.draw();
            ++frames;
        }
        EXPECT_FALSE(show.mPlaying);
    }
}

}  // namespace
