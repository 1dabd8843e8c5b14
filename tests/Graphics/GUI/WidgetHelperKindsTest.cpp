// The layout attributes of the value controls, touch surfaces, drag wheels,
// pickers, lists and the ticker.

#include "Graphics/GUI/WidgetHelper.h"

#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_ColorPicker.h"
#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/GUI/Widget_MovingTextBox.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_ScoreCounter.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_SlideWheel.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/GUI/Widget_Spinner.h"
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Quendal;
using namespace LayoutTest;

namespace {

// Tests either load a single layout with loadOne() or use loadOverride() to see what a second
// entry for the same id does to a widget that is already built. Both leave the result in mManager,
// from which get() fetches it.
class WidgetHelperKindsTest : public LayoutFixture {
protected:
    template <class W>
    W* get(int id) {
        // The cast is unchecked: W must be the class built for the type word in the layout. A
        // missing widget stays null through the cast, so a caller can still test the result for
        // null.
        return static_cast<W*>(mManager->getWidget(id));
    }

    // A base layout builds the widget with baseAttributes, the layout built on
    // it repeats the id with overrideAttributes.
    void loadOverride(const std::string& type, const std::string& baseAttributes,
                      const std::string& overrideAttributes) {
        // A new manager for each call keeps the widget of the previous table row from being taken
        // for this one.
        mManager = std::make_unique<WidgetManager>(&mScreen, ScreenCoord::sScreenSize);
        // Position and size stand only in the base entry. The overriding entry repeats just the
        // type and the id, so whatever else the widget has afterwards was either kept from the
        // base or reset by the reader.
        const std::string entry = "<Widget type=\"" + type + "\" id=\"1\" pos=\"0 0 160 240\" size=\"0 0 100 60\" ";
        mFiles.mFiles["/L/Base.xml"] = layout("texturePath=\"/T/\"", entry + baseAttributes + "/>");
        mFiles.mFiles["/L/Screen.xml"] = layout("baseLayoutFile=\"/L/Base.xml\" texturePath=\"/T/\"",
                                                "<Widget type=\"" + type + "\" id=\"1\" " + overrideAttributes + "/>");
        load("/L/Screen.xml");
    }
};

TEST_F(WidgetHelperKindsTest, EveryCreatableKindIsBuilt) {
    const struct {
        const char* name;
        WidgetType type;
    } kinds[] = {
        {"WT_CLASSIC_CONTROLS", WT_CLASSIC_CONTROLS}, {"WT_PUSH_BUTTON", WT_PUSH_BUTTON},
        {"WT_TIMED_BUTTON", WT_TIMED_BUTTON},         {"WT_SPINNER", WT_SPINNER},
        {"WT_COLOR_PICKER", WT_COLOR_PICKER},         {"WT_ICON_LIST", WT_ICON_LIST},
        {"WT_CANVAS", WT_CANVAS},                     {"WT_TOGGLE", WT_TOGGLE},
        {"WT_SLIDER", WT_SLIDER},                     {"WT_LABEL", WT_LABEL},
        {"WT_PROGRESS_BAR", WT_PROGRESS_BAR},         {"WT_MOVING_TEXT_BOX", WT_MOVING_TEXT_BOX},
        {"WT_SLIDEWHEEL", WT_SLIDEWHEEL},             {"WT_SCROLLABLE_SET", WT_SCROLLABLE_SET},
        {"WT_SCROLLABLE_GROUP", WT_SCROLLABLE_GROUP}, {"WT_GROUP", WT_GROUP},
        {"WT_FINGER_CATCHER", WT_FINGER_CATCHER},     {"WT_SCORE_COUNTER", WT_SCORE_COUNTER},
        {"WT_SCROLLABLE_CAMERA", WT_SCROLLABLE_CAMERA},
    };
    // All kinds go into one layout, with the table index plus one as the id. The icon attributes
    // are given to every entry so that the body can be made in one loop, whichever kinds read
    // them.
    std::string body;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        body += "<Widget type=\"" + std::string(kinds[i].name) + "\" id=\"" + std::to_string(i + 1) +
                "\" size=\"0 0 60 60\" iconSize=\"0 0 20 20\" iconsPerRow=\"2\"/>";
    }
    // Ids 90 and 91 lie well above the ids 1 to 19 used by the table, so a null result for them
    // cannot be mixed up with one of its widgets.
    body += "<Widget type=\"WT_MANIPULATOR\" id=\"90\"/><Widget type=\"WT_SPRITE\" id=\"91\"/>";
    loadOne(body);
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].name);
        Widget* widget = mManager->getWidget(int(i) + 1);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->mWidgetType, unsigned(kinds[i].type));
    }
    EXPECT_EQ(mManager->getWidget(90), nullptr);  // kinds without a class are skipped
    EXPECT_EQ(mManager->getWidget(91), nullptr);
}

