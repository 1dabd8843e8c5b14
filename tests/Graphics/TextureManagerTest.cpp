/*
 * Tests the texture cache through the files it reads and the pixels it draws. Images, atlas lists
 * and settings are written into a temp folder, requested through the manager, then checked by
 * object identity, by read count and by a pixel read back from a drawn quad. A counting handler
 * placed in the file manager supplies the read counts, and recorders keep what the load callbacks
 * report. The manager comes from a static getter and can outlive a test, so the fixture purges its
 * cache and puts the changed global state back after each one.
 */
#include "Graphics/Textures/TextureManager.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Subtexture.h"
#include "Graphics/Textures/Texture2D.h"
#include "IO/FileManager.h"

#include "IO/IOTestSupport.h"
#include "TestPngWriter.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Quendal;
using IOTestSupport::TempDir;
using IOTestSupport::writeFile;
using TestSupport::GLTestContext;
using TestSupport::rgba;

namespace {

// Asked first for every file: counts the request and passes it on to the
// file system, so a test sees how often each file was really read.
class CountingHandler : public FileManager::FileHandler {
public:
    // The request is passed on by reporting a failure in this handler's name, with the callback
    // and user data untouched. Without that report nobody would answer the callback. The count
    // goes up before the outcome is known, so a read of an absent file counts too.
    void readFile(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override {
        ++mReads[path];
        FileManager::getInstancePtr()->_readFail(path, this, done, userData);
    }
    // Existence checks are passed on uncounted, so a test that expects 0 reads still holds when
    // the manager only looked whether the file is there.
    void fileExists(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override {
        FileManager::getInstancePtr()->_existFail(path, this, done, userData);
    }
    std::string getName() const override { return "COUNTING"; }

    // Looks up with find, so asking about a path that was never read gives 0 and adds no entry.
    int reads(const std::string& path) const {
        auto it = mReads.find(path);
        return it == mReads.end() ? 0 : it->second;
    }

private:
    // Keyed by the exact string the handler was given: two spellings of one file would be counted
    // apart.
    std::map<std::string, int> mReads;
};

// Keeps path and result of each texture callback in order of arrival. The callback is bound to
// this object, so the recorder has to live until the load has answered.
struct ManagerLoadRecorder {
    std::vector<std::pair<std::string, int>> calls;

    void onLoaded(void* data) {
        // The cast is unchecked, so this callback may only go to texture requests; atlas loads
        // pass another parameter type and need AtlasRecorder. Path and result are copied, so
        // nothing refers to the parameters after the call.
        const TextureLoadedParameters* p = static_cast<TextureLoadedParameters*>(data);
        calls.emplace_back(p->path, p->result);
    }
    SharedPtr<Callback> callback() { return makeCallback(this, &ManagerLoadRecorder::onLoaded); }
};

// The counterpart for loadTextureAtlas, with the same rule that it must outlive the load it is
// passed to.
struct AtlasRecorder {
    struct Call {
        int result;
        std::string path;
        std::string texture;  // file name of the atlas texture, empty when none
    };
    std::vector<Call> calls;

    void onLoaded(void* data) {
        // The texture can be null when a load fails, so it is tested before its file name is
        // taken.
        const TextureAtlasLoadedParameters* p = static_cast<TextureAtlasLoadedParameters*>(data);
        calls.push_back({p->result, p->path, p->texture ? p->texture->getFileName() : std::string()});
    }
    SharedPtr<Callback> callback() { return makeCallback(this, &AtlasRecorder::onLoaded); }
};

// Expected pixels, packed with the same helper as the other colours here and compared for exact
// equality, with no tolerance for rounding.
const uint32_t kManagerRedPx = rgba(255, 0, 0, 255);
const uint32_t kManagerGreenPx = rgba(0, 255, 0, 255);
const uint32_t kPurplePx = rgba(128, 0, 128, 255);

// GoogleTest builds a new fixture object for each test, so read counts and settings numbers start
// at zero. The manager, the screen size and the GL state are shared and need SetUp and TearDown.
class TextureManagerTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested here before GL is used. mManager is then still null, which TearDown allows for.
        if (HasFatalFailure()) return;
        GraphicsGL::getState();
        GraphicsGL::invalidateTextureBindings();
        // With these factors an opaque quad replaces what is below it: alpha 255 gives weights 1
        // and 0, so the pixel read back is the texel's own colour.
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The size is a static, so it is saved before being overwritten and TearDown can restore
        // it.
        mSavedScreenSize = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(256, 256);
        SpriteBatch::setDefaultProjectionMatrix();
        FileManager::getInstancePtr()->addFileHandler(0, &mCounter);
        mManager = TextureManager::getManager();
    }

