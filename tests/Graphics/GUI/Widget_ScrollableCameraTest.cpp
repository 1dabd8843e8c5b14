/*
 * Tests a pager that turns a horizontal drag into a camera position and comes to rest on one of
 * several page anchors. A finger script supplies the touches; the pager changes its offset,
 * derives a fractional index from it, and moves the camera with the labels and the group that
 * follow it. After the lift, the leftover velocity and a pull towards the chosen page act together
 * in each frame until the state returns to 0. The anchors and the camera belong to the fixture,
 * because the pager works with pointers to them.
 */
#include "Graphics/GUI/Widget_ScrollableCamera.h"

#include "FingerScript.h"
#include "Graphics/Camera.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "WidgetPixelFixture.h"
#include "SceneGraph/Node.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;

namespace {

// A pager (id 19) over the 320 x 480 screen with page anchors at x 0, 320 and
// 640; half the screen width, 160, is the unit of the fractional index
// beyond either end. One label per page follows the camera.
class Widget_ScrollableCameraTest : public LayoutTest::WidgetPixelFixture {
protected:
    void SetUp() override {
        WidgetPixelFixture::SetUp();
        // The pager's unit beyond either end is half the 320-wide screen.
        ScreenCoord::sScreenSize = Vector2(320, 480);
        for (int i = 0; i < 3; ++i) {
            mAnchors[i].setLocalPosition(Vector2(320.0f * float(i), 0));
        }
        mNormal = solid(Color(0, 0, 255, 255));
        mSelected = solid(Color::White);
    }

    // Builds the pager with its pages, camera, labels and group. The number given with each label
    // or group is its x offset from the camera: label i belongs at 100 + 60 x i, and the group at
    // 30 although it is created at x 0.
    Widget_ScrollableCamera* addPager(FingerScript& script) {
        auto* pager = script.add(new Widget_ScrollableCamera(19, Vector2(160, 240), Vector2(320, 480)));
        for (Node& anchor : mAnchors) pager->addPageNode(&anchor);
        pager->setCamera(&mCamera);
        pager->setLabelTextures(mNormal, mSelected);
        for (int i = 0; i < 3; ++i) {
            mLabels[i] = script.add(new Widget_Label(40 + i, Vector2(100.0f + 60.0f * float(i), 40), Vector2(50, 20)), 10);
            pager->addLabel(mLabels[i], 100 + 60 * i);
        }
        mGroup = script.add(new Widget_Group(50, Vector2(0, 300), Vector2(100, 100)), 10);
        pager->addGroup(mGroup, 30);
        // Sampled once per frame, so the expected logs show offset, index and state side by side.
        // The lambda keeps the raw pager pointer and is valid only as long as that widget exists.
        script.mSample = [pager] {
            return "off=" + num(pager->getOffset()) + " frac=" + num(pager->mFractionalIndex) +
                   " state=" + std::to_string(pager->mState) + " idx=" + std::to_string(pager->getIndex());
        };
        return pager;
    }