// Each reader's "always" attributes fall back to their defaults when an
// overriding entry leaves them out; "if present" ones keep what the base set.
TEST_F(WidgetHelperKindsTest, OverridesResetAlwaysAttributesAndKeepTheOthers) {
    // base holds the attributes of the first entry only. check sees the widget after an entry
    // without attributes has been applied over it, so a value equal to the one in base means
    // "kept" and another one means "reset".
    struct Case {
        const char* name;
        const char* type;
        const char* base;
        std::function<void(Widget*)> check;
    };
    const Case cases[] = {
        {.name = "spinner texture", .type = "WT_SPINNER", .base = "texName=\"knob.png\"",
         .check = [](Widget* w) { EXPECT_TRUE(static_cast<Widget_Spinner*>(w)->mTexture.isNull()); }},
        {.name = "colour picker grid, textures and fireOnUp", .type = "WT_COLOR_PICKER",
         .base = "columnCount=\"5\" rowCount=\"3\" edgeAmount=\"0.5\" edgePadding=\"4\" texBGName=\"bg.png\" "
                 "fireOnUp=\"true\"",
         .check =
             [](Widget* w) {
                 auto* picker = static_cast<Widget_ColorPicker*>(w);
                 // For the grid counts an absent attribute reads as -1 rather than 0, so the
                 // base's 5 and 3 are replaced by -1.
                 EXPECT_EQ(picker->mColumns, -1);
                 EXPECT_EQ(picker->mRows, -1);
                 EXPECT_EQ(picker->mEdgeAmount, 0.0f);
                 EXPECT_EQ(picker->mEdgePadding, 0);
                 EXPECT_TRUE(picker->mBGTexture.isNull());
                 EXPECT_FALSE(picker->mFireOnUp);
             }},
        {.name = "icon list sizes and textures", .type = "WT_ICON_LIST",
         .base = "iconSize=\"0 0 40 40\" iconsPerRow=\"3\" edgePadding=\"5\" iconPadding=\"2\" texBGName=\"bg.png\"",
         .check =
             [](Widget* w) {
                 auto* list = static_cast<Widget_IconList*>(w);
                 EXPECT_EQ(list->mIconsPerRow, 1);  // absent is -1, taken as 1
                 EXPECT_EQ(list->mEdgePadding, -1);
                 EXPECT_EQ(list->mIconPadding, -1);
                 EXPECT_EQ(list->mIconSize, Vector2());
                 EXPECT_TRUE(list->mBGTexture.isNull());
             }},
        {.name = "slide wheel texture and paddings; uv scale and warp kept", .type = "WT_SLIDEWHEEL",
         .base = "texName=\"drum.png\" paddingL=\"4\" paddingT=\"6\" uv_scale=\"1 2\" warp_uv=\"false\"",
         .check =
             [](Widget* w) {
                 auto* wheel = static_cast<Widget_SlideWheel*>(w);
                 // This row mixes both sorts of attribute. The texture and the paddings of 4 and 6
                 // are gone, while the uv scale and the warp flag, set to something recognisable
                 // in the base, must survive.
                 EXPECT_TRUE(wheel->mTexture.isNull());
                 EXPECT_EQ(wheel->mPaddingTotal, Vector2());
                 EXPECT_EQ(wheel->mUVScale, Vector2(1, 2));
                 EXPECT_FALSE(wheel->mWarpUV);
             }},
        {.name = "ticker font, direction, padding and colour; speed and blend kept", .type = "WT_MOVING_TEXT_BOX",
         .base = "font=\"other\" textMoveDirection=\"down\" textPadding=\"3\" textColorRGB=\"1 2 3\" speed=\"40\" "
                 "bgBlendColorRGB=\"9 9 9\" texBGName=\"bg.png\"",
         .check =
             [](Widget* w) {
                 auto* box = static_cast<Widget_MovingTextBox*>(w);
                 // The base deliberately names another font, direction, padding and colour, so the
                 // defaults seen here can only come from the second entry being read.
                 EXPECT_EQ(box->mFontName, "normal");
                 EXPECT_EQ(box->mDirection, Widget_MovingTextBox::DIR_LEFT);
                 EXPECT_EQ(box->mPaddingLeft, 0.0f);
                 EXPECT_EQ(box->mTextColor, Color(0, 0, 0, 255));
                 EXPECT_TRUE(box->mBGTexture.isNull());
                 // Speed is read only if present, so the base's 40 outlives an entry that says
                 // nothing about it. The same goes for the blend colour below.
                 EXPECT_EQ(box->mSpeed, 40.0f);
                 EXPECT_EQ(box->mBGBlendColor, Color(9, 9, 9, 255));
             }},
        {.name = "timed button textures and time", .type = "WT_TIMED_BUTTON",
         .base = "texActiveName=\"on.png\" texInactiveName=\"off.png\" maxTime=\"5\"",
         .check =
             [](Widget* w) {
                 auto* button = static_cast<Widget_TimedButton*>(w);
                 EXPECT_TRUE(button->mActiveTexture.isNull());
                 EXPECT_TRUE(button->mInactiveTexture.isNull());
                 EXPECT_EQ(button->mMaxTime, 0.0f);
             }},
        {.name = "progress bar padding, mode and step; textures kept", .type = "WT_PROGRESS_BAR",
         .base = "texName0=\"bg.png\" texName1=\"fill.png\" fillPadding=\"0.1\" fillMode=\"repeat\" "
                 "repeatStep=\"0.25\"",
         .check =
             [](Widget* w) {
                 auto* bar = static_cast<Widget_ProgressBar*>(w);
                 EXPECT_FALSE(bar->mBGTexture.isNull());
                 EXPECT_FALSE(bar->mFillTexture.isNull());
                 // A fill padding shrinks the scale of the fill, so a padding that is back at 0
                 // shows as the full scale (1, 1).
                 EXPECT_EQ(bar->mFillScale, Vector2(1, 1));
                 EXPECT_EQ(bar->mFillMode, Widget_ProgressBar::FM_CROP);
                 // The default step is 0.1, not the 0.25 from the base.
                 EXPECT_FLOAT_EQ(bar->mRepeatStep, 0.1f);
             }},
        {.name = "canvas keeps its tap limits", .type = "WT_CANVAS", .base = "tapDuration=\"0.5\" tapDistance=\"3\"",
         .check =
             [](Widget* w) {
                 EXPECT_EQ(static_cast<Widget_Canvas*>(w)->mTapDuration, 0.5f);
                 EXPECT_EQ(static_cast<Widget_Canvas*>(w)->mTapDistance, 3.0f);
             }},
        {.name = "toggle keeps everything", .type = "WT_TOGGLE",
         .base = "textOn=\"ON\" textOff=\"OFF\" align=\"LeftRight\" textScale=\"0\" startOn=\"true\"",
         .check =
             [](Widget* w) {
                 auto* toggle = static_cast<Widget_Toggle*>(w);
                 EXPECT_EQ(toggle->mTextOn, "ON");
                 EXPECT_EQ(toggle->mTextOff, "OFF");
                 EXPECT_EQ(toggle->mAlign, Widget_Toggle::TA_LEFT_RIGHT);
                 EXPECT_EQ(toggle->mTextScale, 1.0f);  // 0 gives 1
                 EXPECT_TRUE(toggle->isOn());
             }},
        {.name = "slider keeps everything", .type = "WT_SLIDER",
         .base = "minSlideVal=\"2\" maxSlideVal=\"10\" slideStep=\"0.5\" handleSize=\"0 0 20 0\" "
                 "forceHandleAspect=\"2\" handleAngle=\"90\" texStepName=\"step.png\"",
         .check =
             [](Widget* w) {
                 auto* slider = static_cast<Widget_Slider*>(w);
                 EXPECT_EQ(slider->mMinValue, 2.0f);
                 EXPECT_EQ(slider->mMaxValue, 10.0f);
                 EXPECT_EQ(slider->mStep, 0.5f);
                 // Only the width of 20 points is given in handleSize. The height follows from the
                 // forced aspect of 2: 20 / 2 = 10.
                 EXPECT_EQ(slider->mHandleSize, Vector2(20, 10));
                 // The layout gives the angle in degrees and the widget holds it in radians, so 90
                 // becomes half of pi.
                 EXPECT_FLOAT_EQ(slider->mHandleAngle, 1.5707964f);
                 EXPECT_TRUE(slider->mShowSteps);
                 EXPECT_FALSE(slider->mStepTexture.isNull());
             }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The empty string is the point of the test: the overriding entry is still read for the
        // same id, but has no attributes of its own kind.
        loadOverride(row.type, row.base, "");
        Widget* widget = mManager->getWidget(1);
        ASSERT_NE(widget, nullptr);
        row.check(widget);
    }
}

TEST_F(WidgetHelperKindsTest, ATimedButtonCopiedFromAPrototypeTakesOnlyWhatItsEntryGives) {
    loadOne("<WidgetPrototype name=\"timer\" type=\"WT_TIMED_BUTTON\" texActiveName=\"on.png\" "
            "texInactiveName=\"off.png\" maxTime=\"5\"/>"
            "<Widget type=\"WT_TIMED_BUTTON\" id=\"1\" prototype=\"timer\" texInactiveName=\"off.png\"/>"
            "<Widget type=\"WT_SLIDER\" id=\"2\" prototype=\"none\" maxSlideVal=\"4\"/>",
            "texturePath=\"/T/\"");
    // The active texture and the time stand only in the prototype and are expected to be missing
    // from the widget. The inactive texture is there because the entry names it again.
    auto* button = get<Widget_TimedButton>(1);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->mActiveTexture.isNull());
    EXPECT_FALSE(button->mInactiveTexture.isNull());
    EXPECT_EQ(button->mMaxTime, 0.0f);
}