    void TearDown() override {
        // The file manager was given the address of a member, which must be taken out again before
        // the fixture is destroyed.
        FileManager::getInstancePtr()->removeFileHandler(&mCounter);
        ScreenCoord::sScreenSize = mSavedScreenSize;
        if (mManager != nullptr) {
            // While this flag is set a warning purges nothing, so it is cleared first in case a
            // test left it on. The warning with true then also drops textures marked
            // alwaysInMemory, which one with false would keep.
            mManager->ignoreMemoryWarning = false;
            mManager->memoryWarning(true);
        }
    }

    std::string png(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
        const std::string path = mDir / name;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a string.
        EXPECT_TRUE(GraphicsTest::writeSolidPng(path, 4, 4, r, g, b, 255));
        return path;
    }

    // An 8 x 4 atlas image, red on the left half and green on the right, and
    // its image list cutting it into two 4 x 4 images under mDir/img/.
    std::string atlas(const std::string& listName) {
        // The vector starts zeroed, so blue is never written and stays 0.
        std::vector<uint8_t> px(8 * 4 * 4);
        for (int i = 0; i < 32; ++i) {
            // i % 8 is the column: i = 11 is column 3 of the second row and red, i = 12 is column
            // 4 and green.
            const bool left = i % 8 < 4;
            px[size_t(i) * 4] = left ? 255 : 0;
            px[size_t(i) * 4 + 1] = left ? 0 : 255;
            px[size_t(i) * 4 + 3] = 255;
        }
        EXPECT_TRUE(GraphicsTest::writePng(mDir / "atlas.png", px.data(), 8, 4));
        const std::string list = mDir / listName;
        // The rect of broken.png has two numbers instead of four, so that entry should be skipped
        // while its neighbours load. The draw scale of 2 turns each 4 x 4 cut into a size of 8 x
        // 8; the offset of left.png is still reported as (1, 2).
        writeFile(list, "<ImageList file=\"" + (mDir / "atlas.png") + "\" imgSize=\"8 4\" textureBasePath=\"" +
                            (mDir / "img/") + "\" drawScale=\"2\">\n"
                            "  <Image name=\"left.png\" rect=\"0 0 4 4\" offset=\"1 2\"/>\n"
                            "  <Image name=\"right.png\" rect=\"4 0 4 4\" offset=\"0 0\"/>\n"
                            "  <Image name=\"broken.png\" rect=\"1 2\"/>\n"
                            "</ImageList>\n");
        return list;
    }

    std::string settingsFile(const std::string& body) {
        // The counter gives each call its own file, settings0.xml, then settings1.xml, so a later
        // one in the same test does not overwrite an earlier one.
        const std::string path = mDir / ("settings" + std::to_string(mSettingsCount++) + ".xml");
        writeFile(path, body);
        return path;
    }

    // The colour the texture draws with, from a quad in the middle of the screen.
    static uint32_t drawn(const SharedPtr<Texture>& texture) {
        // Clearing first keeps the quad of an earlier call from being taken for this one.
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL);
        batch.drawQuad(texture, Vector2(128, 128), 0, Vector2(64, 64), Color(255, 255, 255, 255));
        batch.flush();
        // GL counts rows from the bottom, so row 128 from the top is 255 - 128 = 127. The 64 x 64
        // quad spans 96 to 160 both ways, which puts the sample well inside its edges. The batch
        // must be flushed before the read.
        return GLTestContext::readPixel(128, 127);
    }

