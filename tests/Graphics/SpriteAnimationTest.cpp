/*
 * Plays sprite animations loaded from small XML texts and checks time, frame and event after each
 * step. Most tests build a one-second animation with tenFrames, start it with play and feed
 * update, which returns an event code: 0 for nothing, 8 for a wrap or turn, 4 for the end and 32
 * for a marker. The rest check how modes, frame attributes and oversized numbers are read from the
 * file. Loading comes first in those, as the frames and limits are settled there.
 */
#include "SpriteTestSupport.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace SpriteTestSupport;

namespace {

class SpriteAnimationTest : public SpriteFileTest {
protected:
    // Ten red frames (one frame repeated) at 10 fps: length 1 s.
    SharedPtr<SpriteAnimation> tenFrames(const std::string& mode) {
        // The repeat counts extra copies, so 9 gives ten frames of 0.1 s each.
        Sprite* sprite = loadSprite(animationXml("a", mode, "10", "<Frame name=\"red\" repeat=\"9\"/>"));
        SharedPtr<SpriteAnimation> animation = sprite->getAnimation("a");
        EXPECT_FALSE(animation.isNull());
        return animation;
    }

    // One update call and the state expected right after it. Steps build on each other, since the
    // animation is not restarted between them.
    struct Step {
        float dt;
        int event;
        int frame;
        float time;
    };

    void run(SpriteAnimation& animation, const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            int marker = -1;
            EXPECT_EQ(animation.update(steps[i].dt, marker), steps[i].event) << "step " << i;
            EXPECT_EQ(animation.getCurrentFrameIndex(), steps[i].frame) << "step " << i;
            EXPECT_NEAR(animation.getCurrentTime(), steps[i].time, 1e-5f) << "step " << i;
        }
    }
};

}  // namespace

TEST_F(SpriteAnimationTest, LoopWrapsToTheStartWithALoopEvent) {
    SharedPtr<SpriteAnimation> animation = tenFrames("loop");
    ASSERT_EQ(animation->getFrameCount(), 10);
    EXPECT_FLOAT_EQ(animation->getLength(), 1.0f);
    animation->play(0.0f);
    // The frame is the time times 10, cut to a whole number: 0.25 gives 2. Reaching the full
    // length already wraps, so the last frame is left at exactly 1.0.
    run(*animation, {{0.25f, 0, 2, 0.25f}, {0.25f, 0, 5, 0.5f}, {0.25f, 0, 7, 0.75f}, {0.25f, 8, 0, 0.0f}});
    EXPECT_TRUE(animation->isPlaying());
}

TEST_F(SpriteAnimationTest, PingPongTurnsRoundAtBothEnds) {
    SharedPtr<SpriteAnimation> animation = tenFrames("PinPong");
    ASSERT_EQ(animation->mPlaybackMode, SpriteAnimation::PM_PINGPONG);
    animation->play(0.95f);
    // Adding 0.1 would give 1.05. The result fits the overshoot of 0.05 mirrored at the end plus
    // one more frame of 0.1, so 1 - 0.05 - 0.1 = 0.85.
    run(*animation, {{0.1f, 8, 8, 0.85f}});
    EXPECT_EQ(animation->getDirection(), -1);
    // The same happens at the start: 0.35 - 0.4 = -0.05 becomes 0.05 + 0.1 = 0.15, with the
    // direction positive again.
    run(*animation, {{0.5f, 0, 3, 0.35f}, {0.4f, 8, 1, 0.15f}});
    EXPECT_EQ(animation->getDirection(), 1);
}