TEST_F(WidgetHelperKindsTest, TickerSpeedNeedsAWholeUnitAndWordsAnyCase) {
    // base is what the first entry sets, entry what the second one changes, and speed and
    // direction are what must be left at the end. The directions are compared as numbers: 0 is
    // left, 1 is right and 2 is up.
    struct Case {
        const char* name;
        const char* base;
        const char* entry;
        float speed;
        int direction;
    };
    // A speed needs a size of at least 1 in either direction to be taken. So 0.5 leaves the
    // earlier 7 in place, while -2 replaces it. An unknown direction word does not keep the
    // earlier one: "sideways" over "down" gives left.
    const Case cases[] = {
        {.name = "0.5 keeps the previous speed", .base = "speed=\"7\"", .entry = "speed=\"0.5\"", .speed = 7,
         .direction = 0},
        {.name = "-2 is taken", .base = "speed=\"7\"", .entry = "speed=\"-2\"", .speed = -2, .direction = 0},
        {.name = "UP in capitals", .base = "", .entry = "textMoveDirection=\"UP\"", .speed = 0, .direction = 2},
        {.name = "Right", .base = "", .entry = "textMoveDirection=\"Right\"", .speed = 0, .direction = 1},
        {.name = "anything else moves left", .base = "textMoveDirection=\"down\"",
         .entry = "textMoveDirection=\"sideways\"", .speed = 0, .direction = 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        loadOverride("WT_MOVING_TEXT_BOX", row.base, row.entry);
        auto* box = get<Widget_MovingTextBox>(1);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->mSpeed, row.speed);
        EXPECT_EQ(box->mDirection, row.direction);
    }
}