    static std::string dependencies(const std::string& name) {
        std::ostringstream out;
        TextureManager::getManager()->dumpTexturesDependencies(out, name);
        return out.str();
    }

    // The holder count the dependency listing gives for name itself (its second line).
    static int holders(const std::string& name) {
        const std::string text = dependencies(name);
        const size_t line = text.find('\n') + 1;
        // The search for the bracket starts behind the name, so a bracket within the path cannot
        // be mistaken for the count. atoi then stops at the closing bracket: "[2]" gives 2.
        const size_t open = text.find('[', line + name.size());
        return std::atoi(text.c_str() + open + 1);
    }

    TempDir mDir;
    CountingHandler mCounter;
    TextureManager* mManager = nullptr;
    Vector2 mSavedScreenSize;
    int mSettingsCount = 0;
};

// A second request must return the same object without another read, yet still answer its own
// callback with success.
TEST_F(TextureManagerTest, CachesByFileNameAndReadsEachFileOnce) {
    const std::string red = png("red.png", 255, 0, 0);
    ManagerLoadRecorder rec;
    SharedPtr<Texture> first = mManager->getTexture(red, rec.callback(), FileManager::PP_PLATFORM_TAGS, false);
    SharedPtr<Texture> second = mManager->getTexture(red, rec.callback(), FileManager::PP_PLATFORM_TAGS, false);

    EXPECT_EQ(first, second);
    EXPECT_EQ(mCounter.reads(red), 1);
    const std::vector<std::pair<std::string, int>> expected = {{red, 1}, {red, 1}};
    EXPECT_EQ(rec.calls, expected);
    EXPECT_EQ(drawn(first), kManagerRedPx);

    // Deferred: answered at once, read on the first request that is not deferred.
    const std::string green = png("green.png", 0, 255, 0);
    ManagerLoadRecorder deferred;
    SharedPtr<Texture> later = mManager->getTexture(green, deferred.callback(), FileManager::PP_PLATFORM_TAGS, true);
    ASSERT_EQ(deferred.calls.size(), 1u);
    EXPECT_EQ(deferred.calls[0], std::make_pair(green, 1));
    EXPECT_EQ(mCounter.reads(green), 0);
    // A deferred texture has no GL texture yet. The next plain request fills this same object, so
    // pointers handed out earlier become drawable without being fetched again.
    EXPECT_EQ(later->name_, Texture::NO_TEXTURE);
    EXPECT_EQ(mManager->getTexture(green), later);
    EXPECT_EQ(mCounter.reads(green), 1);
    EXPECT_EQ(drawn(later), kManagerGreenPx);
}

// The entry for raw.qndtex names png as its uncompressed extension, so the request ends up at
// raw.png and the texture reports that file name. The .qndtex file is never read.
TEST_F(TextureManagerTest, SettingsRedirectOnlyUnlistedExtensions) {
    const std::string redPng = png("raw.png", 255, 0, 0);
    const std::string base = mDir / "raw";
    mManager->loadTextureSettings(settingsFile("<TextureSettings>\n"
                                               "  <Texture name=\"" + base + ".qndtex\" uncompressedExt=\"png\"/>\n"
                                               "</TextureSettings>\n"));

    SharedPtr<Texture> raw = mManager->getTexture(base + ".qndtex");
    EXPECT_EQ(raw->getFileName(), redPng);
    EXPECT_EQ(mCounter.reads(base + ".qndtex"), 0);
    EXPECT_EQ(mCounter.reads(redPng), 1);
    EXPECT_EQ(drawn(raw), kManagerRedPx);

    // raw.pvr shares the base name but has no entry of its own, so it must fail as missing and not
    // fall back to the PNG, whose count stays at 1. The number of attempts on the .pvr is left
    // open; only the last answer has to be "not found".
    ManagerLoadRecorder rec;
    mManager->getTexture(base + ".pvr", rec.callback());
    EXPECT_GE(mCounter.reads(base + ".pvr"), 1);
    EXPECT_EQ(mCounter.reads(redPng), 1);
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.back().second, TextureLoadedParameters::TLR_NOT_FOUND);
}

