/*
 * Tests a push button from touch to event, from caption text to scale, from state to colour and
 * from layout XML to fields. Touch tests send fingers through a widget manager, which passes them
 * to the button, and the screen object records the resulting events and focus changes. Presses are
 * reported during an update, so touches and updates have to alternate. Drawing and scaling tests
 * mostly build a button on the stack and set its fields directly, while buttons added to the
 * manager are deleted by it.
 */
#include "Graphics/GUI/Widget_PushButton.h"

#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quendal;
using namespace LayoutTest;
using TestSupport::rgba;

namespace {

const Vector2 kInside(128, 128);
const Vector2 kOutside(10, 10);

class Widget_PushButtonTest : public LayoutFixture {
protected:
    // The manager is built last because it takes the screen size at construction, and the size has
    // to be 256 x 256 by then for kInside to be the centre. A fatal failure in the base setup does
    // not stop this function by itself, hence the check.
    void SetUp() override {
        LayoutFixture::SetUp();
        if (HasFatalFailure()) return;
        ScreenCoord::sScreenSize = Vector2(256, 256);
        mManager = std::make_unique<WidgetManager>(&mScreen, ScreenCoord::sScreenSize);
    }

    static SharedPtr<Texture> solid(const Color& color) {
        return static_pointer_cast<Texture>(createProgrammaticSolidColorTexture2D("solid", 4, 4, color, TIMC_R8G8B8A8));
    }

    // A 100 x 40 button centred on kInside, owned by the manager.
    Widget_PushButton* addButton(bool reactOnDown) {
        auto* button = new Widget_PushButton(1, kInside, Vector2(100, 40), solid(Color::White), reactOnDown);
        mManager->addWidget(button, 0);
        return button;
    }
};

struct Step {
    enum Kind { DOWN, MOVE, UP } kind;
    int finger;
    Vector2 at;
};

}  // namespace