TEST_F(WidgetHelperKindsTest, FillModesAreExactWords) {
    // Unlike the ticker's directions, these words are compared with their case. "repeat" gives 2,
    // but "Repeat" matches nothing and falls back to 1, the same mode as "crop" and as an empty
    // word.
    const struct {
        const char* word;
        int mode;
    } cases[] = {{"stretch", 0}, {"repeat", 2}, {"Repeat", 1}, {"crop", 1}, {"", 1}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.word);
        loadOne("<Widget type=\"WT_PROGRESS_BAR\" id=\"1\" fillMode=\"" + std::string(row.word) + "\"/>");
        EXPECT_EQ(int(get<Widget_ProgressBar>(1)->mFillMode), row.mode);
    }
}

// A set of side paddings that starts with the left side but lacks another is
// reported; the missing sides are 0 and the rest of the entry still applies.
TEST_F(WidgetHelperKindsTest, AMissingPaddingSideIsReportedAndTakenAsZero) {
    // The message is printed while the layout is read, so capturing has to start before the load
    // and is ended right after it.
    testing::internal::CaptureStdout();
    loadOne("<Widget type=\"WT_PROGRESS_BAR\" id=\"1\" size=\"0 0 100 20\" fillPaddingL=\"0.1\" "
            "fillPaddingR=\"0.2\" fillPaddingT=\"0.05\" fillMode=\"stretch\"/>"
            "<Widget type=\"WT_MOVING_TEXT_BOX\" id=\"2\" size=\"0 0 100 20\" textPaddingL=\"5\" "
            "textPaddingR=\"6\" speed=\"-3\"/>"
            "<Widget type=\"WT_MOVING_TEXT_BOX\" id=\"3\" size=\"0 0 100 20\" textPaddingR=\"6\"/>");
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string message =
        "ERROR: To use separate padding for each side, you must assign padding to every side\n";
    // Counts each occurrence by searching again from one character past the last hit. Two are
    // expected, for widgets 1 and 2. Widget 2 lacks both top and bottom but is reported once, and
    // widget 3 is not reported at all because it has no left side.
    size_t count = 0;
    for (size_t at = printed.find(message); at != std::string::npos; at = printed.find(message, at + 1)) ++count;
    EXPECT_EQ(count, 2u);

    auto* bar = get<Widget_ProgressBar>(1);
    // The fill keeps what the paddings leave over: 1 - 0.1 - 0.2 = 0.7 across and, with the
    // missing bottom taken as 0, 1 - 0.05 - 0 = 0.95 down.
    EXPECT_FLOAT_EQ(bar->mFillScale.X, 0.7f);
    EXPECT_FLOAT_EQ(bar->mFillScale.Y, 0.95f);
    EXPECT_EQ(bar->mFillMode, Widget_ProgressBar::FM_STRETCH);
    auto* box = get<Widget_MovingTextBox>(2);
    EXPECT_EQ(box->mPaddingLeft, 5.0f);
    EXPECT_EQ(box->mPaddingRight, 6.0f);
    EXPECT_EQ(box->mPaddingTop, 0.0f);
    EXPECT_EQ(box->mPaddingBottom, 0.0f);
    // The speed comes after the incomplete paddings in the entry, so finding it shows that the
    // error did not stop the reading.
    EXPECT_EQ(box->mSpeed, -3.0f);
    EXPECT_EQ(get<Widget_MovingTextBox>(3)->mPaddingRight, 0.0f);  // without the left side none is read
}