TEST_F(TextureManagerTest, SettingsFilesReapplySamplingOrReloadPixels) {
    const std::string red = png("tex.png", 255, 0, 0);
    SharedPtr<Texture> tex = mManager->getTexture(red);
    ASSERT_EQ(mCounter.reads(red), 1);

    // Malformed files and entries change nothing and stop nothing.
    writeFile(mDir / "broken.xml", "<TextureSettings><Texture");
    mManager->loadTextureSettings(mDir / "broken.xml");
    mManager->loadTextureSettings(mDir / "missing.xml");

    // The first entry has no name and so applies to nothing. The second mixes upper and lower case
    // in its values, which must be accepted.
    mManager->loadTextureSettings(settingsFile("<TextureSettings>\n"
                                               "  <Texture minFilter=\"nearest\"/>\n"
                                               "  <Texture name=\"" + red + "\" minFilter=\"NEAREST\" wrapU=\"Repeat\"/>\n"
                                               "</TextureSettings>\n"));
    EXPECT_EQ(mManager->getTexture(red), tex);
    // The count is still 1: new filter and wrap modes are set on the existing GL texture, without
    // reading the file.
    EXPECT_EQ(mCounter.reads(red), 1);
    GLint minFilter = 0, wrapS = 0;
    // Bound through GraphicsGL, not with a raw GL call, so that its record of the bindings stays
    // correct. The queries below read the texture that is bound.
    GraphicsGL::bindTexture(tex->name_);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    EXPECT_EQ(minFilter, GL_NEAREST);
    EXPECT_EQ(wrapS, GL_REPEAT);

    // A new colour space needs the pixels again.
    mManager->loadTextureSettings(settingsFile("<TextureSettings>\n"
                                               "  <Texture name=\"" + red + "\" colorspace=\"R4G4B4A4\"/>\n"
                                               "</TextureSettings>\n"));
    // The pixels are read again, but into the same object, so holders see the new format.
    EXPECT_EQ(mManager->getTexture(red), tex);
    EXPECT_EQ(mCounter.reads(red), 2);
    EXPECT_EQ(tex->getSettings().colorspace, TIMC_R4G4B4A4);
    // Pure red survives four bits per channel exactly: 255 becomes 15 and expands to 255 again, so
    // the strict comparison still holds.
    EXPECT_EQ(drawn(tex), kManagerRedPx);
}

TEST_F(TextureManagerTest, AtlasImagesShareOneGLTextureReadOnFirstUse) {
    const std::string list = atlas("atlas.xml");
    AtlasRecorder rec;
    mManager->loadTextureAtlas(list, rec.callback());
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].result, TextureManager::ALR_LOADED);
    EXPECT_EQ(rec.calls[0].path, list);
    EXPECT_EQ(rec.calls[0].texture, mDir / "atlas.png");
    EXPECT_EQ(mCounter.reads(list), 1);
    // Loading the list registers the images but leaves the atlas image unread until one of them is
    // requested.
    EXPECT_EQ(mCounter.reads(mDir / "atlas.png"), 0);

    SharedPtr<Texture> left = mManager->getTexture(mDir / "img/left.png");
    SharedPtr<Texture> right = mManager->getTexture(mDir / "img/right.png");
    ASSERT_EQ(left->getType(), TT_SUBTEXTURE);
    ASSERT_EQ(right->getType(), TT_SUBTEXTURE);
    // Two subtextures were requested, but the image behind them was read only once.
    EXPECT_EQ(mCounter.reads(mDir / "atlas.png"), 1);
    EXPECT_NE(left->name_, Texture::NO_TEXTURE);
    EXPECT_EQ(left->name_, right->name_);
    // UV rects are fractions of the 8 x 4 image: 4 of 8 columns is 0.5, all 4 rows is 1, and the
    // right image starts at 4 / 8 = 0.5.
    EXPECT_EQ(left->getUVRect(), Rect(0, 0, 0.5f, 1));
    EXPECT_EQ(right->getUVRect(), Rect(0.5f, 0, 0.5f, 1));
    EXPECT_EQ(left->getSize(), Vector2(8, 8));
    EXPECT_EQ(left->getDrawOffset(), Vector2(1, 2));
    EXPECT_EQ(drawn(left), kManagerRedPx);
    EXPECT_EQ(drawn(right), kManagerGreenPx);

    // The malformed image was skipped; the two good ones hang off the atlas image.
    const std::string deps = dependencies(mDir / "atlas.png");
    EXPECT_NE(deps.find("img/left.png"), std::string::npos) << deps;
    EXPECT_NE(deps.find("img/right.png"), std::string::npos) << deps;
    EXPECT_EQ(deps.find("broken"), std::string::npos) << deps;

    // A loaded atlas answers at once without reading anything.
    AtlasRecorder again;
    mManager->loadTextureAtlas(list, again.callback());
    ASSERT_EQ(again.calls.size(), 1u);
    EXPECT_EQ(again.calls[0].result, TextureManager::ALR_LOADED);
    EXPECT_EQ(again.calls[0].texture, mDir / "atlas.png");
    EXPECT_EQ(mCounter.reads(list), 1);

    // The first call removes the record and reports true; the second finds none and reports false.
    EXPECT_TRUE(mManager->unloadTextureAtlas(list));
    EXPECT_FALSE(mManager->unloadTextureAtlas(list));
    EXPECT_EQ(drawn(left), kManagerRedPx) << "a held subtexture outlives its atlas record";
}

