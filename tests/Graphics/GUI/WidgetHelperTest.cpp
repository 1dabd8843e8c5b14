/*
 * Feeds small layout XML texts, held in an in-memory file table, through WidgetHelper's loader and
 * checks what comes out. Each test fills the table, starts a load, then compares the paths read,
 * the result codes given to the callback, and the widgets left in the manager. A layout can name a
 * base, so one load covers a chain of files that is read down to the last base and then built back
 * up. The loader keeps its pending loads, prototypes and texture path in static members that
 * outlast a single load, which is why many tests also check them afterwards.
 */
#include "Graphics/GUI/WidgetHelper.h"

#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "LayoutTestSupport.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace LayoutTest;

namespace {

class WidgetHelperTest : public LayoutFixture {
protected:
    // The cast is unchecked, so the id must belong to a label. An id that is not found gives null,
    // which the tests assert against before using the result.
    Widget_Label* label(int id) { return static_cast<Widget_Label*>(mManager->getWidget(id)); }
};

// Builds one self-closing entry. The attributes go in verbatim, so callers write the inner quotes
// themselves, and several results can be joined with + to form the body of a layout.
std::string widget(const std::string& attributes) { return "<Widget " + attributes + "/>"; }

}  // namespace

TEST_F(WidgetHelperTest, ChainReadsEveryBaseThenBuildsBaseFirst) {
    // All three files describe the same label id with different text, so the final text shows
    // which file was applied last.
    mFiles.mFiles["/L/A.xml"] = layout("baseLayoutFile=\"/L/B.xml\"", widget("type=\"WT_LABEL\" id=\"1\" textNT=\"A\""));
    mFiles.mFiles["/L/B.xml"] = layout("baseLayoutFile=\"/L/C.xml\"", widget("type=\"WT_LABEL\" id=\"1\" textNT=\"B\""));
    mFiles.mFiles["/L/C.xml"] = layout("", widget("type=\"WT_LABEL\" id=\"1\" textNT=\"C\""));
    load("/L/A.xml");
    // Every file appears twice: once on the way down, to learn its base, and once on the way back
    // up, to build its widgets. C comes twice in a row because it ends the first pass and starts
    // the second.
    EXPECT_EQ(mFiles.mReads, (std::vector<std::string>{"/L/A.xml", "/L/B.xml", "/L/C.xml", "/L/C.xml", "/L/B.xml",
                                                       "/L/A.xml"}));
    EXPECT_EQ(mResults.codes, std::vector<int>{FileManager::RC_SUCCESS});
    ASSERT_NE(label(1), nullptr);
    EXPECT_EQ(label(1)->getText(), "A");  // built by C, then changed by B and A
    // A count of one proves that B and A changed C's label instead of adding labels of their own.
    EXPECT_EQ(widgetCount(), 1);
    EXPECT_TRUE(WidgetHelper::mCallbackMap.empty());
    EXPECT_TRUE(WidgetHelper::mFilesToRead.empty());
}