// Each row plays its steps on a new button and compares two logs: the event flags and the focus
// changes. A normal button reports a single true after the lift. One that reacts on down reports
// true at the press and false when the finger lifts or leaves, so the pair stays balanced. After a
// slide off, the later lift adds no second focus entry because the finger was already released.
TEST_F(Widget_PushButtonTest, PressesFireAsTheScreenExpects) {
    struct Case {
        const char* name;
        bool reactOnDown;
        bool enabled;
        bool multiTouch;
        std::vector<Step> steps;
        std::vector<bool> events;
        std::vector<FocusEvent> focus;
    };
    // The disabled row still expects the finger to be accepted, so the touch is held by the button
    // although no event follows. The last row turns multi-touch on and sends a second finger to
    // the same button: its press and lift leave no trace in either log, and the first finger still
    // fires.
    const Case cases[] = {
        {.name = "release inside fires once",
         .reactOnDown = false, .enabled = true, .multiTouch = false,
         .steps = {{Step::DOWN, 1, kInside}, {Step::MOVE, 1, kInside + Vector2(5, 5)}, {Step::UP, 1, kInside}},
         .events = {true},
         .focus = {FE_DOWN_ACCEPTED, FE_UP}},
        {.name = "slide off fires nothing",
         .reactOnDown = false, .enabled = true, .multiTouch = false,
         .steps = {{Step::DOWN, 1, kInside}, {Step::MOVE, 1, kOutside}, {Step::UP, 1, kOutside}},
         .events = {},
         .focus = {FE_DOWN_ACCEPTED, FE_RELEASED_ON_LEAVE}},
        {.name = "react on down fires at the press and at the lift",
         .reactOnDown = true, .enabled = true, .multiTouch = false,
         .steps = {{Step::DOWN, 1, kInside}, {Step::UP, 1, kInside}},
         .events = {true, false},
         .focus = {FE_DOWN_ACCEPTED, FE_UP}},
        {.name = "react on down fires false when the finger leaves",
         .reactOnDown = true, .enabled = true, .multiTouch = false,
         .steps = {{Step::DOWN, 1, kInside}, {Step::MOVE, 1, kOutside}, {Step::UP, 1, kOutside}},
         .events = {true, false},
         .focus = {FE_DOWN_ACCEPTED, FE_RELEASED_ON_LEAVE}},
        {.name = "disabled holds the finger silently",
         .reactOnDown = false, .enabled = false, .multiTouch = false,
         .steps = {{Step::DOWN, 1, kInside}, {Step::UP, 1, kInside}},
         .events = {},
         .focus = {FE_DOWN_ACCEPTED, FE_UP}},
        {.name = "a second finger is refused",
         .reactOnDown = false, .enabled = true, .multiTouch = true,
         .steps = {{Step::DOWN, 1, kInside}, {Step::DOWN, 2, kInside}, {Step::UP, 2, kInside}, {Step::UP, 1, kInside}},
         .events = {true},
         .focus = {FE_DOWN_ACCEPTED, FE_UP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the manager destroys the previous row's button. The screen is reset after
        // that, so nothing logged during the teardown can reach this row. It is assigned in place,
        // which keeps the address the new manager was given valid.
        mManager = std::make_unique<WidgetManager>(&mScreen, ScreenCoord::sScreenSize);
        mManager->mMultiTouch = c.multiTouch;
        mScreen = Screen();
        Widget_PushButton* button = addButton(c.reactOnDown);
        button->setEnabled(c.enabled);
        // Indexed by finger number, so a step may use fingers 0 to 2. A move needs the finger's
        // previous position as well as the new one, and the entry is refreshed after each step for
        // that purpose.
        Vector2 last[3];
        for (const Step& step : c.steps) {
            if (step.kind == Step::DOWN) mManager->touchDown(step.finger, step.at);
            if (step.kind == Step::MOVE) mManager->touchMoved(step.finger, step.at, last[step.finger]);
            if (step.kind == Step::UP) mManager->touchUp(step.finger, step.at);
            last[step.finger] = step.at;
            mManager->update(1.0f / 60);
        }
        // One more update after the last step gives a late or repeated event the chance to show up
        // in the log.
        mManager->update(1.0f / 60);
        EXPECT_EQ(mScreen.events, c.events);
        EXPECT_EQ(mScreen.focus, c.focus);
        // However the touch ended, the button must be free again: -1 means no finger holds it. A
        // finger number left here would show that the press was not finished properly.
        EXPECT_EQ(button->mPressingFinger, -1);
        EXPECT_FALSE(button->mHilighted);
    }
}

// Covers a press that is cut short from outside, with no lift or leave. The finger, the highlight
// and the pending press flag must all be reset, or the button would stay lit, or fire for a touch
// that no longer exists.
TEST_F(Widget_PushButtonTest, ClearingFingersResetsAPressedButton) {
    Widget_PushButton* button = addButton(false);
    mManager->touchDown(1, kInside);
    mManager->update(1.0f / 60);
    ASSERT_EQ(button->mPressingFinger, 1);
    ASSERT_TRUE(button->mHilighted);
    mManager->_clearFingers();
    EXPECT_EQ(button->mPressingFinger, -1);
    EXPECT_FALSE(button->mHilighted);
    EXPECT_FALSE(button->mFirePressed);
}

// The scale is the smaller of two ratios. Across, 100 less a padding of 20 leaves 80, and 0.75 of
// that is 60; down, 40 less 5 leaves 35. For the 40 x 20 caption that is min(60 / 40, 35 / 20) =
// 1.5, and for 40 x 30 it is min(1.5, 35 / 30), so the height takes over. A caption with only a
// line break has no width to divide by and keeps scale 1.
TEST_F(Widget_PushButtonTest, CaptionFitsInsideThePaddings) {
    struct Case {
        const char* name;
        std::string caption;
        float scale;
    };
    const Case cases[] = {
        {.name = "40 x 20: the width decides", .caption = "WW\nW", .scale = 1.5f},
        {.name = "40 x 30: the height decides", .caption = "WW\nW\nW", .scale = 35.0f / 30.0f},
        {.name = "no width: the scale stays", .caption = "\n", .scale = 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget_PushButton button(1, kInside, Vector2(100, 40), SharedPtr<Texture>(), false, c.caption, "normal");
        EXPECT_FLOAT_EQ(button.mTextScale, c.scale);
    }
    Widget_PushButton button(1, kInside, Vector2(100, 40), SharedPtr<Texture>(), false, "WW\nW", "normal");
    // Changing the scale must refit the caption. The padding does not grow with the button: 200 -
    // 20 = 180, so the width ratio is 0.75 x 180 / 40 = 3.375, still below the height's 75 / 20 =
    // 3.75.
    button.setLocalScale(Vector2(2, 2));
    EXPECT_FLOAT_EQ(button.mTextScale, 0.75f * 180 / 40);
}

// Each row draws one button and reads two points, one on the body and one on the caption. The
// highlight tint halves whatever it multiplies: the green highlight texture becomes 0, 127, 0, and
// without that texture the white normal one becomes grey. With no normal texture the button draws
// nothing at all, even though a highlight texture and a caption are set.
TEST_F(Widget_PushButtonTest, LooksOnPixels) {
    struct Case {
        const char* name;
        bool normalTexture;
        bool hilightTexture;
        bool hilighted;
        bool enabled;
        uint32_t body;     // left of the caption
        uint32_t caption;  // its centre
    };
    const Case cases[] = {
        {.name = "normal", .normalTexture = true, .hilightTexture = true, .hilighted = false, .enabled = true,
         .body = rgba(255, 255, 255, 255), .caption = rgba(255, 0, 255, 255)},
        {.name = "highlight texture", .normalTexture = true, .hilightTexture = true, .hilighted = true,
         .enabled = true, .body = rgba(0, 127, 0, 255), .caption = rgba(0, 0, 255, 255)},
        {.name = "highlight tint only", .normalTexture = true, .hilightTexture = false, .hilighted = true,
         .enabled = true, .body = rgba(127, 127, 127, 255), .caption = rgba(0, 0, 255, 255)},
        {.name = "disabled", .normalTexture = true, .hilightTexture = true, .hilighted = false, .enabled = false,
         .body = rgba(255, 0, 0, 255), .caption = rgba(0, 255, 255, 255)},
        {.name = "no texture, no caption either", .normalTexture = false, .hilightTexture = true, .hilighted = true,
         .enabled = true, .body = rgba(0, 0, 0, 255), .caption = rgba(0, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget_PushButton button(1, kInside, Vector2(100, 40), c.normalTexture ? solid(Color::White) : SharedPtr<Texture>(),
                                 false, "W", "normal");
        if (c.hilightTexture) button.mHilightTexture = solid(Color(0, 255, 0, 255));
        // The texture is assigned straight to the field, so its source rectangle has to be set by
        // hand too.
        button.mHilightRect = Rect(0, 0, 1, 1);
        button.mTextColor = Color(255, 0, 255, 255);
        button.mTextHilightColor = Color(0, 0, 255, 255);
        button.mDisabledColor = Color(255, 0, 0, 255);
        button.mDisabledTextColor = Color(0, 255, 255, 255);
        button.mHilighted = c.hilighted;
        button.setEnabled(c.enabled);
        draw([&](SpriteBatch& batch) { button.draw(&batch); });
        // "W" at 3: 60 x 30 around the centre.
        EXPECT_EQ(pixelAt(kInside + Vector2(-40, 0)), c.body);
        EXPECT_EQ(pixelAt(kInside), c.caption);
    }
}

// The normal and the highlight rectangle must stay the same size and move together, otherwise the
// pattern would jump when the button lights up. The tile counts multiply the texture's own UV
// size.
TEST_F(Widget_PushButtonTest, TileAnimationMovesBothRectangles) {
    Widget_PushButton button(1, kInside, Vector2(100, 40), solid(Color::White), false);
    button.mHilightTexture = solid(Color::White);
    button.mTile = Vector2(2, 3);
    button._applyTile();
    EXPECT_EQ(button.mNormalRect.Size, button.mHilightRect.Size);
    EXPECT_EQ(button.mNormalRect.Size, button.mNormalTexture->getUVRect().Size * Vector2(2, 3));
    button.setTileAnimation(Vector2(0.25f, 0.5f));
    Widget::WidgetActionRet ret;
    EXPECT_FALSE(button.update(0.5f, ret));
    EXPECT_FALSE(button.update(0.5f, ret));
    // Two updates move the corner by twice the given step: 2 x 0.25 = 0.5 and 2 x 0.5 = 1.0. The
    // result 1.0 is kept as it is and not wrapped back to 0.
    EXPECT_EQ(button.mNormalRect.UpperLeft, Vector2(0.5f, 1.0f));
    EXPECT_EQ(button.mHilightRect.UpperLeft, Vector2(0.5f, 1.0f));
}

// Labels attached to a button are moved, tinted and offset by it, but the manager they were added
// to still owns them. The button owns only the group that ties them together, which exists once a
// label has been added.
TEST_F(Widget_PushButtonTest, AttachedLabelsFollowTheButtonAndStayWithTheirManager) {
    Widget_PushButton* button = addButton(false);
    auto* title = new Widget_Label(2, kInside, Vector2(80, 20), SharedPtr<Texture>(), "W", "normal", 0.0f,
                                   Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
    auto* note = new Widget_Label(3, kInside + Vector2(30, 10), Vector2(20, 10));
    mManager->addWidget(title, 0);
    mManager->addWidget(note, 0);
    button->addLabel(title);
    button->addLabel(note);
    ASSERT_NE(button->getLabelGroup(), nullptr);

    // Both labels must shift by the button's own movement of (20, -10) and keep their distance to
    // it: the note goes from (30, 10) to (50, 0) relative to kInside.
    button->setLocalPosition(kInside + Vector2(20, -10));
    EXPECT_EQ(title->getLocalPosition(), kInside + Vector2(20, -10));
    EXPECT_EQ(note->getLocalPosition(), kInside + Vector2(50, 0));
    button->applyPositionOffset(Vector2(0, 5));
    EXPECT_EQ(note->getLocalPosition(), kInside + Vector2(50, 5));

    button->mTextHilightOffset = Vector2(3, 4);
    button->mHilighted = true;
    // The highlight offset and colour are handed to the labels while the button is drawn, so the
    // fields below can be checked only after a draw.
    draw([&](SpriteBatch& batch) { mManager->drawAll(batch); });
    for (Widget_Label* label : {title, note}) {
        EXPECT_EQ(label->mDrawOffset, Vector2(3, 4));
        EXPECT_EQ(label->mTextColor, button->mTextHilightColor);
    }

    // A copy (as a layout's prototype makes) starts without labels or group.
    {
        Widget_PushButton copy(*button);
        EXPECT_TRUE(copy.getLabels().empty());
        EXPECT_EQ(copy.getLabelGroup(), nullptr);
        // If the copy shared the group, this move would drag the original's labels along, and the
        // end of the block would delete a group that the original still uses. The title stays at
        // (20, -10) plus the earlier offset (0, 5).
        copy.setLocalPosition(Vector2());
        EXPECT_EQ(title->getLocalPosition(), kInside + Vector2(20, -5));
    }

    // A colour set on an enclosing group has to reach the button's body and its caption alike.
    Widget_Group outer(9, Vector2(), Vector2(1, 1));
    outer.addWidget(button);
    outer.setColor(Color(1, 2, 3, 4));
    EXPECT_EQ(button->mColor, Color(1, 2, 3, 4));
    EXPECT_EQ(button->mTextColor, Color(1, 2, 3, 4));

    // The manager deletes the button with its group and the labels on their own;
    // the leak checker would see a group left behind.
    mManager->clearAndDestroyAllWidgets();
    EXPECT_EQ(mManager->getWidget(2), nullptr);
}

// Two buttons in one layout cover the defaults and the order in which competing attributes win. In
// the first, textNT replaces text, and the highlight colour also serves the caption because no
// separate one is given. The second names its own caption highlight and mixes shared, per-side,
// absolute and relative paddings.
TEST_F(Widget_PushButtonTest, LayoutReaderCases) {
    const std::string texturePath = std::string(TOVIK_TEST_FIXTURES) + "/Fonts/";
    loadOne("<Widget type=\"WT_PUSH_BUTTON\" id=\"1\" size=\"0 0 100 40\" texNormalName=\"blocks_0.png\" "
            "text=\"KEY\" textNT=\"WW\" hilightColorRGB=\"10 20 30\" reactOnDown=\"YES\" edgePaddingRelative=\"0.1\" "
            "textOffsetRelative=\"0.5 -0.5\" textHilightOffset=\"1 2\" disabledTextColorRGB=\"7 7 7\"/>"
            "<Widget type=\"WT_PUSH_BUTTON\" id=\"2\" size=\"0 0 100 40\" hilightColorRGB=\"10 20 30\" "
            "textHilightColorRGB=\"40 50 60\" edgePadding=\"4\" edgePaddingRelativeH=\"0.5\" edgePaddingV=\"8\" "
            "edgePaddingRelativeV=\"0.5\" angleDegrees=\"180\"/>",
            "texturePath=\"" + texturePath + "\"");
    auto* first = static_cast<Widget_PushButton*>(mManager->getWidget(1));
    auto* second = static_cast<Widget_PushButton*>(mManager->getWidget(2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first->mNormalTexture.isNull());
    EXPECT_EQ(first->mNormalRect, first->mNormalTexture->getUVRect());
    EXPECT_TRUE(first->mHilightTexture.isNull());
    EXPECT_EQ(first->mCaption, "WW");
    // The relative padding 0.1 makes 10 across and 4 down, so the width left is 90. "WW" is 40
    // wide, which gives 0.75 x 90 / 40 = 1.6875.
    EXPECT_FLOAT_EQ(first->mTextScale, 0.75f * 90 / 40);
    EXPECT_EQ(first->mHilightColor, Color(10, 20, 30, 255));
    EXPECT_EQ(first->mTextHilightColor, Color(10, 20, 30, 255));
    EXPECT_EQ(first->mDisabledTextColor, Color(7, 7, 7, 255));
    EXPECT_EQ(first->mDisabledColor, Color(127, 127, 127, 255));
    EXPECT_TRUE(first->mReactOnDown);
    EXPECT_FLOAT_EQ(first->mPaddingH, 10.0f);
    EXPECT_FLOAT_EQ(first->mPaddingV, 4.0f);
    // The relative offset is multiplied by the button's size: 0.5 x 100 = 50 and -0.5 x 40 = -20.
    // The highlight offset is taken in plain units.
    EXPECT_EQ(first->mTextOffset, Vector2(50, -20));
    EXPECT_EQ(first->mTextHilightOffset, Vector2(1, 2));

    EXPECT_EQ(second->mHilightColor, Color(10, 20, 30, 255));
    EXPECT_EQ(second->mTextHilightColor, Color(40, 50, 60, 255));
    EXPECT_FLOAT_EQ(second->mPaddingH, 50.0f);  // the relative side padding replaces the shared one
    EXPECT_FLOAT_EQ(second->mPaddingV, 8.0f);   // the absolute one wins over its relative form
    EXPECT_FALSE(second->mReactOnDown);
    EXPECT_NEAR(second->getLocalAngle(), 3.14159265f, 1e-5);
    EXPECT_TRUE(second->mNormalTexture.isNull());
}