// Covers a missing file, a wrong root element, a list without imgSize and one whose width is 0.
// Each has to answer its callback exactly once, without a texture.
TEST_F(TextureManagerTest, AtlasFailuresAnswerTheirCallbacksAndLeaveNoRecord) {
    struct Case {
        const char* contents;  // null: no file at all
        int result;
    };
    const Case cases[] = {
        {nullptr, TextureManager::ALR_FILE_NOT_FOUND},
        {"<Objects/>", TextureManager::ALR_NOT_AN_IMAGE_LIST},
        {"<ImageList file=\"a.png\" textureBasePath=\"/\"/>", TextureManager::ALR_NOT_AN_IMAGE_LIST},
        {"<ImageList file=\"a.png\" imgSize=\"0 4\" textureBasePath=\"/\"/>", TextureManager::ALR_NOT_AN_IMAGE_LIST},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string list = mDir / ("list" + std::to_string(index++) + ".xml");
        SCOPED_TRACE(list);
        if (c.contents != nullptr) writeFile(list, c.contents);
        AtlasRecorder rec;
        mManager->loadTextureAtlas(list, rec.callback());
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].result, c.result);
        EXPECT_EQ(rec.calls[0].texture, "");
        // False here shows that the failed load left no record to unload.
        EXPECT_FALSE(mManager->unloadTextureAtlas(list));
    }
    // Nothing was recorded, so a repaired list loads.
    atlas("list1.xml");
    AtlasRecorder rec;
    // list1.xml held the wrong root element in the loop above. A record kept from that failure
    // would stand in the way of this load.
    mManager->loadTextureAtlas(mDir / "list1.xml", rec.callback());
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].result, TextureManager::ALR_LOADED);
}

