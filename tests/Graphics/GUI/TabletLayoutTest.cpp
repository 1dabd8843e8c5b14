// The tablet variants tools/tablayouts makes of phone layouts, read back by
// the layout reader as a tablet reads them: the phone's 320 x 480 screen
// doubled about (64, 32) on the tablet's 768 x 1024 points, bands of the
// phone's screen reaching the tablet's edges, text twice as large.

#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "LayoutTestSupport.h"
#include "Utilities/PlatformManager.h"
#include "support/TempDir.h"
#include "tablayouts/TabletVariants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Quendal;
using namespace LayoutTest;

namespace {

// A widget's box in points: left, top, right, bottom.
struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Takes the world position as the widget's centre and steps half the size out to each side. A
// widget at (264, 432) that is 80 x 60 gives left 224, top 402, right 304 and bottom 462.
Box boxOf(Widget* widget) {
    const Vector2 centre = widget->getWorldPosition();
    const Vector2 half = widget->getSize() * 0.5f;
    return {.left = centre.X - half.X, .top = centre.Y - half.Y, .right = centre.X + half.X,
            .bottom = centre.Y + half.Y};
}

// The layouts of a case: /L/A.xml, /L/B.xml when A builds on it, and a
// hand-made tablet variant of A when it has one.
struct PhoneFiles {
    // Text of the whole layout file, not a path. It is the one member a case must fill, since
    // A.xml is always written and is the file build() loads.
    std::string a;
    // Left empty when A stands alone; serve() then writes no B.xml and gives the tool only A.
    std::string b = "";
    // Empty means that no A-Tab.xml lies beside A.xml when the tool runs.
    std::string handMade = "";
};

// Call serve() first and build() after it, because build() loads whatever serve() put into the
// file table. One serve() can be followed by a phone build and a tablet build, which is how the
// text test compares the two.
class TabletLayoutTest : public LayoutFixture {
protected:
    // build() changes the platform flags on a singleton, which outlives the test, so they are put
    // back here. The file manager's tags are worked out again after the reset, in the same order
    // as in build(), and the fixture's own clean-up comes last.
    void TearDown() override {
        PlatformManager::getInstancePtr()->resetToDefaults();
        FileManager::getInstancePtr()->updatePlatformTags();
        LayoutFixture::TearDown();
    }

    // Every layout of the case and the tablet variants the build's tool
    // writes of them, served from /L/.
    void serve(const PhoneFiles& files) {
        // Two folders keep the phone files and a hand-made variant apart from what the tool
        // writes, so that a variant found in the second folder can only have come through the
        // tool.
        TestSupport::TempDir content, built;
        std::vector<std::string> phones = {content.write("A.xml", files.a)};
        if (!files.b.empty()) phones.push_back(content.write("B.xml", files.b));
        // Written beside A.xml but not added to the phones list, so the tool has to find it by
        // itself.
        if (!files.handMade.empty()) content.write("A-Tab.xml", files.handMade);
        std::string errors;
        // A result other than 0 fails the test with the tool's own error text. The ASSERT macros
        // return from the function they stand in, so this helper has to return void.
        ASSERT_EQ(TabletLayoutTool::writeTabletVariants(built.path(), phones, errors), 0) << errors;
        // The table lasts across the cases of a test. Without clearing it, a B.xml or a variant
        // from an earlier case would still be served to a later one.
        mFiles.mFiles.clear();
        // Copies the text into the table under its /L/ name, so nothing reads the temporary
        // folders once serve() has returned. A name that does not exist is passed over, as B.xml
        // is for a case without a base layout.
        const auto serveFrom = [this](const TestSupport::TempDir& folder, const std::string& name) {
            if (std::filesystem::exists(folder / name)) mFiles.mFiles["/L/" + name] = TestSupport::readText(folder / name);
        };
        for (const char* name : {"A.xml", "B.xml"}) serveFrom(content, name);
        // Variants are taken from the tool's folder only. A hand-made A-Tab.xml therefore reaches
        // the tablet only if the tool carried it over to its output.
        for (const char* name : {"A-Tab.xml", "B-Tab.xml"}) serveFrom(built, name);
    }

    // /L/A.xml built on a phone's screen, or on a tablet's from its variant.
    void build(bool tablet) {
        // The order matters: the flags are set before the file tags are worked out from them, and
        // the screen size before the manager is made with it. The load comes last, when the
        // platform, the tags and the screen all describe the same device.
        PlatformManager* platform = PlatformManager::getInstancePtr();
        platform->platformFlags = tablet ? PlatformManager::PF_DEVICE_TABLET : 0;
        FileManager::getInstancePtr()->updatePlatformTags();
        ScreenCoord::sScreenSize = tablet ? Vector2(768, 1024) : Vector2(320, 480);
        mManager = std::make_unique<WidgetManager>(&mScreen, ScreenCoord::sScreenSize);
        // Codes of an earlier build must go, because the check below wants exactly one entry. That
        // single success is also expected when A builds on B, so loading the base layout adds no
        // code of its own.
        mResults.codes.clear();
        load("/L/A.xml");
        ASSERT_EQ(mResults.codes, std::vector<int>{FileManager::RC_SUCCESS});
    }
};

std::string phone(const std::string& rootAttributes, const std::string& body) { return layout(rootAttributes, body); }

}  // namespace

