/*
 * Checks how a label fits, places, colours and draws its text and background. Fitting comes first:
 * the text is measured at scale 1, then scaled to the smaller of what three quarters of the inner
 * width and the full inner height allow, and the text offset follows from that scale. Tests that
 * write `mTextScale` themselves therefore call `_setTextTopLeft()` before drawing. What is drawn
 * is checked either by pixels read back or by the quads queued on one layer of the batch. The
 * layout cases load a widget from XML and look it up by id.
 */
#include "Graphics/GUI/Widget_Label.h"

#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "Graphics/Textures/TextureSettings.h"
#include "LayoutTestSupport.h"
#include "QuadProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Quendal;
using namespace LayoutTest;
using TestSupport::rgba;

namespace {

// "W" of the fixture font is 20 x 10 at scale 1, and each line adds 10.
const std::string kText100x20 = "WWWWW\nW";
// The widest line is still five W's, 5 x 20 = 100, but four lines make 4 x 10 = 40, so this text
// differs from the one above in height alone.
const std::string kText100x40 = "WWWWW\nW\nW\nW";

class Widget_LabelTest : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        // A fatal assertion inside the base `SetUp` returns from that function alone, so the
        // failure has to be checked here before going on.
        if (HasFatalFailure()) return;
        ScreenCoord::sScreenSize = Vector2(256, 256);
    }

    // A 2 x 1 texture, red then green, sampled nearest and repeated.
    SharedPtr<Texture> stripes() {
        // One tile is half red and half green. Nearest sampling keeps the halves flat, so a pixel
        // read at the middle of a stripe is exactly one of the two colours and can be compared for
        // equality.
        SharedPtr<ProgrammaticTexture2D> texture =
            createProgrammaticTexture2D("stripes", 2, 1, TIMC_R8G8B8A8);
        texture->setSettings(TextureSettings(0));
        SharedPtr<std::vector<Color>> data(new std::vector<Color>{Color(255, 0, 0, 255), Color(0, 255, 0, 255)});
        texture->setData(data);
        texture->_applySettings();
        return static_pointer_cast<Texture>(texture);
    }
};

}  // namespace

