/*
 * Exercises the object palette at three levels: the static row layout with plain boxes, the live
 * screen opened over an editor, and its sprite table and previews against the shipped content
 * folder. The live tests share a fixture that plants small definitions in a fake file store and
 * stands in for the shell by handing the palette its listing. The order matters: the editor opens
 * first, the palette is pushed on top, the listing is delivered, and only then are there previews
 * to tap, scroll or measure. Results are read from the palette's and editor's own fields and from
 * the screen stack after a few frames.
 */
#include "Screens/Screen_EditorObjectSelect.h"

#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Interactive/InteractiveObject.h"
#include "Messaging/Message.h"
#include "Screens/EditorScreenTestSupport.h"
#include "Screens/Screen_Editor.h"
#include "Screens/Screen_EditorObjectEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::AABB;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Tovik::InteractiveObject;
using Tovik::Screen_Editor;
using Tovik::Screen_EditorObjectSelect;

namespace {

const char* const kSelectLevel = "/Tovik/Levels/stars_and_switches.png";

// A 64-wide view from -32 to 32 with its top at 48.
TEST(EditorObjectSelectLayoutTest, RowsFillLeftToRightAndPlacedPreviewsNeverMove) {
    struct Case {
        const char* name;
        std::vector<AABB> boxes;
        // Offsets to add to each object's position, not the corners themselves: a box whose
        // minimum is (-5, -5) needs (-23, 35) for its corner to land on (-28, 30). The 60-wide
        // box, which runs past the right edge even from -28, wraps before it is placed, so it lies
        // 4 lower than an ordinary first row: 48 - 12 - 5 = 31.
        std::vector<Vector2> expected;
    } cases[] = {
        {"two in a row, bottoms on one line",
         {AABB(Vector2(0, 0), Vector2(10, 10)), AABB(Vector2(0, 0), Vector2(10, 10))},
         {Vector2(-28, 30), Vector2(-14, 30)}},
        {"a taller one lowers the line for itself only",
         {AABB(Vector2(0, 0), Vector2(10, 10)), AABB(Vector2(0, 0), Vector2(10, 20))},
         {Vector2(-28, 30), Vector2(-14, 20)}},
        {"boxes off the origin are moved by their corner",
         {AABB(Vector2(-5, -5), Vector2(5, 5))},
         {Vector2(-23, 35)}},
        {"one wider than the view stands alone, the next starts a new row",
         {AABB(Vector2(0, 0), Vector2(60, 5)), AABB(Vector2(0, 0), Vector2(10, 10))},
         {Vector2(-28, 31), Vector2(-28, 13)}},
        {"a row that is full wraps 4 below the lowest line",
         {AABB(Vector2(0, 0), Vector2(30, 10)), AABB(Vector2(0, 0), Vector2(30, 10)),
          AABB(Vector2(0, 0), Vector2(10, 10))},
         {Vector2(-28, 30), Vector2(-28, 12), Vector2(6, 12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vector2> got = Screen_EditorObjectSelect::layoutRows(c.boxes, -32.0f, 32.0f, 48.0f);
        // Fatal, because the loop below indexes both vectors by the same i.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].X, c.expected[i].X) << i;
            EXPECT_FLOAT_EQ(got[i].Y, c.expected[i].Y) << i;
        }
    }
}

const char* const kSquare =
    "<InteractiveObject><Shapes><Shape><Point pos='-1 -1'/><Point pos='-1 1'/><Point pos='1 1'/>"
    "<Point pos='1 -1'/></Shape></Shapes></InteractiveObject>";

class EditorObjectSelectTest : public EditorScreenTest::Fixture {
protected:
    void SetUp() override {
        // The base prepares the fixture first; the definitions are then added to its file store,
        // keyed by the path the palette reads.
        Fixture::SetUp();
        mFiles.mFiles["/Tovik/Objects/square.hs"] = kSquare;
        // A page of previews far taller than the view.
        mFiles.mFiles["/Tovik/Objects/tall.hs"] =
            "<InteractiveObject><Shapes><Shape><Point pos='-1 -100'/><Point pos='-1 100'/><Point pos='1 100'/>"
            "<Point pos='1 -100'/></Shape></Shapes></InteractiveObject>";
        // Has a real triangle, so when it gets no preview the reason is the property and not an
        // empty box.
        mFiles.mFiles["/Tovik/Objects/hidden.hs"] =
            "<InteractiveObject><Shapes><Shape><Point pos='0 0'/><Point pos='0 1'/><Point pos='1 0'/></Shape>"
            "</Shapes><DefaultProperties><Property name='IgnoreInEditorObjectSelect' value='1'/>"
            "</DefaultProperties></InteractiveObject>";
        // The opposite case: no property hides it, but there is neither shape nor sprite to give
        // it a size.
        mFiles.mFiles["/Tovik/Objects/nothing.hs"] = "<InteractiveObject/>";
        // One of the definitions that only show in the palette through its
        // added sprite (here without shapes or sprites of its own), with the
        // shipped content's sprite file.
        mFiles.mFiles["/Tovik/Objects/temperatureball.hs"] =
            "<InteractiveObject><DefaultProperties><Property name='Type' value='temperatureball'/>"
            "</DefaultProperties></InteractiveObject>";
    }

    // Fatal gtest assertions only work in functions returning void, so the open helpers return the
    // pointer and each test asserts on it before use.
    Screen_Editor* openEditor() {
        open(Tovik::ST_Editor, props({{"Level", kSelectLevel}}));
        return top<Screen_Editor>();
    }
    Screen_EditorObjectSelect* openPalette() {
        push(Tovik::ST_EditorObjectSelect);
        // The push takes effect over a frame; without this step the palette would not yet be the
        // top screen.
        mFrames.step();
        return top<Screen_EditorObjectSelect>();
    }
    // Plays the shell's answer to the palette's request: "count" holds the number of names and the
    // keys "0", "1" and so on hold the names. For {"a.hs", "b.hs"} that is count 2, "0" = a.hs,
    // "1" = b.hs; an empty list sends only count 0. Returns whether the palette took the message.
    static bool list(Screen_EditorObjectSelect* palette, const std::vector<std::string>& names) {
        Quendal::Message answer(Quendal::MC_GENERAL, 1004);
        answer.mProperties.setValueForKey("count", int(names.size()));
        for (size_t i = 0; i < names.size(); ++i) answer.mProperties.setValueForKey(std::to_string(i), names[i]);
        return palette->messageRx(answer);
    }
    // The screen point over a world point of the palette's view.
    static Vector2 onScreen(Screen_EditorObjectSelect* palette, const Vector2& world) {
        const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
        // The view's top left corner in the world. World Y grows upwards and screen Y downwards,
        // hence the plus half height here and the swapped subtraction for Y below. With a 64 by 96
        // view centred on the origin and a 640 by 960 screen, world (16, 24) becomes ((16 + 32) /
        // 64 * 640, (48 - 24) / 96 * 960) = (480, 240).
        const Vector2 corner = palette->mCameraPos + Vector2(-palette->mCameraSize.X, palette->mCameraSize.Y) * 0.5f;
        return Vector2((world.X - corner.X) / palette->mCameraSize.X * screen.X,
                       (corner.Y - world.Y) / palette->mCameraSize.Y * screen.Y);
    }
    // Hands the palette a finished tap event in screen pixels, so the canvas widget's own touch
    // recognition plays no part.
    static void tap(Screen_EditorObjectSelect* palette, const Vector2& screenPoint) {
        Quendal::Widget::WidgetActionRet ret;
        ret.valInt1 = Quendal::Widget_Canvas::CE_TAP;
        ret.valFloat1 = screenPoint.X;
        ret.valFloat2 = screenPoint.Y;
        palette->handleEvent(Screen_EditorObjectSelect::W_CANVAS, ret, nullptr);
    }
};

TEST_F(EditorObjectSelectTest, EnteringAsksForTheDefinitionsAndAnEmptyListBuildsNothing) {
    ASSERT_NE(openEditor(), nullptr);
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    // Exactly one request on entering; being fatal, it also guards the back() calls below.
    ASSERT_EQ(mShell.count(1003), 1);
    EXPECT_EQ(mShell.received(1003).back().properties.at("extension").asString(), "hs");
    // The request names the folder with a /Content prefix, while the previews are later keyed by
    // paths starting at /Tovik.
    EXPECT_EQ(mShell.received(1003).back().properties.at("dir").asString(), "/Content/Tovik/Objects");
    EXPECT_TRUE(list(palette, {}));
    EXPECT_TRUE(palette->mPreviews.empty());
    // An id other than the listing's answer must be left unclaimed.
    Quendal::Message other(Quendal::MC_GENERAL, 1005);
    EXPECT_FALSE(palette->messageRx(other));
}

TEST_F(EditorObjectSelectTest, HiddenAndEmptyDefinitionsGetNoPreviewAndSpritelessOnesGetTheirSprite) {
    ASSERT_NE(openEditor(), nullptr);
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    // The message looked for below is only written at this severity, so the threshold is lowered
    // before the listing is handled and put back to fatal afterwards. The check in between is
    // non-fatal, so a failure there still reaches the lines that end the captures and restore the
    // threshold.
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Mixes a full path, bare names and a name with a folder in front; the full path must end up
    // under the same kind of key as a bare name.
    EXPECT_TRUE(list(palette, {"/Content/Tovik/Objects/square.hs", "hidden.hs", "Sub/nothing.hs", "temperatureball.hs"}));
    const std::string log = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
    EXPECT_NE(log.find("invalid AABB!"), std::string::npos) << log;
    ASSERT_EQ(palette->mPreviews.size(), 2u);
    ASSERT_EQ(palette->mPreviews.count("/Tovik/Objects/square.hs"), 1u);
    ASSERT_EQ(palette->mPreviews.count("/Tovik/Objects/temperatureball.hs"), 1u);
    InteractiveObject* ball = palette->mPreviews.at("/Tovik/Objects/temperatureball.hs");
    ASSERT_EQ(ball->mForegroundSprites.size(), 1u);
    Quendal::Sprite* sprite = ball->mForegroundSprites[0].sprite;
    const Vector2 size = sprite->getCurrentSize();
    ASSERT_GT(size.X, 0.0f);
    // The scale is 3 over the size on each axis separately, so proportions are not kept: a sprite
    // of 6 by 12 gets 0.5 and 0.25.
    EXPECT_FLOAT_EQ(sprite->getLocalScale().X, 3.0f / size.X);
    EXPECT_FLOAT_EQ(sprite->getLocalScale().Y, 3.0f / size.Y);
    // Both in the first row, under the view's top.
    const float top = palette->mCameraPos.Y + palette->mCameraSize.Y / 2.0f;
    for (const auto& [path, preview] : palette->mPreviews) {
        EXPECT_LE(preview->mBoundingBox.Max.Y, top - 4.0f + 1e-4f) << path;
    }
}

// The shell's listing names the remote folder's folders as well, for the
// level browser: a folder is not read as a definition.
TEST_F(EditorObjectSelectTest, AFolderInTheListIsNotReadAsADefinition) {
    ASSERT_NE(openEditor(), nullptr);
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    // Forgets the reads made while the screens opened, so that only those caused by the listing
    // are examined.
    mFiles.mAsked.clear();
    EXPECT_TRUE(list(palette, {"/tovik/Content/Tovik/Objects/Objects", "square.hs"}));
    EXPECT_EQ(palette->mPreviews.size(), 1u);
    // "Objects/Objects" occurs in the folder's path but not in /Tovik/Objects/square.hs, so a
    // proper read cannot trip this.
    for (const std::string& asked : mFiles.mAsked) EXPECT_EQ(asked.find("Objects/Objects"), std::string::npos) << asked;
    // Without this the loop above would also pass if nothing had been read at all.
    EXPECT_FALSE(mFiles.mAsked.empty()) << "the definition was read";
}

TEST_F(EditorObjectSelectTest, ScrollingDecaysEachFrameVerticallyOnlyAndANewFingerStopsIt) {
    ASSERT_NE(openEditor(), nullptr);
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    // The page has to be taller than the view, or the limits at its ends would stop the scrolling
    // measured here.
    ASSERT_TRUE(list(palette, {"tall.hs"}));
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    Quendal::Widget::WidgetActionRet drag;
    drag.valInt1 = Quendal::Widget_Canvas::CE_DRAG;
    // A sideways part that must be dropped: both the X velocity and the camera's X are checked to
    // stay put.
    drag.valFloat1 = 30.0f;
    drag.valFloat2 = -12.0f;  // down the page
    palette->handleEvent(Screen_EditorObjectSelect::W_CANVAS, drag, nullptr);
    // Pixels turned into world units by the view's share of the screen: on a screen 960 high
    // showing 96 units, -12 pixels give -1.2.
    const float v = -12.0f / screen.Y * palette->mCameraSize.Y;
    EXPECT_FLOAT_EQ(palette->mScrollVelocity.Y, v);
    EXPECT_EQ(palette->mScrollVelocity.X, 0.0f);
    const Vector2 start = palette->mCameraPos;
    palette->update(1.0f / 60.0f, true);
    palette->update(1.0f / 60.0f, true);
    // The velocity is a distance per frame, not per second, and each update moves before it
    // decays. From -1.2 the two updates move -1.2 and -1.14, together -2.34, and leave a velocity
    // of -1.083.
    EXPECT_FLOAT_EQ(palette->mCameraPos.Y, start.Y + v + 0.95f * v);
    EXPECT_EQ(palette->mCameraPos.X, start.X);
    EXPECT_FLOAT_EQ(palette->mScrollVelocity.Y, 0.95f * 0.95f * v);
    palette->touchDown(1, Vector2(10, 10));
    EXPECT_EQ(palette->mScrollVelocity.Y, 0.0f);
}

// However far and whichever way the page is flung, the view stays on it:
// its top never goes above the first row's line (where it starts), its
// bottom never further below the lowest preview than the rows' margin, and a
// page shorter than the view does not move.
TEST_F(EditorObjectSelectTest, FlingingThePageStopsTheViewAtItsEnds) {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    // Each drag of a full screen height sets a speed of one view height per frame, so twenty of
    // them would carry the view some 20 heights if nothing stopped it.
    auto fling = [&](Screen_EditorObjectSelect* palette, float pixels) {
        Quendal::Widget::WidgetActionRet drag;
        drag.valInt1 = Quendal::Widget_Canvas::CE_DRAG;
        drag.valFloat2 = pixels;
        for (int i = 0; i < 20; ++i) {
            palette->handleEvent(Screen_EditorObjectSelect::W_CANVAS, drag, nullptr);
            mFrames.step();
        }
        // Lets the rest of the motion die out: 0.95 to the power of 200 is about 0.00004.
        mFrames.run(200);
    };
    struct Case {
        const char* name;
        std::vector<std::string> files;
    } cases[] = {
        {"a page taller than the view", {"tall.hs", "square.hs"}},
        {"a page shorter than the view", {"square.hs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openEditor(), nullptr);
        Screen_EditorObjectSelect* palette = openPalette();
        ASSERT_NE(palette, nullptr);
        ASSERT_TRUE(list(palette, c.files));
        const float half = palette->mCameraSize.Y / 2.0f;
        // Taken before any fling, since the starting position is itself the upper limit.
        const float top = palette->mCameraPos.Y + half;
        float lowest = top;
        for (const auto& [path, preview] : palette->mPreviews) lowest = std::min(lowest, preview->mBoundingBox.Min.Y);
        // The rows' own margin below the last, as above the first.
        const float bottom = lowest - Screen_EditorObjectSelect::kMargin;
        // Compares the page, margin included, with the full view height; this decides which end
        // the view should come to rest at.
        const bool taller = top - bottom > 2.0f * half;

        fling(palette, -screen.Y);  // the finger goes up: down the page
        // On a tall page the view's bottom edge meets the page's end. On a short one it is
        // expected where it began, one view height under the top.
        EXPECT_NEAR(palette->mCameraPos.Y - half, taller ? bottom : top - 2.0f * half, 1e-3f);
        fling(palette, screen.Y);
        EXPECT_NEAR(palette->mCameraPos.Y + half, top, 1e-3f);
        EXPECT_EQ(palette->mScrollVelocity.Y, 0.0f);

        // Clears the stack so that the next case opens a fresh editor and palette, with no
        // previews or scroll position carried over.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
    }
}

TEST_F(EditorObjectSelectTest, ATapAddsThePickedObjectOnceAndClosesAndBackActsOnce) {
    Screen_Editor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    list(palette, {"square.hs", "bomb.hs"});
    ASSERT_EQ(palette->mPreviews.size(), 2u);
    const size_t before = editor->mObjectData.size();
    tap(palette, Vector2(1, 1));  // the top left corner: nothing there
    EXPECT_EQ(editor->mObjectData.size(), before);
    tap(palette, onScreen(palette, palette->mPreviews.at("/Tovik/Objects/bomb.hs")->mBoundingBox.getCenter()));
    // Back arrives before the pick's own close has been carried out. Only one of the two may pop,
    // or the editor underneath would go as well, which the stack check below would show.
    palette->backKeyPressed();
    mFrames.run(2);
    ASSERT_EQ(editor->mObjectData.size(), before + 1);
    EXPECT_EQ(editor->mObjectData.back().mFilename, "/Tovik/Objects/bomb.hs");
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), (std::vector<unsigned>{MenuScreenTest::kOpener, Tovik::ST_Editor}));

    palette = openPalette();
    ASSERT_NE(palette, nullptr);
    palette->backKeyPressed();
    // Pressed twice within one frame, for the same reason.
    palette->backKeyPressed();
    mFrames.run(2);
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), (std::vector<unsigned>{MenuScreenTest::kOpener, Tovik::ST_Editor}));
}

TEST_F(EditorObjectSelectTest, APickedPipeIsHandedToTheObjectEditorWithoutASecondPop) {
    Screen_Editor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    list(palette, {"pipe.hs"});
    ASSERT_EQ(palette->mPreviews.size(), 1u);
    tap(palette, onScreen(palette, palette->mPreviews.begin()->second->mBoundingBox.getCenter()));
    // A pipe goes on to the object editor, which takes the palette's place in the stack. A close
    // still pending here would pop a second screen.
    EXPECT_FALSE(palette->mCloseAfterPick);
    mFrames.run(2);
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(),
              (std::vector<unsigned>{MenuScreenTest::kOpener, Tovik::ST_Editor, Tovik::ST_EditorObjectEditor}));
    auto* objectEditor = top<Tovik::Screen_EditorObjectEditor>();
    ASSERT_NE(objectEditor, nullptr);
    EXPECT_TRUE(objectEditor->mPathMode);
    // The object editor works on the very object the editor has just stored, not on a copy.
    EXPECT_EQ(objectEditor->mObject, editor->mObjectData.back().mObject);
    ASSERT_EQ(objectEditor->mPathPoints.size(), 2u);
    const Vector2 p = objectEditor->mObject->getWorldPosition();
    // The first path point lies 1.5 to the left of the pipe: for a pipe at (10, 5) it is (8.5, 5).
    EXPECT_EQ(objectEditor->mPathPoints[0], p - Vector2(1.5f, 0.0f));
    EXPECT_FALSE(editor->mHiddenWhenCovered);
}