TEST_F(WidgetHelperKindsTest, IconListsTakeTheirGridAndIconsUpToTheFirstMissingOne) {
    std::string icons;
    // Makes icon0="i0.png" to icon9="i9.png". The numbers must run without a gap, since reading
    // stops at the first name that is missing.
    for (int i = 0; i < 10; ++i) icons += " icon" + std::to_string(i) + "=\"i" + std::to_string(i) + ".png\"";
    loadOne("<Widget type=\"WT_ICON_LIST\" id=\"1\" pos=\"0 0 160 240\" iconSize=\"0 0 50 0\" "
            "forceIconAspect=\"1\" iconsPerRow=\"4\" listHeight=\"0.3125\" edgePadding=\"5\" iconPadding=\"10\"" +
                icons +
                "/>"
                "<Widget type=\"WT_ICON_LIST\" id=\"2\" iconSize=\"0 0 50 50\" iconsPerRow=\"2\" listHeightMM=\"10\" "
                "icon0=\"a.png\" icon1=\"b.png\" icon2=\"\" icon3=\"d.png\"/>",
            "texturePath=\"/T/\"");
    auto* list = get<Widget_IconList>(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mIcons.size(), 10u);
    // An icon's id is its number in the layout, counted from 0.
    EXPECT_EQ(list->mIcons[9].id, 9);
    // The width follows from the grid and not from a size attribute: four icons of 50, three gaps
    // of 10 and an edge of 5 on both sides make 200 + 30 + 10 = 240.
    EXPECT_EQ(list->mBaseSize, Vector2(240, 150));  // 0.3125 of the 480 screen height
    // Ten icons at four a row need three rows. Their 3 * 50 points fill the height of 150 before
    // any padding is added, so the content is taller than the list and the lowest scroll offset is
    // below 0.
    EXPECT_EQ(list->mMinScroll, -40.0f);
    EXPECT_EQ(list->getLocalPosition(), Vector2(160, 240));
    auto* second = get<Widget_IconList>(2);
    EXPECT_EQ(second->mIcons.size(), 2u);  // the empty third name ends the list
    // A height in millimetres is turned into points and cut to a whole number, so the expected
    // value is cut to int in the same way before it is compared as a float.
    EXPECT_EQ(second->mBaseSize.Y, float(int(10 * ScreenCoord::sRealScreenConvert.Y)));
}