TEST_F(SpriteAnimationTest, OnceReportsTheEndOnceAndHoldsTheLastFrame) {
    SharedPtr<SpriteAnimation> animation = tenFrames("once");
    animation->play(0.0f);
    // The time stops at the length, and the end event comes from that one step only.
    run(*animation, {{0.6f, 0, 6, 0.6f}, {0.6f, 4, 9, 1.0f}, {0.5f, 0, 9, 1.0f}});
    // Still playing after the end, so code waiting for the end has to watch for the event, not for
    // this flag.
    EXPECT_TRUE(animation->isPlaying());
    animation->stop();
    EXPECT_EQ(animation->getCurrentFrameIndex(), 0);
    EXPECT_EQ(animation->getCurrentTime(), 0.0f);
    EXPECT_EQ(animation->getLoopsRemaining(), 3);
    // Stopped: updates do nothing.
    run(*animation, {{0.3f, 0, 0, 0.0f}});
}

TEST_F(SpriteAnimationTest, AStepLandingOnZeroCountsAsWrapping) {
    SharedPtr<SpriteAnimation> loop = tenFrames("loop");
    loop->play(0.0f);
    // A step of zero from time 0 takes the wrap path and ends on the last frame. In once mode
    // below the time moves the same way but no event is reported.
    run(*loop, {{0.0f, 8, 9, 1.0f}});
    SharedPtr<SpriteAnimation> once = tenFrames("once");
    once->play(0.0f);
    run(*once, {{0.0f, 0, 9, 1.0f}});
}

TEST_F(SpriteAnimationTest, MarkersReplaceTheStepEventOncePerCycle) {
    // Each case makes a single step of 0.2 from stepFrom, with one marker placed at markerTime.
    struct Case {
        float markerTime;
        float stepFrom;
        int expected;
    };
    const Case cases[] = {
        {0.05f, 0.9f, 32},  // reached right after the wrap: reported instead of the loop
        {0.95f, 0.9f, 8},   // passed before the wrap in this step: the cursor went back first
        {0.3f, 0.0f, 0},    // not reached by a step to 0.2
        {0.15f, 0.0f, 32},
    };
    for (const Case& c : cases) {
        SharedPtr<SpriteAnimation> animation = tenFrames("loop");
        animation->addMarkerEvent(c.markerTime, 7);
        animation->play(c.stepFrom);
        int marker = -1;
        EXPECT_EQ(animation->update(0.2f, marker), c.expected) << c.markerTime;
        // The marker number is written only together with event 32; otherwise the caller's value
        // stays.
        EXPECT_EQ(marker, c.expected == 32 ? 7 : -1) << c.markerTime;
    }
    // Two markers passed in one step: one per step, the next on the following step.
    SharedPtr<SpriteAnimation> animation = tenFrames("loop");
    animation->addMarkerEvent(0.1f, 1);
    animation->addMarkerEvent(0.2f, 2);
    animation->addMarkerEvent(0.2f, 3);  // replaces 2
    animation->play(0.0f);
    int marker = -1;
    // The step to 0.25 passes both markers but reports only the earlier one.
    EXPECT_EQ(animation->update(0.25f, marker), 32);
    EXPECT_EQ(marker, 1);
    // The second marker at 0.2 was passed in the step before and has been waiting. It reports 3,
    // and the 0 after that shows that the replaced 2 is gone.
    EXPECT_EQ(animation->update(0.01f, marker), 32);
    EXPECT_EQ(marker, 3);
    EXPECT_EQ(animation->update(0.01f, marker), 0);
}

TEST_F(SpriteAnimationTest, PlayOffsetPicksTheFrameWithATolerance) {
    SharedPtr<SpriteAnimation> animation = tenFrames("loop");
    struct Case {
        float offset;
        int frame;
    };
    // Offsets are turned into frames with a little slack: 0.29995 * 10 = 2.9995 counts as 3, while
    // 2.99 stays 2. An offset past the length picks the last frame.
    const Case cases[] = {{0.299f, 2}, {0.29995f, 3}, {0.0f, 0}, {0.05f, 0}, {5.0f, 9}};
    for (const Case& c : cases) {
        animation->play(c.offset);
        EXPECT_EQ(animation->getCurrentFrameIndex(), c.frame) << c.offset;
    }
    // The longer form of play overrides the mode and the loop count for this animation.
    animation->play(0.5f, SpriteAnimation::PM_ONCE, 2);
    EXPECT_EQ(animation->mPlaybackMode, SpriteAnimation::PM_ONCE);
    EXPECT_EQ(animation->getLoopsRemaining(), 2);
}