// Where a widget of a phone layout lands on the tablet.
TEST_F(TabletLayoutTest, EachBoxLandsOnTheDoubledPhoneScreenAndBandsReachTheTabletsEdges) {
    // A phone coordinate p lands on 2p + 64 across and 2p + 32 down, so the phone's screen covers
    // 64 to 704 and 32 to 992. An edge that belongs to a band goes on to 0, 768 or 1024 instead.
    // The band along the top spans 0 to 60 on the phone: its bottom becomes 2 * 60 + 32 = 152,
    // while its top goes from 32 to 0.
    const struct Case {
        const char* name;
        std::string entry;  // widget 1 of /L/A.xml
        Box tablet;
        std::string handMade = "";  // widget 1 of a hand-made /L/A-Tab.xml
    } cases[] = {
        {.name = "a box in points doubles from the doubled screen's corner",
         .entry = R"(pos="0 0 100 200" size="0 0 40 30")",
         .tablet = {.left = 224, .top = 402, .right = 304, .bottom = 462}},
        {.name = "relative parts keep a box centred",
         .entry = R"(pos="0.5 0.5 0 0" size="0.25 0.1 0 0")",
         .tablet = {.left = 304, .top = 464, .right = 464, .bottom = 560}},
        {.name = "a box justified to the phone's corner keeps to the doubled screen's",
         .entry = R"(justifyWidget="1 1" pos="0 0 -10 -10" size="0 0 40 40")",
         .tablet = {.left = 604, .top = 892, .right = 684, .bottom = 972}},
        {.name = "a box as wide as the phone stretches across the tablet",
         .entry = R"(pos="0.5 0 0 240" size="1 0 0 40")",
         .tablet = {.left = 0, .top = 472, .right = 768, .bottom = 552}},
        {.name = "a box the size of the phone fills the tablet",
         .entry = R"(pos="0.5 0.5 0 0" size="0 0 320 480")",
         .tablet = {.left = 0, .top = 0, .right = 768, .bottom = 1024}},
        {.name = "a band along the phone's top reaches the tablet's top",
         .entry = R"(pos="0.5 0 0 30" size="0 0 320 60")",
         .tablet = {.left = 0, .top = 0, .right = 768, .bottom = 152}},
        {.name = "a band along the phone's bottom reaches the tablet's bottom",
         .entry = R"(justifyWidget="0 1" pos="0 0 0 0" size="1 0 0 60")",
         .tablet = {.left = 0, .top = 872, .right = 768, .bottom = 1024}},
        {.name = "a band down the phone's left side reaches the tablet's left",
         .entry = R"(pos="0 0 20 240" size="0 1 40 0")",
         .tablet = {.left = 0, .top = 0, .right = 144, .bottom = 1024}},
        {.name = "a box taller than the phone doubles",
         .entry = R"(pos="0.5 0 0 0" size="0 0 320 860")",
         .tablet = {.left = 0, .top = -828, .right = 768, .bottom = 892}},
        {.name = "a box wider than the phone reaches past the tablet's edges",
         .entry = R"(pos="0.5 0 0 100" size="0 0 400 40")",
         .tablet = {.left = -16, .top = 192, .right = 784, .bottom = 272}},
        {.name = "a hand-made variant beside the phone layout is the one the tablet gets",
         .entry = R"(pos="0 0 100 200" size="0 0 40 30")",
         .tablet = {.left = 695, .top = 895, .right = 705, .bottom = 905},
         .handMade = R"(pos="0 0 700 900" size="0 0 10 10")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto group = [](const std::string& entry) {
            return phone("", "<Widget type=\"WT_GROUP\" id=\"1\" " + entry + "/>");
        };
        // An empty handMade has to stay empty. Passed through group() it would become a layout
        // with a bare widget, and serve() would write that as a hand-made variant.
        serve({.a = group(c.entry), .handMade = c.handMade.empty() ? "" : group(c.handMade)});
        build(true);
        Widget* widget = mManager->getWidget(1);
        ASSERT_NE(widget, nullptr);
        const Box box = boxOf(widget);
        // Half a point of tolerance allows for rounding in the numbers the tool writes and the
        // reader scales, yet still catches an edge that is a whole point off.
        EXPECT_NEAR(box.left, c.tablet.left, 0.5f);
        EXPECT_NEAR(box.top, c.tablet.top, 0.5f);
        EXPECT_NEAR(box.right, c.tablet.right, 0.5f);
        EXPECT_NEAR(box.bottom, c.tablet.bottom, 0.5f);
    }
}

