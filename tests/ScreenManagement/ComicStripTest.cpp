#include "ScreenManagement/ComicStrip.h"

#include "Graphics/Camera.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "ScreenManagement/Transition_Fade.h"

#include "Sound/SoundManagerFixture.h"
#include "TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Quendal;
using TransitionTest::keys;

namespace {

class ComicStripTest : public TransitionTest::KindTest {
protected:
    // Updates of dt until the strip reports its end, noting when each panel
    // came; the strip's clock when it ended.
    static float runToEnd(ComicStrip& strip, float dt, std::vector<float>& panelStarts) {
        float time = 0.0f;
        int shown = 0;
        while (time < 60.0f) {
            time += dt;
            const bool ended = strip.update(dt);
            if (strip.mNextPanel != shown) panelStarts.push_back(time);
            shown = strip.mNextPanel;
            if (ended) return time;
        }
        return time;
    }
};

TEST_F(ComicStripTest, PanelsWithoutKeysPanForFiveSecondsEach) {
    ComicStrip strip;
    strip.addPanel(SharedPtr<Texture>(), PropertyList());
    strip.addPanel(SharedPtr<Texture>(), PropertyList());
    EXPECT_EQ(Vector2(480, 0), strip.mPositions[1]);
    EXPECT_EQ(-1, strip.mTransitionIds[0]);
    std::vector<float> starts;
    const float end = runToEnd(strip, 0.1f, starts);
    ASSERT_EQ(2u, starts.size());
    EXPECT_NEAR(0.1f, starts[0], 1e-4f);
    EXPECT_GT(starts[1], 5.0f);
    EXPECT_LT(starts[1], 5.5f);
    EXPECT_GT(end, starts[1] + 5.0f);
    EXPECT_LT(end, starts[1] + 5.5f);
    EXPECT_EQ(Vector2(480, 0), strip.mCamera->getPosition());
}

TEST_F(ComicStripTest, ATapSkipsThePanButIsIgnoredUnderATransition) {
    ComicStrip strip;
    strip.addPanel(SharedPtr<Texture>(), PropertyList());
    strip.addPanel(SharedPtr<Texture>(), keys({{"Transition", Property(1)}}));
    strip.addPanel(SharedPtr<Texture>(), keys({{"StartRect", Property(Rect(10, 20, 100, 150))}}));
    for (int i = 0; i < 3; ++i) strip.update(0.1f);
    ASSERT_EQ(1, strip.mNextPanel);

    // No transition: straight to the next panel's start framing.
    EXPECT_TRUE(strip.handleTouch());
    EXPECT_EQ(2, strip.mNextPanel);
    EXPECT_EQ(Vector2(480, 0), strip.mCamera->getPosition());
    strip.update(0.1f);

    // Panel 1 leaves through a fade; taps under it are ignored.
    EXPECT_TRUE(strip.handleTouch());
    ASSERT_NE(nullptr, dynamic_cast<Transition_Fade*>(strip.mTransition));
    EXPECT_EQ(2, strip.mNextPanel);
    EXPECT_FALSE(strip.handleTouch());
    EXPECT_EQ(2, strip.mNextPanel);
    while (strip.mNextPanel == 2) strip.update(0.1f);
    EXPECT_EQ(Vector2(800 + 10, 20), strip.mCamera->getPosition());
    EXPECT_EQ(Vector2(100, 150), strip.mCamera->getSize());

    // The last panel, still panning, has nowhere to go.
    EXPECT_FALSE(strip.handleTouch());
    EXPECT_EQ(3, strip.mNextPanel);
}

// The next panel comes under full cover after half the fade plus its covered
// frame, and the fade clears over the rest.
TEST_F(ComicStripTest, APanelLeavesThroughItsTransition) {
    ComicStrip strip;
    strip.addPanel(SharedPtr<Texture>(), keys({{"Duration", Property(1.0f)},
                                               {"Transition", Property(1)},
                                               {"TransitionLength", Property(1.5f)}}));
    strip.addPanel(SharedPtr<Texture>(), PropertyList());
    const float dt = 0.05f;
    float time = 0.0f;
    float fadeStarted = -1.0f;
    while (strip.mNextPanel < 2 && time < 5.0f) {
        time += dt;
        strip.update(dt);
        if (fadeStarted < 0.0f && strip.mTransition != nullptr) fadeStarted = time;
    }
    ASSERT_GT(fadeStarted, 1.0f);
    ASSERT_EQ(2, strip.mNextPanel);
    const Transition_Fade* fade = dynamic_cast<Transition_Fade*>(strip.mTransition);
    ASSERT_NE(nullptr, fade);
    EXPECT_EQ(1.5f, fade->mDuration);
    EXPECT_NEAR(0.75f + dt, fade->mElapsed, 1e-4f);
    EXPECT_EQ(255, fade->mCurrentColor.a);
    EXPECT_NEAR(fadeStarted + 0.75f, time, 1e-4f);
    while (strip.mTransition != nullptr && time < 5.0f) {
        time += dt;
        strip.update(dt);
    }
    // The fade was first updated in the frame that made it.
    EXPECT_NEAR(fadeStarted + 1.5f - dt, time, dt + 1e-4f);
}

TEST_F(ComicStripTest, TransitionIdsTheEngineDoesNotKnowAdvanceAtOnce) {
    ComicStrip strip;
    strip.addPanel(SharedPtr<Texture>(), keys({{"Duration", Property(0.2f)}, {"Transition", Property(6)}}));
    strip.addPanel(SharedPtr<Texture>(), PropertyList());
    std::vector<float> starts;
    runToEnd(strip, 0.1f, starts);
    EXPECT_EQ(2u, starts.size());
    EXPECT_EQ(nullptr, strip.mTransition);
}

// Shakes fire once, at their delay; kinds other than 1 and 2 never do.
TEST_F(ComicStripTest, ThePanelShakesTheCameraOnceAtItsDelay) {
    struct Case {
        const char* name;
        int kind;
        float delay;
        bool shakes;
    };
    const Case cases[] = {
        {.name = "at the start", .kind = 2, .delay = 0.0f, .shakes = true},
        {.name = "a second in", .kind = 1, .delay = 1.0f, .shakes = true},
        {.name = "an unknown kind", .kind = 3, .delay = 0.0f, .shakes = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComicStrip strip;
        // A pan too short to move the camera much after a shake at the start.
        strip.addPanel(SharedPtr<Texture>(), keys({{"CameraShake", Property(c.kind)},
                                                   {"CameraShakeDelay", Property(c.delay)},
                                                   {"Duration", Property(0.01f)}}));
        // A half shake leaves the camera off its place: count the updates
        // that move it.
        float first = -1.0f;
        float last = -1.0f;
        // The first update puts the camera on the panel.
        strip.update(0.0f);
        float y = strip.mCamera->getPosition().Y;
        EXPECT_EQ(0.0f, y);
        for (int i = 0; i < 60; ++i) {
            strip.update(0.05f);
            if (std::fabs(strip.mCamera->getPosition().Y - y) < 1e-5f) continue;
            y = strip.mCamera->getPosition().Y;
            if (first < 0.0f) first = strip.mPanelTime;
            last = strip.mPanelTime;
        }
        EXPECT_EQ(0, strip.mShakeKinds[0]);
        if (!c.shakes) {
            EXPECT_LT(first, 0.0f);
            continue;
        }
        EXPECT_GE(first, c.delay);
        EXPECT_LE(first, c.delay + 0.1f);
        EXPECT_LE(last, first + 0.5f + 0.05f);
    }
}

// Each sound group plays its own tone, heard on the loopback output.
class ComicStripSoundTest : public SoundTestSupport::SoundManagerTest {
protected:
    void SetUp() override {
        SoundManagerTest::SetUp();
        const struct {
            int group;
            float hz;
        } tones[] = {{3, 500}, {4, 1000}, {5, 1500}, {6, 2000}};
        std::string list = "<SoundList>";
        for (const auto& tone : tones) {
            SoundTestSupport::ToneShape shape;
            shape.frequency = tone.hz;
            shape.seconds = 0.05f;
            const std::string name = "g" + std::to_string(tone.group) + ".wav";
            ASSERT_TRUE(SoundTestSupport::writeToneFile(mDir / name, shape));
            list += "<Group id=\"" + std::to_string(tone.group) + "\"><Sound filename=\"@/" + name + "\"/></Group>";
        }
        ASSERT_TRUE(initWith(list + "</SoundList>"));
        Logger::mMinimalSeverityToLog = Logger::SEV_FATAL + 1;
    }

    // The tone the last update started, to the nearest 500 Hz; 0 for silence.
    int heard() {
        const std::vector<float> out = render(0.1);
        if (SoundTestSupport::rms(out, 0) < 0.02) return 0;
        return int(std::lround(SoundTestSupport::toneFrequency(out, 0, kMixRate) / 500.0)) * 500;
    }

    TransitionTest::KindScope mScope{Vector2(320, 480)};
};

TEST_F(ComicStripSoundTest, SoundsStartOnePerUpdateInOrderAtTheirDelays) {
    ComicStrip strip;
    strip.addPanel(SharedPtr<Texture>(), keys({{"SoundIndex0", Property(3)},
                                               {"SoundDelay0", Property(0.5f)},
                                               {"SoundIndex1", Property(4)},
                                               {"SoundDelay1", Property(0.5f)}}));
    std::vector<int> tones;
    for (int i = 0; i < 6; ++i) {
        strip.update(0.25f);
        tones.push_back(heard());
    }
    // Shown in the first update; 0.5 s reached in the third.
    EXPECT_EQ((std::vector<int>{0, 0, 500, 1000, 0, 0}), tones);
}

TEST_F(ComicStripSoundTest, AThirdPanelsSoundsComeAfterThoseOfTheFirstTwo) {
    ComicStrip strip;
    strip.addPanel(SharedPtr<Texture>(), keys({{"SoundIndex0", Property(3)}}));
    strip.addPanel(SharedPtr<Texture>(), keys({{"SoundIndex0", Property(4)}, {"SoundIndex1", Property(5)}}));
    // A delay without its index ends the list.
    strip.addPanel(SharedPtr<Texture>(), keys({{"SoundIndex0", Property(6)}, {"SoundDelay1", Property(0.1f)}}));
    EXPECT_EQ((std::vector<int>{3, 4, 5, 6}), strip.mSoundIndices);
    EXPECT_EQ((std::vector<int>{1, 2, 1}), strip.mSoundCounts);
    std::vector<int> tones;
    for (int panel = 0; panel < 3; ++panel) {
        if (panel > 0) strip.handleTouch();
        for (int i = 0; i < 3; ++i) {
            strip.update(0.1f);
            tones.push_back(heard());
        }
    }
    EXPECT_EQ(3, strip.mFirstSound);
    EXPECT_EQ((std::vector<int>{500, 0, 0, 1000, 1500, 0, 2000, 0, 0}), tones);
}

class ComicStripGLTest : public TransitionTest::KindGLTest {
protected:
    static SharedPtr<Texture> solid(const char* name, Color color) {
        return static_pointer_cast<Texture>(createProgrammaticSolidColorTexture2D(name, 8, 8, color, TIMC_R8G8B8A8));
    }
    void draw(ComicStrip& strip) {
        glClear(GL_COLOR_BUFFER_BIT);
        // The comic screen's blending.
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        strip.draw(mBatch);
        mBatch.flush();
    }
    SpriteBatch mBatch;
};

// Panels lie side by side a screen apart: a framing half a screen to the
// right shows half of each; a transition draws over them.
TEST_F(ComicStripGLTest, PanelsLieSideBySideUnderTheStripsCamera) {
    const uint32_t red = TestSupport::rgba(255, 0, 0, 255);
    const uint32_t green = TestSupport::rgba(0, 255, 0, 255);
    ComicStrip strip;
    strip.addPanel(solid("comic_red", Color(255, 0, 0, 255)),
                   keys({{"StartRect", Property(Rect(128, 0, 256, 256))},
                         {"Transition", Property(1)},
                         {"TransitionLength", Property(0.5f)}}));
    strip.addPanel(solid("comic_green", Color(0, 255, 0, 255)), PropertyList());
    strip.update(0.0f);
    draw(strip);
    EXPECT_EQ(red, at(64, 64));
    EXPECT_EQ(green, at(192, 200));

    strip.handleTouch();
    strip.update(0.25f);  // the fade's covered frame
    draw(strip);
    EXPECT_EQ(TestSupport::rgba(0, 0, 0, 255), at(64, 64));
    EXPECT_EQ(TestSupport::rgba(0, 0, 0, 255), at(192, 200));

    while (strip.mTransition != nullptr) strip.update(0.05f);
    draw(strip);
    EXPECT_EQ(green, at(64, 64));
    EXPECT_EQ(green, at(192, 200));
}

}  // namespace