// The scale is the smaller of 0.75 x inner width / text width and inner height / text height,
// where the inner size is the box less the padding on both sides. The constructor does this fit,
// so the scale can be read straight after it.
TEST_F(Widget_LabelTest, TextFillsThreeQuartersOfTheWidthUnlessTheHeightIsShort) {
    struct Case {
        const char* name;
        Vector2 box;
        float padding;
        std::string text;
        float scale;
    };
    // With no padding the width gives 0.75 x 200 / 100 = 1.5, and the height gives 50 / 20 = 2.5
    // for two lines or 50 / 40 = 1.25 for four. Padding of 0.1 takes 20 points off each side: 0.75
    // x 160 / 100 = 1.2. Padding of 0.6 turns the inner size into -40 x -10, giving -0.3 by width
    // and -0.5 by height, and the smaller still wins because negative results are not clamped.
    const Case cases[] = {
        {.name = "width decides", .box = {200, 50}, .padding = 0, .text = kText100x20, .scale = 1.5f},
        {.name = "height decides", .box = {200, 50}, .padding = 0, .text = kText100x40, .scale = 1.25f},
        {.name = "padding narrows", .box = {200, 50}, .padding = 0.1f, .text = kText100x20, .scale = 1.2f},
        {.name = "padding wider than the box", .box = {200, 50}, .padding = 0.6f, .text = kText100x20,
         .scale = -0.5f},  // the inner height (-10) decides
        {.name = "blank text keeps the scale", .box = {200, 50}, .padding = 0, .text = "\n", .scale = 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget_Label label(1, Vector2(100, 100), c.box, SharedPtr<Texture>(), c.text, "normal", c.padding,
                           Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
        EXPECT_FLOAT_EQ(label.mTextScale, c.scale);
    }
}

// The offset is subtracted from the box centre to reach the text anchor, so its signs look
// reversed: an anchor 80 points left of the centre is stored as +80, one 90 points right of it as
// -90.
TEST_F(Widget_LabelTest, AlignmentPutsTheTextAnchorOnTheInnerEdges) {
    // 200 x 50 box, text 100 x 20 drawn at 1.5: 150 x 30.
    struct Case {
        const char* name;
        Widget_Label::VAlign v;
        Widget_Label::HAlign h;
        float left, right, top, bottom;  // fractions
        Vector2 offset;
    };
    // X values come from the inner edges measured from the centre of the 200-point box. Left
    // padding of 0.1 puts the edge at -100 + 20 = -80, and right padding of 0.05 puts it at 100 -
    // 10 = 90. Centring between those two gives (-80 + 90) / 2 = 5, stored as -5.
    const Case cases[] = {
        {.name = "centre", .v = Widget_Label::VA_CENTER, .h = Widget_Label::HA_CENTER, .left = 0, .right = 0,
         .top = 0, .bottom = 0, .offset = {0, 15}},
        {.name = "left with 10% padding", .v = Widget_Label::VA_CENTER, .h = Widget_Label::HA_LEFT, .left = 0.1f,
         .right = 0, .top = 0, .bottom = 0, .offset = {80, 15 * 0.9f / 0.75f * 0.75f}},
        {.name = "top right", .v = Widget_Label::VA_TOP, .h = Widget_Label::HA_RIGHT, .left = 0, .right = 0.05f,
         .top = 0.2f, .bottom = 0, .offset = {-90, 15}},
        {.name = "bottom, centre of unequal insets", .v = Widget_Label::VA_BOTTOM, .h = Widget_Label::HA_CENTER,
         .left = 0.1f, .right = 0.05f, .top = 0, .bottom = 0.2f, .offset = {-5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The four-fraction constructor takes right, left, top, bottom.
        Widget_Label label(1, Vector2(100, 100), Vector2(200, 50), SharedPtr<Texture>(), kText100x20, "normal",
                           c.right, c.left, c.top, c.bottom, c.v, c.h);
        // Paddings go in as fractions but are kept in points, horizontal ones taken from the width
        // of 200.
        EXPECT_FLOAT_EQ(label.mPaddingL, c.left * 200);
        EXPECT_FLOAT_EQ(label.mPaddingR, c.right * 200);
        // Padding changes the fitted scale, so the text height is worked out from the label
        // itself. Left 0.1 with right 0.05, for example, leaves 170 points: scale 0.75 x 170 / 100
        // = 1.275, height 25.5.
        const float height = 20 * label.mTextScale;
        // Half the box height is 25. Top alignment depends on the inset alone, 25 - 10 = 15 for
        // 0.2. Bottom alignment has to lift the text by its own height: 25.5 + 10 - 25 = 10.5 for
        // the last row. Centring uses half the text height.
        const float expectedY = c.v == Widget_Label::VA_TOP      ? 25 - c.top * 50
                                : c.v == Widget_Label::VA_BOTTOM ? height + c.bottom * 50 - 25
                                                                 : height / 2;
        EXPECT_NEAR(label.mTextOffset.X, c.offset.X, 1e-4);
        EXPECT_NEAR(label.mTextOffset.Y, expectedY, 1e-4);
    }
}

// The steps build on one another: the same label carries its scale, offset and insets from one
// setter to the next, so reordering them changes the expected numbers.
TEST_F(Widget_LabelTest, OnlyTextAndBoxChangesRefitTheText) {
    Widget_Label label(1, Vector2(100, 100), Vector2(200, 50), SharedPtr<Texture>(), kText100x20, "normal", 0.0f,
                       Widget_Label::VA_CENTER, Widget_Label::HA_LEFT);
    // Empty text has no size to fit, so the scale and offset of the previous text stay.
    label.setText("");
    EXPECT_FLOAT_EQ(label.mTextScale, 1.5f);
    EXPECT_EQ(label.mTextOffset, Vector2(100, 15));
    label.setTextEdgePaddingPercentSize(0.25f);
    EXPECT_FLOAT_EQ(label.mPaddingL, 50.0f);
    EXPECT_EQ(label.mTextOffset, Vector2(100, 15));  // insets changed, the text did not move
    // Setting the text again is what applies the new insets: the inner width is 200 - 2 x 50 =
    // 100, and the left edge moves to 100 - 50 = 50. The vertical offset is half the height, 20 x
    // 0.75 / 2 = 7.5.
    label.setText(kText100x20);
    EXPECT_FLOAT_EQ(label.mTextScale, 0.75f);  // 0.75 x 100 / 100
    EXPECT_EQ(label.mTextOffset, Vector2(50, 7.5f));
    // By width the scale would be 0.75 x (400 - 100) / 100 = 2.25, but the inner height is 50 - 2
    // x 12.5 = 25, which allows 1.25.
    label.setBaseSize(Vector2(400, 50));  // the insets stay 50 x 12.5: the inner height decides
    EXPECT_FLOAT_EQ(label.mTextScale, 25.0f / 20.0f);
    Widget_Label noFont(2, Vector2(), Vector2(10, 10));
    // This empties the shared font manager, so it comes after the checks that need `label` to
    // measure its text. Without a font the string is still stored, but its measured size stays
    // zero.
    FontManager::getInstancePtr()->removeAllFonts();
    noFont.reloadFont();
    noFont.setText("WW");
    EXPECT_EQ(noFont.getText(), "WW");
    EXPECT_EQ(noFont.mTextSize, Vector2());
}

TEST_F(Widget_LabelTest, TilesRepeatTheTextureAndTheAnimationScrollsIt) {
    Widget_Label label(1, Vector2(64, 64), Vector2(64, 32), stripes());
    EXPECT_EQ(label.mBGRect, Rect(0, 0, 1, 1));
    label.setTile(Vector2(2, 1));
    EXPECT_EQ(label.mBGRect, Rect(0, 0, 2, 1));
    // Two columns on 64 points make tiles 32 wide, and a ratio of 1 makes them 32 high, so one row
    // fills the box height.
    label.setTile(Vector2(2, 1), 1.0f);  // rows that keep a square texel on a 2:1 box
    EXPECT_EQ(label.getTextureTile(), Vector2(2, 1));
    EXPECT_EQ(label.getTileOffsetBySize(), Vector2(2, 1));

    // Four stripes of 16 points: red, green, red, green; then shifted half a texture.
    const float stripeCentres[4] = {40, 56, 72, 88};
    const uint32_t red = rgba(255, 0, 0, 255), green = rgba(0, 255, 0, 255);
    draw([&](SpriteBatch& batch) { label.draw(&batch); });
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixelAt({stripeCentres[i], 64}), i % 2 == 0 ? red : green) << i;
    // The animation is a speed in tiles per second: 0.5 x 1.0 s moves the origin by half a tile,
    // which is one stripe, so red and green swap places. The update returns false because
    // scrolling is not a widget action.
    label.setTileAnimation(Vector2(0.5f, 0));
    Widget::WidgetActionRet ret;
    EXPECT_FALSE(label.update(1.0f, ret));
    EXPECT_EQ(label.mBGRect.UpperLeft, Vector2(0.5f, 0));
    draw([&](SpriteBatch& batch) { label.draw(&batch); });
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixelAt({stripeCentres[i], 64}), i % 2 == 0 ? green : red) << i;

    Widget_Label plain(2, Vector2(), Vector2(10, 10));
    EXPECT_EQ(plain.getTileOffsetBySize(), Vector2());
}

TEST_F(Widget_LabelTest, TextDrawsOneLayerAboveItsBackgroundAndDarkWhenDisabled) {
    // "W" at scale 1 in a 100 x 10 box centred at (128, 128): 20 x 10 from (118, 123).
    struct Case {
        const char* name;
        bool textured;
        Color blend;
        bool enabled;
        uint32_t inText;
        uint32_t outside;
    };
    // The disabled row blends black at alpha 96 over opaque blue. Blue becomes 255 x 159 / 255 =
    // 159, and alpha becomes 96 x 96 / 255 + 159, about 195. The background keeps its full colour
    // when disabled.
    const uint32_t black = rgba(0, 0, 0, 255);
    const Case cases[] = {
        {.name = "no background", .textured = false, .blend = Color::White, .enabled = true,
         .inText = rgba(255, 255, 0, 255), .outside = black},
        {.name = "plain rectangle", .textured = false, .blend = Color(0, 0, 255, 255), .enabled = true,
         .inText = rgba(255, 255, 0, 255), .outside = rgba(0, 0, 255, 255)},
        {.name = "tinted texture", .textured = true, .blend = Color(255, 255, 255, 255), .enabled = true,
         .inText = rgba(255, 255, 0, 255), .outside = rgba(255, 0, 0, 255)},
        {.name = "disabled", .textured = false, .blend = Color(0, 0, 255, 255), .enabled = false,
         .inText = rgba(0, 0, 159, 195), .outside = rgba(0, 0, 255, 255)},  // (0, 0, 0, 96) over blue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With neither a texture nor a blend colour other than white, no background is drawn and
        // the cleared black shows. Any texture would show its red half at x 100, which lies in the
        // left half of the box.
        Widget_Label label(1, Vector2(128, 128), Vector2(100, 10),
                           c.textured ? stripes() : SharedPtr<Texture>(), "W", "normal", 0.0f,
                           Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
        // The offset depends on the scale, so it is recomputed after the scale is set by hand.
        label.mTextScale = 1.0f;
        label._setTextTopLeft();
        label.mTextColor = Color(255, 255, 0, 255);
        label.mBGBlendColor = c.blend;
        label.setEnabled(c.enabled);
        label.setLayer(3);
        // Drawn in reverse order of layers: the layered batch still puts the text on top.
        draw([&](SpriteBatch& batch) { label.draw(&batch); });
        // The first pixel is inside the text, x 118 to 138; the second is outside it but still
        // within the box, x 78 to 178.
        EXPECT_EQ(pixelAt({128, 128}), c.inText);
        EXPECT_EQ(pixelAt({100, 128}), c.outside);
    }
}

TEST_F(Widget_LabelTest, LayoutReaderCases) {
    struct Case {
        const char* name;
        std::string attributes;
        float left, right, top, bottom;  // fractions of 200 x 50
        Widget_Label::VAlign v;
        Widget_Label::HAlign h;
    };
    // A more specific attribute overrides a general one, sides left out get 0, and alignment words
    // match in either case. An unknown word falls back to the centre.
    const Case cases[] = {
        {.name = "padding with vertical override", .attributes = "textPadding=\"0.1\" paddingV=\"0.2\"", .left = 0.1f,
         .right = 0.1f, .top = 0.2f, .bottom = 0.2f, .v = Widget_Label::VA_CENTER, .h = Widget_Label::HA_CENTER},
        {.name = "horizontal only", .attributes = "paddingH=\"0.05\"", .left = 0.05f, .right = 0.05f, .top = 0,
         .bottom = 0, .v = Widget_Label::VA_CENTER, .h = Widget_Label::HA_CENTER},
        {.name = "sides", .attributes = "paddingL=\"0.1\" paddingB=\"0.3\" valign=\"BOTTOM\" halign=\"Left\"",
         .left = 0.1f, .right = 0, .top = 0, .bottom = 0.3f, .v = Widget_Label::VA_BOTTOM, .h = Widget_Label::HA_LEFT},
        {.name = "unknown words centre", .attributes = "valign=\"up\" halign=\"middle\"", .left = 0, .right = 0,
         .top = 0, .bottom = 0, .v = Widget_Label::VA_CENTER, .h = Widget_Label::HA_CENTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadOne("<Widget type=\"WT_LABEL\" id=\"1\" size=\"0 0 200 50\" " + c.attributes + "/>");
        // The widget is looked up again after each load, since the pointer from an earlier load
        // belongs to the earlier layout.
        auto* label = static_cast<Widget_Label*>(mManager->getWidget(1));
        ASSERT_NE(label, nullptr);
        EXPECT_FLOAT_EQ(label->mPaddingL, c.left * 200);
        EXPECT_FLOAT_EQ(label->mPaddingR, c.right * 200);
        EXPECT_FLOAT_EQ(label->mPaddingT, c.top * 50);
        EXPECT_FLOAT_EQ(label->mPaddingB, c.bottom * 50);
        EXPECT_EQ(label->mVAlign, c.v);
        EXPECT_EQ(label->mHAlign, c.h);
    }

    // `textNT` wins when `text` is given too. `textColorRGB` takes three numbers, so the fourth is
    // ignored and alpha is 255, while the RGBA attribute uses all four.
    loadOne("<Widget type=\"WT_LABEL\" id=\"1\" size=\"0 0 200 50\" text=\"KEY\" textNT=\"WW\" angleDegrees=\"90\" "
            "bgBlendColorRGBA=\"1 2 3 4\" textColorRGB=\"9 8 7 6\" textScale=\"2\" numTiles=\"3 2\" "
            "tileOffset=\"0.5 0.25\"/>");
    auto* label = static_cast<Widget_Label*>(mManager->getWidget(1));
    EXPECT_EQ(label->getText(), "WW");
    EXPECT_NEAR(label->getLocalAngle(), 1.5707963f, 1e-5);
    EXPECT_EQ(label->mBGBlendColor, Color(1, 2, 3, 4));
    EXPECT_EQ(label->mTextColor, Color(9, 8, 7, 255));
    // The scale is the base the text is then fitted from: "WW" (40 x 10 at
    // scale 1) across three quarters of the 200-point width.
    EXPECT_FLOAT_EQ(label->mBaseTextScale, 2.0f);
    EXPECT_FLOAT_EQ(label->mTextScale, 3.75f);
    EXPECT_EQ(label->getTextureTile(), Vector2(3, 2));
    EXPECT_EQ(label->mBGRect.UpperLeft, Vector2(0.5f, 0.25f));
    // The lookup result is only required to contain the key, so the check does not depend on any
    // words put around it.
    loadOne("<Widget type=\"WT_LABEL\" id=\"1\" text=\"KEY\"/>");
    EXPECT_NE(static_cast<Widget_Label*>(mManager->getWidget(1))->getText().find("KEY"), std::string::npos);
}

// A group passes its colour to the text of both labels but to the background of the textured one
// alone. Tinting the plain label's white blend would give it a rectangle it did not have.
TEST_F(Widget_LabelTest, GroupsRecolourTextAndOnlyTexturedBackgrounds) {
    Widget_Label plain(1, Vector2(), Vector2(10, 10));
    Widget_Label textured(2, Vector2(), Vector2(10, 10), stripes());
    // The group is declared last and so destroyed first, while the labels it points to still
    // exist.
    Widget_Group group(3, Vector2(), Vector2(1, 1));
    group.addWidget(&plain);
    group.addWidget(&textured);
    group.setColor(Color(10, 20, 30, 40));
    EXPECT_EQ(plain.mTextColor, Color(10, 20, 30, 40));
    EXPECT_EQ(plain.mBGBlendColor, Color::White);
    EXPECT_EQ(textured.mTextColor, Color(10, 20, 30, 40));
    EXPECT_EQ(textured.mBGBlendColor, Color(10, 20, 30, 40));
}

// A text held larger than its box (a scale set from outside, as the screens
// that share one scale do) draws only the glyphs that reach into the box,
// a text of a million glyphs no more than the box shows, and one fitted
// into the box at letters under a point tall nothing at all.
TEST_F(Widget_LabelTest, TextOutsideTheBoxIsNotDrawn) {
    // "W" at scale 1 is 20 x 10; the box is 110 x 10 about (128, 128), and
    // the left-aligned text starts at its left edge, x 73.
    struct Case {
        const char* name;
        size_t glyphs;
        bool fitted;   // the scale the label fitted, or 1
        size_t drawn;  // W's whose 20 points reach into x 73..183
    };
    // Glyphs start at 73, 93, 113, 133, 153 and 173; a seventh would start at 193, past the right
    // edge at 183. Four W's fit at 10 / 10 = 1 and take 80 points. A million fit at 0.75 x 110 /
    // 20,000,000, far below a point tall.
    const Case cases[] = {
        {.name = "ten W's, 200 points wide", .glyphs = 10, .fitted = false, .drawn = 6},
        {.name = "a million W's", .glyphs = 1000000, .fitted = false, .drawn = 6},
        {.name = "a million W's fitted", .glyphs = 1000000, .fitted = true, .drawn = 0},
        {.name = "four W's fitted", .glyphs = 4, .fitted = true, .drawn = 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget_Label label(1, Vector2(128, 128), Vector2(110, 10), SharedPtr<Texture>(), std::string(c.glyphs, 'W'),
                           "normal", 0.0f, Widget_Label::VA_CENTER, Widget_Label::HA_LEFT);
        if (!c.fitted) label.mTextScale = 1.0f;
        label._setTextTopLeft();
        label.setLayer(3);
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        label.draw(&mBatch);
        // The quads are read between `draw` and `flush`, while the batch is still open.
        const std::vector<GuiTest::DrawnQuad> quads = GuiTest::quadsOnLayer(mBatch, 3);
        mBatch.flush();
        EXPECT_EQ(quads.size(), c.drawn);
        for (const GuiTest::DrawnQuad& quad : quads) {
            // A glyph may stick out of the box, as the sixth does at 173 to 193, but it has to
            // reach into it.
            EXPECT_LE(quad.centre.X - quad.size.X / 2, 183.0f);
            EXPECT_GE(quad.centre.X + quad.size.X / 2, 73.0f);
        }
    }
}

// Where a label says its text is drawn (the ink check reads it) is where the
// glyphs land: as wide as the widest line and as tall as the lines, whichever
// line end the font steps at ("\n", "\r" or U+2028) parts them, in every
// alignment.
TEST_F(Widget_LabelTest, TheTextBoxHoldsTheGlyphsOfEveryLine) {
    // "W" at scale 1 is 20 x 10, and each line adds 10.
    const std::string lineSeparator = "\xE2\x80\xA8";
    struct Case {
        const char* name;
        std::string text;
        Widget_Label::HAlign h;
        float width, height;
    };
    // Width is the widest line at 20 points a glyph and height is 10 per line. The last row parts
    // into WW, WWWWW, W and WWW: 5 x 20 = 100 wide and 4 x 10 = 40 high.
    const Case cases[] = {
        {.name = "one line", .text = "WWW", .h = Widget_Label::HA_CENTER, .width = 60, .height = 10},
        {.name = "newline, centred", .text = "WWWWW\nW", .h = Widget_Label::HA_CENTER, .width = 100, .height = 20},
        {.name = "line separator, centred", .text = "W" + lineSeparator + "WWWWW", .h = Widget_Label::HA_CENTER,
         .width = 100, .height = 20},
        {.name = "line separator, left", .text = "W" + lineSeparator + "WWWWW", .h = Widget_Label::HA_LEFT,
         .width = 100, .height = 20},
        {.name = "line separator, right", .text = "W" + lineSeparator + "WWWWW", .h = Widget_Label::HA_RIGHT,
         .width = 100, .height = 20},
        {.name = "carriage return, centred", .text = "WWWWW\rW", .h = Widget_Label::HA_CENTER, .width = 100,
         .height = 20},
        {.name = "all three, right", .text = "WW\nWWWWW" + lineSeparator + "W\rWWW", .h = Widget_Label::HA_RIGHT,
         .width = 100, .height = 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget_Label label(1, Vector2(128, 128), Vector2(200, 100), SharedPtr<Texture>(), c.text, "normal", 0.0f,
                           Widget_Label::VA_CENTER, c.h);
        // The fit would have picked another scale, 1.5 for the 100 x 20 rows, so 1 is set to keep
        // the expected sizes in font units.
        label.mTextScale = 1.0f;
        label._setTextTopLeft();
        label.setLayer(3);
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        label.draw(&mBatch);
        const std::vector<GuiTest::DrawnQuad> quads = GuiTest::quadsOnLayer(mBatch, 3);
        mBatch.flush();
        // Stops here on an empty list, because the next line reads the first quad.
        ASSERT_FALSE(quads.empty());
        // Starting from a centre is enough: it lies inside the first quad, so the loop can only
        // widen the bounds to the real edges.
        Vector2 inkMin = quads[0].centre, inkMax = quads[0].centre;
        for (const GuiTest::DrawnQuad& quad : quads) {
            inkMin.X = std::min(inkMin.X, quad.centre.X - quad.size.X / 2);
            inkMin.Y = std::min(inkMin.Y, quad.centre.Y - quad.size.Y / 2);
            inkMax.X = std::max(inkMax.X, quad.centre.X + quad.size.X / 2);
            inkMax.Y = std::max(inkMax.Y, quad.centre.Y + quad.size.Y / 2);
        }
        // The size is checked against the row and the edges against the drawn glyphs, so a box of
        // the right size in the wrong place fails too.
        const AABB box = label.textBox();
        EXPECT_FLOAT_EQ(box.Max.X - box.Min.X, c.width);
        EXPECT_FLOAT_EQ(box.Max.Y - box.Min.Y, c.height);
        EXPECT_FLOAT_EQ(box.Min.X, inkMin.X);
        EXPECT_FLOAT_EQ(box.Max.X, inkMax.X);
        EXPECT_FLOAT_EQ(box.Min.Y, inkMin.Y);
        EXPECT_FLOAT_EQ(box.Max.Y, inkMax.Y);
    }
}