    Node mAnchors[3];
    Camera mCamera{Vector2(0, 0), Vector2(320, 480)};
    SharedPtr<Texture> mNormal;
    SharedPtr<Texture> mSelected;
    Widget_Label* mLabels[3] = {};
    Widget_Group* mGroup = nullptr;
};

// The first move of one unit only hands the finger over to the pager, and dragging counts from x
// 299. Moving to 199 gives offset -100 and the index 100 / 320 = 0.3125. In frame 5 the velocity
// has dropped to 360: -200 - 36 = -236, and a quarter of the remaining 84 leads to -257.
TEST_F(Widget_ScrollableCameraTest, DragThenSettle) {
    FingerScript script;
    // A step of 0.1 gives short numbers: 100 units in one frame make a velocity of 1000 or less
    // that can be followed by hand.
    script.mDt = 0.1f;
    addPager(script);
    expectLines(script.play({down(300, 240), frame(), move(299, 240), frame(), move(199, 240), frame(), up(),
                             frame(2)}),
                {"frame 1", "off=0 frac=0 state=1 idx=0", "frame 2", "focus w19 ENTERED",
                 "off=0 frac=0 state=1 idx=0", "frame 3", "off=-100 frac=0.3125 state=1 idx=0", "focus w19 UP",
                 // Heading for page 1: -100 - 600 x 0.1 = -160, then a quarter of the
                 // 160 still to go.
                 "frame 4", "off=-200 frac=0.625 state=2 idx=1", "frame 5",
                 "off=-257 frac=0.803125 state=2 idx=1"});
}

TEST_F(Widget_ScrollableCameraTest, SettlesOnThePageTheSwipePointsTo) {
    struct Case {
        const char* name;
        std::vector<Touch> swipe;  // after the hand-over at x 300
        int page;
    };
    // An offset of -100 is nearer to page 0 than to page 1, so the first two rows show that the
    // velocity decides. The long swipe covers 294 units and still moves a single page. The swipe
    // right drags to +11, before the first page, and has to return to 0.
    const Case cases[] = {
        {"a moving swipe left goes on to the next page", {move(199, 240), frame(), up()}, 1},
        {"resting keeps the last velocity", {move(199, 240), frame(3), up()}, 1},
        {"a long swipe left still goes one page", {move(5, 240), frame(), up()}, 1},
        {"a hand-over with no drag stays on the nearest page", {up()}, 0},
        {"a swipe right on the first page springs back", {move(310, 240), frame(), up()}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FingerScript script;
        auto* pager = addPager(script);
        // Every row shares this hand-over. The finger is still down when it ends, and the second
        // play call continues the same touch.
        script.play({down(300, 240), frame(), move(299, 240), frame()});
        script.play(c.swipe);
        // Near page 0 the decaying velocity keeps the settle going until it
        // is too small for a float.
        script.play({frame(300)});
        EXPECT_EQ(pager->mState, 0);
        EXPECT_EQ(pager->getIndex(), c.page);
        // Exact equality is intended: the settle must end on the anchor itself and not merely
        // close to it.
        EXPECT_EQ(pager->getOffset(), -320.0f * float(c.page));
        EXPECT_EQ(mCamera.getPosition(), Vector2(320.0f * float(c.page), 0));
        for (int i = 0; i < 3; ++i) {
            // Labels and group move by the camera's x alone and keep their y, so they look fixed
            // on the screen. Only the label of the current page carries the selected texture.
            EXPECT_EQ(mLabels[i]->getLocalPosition(), Vector2(100.0f + 60.0f * float(i) + 320.0f * float(c.page), 40));
            EXPECT_TRUE(mLabels[i]->mBGTexture == (i == c.page ? mSelected : mNormal)) << "label " << i;
        }
        EXPECT_EQ(mGroup->getLocalPosition(), Vector2(30.0f + 320.0f * float(c.page), 300));
    }
}

// With no page there is nothing to settle on and no range to drag in, so the same gesture must
// leave offset, index and camera at their starting values.
TEST_F(Widget_ScrollableCameraTest, WithoutAnchorsNothingHappens) {
    FingerScript script;
    auto* pager = script.add(new Widget_ScrollableCamera(19, Vector2(160, 240), Vector2(320, 480)));
    pager->setCamera(&mCamera);
    script.play({down(300, 240), frame(), move(299, 240), frame(), move(199, 240), frame(), up(), frame(5)});
    EXPECT_EQ(pager->getOffset(), 0.0f);
    EXPECT_EQ(pager->getIndex(), 0);
    EXPECT_EQ(mCamera.getPosition(), Vector2(0, 0));
}

// Equal anchors make the distance between pages 0, and an empty screen makes the unit beyond the
// ends 0. Both are lengths the fractional index is measured in, so a division by either would
// produce infinity or NAN.
TEST_F(Widget_ScrollableCameraTest, EqualAnchorsAndNoScreenLeaveTheIndex) {
    for (Node& anchor : mAnchors) anchor.setLocalPosition(Vector2(0, 0));
    FingerScript script;
    auto* pager = addPager(script);
    // Set after the pager is built, so that it is in force during the drag. SetUp restores the
    // size for the next test.
    ScreenCoord::sScreenSize = Vector2(0, 0);
    script.play({down(300, 240), frame(), move(299, 240), frame(), move(199, 240), frame(), up(), frame(60)});
    EXPECT_TRUE(std::isfinite(pager->mFractionalIndex));
    EXPECT_EQ(pager->getOffset(), 0.0f);
}

}  // namespace