TEST_F(WidgetHelperTest, ADeviceVariantIsBuiltWithItsBaseInPlaceOfThePlainFile) {
    mFiles.mFiles["/L/A-Tab.xml"] = layout("baseLayoutFile=\"/L/X.xml\"", widget("type=\"WT_GROUP\" id=\"9\""));
    // Both variants exist beside the plain file, and the plain file has a different base. Each
    // file builds its own widget id, so a wrong choice would show both in the reads and in the
    // widgets.
    mFiles.mFiles["/L/A-HD.xml"] = layout("", widget("type=\"WT_GROUP\" id=\"8\""));
    mFiles.mFiles["/L/A.xml"] = layout("baseLayoutFile=\"/L/Y.xml\"", widget("type=\"WT_GROUP\" id=\"1\""));
    mFiles.mFiles["/L/X.xml"] = layout("", widget("type=\"WT_GROUP\" id=\"2\""));
    mFiles.mFiles["/L/Y.xml"] = layout("", widget("type=\"WT_GROUP\" id=\"3\""));
    PlatformManager* platform = PlatformManager::getInstancePtr();
    platform->platformFlags = PlatformManager::PF_DEVICE_TABLET;
    // The tags that select a variant are worked out from the platform flags, so they are refreshed
    // after each change of the flags. The platform object is shared by the whole process, hence
    // the return to the defaults right after the load.
    FileManager::getInstancePtr()->updatePlatformTags();
    load("/L/A.xml");
    platform->resetToDefaults();
    FileManager::getInstancePtr()->updatePlatformTags();

    // Only the chosen variant and its base are read. Neither the other variant nor the plain file
    // is opened, so their bases are never followed.
    EXPECT_EQ(mFiles.mReads, (std::vector<std::string>{"/L/A-Tab.xml", "/L/X.xml", "/L/X.xml", "/L/A-Tab.xml"}));
    EXPECT_EQ(mResults.codes, std::vector<int>{FileManager::RC_SUCCESS});
    EXPECT_NE(mManager->getWidget(9), nullptr);  // the tablet's own widgets
    EXPECT_NE(mManager->getWidget(2), nullptr);  // on its base
    EXPECT_EQ(mManager->getWidget(8), nullptr);  // the retina variant comes after the tablet's
    EXPECT_EQ(mManager->getWidget(1), nullptr);  // the plain file is not built
    EXPECT_EQ(mManager->getWidget(3), nullptr);  // nor its base
    EXPECT_TRUE(WidgetHelper::mCallbackMap.empty());
}

// No bad link in a chain makes the load fail: the link is dropped, the files already reached are
// built, and the requested path still reports success.
TEST_F(WidgetHelperTest, ChainsThatLoopOrRunOnStopAndBuildWhatWasRead) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> reads;
    };
    // Makes a layout with one group. An empty base leaves the attribute out, which ends the chain,
    // and distinct ids keep the groups of one chain from merging.
    auto file = [](const std::string& base, int id) {
        return layout(base.empty() ? "" : "baseLayoutFile=\"" + base + "\"",
                      widget("type=\"WT_GROUP\" id=\"" + std::to_string(id) + "\""));
    };
    std::map<std::string, std::string> longChain;
    std::vector<std::string> longReads;
    // Each file names the next as its base, up to a last base that does not exist. The chain must
    // be longer than kMaxChainFiles for the limit, and not the missing file, to be what stops it.
    for (int i = 0; i < 20; ++i) longChain["/L/" + std::to_string(i)] = file("/L/" + std::to_string(i + 1), i);
    // The expected reads go from 0 up to the limit minus one, then back down to 0 as the files are
    // built.
    for (int i = 0; i < WidgetHelper::kMaxChainFiles; ++i) longReads.push_back("/L/" + std::to_string(i));
    for (int i = WidgetHelper::kMaxChainFiles - 1; i >= 0; --i) longReads.push_back("/L/" + std::to_string(i));
    // A base that is absent from the table leaves no entry in the reads, as the missing base
    // shows. The climbing base is present in the table, so its absence from the reads means the
    // path was refused and not merely not found.
    const Case cases[] = {
        {.name = "two-file cycle",
         .files = {{"/L/A.xml", file("/L/B.xml", 1)}, {"/L/B.xml", file("/L/A.xml", 2)}},
         .reads = {"/L/A.xml", "/L/B.xml", "/L/B.xml", "/L/A.xml"}},
        {.name = "own base", .files = {{"/L/A.xml", file("/L/A.xml", 1)}}, .reads = {"/L/A.xml", "/L/A.xml"}},
        {.name = "climbing base",
         .files = {{"/L/A.xml", file("/L/../etc/B.xml", 1)}, {"/L/../etc/B.xml", file("", 2)}},
         .reads = {"/L/A.xml", "/L/A.xml"}},
        {.name = "missing base", .files = {{"/L/A.xml", file("/L/gone.xml", 1)}}, .reads = {"/L/A.xml", "/L/A.xml"}},
        {.name = "endless chain", .files = longChain, .reads = longReads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager drops the widgets of the previous case, whose ids would otherwise be
        // overridden and upset the count.
        mManager = std::make_unique<WidgetManager>(&mScreen, ScreenCoord::sScreenSize);
        mFiles.mFiles = c.files;
        mFiles.mReads.clear();
        mResults.codes.clear();
        // The endless chain has no A.xml and starts at its file 0.
        load(c.files.count("/L/A.xml") ? "/L/A.xml" : "/L/0");
        EXPECT_EQ(mFiles.mReads, c.reads);
        EXPECT_EQ(mResults.codes, std::vector<int>{FileManager::RC_SUCCESS});
        // Each file is read twice and holds one group, so the count is half the reads: the
        // two-file cycle has four reads and two widgets.
        EXPECT_EQ(widgetCount(), int(c.reads.size() / 2));
    }
}