TEST_F(WidgetHelperKindsTest, ColourPickersLayTheirSwatchesOutFromTheEntry) {
    loadOne("<Widget type=\"WT_COLOR_PICKER\" id=\"1\" size=\"0 0 200 120\" columnCount=\"5\" rowCount=\"3\" "
            "edgeAmount=\"0.5\" edgePadding=\"10.7\" fireOnUp=\"yes\"/>"
            "<Widget type=\"WT_COLOR_PICKER\" id=\"2\" size=\"0 0 200 120\" columnCount=\"5\"/>");
    auto* picker = get<Widget_ColorPicker>(1);
    ASSERT_NE(picker, nullptr);
    // The padding is cut, not rounded: 10.7 becomes 10.
    EXPECT_EQ(picker->mEdgePadding, 10);
    EXPECT_EQ(picker->mSwatchColors.size(), 15u);
    // Works with the cut padding: (200 - 2 * 10) / 5 = 36. With 10.7 it would be 35.72.
    EXPECT_FLOAT_EQ(picker->mSwatchSize.X, 36.0f);
    EXPECT_TRUE(picker->mFireOnUp);
    EXPECT_TRUE(get<Widget_ColorPicker>(2)->mSwatchColors.empty());  // no rows: no swatches
}

TEST(WidgetHelperValuesTest, FloatsAreCutToIntsWithoutLeavingTheirRange) {
    // Cutting goes towards zero, so -10.7 gives -10 and not -11. Values beyond the range of int
    // stop at its ends and NaN gives 0, because converting them directly is undefined in C++. The
    // last row is the largest float below 2^31: it still fits and must come through unchanged.
    const struct {
        float value;
        int expected;
    } cases[] = {{10.7f, 10},
                 {-10.7f, -10},
                 {1e30f, std::numeric_limits<int>::max()},
                 {-1e30f, std::numeric_limits<int>::min()},
                 {std::nanf(""), 0},
                 {2147483520.0f, 2147483520}};
    for (const auto& row : cases) EXPECT_EQ(WidgetHelper::_truncateToInt(row.value), row.expected) << row.value;
}