// Every palette entry's own sprite or texture is a file of the bundle.
TEST(EditorObjectSelectSpritesTest, EveryEntryNamesAShippedDefinitionAndAShippedSprite) {
    const std::string content = std::string(TOVIK_SOURCE_DIR) + "/content";
    const auto entries = Screen_EditorObjectSelect::editorSprites();
    ASSERT_FALSE(entries.empty());
    for (const Screen_EditorObjectSelect::EditorSprite& entry : entries) {
        SCOPED_TRACE(entry.file);
        // The paths are joined without a separator, so an entry's names have to begin with a
        // slash.
        EXPECT_TRUE(std::filesystem::is_regular_file(content + entry.file));
        // The sprite file takes precedence and the texture is the fallback. An entry with neither
        // fails the next check, which also keeps a null pointer out of the string concatenation.
        const char* drawn = entry.spriteFile != nullptr ? entry.spriteFile : entry.texture;
        ASSERT_NE(drawn, nullptr);
        EXPECT_TRUE(std::filesystem::is_regular_file(content + drawn)) << drawn;
    }
}

// The palette as the bundle fills it: every shipped definition it does not
// hide shows something, a visible sprite with a size, never an empty box.
TEST_F(EditorObjectSelectTest, EveryShippedDefinitionShowsAVisibleSprite) {
    ASSERT_NE(openEditor(), nullptr);
    Screen_EditorObjectSelect* palette = openPalette();
    ASSERT_NE(palette, nullptr);
    std::vector<std::string> names;
    // Looks at the folder itself, not at subfolders, and throws if it does not exist.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Objects")) {
        if (entry.path().extension() == ".hs") names.push_back(entry.path().filename().string());
    }
    // A lower bound rather than an exact count, so new definitions do not break the test while a
    // nearly empty folder does.
    ASSERT_GE(names.size(), 7u);
    list(palette, names);
    ASSERT_FALSE(palette->mPreviews.empty());
    // Covers only the previews that were built; a definition without one is not reported here.
    for (const auto& [path, preview] : palette->mPreviews) {
        bool shows = false;
        // Pointers, so the sprite lists are not copied into the initializer list. One visible
        // sprite with a size in either list is enough.
        for (const auto* sprites : {&preview->mBackgroundSprites, &preview->mForegroundSprites}) {
            for (const auto& info : *sprites) {
                const Vector2 size = info.sprite->getCurrentSize();
                if (info.sprite->mVisible && size.X != 0.0f && size.Y != 0.0f) shows = true;
            }
        }
        EXPECT_TRUE(shows) << path << " is an empty box";
    }
}

}  // namespace