TEST_F(WidgetHelperTest, ResultCodesReportTheRequestedFileOnly) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        int result;
        int widgets;
    };
    const std::string group = widget("type=\"WT_GROUP\" id=\"1\"");
    // Code 1 is success, 3 a requested file that was not found, and 4 one that was found but is
    // not a usable layout. A broken top file builds nothing, not even its good base, while a
    // broken base is skipped and the top is still built with code 1.
    const Case cases[] = {
        {.name = "built", .files = {{"/L/A.xml", layout("", group)}}, .result = 1, .widgets = 1},
        {.name = "missing", .files = {}, .result = 3, .widgets = 0},
        {.name = "not XML", .files = {{"/L/A.xml", "<Widgets"}}, .result = 4, .widgets = 0},
        {.name = "wrong root", .files = {{"/L/A.xml", "<Layout/>"}}, .result = 4, .widgets = 0},
        {.name = "broken top over a good base",
         .files = {{"/L/A.xml", "<Widgets baseLayoutFile=\"/L/B.xml\"><Widget"}, {"/L/B.xml", layout("", group)}},
         .result = 4,
         .widgets = 0},
        {.name = "good top over a broken base",
         .files = {{"/L/A.xml", layout("baseLayoutFile=\"/L/B.xml\"", group)}, {"/L/B.xml", "<Nope/>"}},
         .result = 1,
         .widgets = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mManager = std::make_unique<WidgetManager>(&mScreen, ScreenCoord::sScreenSize);
        mFiles.mFiles = c.files;
        mResults.codes.clear();
        load("/L/A.xml");
        // Comparing the whole vector also checks that the callback ran exactly once, whatever the
        // outcome.
        EXPECT_EQ(mResults.codes, std::vector<int>{c.result});
        EXPECT_EQ(widgetCount(), c.widgets);
        // Failed loads must clear their pending entry too, or the same path would stay refused
        // from then on.
        EXPECT_TRUE(WidgetHelper::mCallbackMap.empty());
    }
}

// The file exists, so the failure comes from the null manager alone. The callback still runs, and
// it does so before anything is read or registered as pending.
TEST_F(WidgetHelperTest, ALoadWithoutManagerFailsAtOnce) {
    mFiles.mFiles["/L/A.xml"] = layout("", widget("type=\"WT_GROUP\""));
    WidgetHelper::loadWidgetsXML("/L/A.xml", nullptr, mResults.callback());
    EXPECT_EQ(mResults.codes, std::vector<int>{FileManager::RC_FAILED});
    EXPECT_TRUE(mFiles.mReads.empty());
    EXPECT_TRUE(WidgetHelper::mCallbackMap.empty());
}

TEST_F(WidgetHelperTest, APendingPathIsRefusedEvenFromItsOwnCallback) {
    mFiles.mFiles["/L/A.xml"] = layout("", widget("type=\"WT_GROUP\""));
    // The path still counts as pending while its callback runs. If this inner load were accepted,
    // each success would start another one without end.
    mResults.onDone = [this] { load("/L/A.xml"); };
    load("/L/A.xml");
    // One code and one widget show that the refused load neither reports a result nor builds
    // anything.
    EXPECT_EQ(mResults.codes, std::vector<int>{FileManager::RC_SUCCESS});
    EXPECT_EQ(widgetCount(), 1);
    // Once the load is over the path may be loaded again.
    mResults.onDone = nullptr;
    load("/L/A.xml");
    EXPECT_EQ(mResults.codes.size(), 2u);
    // The group has no id, so the second load adds another one instead of overriding the first.
    EXPECT_EQ(widgetCount(), 2);
}