// Text drawn twice as large as on the phone, whichever way its scale is
// set: fitted to a label's box, given by the entry, by a prototype or by the
// base layout the entry builds on.
TEST_F(TabletLayoutTest, TextIsDrawnTwiceAsLargeAsOnThePhone) {
    // The tag is left open on purpose: each case adds its own attributes and the closing "/>".
    const std::string label = R"(<Widget type="WT_LABEL" id="1" )";
    const struct Case {
        const char* name;
        PhoneFiles files;
    } cases[] = {
        {.name = "a label's text fitted to its box",
         .files = {.a = phone("", label + R"(pos="0 0 100 100" size="0 0 20 40" textNT="W"/>)")}},
        {.name = "a label's own scale",
         .files = {.a = phone("", label + R"(pos="0 0 100 100" size="0 0 20 40" textScale="0.5"/>)")}},
        {.name = "a label's own scale over text it is given",
         .files = {.a = phone("", label + R"(pos="0 0 100 100" size="0 0 20 40" textNT="W" textScale="0.5"/>)")}},
        {.name = "a label without text, whose text the screen sets later",
         .files = {.a = phone("", label + R"(pos="0 0 100 100" size="0 0 20 40"/>)")}},
        {.name = "a child label's text fitted to its box",
         .files = {.a = phone("", R"(<Widget type="WT_GROUP" id="2" pos="0 0 100 100" size="0 0 100 100"/>)" + label +
                                      R"(parent="2" pos="0 0 10 10" size="0 0 20 40" textNT="W"/>)")}},
        {.name = "a prototype's scale",
         .files = {.a = phone("", R"(<WidgetPrototype name="p" type="WT_LABEL" textScale="0.4"/>)" + label +
                                      R"(prototype="p" pos="0 0 100 100" size="0 0 20 40"/>)")}},
        {.name = "the scale of the base layout's widget the entry changes",
         .files = {.a = phone(R"(baseLayoutFile="/L/B.xml")", label + R"(textColorRGB="9 9 9"/>)"),
                   .b = phone("", label + R"(pos="0 0 100 100" size="0 0 20 40" textScale="0.5"/>)")}},
        {.name = "a base layout's prototype",
         .files = {.a = phone(R"(baseLayoutFile="/L/B.xml")", label + R"(prototype="p" pos="0 0 10 10"/>)"),
                   .b = phone("", R"(<WidgetPrototype name="p" type="WT_LABEL" size="0 0 20 40" textScale="0.4"/>)")}},
        {.name = "a toggle's captions",
         .files = {.a = phone("", R"(<Widget type="WT_TOGGLE" id="1" pos="0 0 100 100" size="0 0 40 24" )"
                                  R"(textOn="W" textOff="W" textScale="0.35"/>)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.files);
        build(false);
        Widget* onPhone = mManager->getWidget(1);
        ASSERT_NE(onPhone, nullptr);
        // The phone's scales are copied into plain floats because build(true) replaces the manager
        // that onPhone came from. The widget must not be read after that.
        float phoneScale = 0, phoneBase = 0;
        // A toggle is checked through its one text scale, whereas a label has a current and a base
        // scale. The static_cast in the other branch relies on widget 1 being a label in the
        // remaining cases, so a case with a third kind needs a branch here and in the tablet half.
        if (auto* toggle = dynamic_cast<Widget_Toggle*>(onPhone)) {
            phoneScale = phoneBase = toggle->mTextScale;
        } else {
            phoneScale = static_cast<Widget_Label*>(onPhone)->mTextScale;
            phoneBase = static_cast<Widget_Label*>(onPhone)->mBaseTextScale;
        }
        build(true);
        Widget* onTablet = mManager->getWidget(1);
        ASSERT_NE(onTablet, nullptr);
        if (auto* toggle = dynamic_cast<Widget_Toggle*>(onTablet)) {
            EXPECT_FLOAT_EQ(toggle->mTextScale, 2 * phoneScale);
            continue;
        }
        const auto* tabletLabel = static_cast<Widget_Label*>(onTablet);
        // Only the ratio to the phone is checked, so a case need not know which scale the fitting
        // arrives at. The base scale is compared as well, because a current scale that is right by
        // itself would not show that the base was doubled too.
        EXPECT_FLOAT_EQ(tabletLabel->mTextScale, 2 * phoneScale);
        EXPECT_FLOAT_EQ(tabletLabel->mBaseTextScale, 2 * phoneBase);
    }
}