// Layouts come from downloaded packs: values far out of any sensible range
// are taken without undefined conversions or huge allocations.
TEST_F(WidgetHelperKindsTest, OutlandishValuesAreSurvived) {
    loadOne("<Widget type=\"WT_COLOR_PICKER\" id=\"1\" size=\"0 0 200 120\" columnCount=\"100000\" "
            "rowCount=\"100000\" edgePadding=\"1e30\"/>"
            "<Widget type=\"WT_ICON_LIST\" id=\"2\" pos=\"0 0 160 240\" iconsPerRow=\"2000000000\" "
            "edgePadding=\"2000000000\" iconPadding=\"2000000000\" listHeight=\"1e30\"/>");
    auto* picker = get<Widget_ColorPicker>(1);
    ASSERT_NE(picker, nullptr);
    // 100000 x 100000 swatches would be 10^10, more than a 32-bit int can count. The grid is
    // refused as a whole, not cut down to a smaller one.
    EXPECT_TRUE(picker->mSwatchColors.empty());
    EXPECT_EQ(picker->mEdgePadding, std::numeric_limits<int>::max());
    auto* list = get<Widget_IconList>(2);
    ASSERT_NE(list, nullptr);
    // The height ends at the largest int. Converted to float that rounds up to 2147483648, so the
    // expected value goes through the same conversion to compare equal.
    EXPECT_EQ(list->mBaseSize.Y, float(std::numeric_limits<int>::max()));
    // Reading the values is only half of it. Touching the list and stepping it makes the widget
    // calculate with the huge paddings and icon count as well.
    mManager->touchDown(1, Vector2(160, 240));
    mManager->update(1.0f / 60.0f);
    mManager->touchUp(1, Vector2(160, 240));
    mManager->update(1.0f / 60.0f);
    // The entry names no icons, so a position inside the list must give -1 and not an index worked
    // out from the huge row length.
    EXPECT_EQ(list->_iconFromPos(Vector2(0, 0)), -1);
}