// Sizes that are no numbers, negative or too large for a texture are refused
// image by image; an unusable drawScale falls back to 1.
TEST_F(TextureManagerTest, ImageListNumbersOutOfRangeAreRefused) {
    struct Case {
        const char* label;
        const char* drawScale;
        const char* rect;
        bool loads;    // the image becomes a subtexture
        Vector2 size;  // its size when it does
        // Text that stderr has to contain; other output around it is accepted.
        const char* log;
    };
    // The size is the rect times drawScale: 4 x 4 at 2 gives 8 x 8, and a height of 30000 at 3
    // would give 90000 and is refused. A scale of -2 or nan is ignored with a message, so the
    // image keeps its 4 x 4.
    const Case cases[] = {
        {.label = "huge scale", .drawScale = "1e30", .rect = "0 0 4 4", .loads = false, .size = {}, .log = "out of range"},
        {.label = "negative scale", .drawScale = "-2", .rect = "0 0 4 4", .loads = true, .size = {4, 4},
         .log = "drawScale [-2] ignored"},
        {.label = "scale not a number", .drawScale = "nan", .rect = "0 0 4 4", .loads = true, .size = {4, 4},
         .log = "drawScale [nan] ignored"},
        {.label = "negative width", .drawScale = "1", .rect = "0 0 -4 4", .loads = false, .size = {}, .log = "out of range"},
        {.label = "huge height", .drawScale = "3", .rect = "0 0 4 30000", .loads = false, .size = {}, .log = "out of range"},
        {.label = "position not a number", .drawScale = "1", .rect = "nan 0 4 4", .loads = false, .size = {},
         .log = "out of range"},
        {.label = "in range", .drawScale = "2", .rect = "4 0 4 4", .loads = true, .size = {8, 8}, .log = ""},
    };
    std::vector<uint8_t> px(8 * 4 * 4, 255);
    ASSERT_TRUE(GraphicsTest::writePng(mDir / "ranges.png", px.data(), 8, 4));
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case has its own base path, so an image cached by an earlier case cannot answer for
        // a later one. The index is raised only on the next line, so folder and list share a
        // number.
        const std::string base = mDir / ("ranges" + std::to_string(index) + "/");
        const std::string list = mDir / ("ranges" + std::to_string(index++) + ".xml");
        writeFile(list, "<ImageList file=\"" + (mDir / "ranges.png") + "\" imgSize=\"8 4\" textureBasePath=\"" + base +
                            "\" drawScale=\"" + c.drawScale + "\"><Image name=\"a.png\" rect=\"" + c.rect +
                            "\" offset=\"0 0\"/></ImageList>");
        // The capture covers both the list load and the image request, so a message from either is
        // seen. It ends before the first ASSERT: GoogleTest allows one stderr capture at a time,
        // and leaving the test early would keep this one open.
        testing::internal::CaptureStderr();
        AtlasRecorder rec;
        mManager->loadTextureAtlas(list, rec.callback());
        SharedPtr<Texture> image = mManager->getTexture(base + "a.png");
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(rec.calls.size(), 1u);
        // A refused image does not fail its list, even when it is the only one in it.
        EXPECT_EQ(rec.calls[0].result, TextureManager::ALR_LOADED);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        // A refused image is unknown to the atlas, so its name still yields a texture, just not a
        // subtexture.
        EXPECT_EQ(image->getType() == TT_SUBTEXTURE, c.loads);
        if (c.loads) {
            EXPECT_EQ(image->getSize(), c.size);
        }
    }
}