// A repeated id with the same type changes only what the entry states. With another type the entry
// is dropped whole, and the base's label stays as it was.
TEST_F(WidgetHelperTest, RepeatedIdsOverrideOnlyWidgetsOfTheSameType) {
    mFiles.mFiles["/L/Base.xml"] = layout("", widget("type=\"WT_LABEL\" id=\"5\" textNT=\"base\" pos=\"0 0 10 10\""));
    struct Case {
        const char* name;
        std::string entry;
        std::string text;
        Vector2 position;
        int priority;
    };
    // Touch priority is the exception among the stated attributes: the first row gives 7 for an
    // existing label, yet the priority stays at the 0 it was built with.
    const Case cases[] = {
        {.name = "same type",
         .entry = widget("type=\"WT_LABEL\" id=\"5\" textNT=\"derived\" priority=\"7\""),
         .text = "derived",
         .position = Vector2(10, 10),  // no "pos": it stays
         .priority = 0},
        {.name = "same type, moved",
         .entry = widget("type=\"WT_LABEL\" id=\"5\" pos=\"0 0 30 40\""),
         .text = "base",
         .position = Vector2(30, 40),
         .priority = 0},
        {.name = "other type",
         .entry = widget("type=\"WT_PUSH_BUTTON\" id=\"5\" textNT=\"derived\" pos=\"0 0 30 40\""),
         .text = "base",
         .position = Vector2(10, 10),
         .priority = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mManager = std::make_unique<WidgetManager>(&mScreen, ScreenCoord::sScreenSize);
        mFiles.mFiles["/L/A.xml"] = layout("baseLayoutFile=\"/L/Base.xml\"", c.entry);
        load("/L/A.xml");
        EXPECT_EQ(widgetCount(), 1);
        ASSERT_NE(label(5), nullptr);
        // The type is checked because label() would cast a push button just as readily. In the
        // last row this proves that the original label survived.
        EXPECT_EQ(label(5)->mWidgetType, unsigned(WT_LABEL));
        EXPECT_EQ(label(5)->getText(), c.text);
        EXPECT_EQ(label(5)->getLocalPosition(), c.position);
        EXPECT_EQ(label(5)->getTouchPriority(), c.priority);
    }
}

TEST_F(WidgetHelperTest, EntriesWithoutIdAreAllBuiltAndUnknownKindsSkipped) {
    // Of the six elements only the first two are built. The others have a type the loader does not
    // build, an unknown type, no type at all, or a tag that is not a widget, and none of them
    // turns the result into a failure.
    loadOne(widget("type=\"WT_GROUP\"") + widget("type=\"WT_LABEL\" priority=\"-4\"") +
            widget("type=\"WT_MANIPULATOR\" id=\"3\"") + widget("type=\"WT_NOPE\" id=\"4\"") + widget("id=\"6\"") +
            "<Decoration/>");
    EXPECT_EQ(mResults.codes, std::vector<int>{FileManager::RC_SUCCESS});
    ASSERT_EQ(widgetCount(), 2);
    for (PCSNode* node = mManager->getRoot()->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
        auto* built = static_cast<Widget*>(node);
        // A missing id is stored as -1. It does not count as a repeated id, otherwise the label
        // would have collided with the group before it.
        EXPECT_EQ(built->getWidgetNameAsInt(), -1);
        EXPECT_EQ(built->getTouchPriority(), 0);  // a negative priority becomes 0
    }
}

TEST_F(WidgetHelperTest, PositionsAndSizesInScreenPoints) {
    // Screen points per millimetre on each axis, used by sizeMM: 10 mm becomes 63 points.
    ScreenCoord::sRealScreenConvert = Vector2(6.3f, 6.3f);
    // Widget 2 is the parent of the rows that name one: centre (100, 100), 50 x 40.
    const std::string parent = widget("type=\"WT_GROUP\" id=\"2\" pos=\"0 0 100 100\" size=\"0 0 50 40\"");
    // A row that leaves out position or size still checks it, against zero.
    struct Case {
        const char* name;
        std::string attributes;
        Vector2 position = {};
        Vector2 size = {};
    };
    // The expected values follow from a 320 x 480 screen, with fractions first and whole points
    // after: "0.5 0.5 10 -20" gives 160 + 10 and 240 - 20. Positions are centres, so a 100 x 50
    // widget justified to the right and top lands at 320 - 50 and 0 + 25. Lined up below the
    // parent, y is 100 + 20 + 10, the parent's centre plus both half heights. For the top-left
    // row, the parent's corner (75, 80) plus the widget's half size (5, 10) plus the offset (1, 1)
    // gives (81, 91).
    const Case cases[] = {
        {.name = "relative", .attributes = "pos=\"0.5 0.5\"", .position = {160, 240}},
        {.name = "relative and absolute", .attributes = "pos=\"0.5 0.5 10 -20\"", .position = {170, 220}},
        {.name = "absolute stops at a point", .attributes = "pos=\"0.5 0.5 10.5 3\"", .position = {170, 240}},
        {.name = "only rx", .attributes = "pos=\"0.25\"", .position = {80, 0}},
        {.name = "not a number", .attributes = "pos=\"left\" size=\"big\"", .position = {0, 0}},
        {.name = "justified on the screen",
         .attributes = "justifyWidget=\"1 0\" size=\"0 0 100 50\"",
         .position = {270, 25},
         .size = {100, 50}},
        {.name = "forced aspect from the width",
         .attributes = "size=\"0.5 0\" forceAspect=\"2:1\"",
         .size = {160, 80}},
        {.name = "forced aspect from the height",
         .attributes = "size=\"0 0.25\" forceAspect=\"2:1\" aspectBasis=\"Height\"",
         .size = {240, 120}},
        {.name = "aspect as one number", .attributes = "size=\"0.5 0\" forceAspect=\"4\"", .size = {160, 40}},
        {.name = "aspect without height", .attributes = "size=\"0.5 0\" forceAspect=\"2:0\"", .size = {160, 160}},
        {.name = "millimetres win", .attributes = "sizeMM=\"10 10\" size=\"0.5 0.5\" forceAspect=\"2\"",
         .size = {63, 63}},
        {.name = "keepAspect false squares", .attributes = "size=\"0.5 0\" keepAspect=\"false\"", .size = {160, 160}},
        {.name = "beside the parent", .attributes = "parent=\"2\" parentSizeOffsetX=\"true\"", .position = {150, 100}},
        {.name = "lined up below the parent",
         .attributes = "parent=\"2\" parentLineUpY=\"yes\" size=\"0 0 10 20\"",
         .position = {100, 130},
         .size = {10, 20}},
        {.name = "fraction of the parent", .attributes = "parent=\"2\" posByParentSize=\"1 1\"", .position = {125, 120}},
        {.name = "top-left on the parent's",
         .attributes = "parent=\"2\" justifyWidgetByParent=\"0 0\" size=\"0 0 10 20\" pos=\"0 0 1 1\"",
         .position = {81, 91},
         .size = {10, 20}},
        {.name = "parent not loaded yet", .attributes = "parent=\"7\" parentSizeOffsetX=\"true\"", .position = {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent comes first because a child's place is worked out while it is being loaded;
        // the last row shows that a parent not yet there contributes nothing.
        loadOne(parent + widget("type=\"WT_GROUP\" id=\"1\" " + c.attributes));
        Widget* built = mManager->getWidget(1);
        ASSERT_NE(built, nullptr);
        // The millimetre conversion and the fractions are float arithmetic, hence a tolerance
        // instead of equality.
        EXPECT_NEAR(built->getLocalPosition().X, c.position.X, 1e-3);
        EXPECT_NEAR(built->getLocalPosition().Y, c.position.Y, 1e-3);
        EXPECT_NEAR(built->mBaseSize.X, c.size.X, 1e-3);
        EXPECT_NEAR(built->mBaseSize.Y, c.size.Y, 1e-3);
    }
}

TEST_F(WidgetHelperTest, CommonAttributes) {
    struct Case {
        const char* name;
        std::string attributes;
        bool visible;
        bool enabled;
        WidgetOrientation orientation;
        int layer;
    };
    // The words are matched without regard to case. An unknown orientation falls back to portrait,
    // and a layer that is negative, not a number or far too large falls back to 1.
    const Case cases[] = {
        {.name = "defaults", .attributes = "", .visible = true, .enabled = true, .orientation = WO_PORTRAIT,
         .layer = 1},
        {.name = "hidden and disabled", .attributes = "visible=\"false\" enabled=\"NO\"", .visible = false,
         .enabled = false, .orientation = WO_PORTRAIT, .layer = 1},
        {.name = "landscape up", .attributes = "orientation=\"Landscape_Up\" layer=\"4\"", .visible = true,
         .enabled = true, .orientation = WO_LANDSCAPE_UP, .layer = 4},
        {.name = "portrait down", .attributes = "orientation=\"portrait_down\"", .visible = true, .enabled = true,
         .orientation = WO_PORTRAIT_DOWN, .layer = 1},
        {.name = "unknown word", .attributes = "orientation=\"sideways\" layer=\"-3\"", .visible = true,
         .enabled = true, .orientation = WO_PORTRAIT, .layer = 1},
        {.name = "bad layer", .attributes = "layer=\"top\"", .visible = true, .enabled = true,
         .orientation = WO_PORTRAIT, .layer = 1},
        {.name = "layer beyond any screen", .attributes = "layer=\"2147483647\"", .visible = true, .enabled = true,
         .orientation = WO_PORTRAIT, .layer = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadOne(widget("type=\"WT_LABEL\" id=\"1\" pos=\"0 0 100 100\" size=\"0 0 40 20\" " + c.attributes));
        Widget* built = mManager->getWidget(1);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->mVisible, c.visible);
        EXPECT_EQ(built->mEnabled, c.enabled);
        EXPECT_EQ(built->mOrientation, c.orientation);
        EXPECT_EQ(built->getLayer(), c.layer);
    }
    loadOne(widget("type=\"WT_LABEL\" id=\"1\" pos=\"0 0 100 100\" size=\"0 0 40 20\" orientation=\"landscape_down\""));
    // Unturned, the 40 x 20 box around (100, 100) would start at (80, 90). Turned on its side it
    // is 20 wide and 40 high, so it starts at (90, 80).
    EXPECT_EQ(mManager->getWidget(1)->mAABB.Min, Vector2(90, 80));  // the box turned with it
}

TEST_F(WidgetHelperTest, PrototypesGiveTheirSettingsAndPlaceUnlessTheEntryDoes) {
    const std::string prototype =
        "<WidgetPrototype name=\"tag\" type=\"WT_LABEL\" pos=\"0 0 40 50\" size=\"0 0 80 20\" "
        "textColorRGB=\"255 0 0\" textNT=\"WW\" layer=\"3\"/>";
    struct Case {
        const char* name;
        std::string attributes;
        Vector2 position;
        Vector2 size;
    };
    // Position and size are overridden independently of each other. A justification alone does not
    // count as a place of its own, so the prototype's position still holds.
    const Case cases[] = {
        {.name = "as the prototype", .attributes = "", .position = {40, 50}, .size = {80, 20}},
        {.name = "justified only", .attributes = "justifyWidget=\"0.5 0.5\"", .position = {40, 50},
         .size = {80, 20}},
        {.name = "own place", .attributes = "pos=\"0 0 7 8\"", .position = {7, 8}, .size = {80, 20}},
        {.name = "own size", .attributes = "size=\"0 0 10 10\"", .position = {40, 50}, .size = {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadOne(prototype + widget("type=\"WT_LABEL\" id=\"1\" prototype=\"tag\" " + c.attributes));
        Widget_Label* built = label(1);
        ASSERT_NE(built, nullptr);
        // The widget is known by the entry's id; the prototype's name is not carried over.
        EXPECT_EQ(built->getWidgetNameAsInt(), 1);
        EXPECT_EQ(built->getLocalPosition(), c.position);
        EXPECT_EQ(built->mBaseSize, c.size);
        EXPECT_EQ(built->mTextColor, Color(255, 0, 0, 255));
        EXPECT_EQ(built->getText(), "WW");
        EXPECT_EQ(built->getLayer(), 3);
        EXPECT_TRUE(WidgetHelper::mPrototypes.empty());  // gone with their chain
    }
}

TEST_F(WidgetHelperTest, PrototypesAreRedefinedOnlyWithTheirOwnType) {
    mFiles.mFiles["/L/Base.xml"] =
        layout("", "<WidgetPrototype name=\"tag\" type=\"WT_LABEL\" textColorRGB=\"255 0 0\"/>");
    // Label 1 stands before the redefinition in the text on purpose, to show that order within a
    // file does not matter to prototypes.
    mFiles.mFiles["/L/A.xml"] = layout("baseLayoutFile=\"/L/Base.xml\"",
                                       widget("type=\"WT_LABEL\" id=\"1\" prototype=\"tag\"") +
                                           "<WidgetPrototype name=\"tag\" type=\"WT_LABEL\" textNT=\"WW\"/>"
                                           "<WidgetPrototype name=\"tag\" type=\"WT_PUSH_BUTTON\" textNT=\"X\"/>" +
                                           widget("type=\"WT_LABEL\" id=\"2\" prototype=\"tag\"") +
                                           widget("type=\"WT_PUSH_BUTTON\" id=\"3\" prototype=\"tag\"") +
                                           widget("type=\"WT_LABEL\" id=\"4\" prototype=\"NONE\""));
    load("/L/A.xml");
    // Prototypes are read before the widgets of their file: both labels see
    // the base's colour with the redefinition's text; the button's type
    // differs, so its redefinition was refused and its copy made nothing.
    for (int id : {1, 2}) {
        ASSERT_NE(label(id), nullptr);
        EXPECT_EQ(label(id)->mTextColor, Color(255, 0, 0, 255));
        EXPECT_EQ(label(id)->getText(), "WW");
    }
    auto* button = static_cast<Widget_PushButton*>(mManager->getWidget(3));
    ASSERT_NE(button, nullptr);
    // Had the refused redefinition been taken, the caption would be "X"; had the label prototype
    // been copied across types, it could have been "WW".
    EXPECT_EQ(button->mCaption, "");
    // The name NONE stands for no prototype, so this label keeps the default black and not the red
    // that labels 1 and 2 receive.
    EXPECT_EQ(label(4)->mTextColor, Color(0, 0, 0, 255));
}

TEST_F(WidgetHelperTest, TexturePathsThatClimbOutAreRefused) {
    // The folder itself is fine here; the first label's name tries to leave it and the second
    // gives no name, and both end up without a background.
    loadOne(widget("type=\"WT_LABEL\" id=\"1\" texBGName=\"../secret.png\"") +
                widget("type=\"WT_LABEL\" id=\"2\" texBGName=\"\""),
            "texturePath=\"/Tovik/Textures/\"");
    EXPECT_TRUE(label(1)->mBGTexture.isNull());
    EXPECT_TRUE(label(2)->mBGTexture.isNull());
    // Now the climb is in the layout's folder and not in a texture name, and the folder is refused
    // as a whole.
    loadOne(widget("type=\"WT_LABEL\" id=\"1\""), "texturePath=\"/Tovik/../\"");
    EXPECT_EQ(WidgetHelper::texturePath, "");
    loadOne(widget("type=\"WT_LABEL\" id=\"1\""), "texturePath=\"/Tovik/UI/\"");
    EXPECT_EQ(WidgetHelper::texturePath, "/Tovik/UI/");  // kept after the load
}