// Numbers that reach a conversion to int, a page index or a step count are
// refused when huge or not finite (logged, the default kept), so the first
// touch and update of the widget stay defined; sensible negative and zero
// values keep their meaning.
TEST_F(WidgetHelperKindsTest, HugeAndNonFiniteNumbersKeepTheDefaultsThroughTheFirstTouch) {
    // logged is checked both ways: a refused value must leave an error in the log, and a sensible
    // one such as -40 must not.
    struct Case {
        const char* name;
        std::string entry;  // attributes of widget 1, placed at (160, 240) and 100 x 60
        const char* type;
        bool logged;
        std::function<void(Widget*)> check;
    };
    // These three helpers return the check for a row. They capture the expected numbers by value,
    // because the check runs long after the helper has returned.
    auto speed = [](float expected) {
        return [expected](Widget* w) { EXPECT_EQ(static_cast<Widget_MovingTextBox*>(w)->mSpeed, expected); };
    };
    // Limits and step are judged separately. With -1000 to 1000 and a step of 1e-27 the range
    // would have about 2 * 10^30 steps, so only the step goes back to 0.001 while both limits are
    // kept.
    auto slider = [](float min, float max, float step) {
        return [min, max, step](Widget* w) {
            auto* s = static_cast<Widget_Slider*>(w);
            EXPECT_EQ(s->mMinValue, min);
            EXPECT_EQ(s->mMaxValue, max);
            EXPECT_EQ(s->mStep, step);
            EXPECT_TRUE(std::isfinite(s->getValue()));
        };
    };
    // A refused size leaves a spacing of 0 between the pages. Asking for the index after the drag
    // makes sure that it can still be worked out with that spacing.
    auto spacing = [](float expected) {
        return [expected](Widget* w) {
            auto* set = static_cast<Widget_ScrollableSet*>(w);
            EXPECT_EQ(set->getDistanceBetween(), expected);
            EXPECT_LE(set->getIndex(), 0);
        };
    };
    const Case cases[] = {
        {.name = "speed 1e30", .entry = "speed=\"1e30\"", .type = "WT_MOVING_TEXT_BOX", .logged = true,
         .check = speed(0.0f)},
        {.name = "speed -1e30", .entry = "speed=\"-1e30\"", .type = "WT_MOVING_TEXT_BOX", .logged = true,
         .check = speed(0.0f)},
        {.name = "speed nan", .entry = "speed=\"nan\"", .type = "WT_MOVING_TEXT_BOX", .logged = true,
         .check = speed(0.0f)},
        {.name = "speed -40", .entry = "speed=\"-40\"", .type = "WT_MOVING_TEXT_BOX", .logged = false,
         .check = speed(-40.0f)},
        {.name = "speed 0", .entry = "speed=\"0\"", .type = "WT_MOVING_TEXT_BOX", .logged = false,
         .check = speed(0.0f)},
        {.name = "minSlideVal -1e30", .entry = "minSlideVal=\"-1e30\"", .type = "WT_SLIDER", .logged = true,
         .check = slider(0.0f, 1.0f, 0.001f)},
        {.name = "maxSlideVal inf", .entry = "maxSlideVal=\"inf\"", .type = "WT_SLIDER", .logged = true,
         .check = slider(0.0f, 1.0f, 0.001f)},
        {.name = "a range of 1e30 steps", .entry = "minSlideVal=\"-1000\" maxSlideVal=\"1000\" slideStep=\"1e-27\"",
         .type = "WT_SLIDER", .logged = true, .check = slider(-1000.0f, 1000.0f, 0.001f)},
        {.name = "slideStep 0", .entry = "slideStep=\"0\"", .type = "WT_SLIDER", .logged = true,
         .check = slider(0.0f, 1.0f, 0.001f)},
        {.name = "slideStep nan", .entry = "slideStep=\"nan\"", .type = "WT_SLIDER", .logged = true,
         .check = slider(0.0f, 1.0f, 0.001f)},
        {.name = "a negative range", .entry = "minSlideVal=\"-10\" maxSlideVal=\"-2\" slideStep=\"0.5\"",
         .type = "WT_SLIDER", .logged = false, .check = slider(-10.0f, -2.0f, 0.5f)},
        {.name = "size 1e37", .entry = "size=\"1e37 0 0 0\"", .type = "WT_SCROLLABLE_SET", .logged = true,
         .check = spacing(0.0f)},
        {.name = "size -2e9 points", .entry = "size=\"0 0 -2000000000 60\"", .type = "WT_SCROLLABLE_SET", .logged = true,
         .check = spacing(0.0f)},
        {.name = "size nan", .entry = "size=\"nan 0 0 0\"", .type = "WT_SCROLLABLE_SET", .logged = true,
         .check = spacing(0.0f)},
    };
    // The rows tell a refusal by the word ERROR in the log, so errors have to be let through by
    // the logger.
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Capturing covers the load and the whole touch, so an error from either counts as logged.
        // It has to end before the checks, which use the text.
        testing::internal::CaptureStderr();
        // Rows about the size bring their own size attribute. The usual one is then left out,
        // since an XML element may not have the same attribute twice.
        const bool sized = row.entry.find("size=") != std::string::npos;
        loadOne("<Widget type=\"" + std::string(row.type) + "\" id=\"1\" pos=\"0 0 160 240\" " +
                (sized ? "" : "size=\"0 0 100 60\" ") + row.entry + "/>");
        Widget* widget = mManager->getWidget(1);
        ASSERT_NE(widget, nullptr);
        // A full drag of 20 points across and 10 down, with an update after the press, the move
        // and the release. This takes each kind through the calculations in which a bad number
        // from the layout would be used.
        mManager->touchDown(1, Vector2(160, 240));
        mManager->update(1.0f / 60.0f);
        mManager->touchMoved(1, Vector2(180, 250), Vector2(160, 240));
        mManager->update(1.0f / 60.0f);
        mManager->touchUp(1, Vector2(180, 250));
        mManager->update(1.0f / 60.0f);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("ERROR") != std::string::npos, row.logged) << log;
        // Comes after the drag, so the values are compared as the touch left them and not merely
        // as they were read.
        row.check(widget);
    }
}

TEST_F(WidgetHelperKindsTest, KindsWithoutAttributesCopyTheirPrototype) {
    loadOne("<WidgetPrototype name=\"score\" type=\"WT_SCORE_COUNTER\" size=\"0 0 90 30\" layer=\"4\"/>"
            "<Widget type=\"WT_SCORE_COUNTER\" id=\"1\" prototype=\"score\" pos=\"0 0 50 50\"/>");
    auto* counter = get<Widget_ScoreCounter>(1);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->getWidgetNameAsInt(), 1);
    // Size and layer are given only by the prototype, and the id and position only by the entry,
    // so the checks together show that the copy and the entry's own values are combined.
    EXPECT_EQ(counter->mBaseSize, Vector2(90, 30));
    EXPECT_EQ(counter->getLayer(), 4);
    EXPECT_EQ(counter->getLocalPosition(), Vector2(50, 50));
}

}  // namespace
