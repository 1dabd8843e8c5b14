/*
 * Drives a fade with fixed time steps and checks the phase, the cover colour and the caption's
 * alpha after each one, then draws the cover and reads pixels back. The clock tests look only at
 * the values that update leaves behind. The drawing test starts from a white screen, since a black
 * cover shows its strength only against something lighter.
 */
#include "ScreenManagement/Transition_Fade.h"

#include "TransitionTestSupport.h"

#include <gtest/gtest.h>

using namespace Quendal;
using TransitionTest::keys;

namespace {

class Transition_FadeTest : public TransitionTest::KindTest {};
class Transition_FadeGLTest : public TransitionTest::KindGLTest {};

// A 0.5 s fade in steps of 1/16 s: linear in, the covered frame, the report,
// linear out; a caption fades in and out with the cover.
TEST_F(Transition_FadeTest, CoverAndCaptionFollowTheClock) {
    struct Step {
        unsigned phase;
        int alpha;
        int captionAlpha;
    };
    const Step steps[] = {
        {.phase = 1, .alpha = 63, .captionAlpha = 63},    // 0.0625
        {.phase = 1, .alpha = 127, .captionAlpha = 127},  // 0.125: 255 x 0.5, truncated
        {.phase = 1, .alpha = 191, .captionAlpha = 191},  // 0.1875
        {.phase = 1, .alpha = 255, .captionAlpha = 255},  // 0.25: the covered frame
        {.phase = 2, .alpha = 255, .captionAlpha = 255},  // 0.3125: the report
        {.phase = 3, .alpha = 128, .captionAlpha = 128},  // 0.375
        {.phase = 3, .alpha = 64, .captionAlpha = 64},    // 0.4375
        {.phase = 4, .alpha = 0, .captionAlpha = 64},     // 0.5: the caption keeps its last colour
    };
    Transition_Fade fade;
    fade.setup(0.5f, keys({{"fontName", Property("not loaded")}, {"fontColor", Property(Color(255, 200, 0, 255))}}));
    // The key's alpha of 255 is the level the caption reaches under full cover; setup starts it at
    // 0.
    EXPECT_EQ(0, fade.mCurrentFontColor.a);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        // 1/16 has an exact binary form, so four steps add up to exactly 0.25 and eight to 0.5,
        // and no phase change slips by a frame through rounding.
        EXPECT_EQ(steps[i].phase, fade.update(0.0625f));
        EXPECT_EQ(Color(0, 0, 0, steps[i].alpha), fade.mCurrentColor);
        EXPECT_EQ(steps[i].captionAlpha, fade.mCurrentFontColor.a);
    }
}

TEST_F(Transition_FadeTest, ColourKeysDoNotChangeTheFadesBlack) {
    Transition_Fade fade;
    fade.setup(0.5f, keys({{"color", Property(Color(255, 0, 0, 255))}}));
    fade.update(0.25f);
    EXPECT_EQ(Color(0, 0, 0, 255), fade.mCurrentColor);
}

TEST_F(Transition_FadeGLTest, TheQuadDarkensTheScreenByItsAlpha) {
    Transition_Fade fade;
    fade.setup(0.5f);
    fade.update(0.125f);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fade.draw();
    // Premultiplied: white x (1 - 127 / 255).
    EXPECT_NEAR(128, red(at(128, 128)), 1);
    EXPECT_NEAR(128, red(at(2, 253)), 1);

    // The clock reaches 0.25 s here. No clear is needed, because an opaque cover hides the earlier
    // drawing.
    fade.update(0.125f);
    fade.draw();
    EXPECT_EQ(TestSupport::rgba(0, 0, 0, 255), at(128, 128));
}

}  // namespace