TEST_F(SpriteAnimationTest, PlaybackModeNamesAreParsedAsWritten) {
    struct Case {
        const char* text;
        SpriteAnimation::PlaybackMode mode;
    };
    // Only certain spellings are recognised, and capitals matter for some of them: "pingpongs"
    // matches but "PingPongs" does not. Everything else falls back to playing once.
    const Case cases[] = {
        {"loop", SpriteAnimation::PM_LOOP},         {"LOOPS", SpriteAnimation::PM_LOOP},
        {"pinpong", SpriteAnimation::PM_PINGPONG},  {"PINPONG", SpriteAnimation::PM_PINGPONG},
        {"pingpongs", SpriteAnimation::PM_PINGPONG}, {"PingPongs", SpriteAnimation::PM_ONCE},
        {"pingpong", SpriteAnimation::PM_ONCE},     {"once", SpriteAnimation::PM_ONCE},
        {"", SpriteAnimation::PM_ONCE},
    };
    for (const Case& c : cases) EXPECT_EQ(SpriteAnimation::_parsePlaybackMode(c.text), c.mode) << c.text;
}

TEST_F(SpriteAnimationTest, FramesTakeTheirAtlasImagesAndFileAttributes) {
    Sprite* sprite = loadSprite(animationXml(
        "a", "loop", "4",
        "<Frame name=\"red\" offset=\"2 3\" scale=\"2 0.5\" angleDeg=\"90\" angleRad=\"3\"/>"
        "<Frame name=\"green\" color=\"255 128 0\" alphaPercent=\"0.5\" angleRad=\"0.25\"/>"
        "<Frame/>"));
    SharedPtr<SpriteAnimation> animation = sprite->getAnimation("a");
    // The frame without a name is dropped, leaving two, which at 4 fps last 0.5 s.
    ASSERT_EQ(animation->getFrameCount(), 2);
    const auto& frames = animation->getFrames();
    // The scale of 2 and 0.5 is applied to an atlas image of 4 x 4.
    EXPECT_EQ(frames[0].size, Vector2(8.0f, 2.0f));
    EXPECT_EQ(frames[0].offset, Vector2(2.0f, 3.0f));
    // The angle in degrees wins when both are given; the second frame shows radians used alone.
    EXPECT_NEAR(frames[0].angle, 1.5707963f, 1e-6f);
    EXPECT_EQ(frames[0].color, Color::White);
    EXPECT_EQ(frames[1].offset, Vector2(1.0f, 2.0f));  // the atlas entry's draw offset
    EXPECT_FLOAT_EQ(frames[1].angle, 0.25f);
    // The alphaPercent value is a plain factor, not a percentage, and it scales all four channels:
    // 255 * 0.5 is cut to 127.
    EXPECT_EQ(frames[1].color, Color(127, 64, 0, 127));
    EXPECT_FLOAT_EQ(animation->getLength(), 0.5f);
    EXPECT_EQ(animation->getLoopCount(), 3);
    EXPECT_FALSE(animation->getTexture().isNull());

    // Projection: the frame offset turns with the sprite and scales with it.
    Vector2 position;
    float angle = 0.0f;
    Vector2 size;
    Rect uv;
    animation->projectCurrentFrame(Vector2(10.0f, 10.0f), 1.5707963f, Vector2(2.0f, 2.0f), position, angle, size, uv,
                                   false);
    // The offset (2, 3) is doubled to (4, 6), turned by 90 degrees to (-6, 4) and added to (10,
    // 10), giving (4, 14).
    EXPECT_NEAR(position.X, 4.0f, 1e-5f);
    EXPECT_NEAR(position.Y, 14.0f, 1e-5f);
    EXPECT_NEAR(angle, 3.1415926f, 1e-6f);
    EXPECT_EQ(size, Vector2(16.0f, 4.0f));
    EXPECT_NEAR(uv.Size.X, 0.5f, 1e-6f);
    animation->projectCurrentFrame(Vector2(), 0.5f, Vector2(1.0f, 1.0f), position, angle, size, uv, true);
    // With the last argument true the frame's own angle is subtracted from the sprite's, not
    // added.
    EXPECT_NEAR(angle, 0.5f - 1.5707963f, 1e-6f);
}

