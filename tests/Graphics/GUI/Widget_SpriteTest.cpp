/*
 * Checks a widget that shows an animated sprite: its scale and placement, and what happens when an
 * animation ends. Each test takes a widget whose sprite file is written on the spot, sets the loop
 * or hide flag, starts "blink" and watches visibility over updates of equal length. Looping takes
 * precedence over hiding, and with neither flag the sprite simply stays visible.
 */
#include "Graphics/GUI/Widget_Sprite.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteTestSupport.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace SpriteTestSupport;

namespace {

// "blink" runs two frames at 8 per second: its end is reported by the first
// update past a quarter of a second.
class Widget_SpriteTest : public SpriteFileTest {
protected:
    std::unique_ptr<Widget_Sprite> makeWidget() {
        const std::string file = writeFile(
            "lights.sprite",
            "<Sprite>" + animationXml("blink", "once", "8", "<Frame name=\"red\" repeat=\"2\"/>") + "</Sprite>");
        return std::make_unique<Widget_Sprite>(20, Vector2(50, 60), Vector2(40, 40), file);
    }

    // What the sprite shows after each of n updates of 1/8 s.
    static std::vector<bool> visibility(Widget_Sprite& widget, int n) {
        std::vector<bool> shown;
        for (int i = 0; i < n; ++i) {
            // 0.125 is exact in binary, so two updates make exactly a quarter of a second and the
            // third is reliably the first one past it.
            widget.update(0.125f);
            shown.push_back(widget.getSprite()->mVisible);
        }
        return shown;
    }
};

TEST_F(Widget_SpriteTest, TheSpriteIsScaledToTheWidgetAndFollowsIt) {
    std::unique_ptr<Widget_Sprite> widget = makeWidget();
    EXPECT_FLOAT_EQ(widget->getSprite()->getLocalScale().X, 10.0f);  // 40 / the 4-wide frame
    widget->setLocalPosition(Vector2(70, 80));
    widget->setLayer(5);
    // The widget hands its position and layer to the sprite during update; a time of 0 does that
    // without advancing the animation.
    widget->update(0.0f);
    EXPECT_EQ(widget->getSprite()->getLocalPosition(), Vector2(70, 80));
    EXPECT_EQ(widget->getSprite()->getLayer(), 5);
}

TEST_F(Widget_SpriteTest, LoopingPlaysTheAnimationAgainEachTimeItEnds) {
    std::unique_ptr<Widget_Sprite> widget = makeWidget();
    widget->mLoop = true;
    widget->mHideWhenDone = true;  // looping wins
    widget->playAnimation("blink");
    // Eight updates last a full second, long enough for the quarter-second animation to end and
    // restart more than once.
    EXPECT_EQ(visibility(*widget, 8), std::vector<bool>(8, true));
    EXPECT_TRUE(widget->mPlaying);
    EXPECT_TRUE(widget->getSprite()->getCurrentAnimation()->isPlaying());
}

TEST_F(Widget_SpriteTest, HiddenWhenDoneAndShownAgainByTheNextPlay) {
    std::unique_ptr<Widget_Sprite> widget = makeWidget();
    widget->mHideWhenDone = true;
    widget->playAnimation("blink");
    EXPECT_TRUE(widget->mPlaying);
    // The third update reports the end and hides the sprite; the fourth shows that it stays
    // hidden.
    EXPECT_EQ(visibility(*widget, 4), (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(widget->mPlaying);
    widget->playAnimation("blink");
    // Playing makes the sprite visible in the call itself, before the next update.
    EXPECT_TRUE(widget->getSprite()->mVisible);
    EXPECT_TRUE(widget->mPlaying);
    // The second run again lasts until the third update, so it started from the beginning.
    EXPECT_EQ(visibility(*widget, 3), (std::vector<bool>{true, true, false}));
}

TEST_F(Widget_SpriteTest, WithoutEitherFlagTheLastFrameStays) {
    std::unique_ptr<Widget_Sprite> widget = makeWidget();
    widget->playAnimation("blink");
    EXPECT_EQ(visibility(*widget, 3), (std::vector<bool>{true, true, true}));
    // Playback is over although the sprite is still visible.
    EXPECT_FALSE(widget->mPlaying);
}

TEST_F(Widget_SpriteTest, ASpriteWhoseFileDidNotLoadKeepsScaleOneAndPlaysNothing) {
    Widget_Sprite widget(20, Vector2(50, 60), Vector2(40, 40), mDir + "/missing.sprite");
    // Without a loaded frame there is no width to divide 40 by, so the scale stays 1. The sprite
    // object itself still exists.
    EXPECT_EQ(widget.getSprite()->getLocalScale(), Vector2(1, 1));
    widget.playAnimation("blink");
    // Updating must cope with a sprite that has no current animation.
    widget.update(0.5f);
    EXPECT_TRUE(widget.getSprite()->getCurrentAnimation().isNull());
}

}  // namespace