// The outline tolerance is squared into an int: beyond the brightness range it
// is clamped, and one that is no number is ignored.
TEST_F(TextureManagerTest, GreyToleranceIsClampedToTheBrightnessRange) {
    struct Case {
        const char* label;
        const char* value;
        float expected;
        const char* log;
    };
    // Clamping keeps the sign, so -1e30 becomes -255. At the limit the square is 255 * 255 =
    // 65025, which fits an int. A value of nan leaves the tolerance at 0.
    const Case cases[] = {
        {.label = "in range", .value = "12.5", .expected = 12.5f, .log = ""},
        {.label = "huge", .value = "1e30", .expected = 255.0f, .log = "greyTolerance [1e30] clamped to 255"},
        {.label = "huge negative", .value = "-1e30", .expected = -255.0f, .log = "clamped to 255"},
        {.label = "infinite", .value = "inf", .expected = 255.0f, .log = "clamped to 255"},
        {.label = "not a number", .value = "nan", .expected = 0.0f, .log = "greyTolerance [nan] ignored"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = png("grey" + std::to_string(index++) + ".png", 10, 10, 10);
        testing::internal::CaptureStderr();
        // The settings are loaded before the texture is first requested, so the entry has to be
        // remembered and applied on that request. The capture ends before it, so the message must
        // come from reading the settings.
        mManager->loadTextureSettings(settingsFile("<TextureSettings><Texture name=\"" + name +
                                                   "\" greyTolerance=\"" + c.value + "\"/></TextureSettings>"));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        EXPECT_FLOAT_EQ(mManager->getTexture(name)->getSettings().greyTolerance, c.expected);
    }
}

// A blacklisted request still returns a usable texture, but a purple one, and the file itself is
// not touched.
TEST_F(TextureManagerTest, BlacklistedNamesLoadPurpleUntilCleared) {
    const std::string red = png("secret.png", 255, 0, 0);
    mManager->addBlacklistEntry(red);
    EXPECT_TRUE(mManager->isBlacklisted(mDir / "secret.webp")) << "entries are per name without extension";

    SharedPtr<Texture> tex = mManager->getTexture(red);
    EXPECT_EQ(mCounter.reads(red), 0);
    EXPECT_EQ(drawn(tex), kPurplePx);

    // A clearance of 1 permits one load. The next request spends it, filling the object already
    // handed out with the real pixels, after which the name is blacklisted again.
    mManager->raiseClearanceForBlacklistEntry(red, 1);
    EXPECT_FALSE(mManager->isBlacklisted(red));
    EXPECT_EQ(mManager->getTexture(red), tex);
    EXPECT_EQ(mCounter.reads(red), 1);
    EXPECT_EQ(drawn(tex), kManagerRedPx);
    EXPECT_TRUE(mManager->isBlacklisted(red)) << "the one load used up the clearance";
}

TEST_F(TextureManagerTest, MemoryWarningsPurgeWhatOnlyTheCacheHolds) {
    const std::string kept = png("kept.png", 255, 0, 0);
    const std::string loose = png("loose.png", 255, 0, 0);
    const std::string held = png("held.png", 255, 0, 0);
    mManager->loadTextureSettings(settingsFile("<TextureSettings><Texture name=\"" + kept +
                                               "\" alwaysInMemory=\"yes\"/></TextureSettings>"));
    mManager->getTexture(kept);
    mManager->getTexture(loose);
    SharedPtr<Texture> holder = mManager->getTexture(held);

    // Even the stronger warning must do nothing while the flag is set; otherwise kept would show
    // two reads below.
    mManager->ignoreMemoryWarning = true;
    mManager->memoryWarning(true);
    mManager->ignoreMemoryWarning = false;
    mManager->memoryWarning(false);
    // Asking again reveals what was purged, because only a dropped texture needs a second read.
    // That is loose alone: kept is marked alwaysInMemory and held has a holder in this test.
    for (const std::string& name : {kept, loose, held}) mManager->getTexture(name);
    EXPECT_EQ(mCounter.reads(kept), 1);
    EXPECT_EQ(mCounter.reads(loose), 2);
    EXPECT_EQ(mCounter.reads(held), 1);

    // With true the alwaysInMemory mark no longer protects, so kept is read a second time.
    mManager->memoryWarning(true);
    mManager->getTexture(kept);
    EXPECT_EQ(mCounter.reads(kept), 2);

    // Unused subtextures let go of their atlas image in the same pass.
    const std::string list = atlas("atlas.xml");
    mManager->loadTextureAtlas(list, SharedPtr<Callback>());
    SharedPtr<Texture> left = mManager->getTexture(mDir / "img/left.png");
    // Nobody holds the right subtexture, so this pass releases it along with its hold on the atlas
    // image. That leaves the two holders checked below.
    mManager->memoryWarning(false);
    EXPECT_EQ(holders(mDir / "atlas.png"), 2) << "the cache and the held subtexture";
    // Letting go of the last outside reference makes both the subtexture and its atlas image
    // purgeable, and one pass has to clear both.
    left = SharedPtr<Texture>();
    mManager->memoryWarning(false);
    EXPECT_EQ(holders(mDir / "atlas.png"), 0) << "purged";
    // The purge drops pixels but not the atlas record: right.png still resolves to its cut, at the
    // price of a second read of the image.
    EXPECT_EQ(drawn(mManager->getTexture(mDir / "img/right.png")), kManagerGreenPx);
    EXPECT_EQ(mCounter.reads(mDir / "atlas.png"), 2);
}

TEST_F(TextureManagerTest, ReloadFromDiskReplacesTheCachedObject) {
    const std::string path = png("swap.png", 255, 0, 0);
    SharedPtr<Texture> before = mManager->getTexture(path);
    // Changes only the file. The cached texture stays red until the reload.
    GraphicsTest::writeSolidPng(path, 4, 4, 0, 255, 0, 255);

    ManagerLoadRecorder rec;
    mManager->reloadTextureFromDisk(path, rec.callback());
    SharedPtr<Texture> after = mManager->getTexture(path);
    // Unlike a settings change, a reload puts a new object in the cache, so whoever wants the new
    // pixels has to request the texture again.
    EXPECT_NE(after, before);
    EXPECT_EQ(rec.calls.front(), std::make_pair(path, 1));
    EXPECT_EQ(drawn(after), kManagerGreenPx);
    EXPECT_EQ(drawn(before), kManagerRedPx) << "holders of the old object keep it";

    const std::string absent = mDir / "never.png";
    ManagerLoadRecorder missing;
    mManager->reloadTextureFromDisk(absent, missing.callback());
    ASSERT_EQ(missing.calls.size(), 1u);
    EXPECT_EQ(missing.calls[0].second, TextureLoadedParameters::TLR_NOT_FOUND);
    // An absent file is reported without any attempt to read it.
    EXPECT_EQ(mCounter.reads(absent), 0);

    mManager->clearTexture(path);
    mManager->getTexture(path);
    // One read each for the first request, the reload and the request after clearTexture; the
    // request right after the reload came from the cache.
    EXPECT_EQ(mCounter.reads(path), 3);
}

TEST_F(TextureManagerTest, MissingFilesDrawTheErrorCheckerboard) {
    ManagerLoadRecorder rec;
    SharedPtr<Texture> missing = mManager->getTexture(mDir / "nothing.png", rec.callback());
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].second, TextureLoadedParameters::TLR_NOT_FOUND);
    // A missing file gets the GL texture of the shared error image rather than a null pointer, so
    // callers can draw it like any other.
    EXPECT_EQ(missing->name_, mManager->getErrorTexture()->name_);

    // 8 x 8 texels on 80 x 80 points: cells of 2 x 2 texels are 20 points wide.
    glClear(GL_COLOR_BUFFER_BIT);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL);
    // Centred on (40, 40), the quad covers 0 to 80 both ways, which makes 10 points per texel. The
    // samples at 10 and 30 lie in the middle of the first and second cell, away from the borders.
    batch.drawQuad(mManager->getErrorTexture(), Vector2(40, 40), 0, Vector2(80, 80), Color(255, 255, 255, 255));
    batch.flush();
    const uint32_t even = rgba(255, 26, 85, 255), odd = rgba(255, 25, 255, 255);
    // 255 - y turns a row counted from the top into GL's count from the bottom. Cells one step
    // apart in a single direction differ in colour, and diagonal ones match.
    EXPECT_EQ(GLTestContext::readPixel(10, 255 - 10), even);
    EXPECT_EQ(GLTestContext::readPixel(30, 255 - 10), odd);
    EXPECT_EQ(GLTestContext::readPixel(10, 255 - 30), odd);
    EXPECT_EQ(GLTestContext::readPixel(30, 255 - 30), even);
}

TEST_F(TextureManagerTest, DumpsListMemoryAndDependencies) {
    const std::string path = png("dump.png", 255, 0, 0);
    SharedPtr<Texture> tex = mManager->getTexture(path);
    std::ostringstream memory;
    mManager->dumpMemoryUsage(memory);
    EXPECT_NE(memory.str().find(path), std::string::npos);
    // 4 x 4 pixels of 32 bits are 64 bytes, which rounds to 0.0MB.
    EXPECT_NE(memory.str().find("[4 x 4 x 32bpp] = 0.0MB"), std::string::npos) << memory.str();
    EXPECT_NE(memory.str().find(" TOTAL TEXTURE MEMORY: "), std::string::npos);

    // A name that is not cached still gets a full listing of three lines with a count of 0.
    // holders() depends on this, since it reads the second line without checking that there is
    // one.
    const std::string none = dependencies(mDir / "uncached.png");
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 3) << none;
    EXPECT_NE(none.find("[0]\n"), std::string::npos) << none;
    EXPECT_EQ(holders(path), 2) << "the cache and the test hold it";
}

}  // namespace
