/*
 * Checks the shine sprites that a WidgetShineManager lays over widgets: when they hide and replay,
 * where they sit, which animation they play and which layers are drawn. The fixture writes a small
 * sprite file and points the manager at it before any shine is added. Time passes only through
 * update(), so the tests choose their steps to land on known moments.
 */
#include "Graphics/GUI/WidgetShineManager.h"

#include "Graphics/GUI/Widget.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/SpriteTestSupport.h"
#include "QuadProbe.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace SpriteTestSupport;

namespace {

// Both animations run two frames at 8 per second: a quarter of a second.
class WidgetShineManagerTest : public SpriteFileTest {
protected:
    void SetUp() override {
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        // The manager picks its animations by these two names. Both run equally long and differ in
        // name and frame.
        mShines.mSpriteFile = writeFile("shine.sprite",
                                        "<Sprite>" +
                                            animationXml("shine", "once", "8", "<Frame name=\"red\" repeat=\"2\"/>") +
                                            animationXml("shine_short", "once", "8",
                                                         "<Frame name=\"green\" repeat=\"2\"/>") +
                                            "</Sprite>");
    }

    Sprite* shineOf(Widget* widget) { return mShines.getShines().at(widget); }

    WidgetShineManager mShines;
    Widget mButton{7, WT_GROUP, Vector2(100, 60), Vector2(80, 40), WO_PORTRAIT, 1};
};

TEST_F(WidgetShineManagerTest, AShineHidesWhenItEndsAndReplaysTwoSecondsAfterItsStart) {
    mShines.addShineForWidget(&mButton);
    Sprite* shine = shineOf(&mButton);
    EXPECT_TRUE(shine->mVisible);
    EXPECT_EQ(shine->getCurrentAnimation()->getName(), "shine");
    std::vector<float> hiddenAt, shownAt;
    bool visible = true;
    // An eighth of a second is exact in binary, so the collected times can be compared without a
    // tolerance. The 5 s cover the replays at 2 and 4 s and stop short of the one at 6.
    for (int step = 1; step <= 40; ++step) {  // 5 s in steps of 1/8 s
        mShines.update(0.125f);
        if (shine->mVisible != visible) (shine->mVisible ? shownAt : hiddenAt).push_back(0.125f * step);
        visible = shine->mVisible;
    }
    // The end is reported by the first update past the quarter second; a
    // replay's own update already advances the new run by one step.
    EXPECT_EQ(hiddenAt, (std::vector<float>{0.375f, 2.25f, 4.25f}));
    EXPECT_EQ(shownAt, (std::vector<float>{2.0f, 4.0f}));
}

TEST_F(WidgetShineManagerTest, TheShineCoversTheTopLeftOfItsWidgetOneLayerAbove) {
    mShines.addShineForWidget(&mButton);
    mShines.addShineForWidget(&mButton);  // one shine per widget
    ASSERT_EQ(mShines.getShines().size(), 1u);
    Sprite* shine = shineOf(&mButton);
    // The 4 x 4 frame scaled to 85 % of the widget's 40: 34 x 34 from (60, 40).
    EXPECT_FLOAT_EQ(shine->getLocalScale().X, 8.5f);
    // The sprite is placed by its centre: the widget's top left is (100 - 40, 60 - 20) = (60, 40),
    // and half of 34 is added to each.
    EXPECT_EQ(shine->getLocalPosition(), Vector2(60 + 17, 40 + 17));
    EXPECT_EQ(shine->getLayer(), 2);
    mButton.setLocalPosition(Vector2(200, 60));
    // The sprite takes over the new place in update(), and so short a step is far from ending the
    // shine.
    mShines.update(0.01f);
    EXPECT_EQ(shine->getLocalPosition(), Vector2(160 + 17, 40 + 17));  // it follows its widget
}

TEST_F(WidgetShineManagerTest, RepeatPeriodsOfZeroOrLessAreIgnored) {
    // The rows build on each other: 0 leaves the default of 2, then 1.5 is taken, and -1 leaves
    // that 1.5 in place.
    const struct {
        float seconds;
        float period;
    } cases[] = {{0.0f, 2.0f}, {1.5f, 1.5f}, {-1.0f, 1.5f}};
    for (const auto& row : cases) {
        mShines.setAnimationRepeatDuration(row.seconds);
        EXPECT_FLOAT_EQ(mShines.getAnimationRepeatDuration(), row.period) << row.seconds;
    }
}

TEST_F(WidgetShineManagerTest, TheNextReplayUsesTheShortAnimation) {
    mShines.addShineForWidget(&mButton);
    mShines.useShortAnimation(true);
    EXPECT_EQ(shineOf(&mButton)->getCurrentAnimation()->getName(), "shine");
    // 16 steps of 0.125 make exactly the 2 s at which the replay starts; the choice of animation
    // takes effect there, not in the running shine.
    for (int step = 0; step < 16; ++step) mShines.update(0.125f);
    EXPECT_EQ(shineOf(&mButton)->getCurrentAnimation()->getName(), "shine_short");
    EXPECT_TRUE(shineOf(&mButton)->mVisible);
    mShines.useShortAnimation(false);
    EXPECT_EQ(mShines.getCurrentAnimation(), "shine");
}

TEST_F(WidgetShineManagerTest, DrawingALayerDrawsItsShinesAndMinusOneDrawsAll) {
    Widget high(8, WT_GROUP, Vector2(100, 160), Vector2(80, 40), WO_PORTRAIT, 3);
    mShines.addShineForWidget(&mButton);  // shine on layer 2
    mShines.addShineForWidget(&high);     // shine on layer 4
    SpriteBatch batch;
    // Shines lie one layer above their widgets, so layer 3, where the second widget itself is, has
    // no shine to draw.
    const struct {
        int layer;
        size_t onTwo, onFour;
    } cases[] = {{2, 1, 0}, {4, 0, 1}, {3, 0, 0}, {-1, 1, 1}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.layer);
        batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        mShines.draw(&batch, row.layer);
        EXPECT_EQ(GuiTest::quadsOnLayer(batch, 2).size(), row.onTwo);
        EXPECT_EQ(GuiTest::quadsOnLayer(batch, 4).size(), row.onFour);
        batch.flush();
    }
}

TEST_F(WidgetShineManagerTest, AShineWhoseFileDidNotLoadKeepsScaleOne) {
    mShines.mSpriteFile = mDir + "/missing.sprite";
    mShines.addShineForWidget(&mButton);
    // Without a loaded frame there is no size to scale from, so the usual fit to 85 % of the
    // widget is not applied. The 3 s step below also goes past the replay time.
    EXPECT_EQ(shineOf(&mButton)->getLocalScale(), Vector2(1, 1));
    mShines.update(3.0f);  // nothing to play, nothing breaks
}

}  // namespace