// Numbers past any real content are clamped where they are read, with a log
// line: the frame count, the frame rate and the colour factor.
TEST_F(SpriteAnimationTest, HugeRepeatFpsAndAlphaPercentAreClamped) {
    struct Case {
        const char* label;
        const char* fps;
        std::string frames;
        int frameCount;
        float framesPerSecond;
        Color color;  // of the first frame
        const char* log;
    };
    // A repeat of 4094 makes 4095 red frames, so only one of the four green ones fits below 4096
    // and the message names the green frame. For colours the factor is applied first and each
    // channel then clamped, so 0 stays 0 while 1 and 2 reach 255. A factor that is not a number is
    // ignored and the colour is kept.
    const Case cases[] = {
        {.label = "repeat", .fps = "10", .frames = "<Frame name=\"red\" repeat=\"5000\"/><Frame name=\"green\"/>",
         .frameCount = 4096, .framesPerSecond = 10.0f, .color = Color::White, .log = "past 4096 frames, clamped"},
        {.label = "repeat within the limit", .fps = "10", .frames = "<Frame name=\"red\" repeat=\"4094\"/><Frame name=\"green\" repeat=\"3\"/>",
         .frameCount = 4096, .framesPerSecond = 10.0f, .color = Color::White, .log = "frames/green] repeated past"},
        {.label = "fps", .fps = "1e30", .frames = "<Frame name=\"red\"/>", .frameCount = 1,
         .framesPerSecond = 1000.0f, .color = Color::White, .log = "fps [1e30] above 1000, clamped"},
        {.label = "fps infinite", .fps = "inf", .frames = "<Frame name=\"red\"/>", .frameCount = 1,
         .framesPerSecond = 1000.0f, .color = Color::White, .log = "clamped"},
        {.label = "alpha huge", .fps = "10", .frames = "<Frame name=\"red\" color=\"0 1 2\" alphaPercent=\"1e30\"/>",
         .frameCount = 1, .framesPerSecond = 10.0f, .color = Color(0, 255, 255, 255), .log = ""},
        {.label = "alpha negative", .fps = "10", .frames = "<Frame name=\"red\" alphaPercent=\"-1e30\"/>",
         .frameCount = 1, .framesPerSecond = 10.0f, .color = Color(0, 0, 0, 0), .log = ""},
        {.label = "alpha not a number", .fps = "10", .frames = "<Frame name=\"red\" color=\"9 8 7\" alphaPercent=\"nan\"/>",
         .frameCount = 1, .framesPerSecond = 10.0f, .color = Color(9, 8, 7, 255), .log = "alphaPercent [nan] ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the loading is captured, since the limits are applied while the file is read.
        testing::internal::CaptureStderr();
        Sprite* sprite = loadSprite(animationXml("a", "loop", c.fps, c.frames));
        const std::string log = testing::internal::GetCapturedStderr();
        SharedPtr<SpriteAnimation> animation = sprite->getAnimation("a");
        ASSERT_FALSE(animation.isNull());
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        EXPECT_EQ(animation->getFrameCount(), c.frameCount);
        EXPECT_FLOAT_EQ(animation->getFramesPerSecond(), c.framesPerSecond);
        EXPECT_EQ(animation->getFrames()[0].color, c.color);
        // Every time maps to a frame that exists.
        animation->play(1e9f);
        int marker = -1;
        // One frame at 1000 fps lasts just 0.001 s, so this step spans a huge number of loops and
        // the index must still stay below the frame count.
        animation->update(1e9f, marker);
        EXPECT_LT(animation->getCurrentFrameIndex(), c.frameCount);
    }
}
