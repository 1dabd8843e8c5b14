/*
 * Exercises the scrolling menu backdrop at three levels: objects built and entered by hand,
 * screens pushed through the screen manager, and a real draw read back pixel by pixel. Most cases
 * set the storyline or the screen type first, call enter(), and then feed update() steps whose
 * total time is known, so that the scroll offset can be compared with a worked-out distance. The
 * file requests recorded by the base fixture show which layout was read. A second fixture adds a
 * sound manager on a loopback output for the menu music.
 */
#include "Flow/Screen_MenuBackground.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Quendal::ScreenManager;
using Quendal::Vector2;
using MenuScreenTest::props;
using Tovik::GameSettings;
using Tovik::Screen_MenuBackground;
using Tovik::ScreenTypes;

namespace {

const float kPi = 3.14159265f;

class MenuBackgroundTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        ScreenManager::addScreenLoader(Quendal::makeCallback(&buildBackdrop), 50);
    }

    // The game's loader lives in the menus library; this suite builds the
    // backdrop itself.
    static void buildBackdrop(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        // A request for another name leaves the request as it was, so this loader only answers for
        // the backdrop.
        if (request->name == Tovik::ST_MenuBackground) request->screen = new Screen_MenuBackground();
    }

    // Widget 10 comes from the layout, so this may only be called once enter() has loaded it. The
    // cast is unchecked: a layout whose widget 10 is not a label would break every offset read
    // here.
    static Quendal::Widget_Label* tiles(Screen_MenuBackground& backdrop) {
        return static_cast<Quendal::Widget_Label*>(backdrop.mWidgetManager->getWidget(10));
    }
    // The scroll is read from the corner of the label's background rectangle. The widget itself is
    // not what these tests watch.
    static Vector2 offset(Screen_MenuBackground& backdrop) { return tiles(backdrop)->mBGRect.UpperLeft; }

    // Sums the reads of all three layouts. A test that finds this equal to the reads of one layout
    // has shown that the other two were not touched, and zero means that no layout was read.
    int layoutReads() const {
        return asked(Screen_MenuBackground::kLayout) + asked(Screen_MenuBackground::kLayoutZorb) +
               asked(Screen_MenuBackground::kLayoutHub);
    }
};

TEST_F(MenuBackgroundTest, AScrollAskedForBeforeTheLayoutStartsWhenItArrivesWithTheLastValues) {
    Screen_MenuBackground backdrop;
    backdrop.animate(Vector2(1, 0), 1.0f, false);
    // Replaces the request above before any layout exists. The expected movement is that of (0, 3)
    // over 2 s, so a leftover of the first request would show as a change in X.
    backdrop.animate(Vector2(0, 3), 2.0f, true);
    EXPECT_TRUE(backdrop.mAnimationPending);
    backdrop.enter();
    EXPECT_FALSE(backdrop.mAnimationPending);
    const Vector2 start = offset(backdrop);
    // 150 steps of 1/60 s make 2.5 s, half a second more than the scroll lasts, so the offset has
    // come to rest when it is read.
    for (int i = 0; i < 150; ++i) backdrop.update(1.0f / 60.0f, true);
    // Eased out over 2 s along (0, 1) at the tiles' speed 2: 2 x 2 x 2 / pi.
    EXPECT_FLOAT_EQ(offset(backdrop).X, start.X);
    EXPECT_NEAR(offset(backdrop).Y - start.Y, 8.0f / kPi, 0.05f);

    // The same through the push's properties.
    push(Tovik::ST_MenuBackground, props({{"AnimateDirection", Vector2(-2, 0)}, {"AnimateDuration", 1.0f}}));
    mFrames.run(75);
    auto* pushed = top<Screen_MenuBackground>();
    ASSERT_NE(pushed, nullptr);
    // The start is taken from the backdrop built by hand above. That works because each new
    // backdrop begins at the same offset.
    EXPECT_NEAR(offset(*pushed).X - start.X, -4.0f / kPi, 0.05f);
    EXPECT_FLOAT_EQ(offset(*pushed).Y, start.Y);
}

TEST_F(MenuBackgroundTest, ADirectionOfZeroLengthNeverScrolls) {
    push(Tovik::ST_MenuBackground);
    mFrames.step();
    auto* backdrop = top<Screen_MenuBackground>();
    ASSERT_NE(backdrop, nullptr);
    const Vector2 start = offset(*backdrop);
    // A zero vector has no unit vector, and dividing by its length would put NaN into the offset.
    // The exact comparison below would fail on that as well as on the smallest movement.
    backdrop->animate(Vector2(0, 0), 1.0f, false);
    mFrames.run(70);
    EXPECT_EQ(offset(*backdrop), start);
}

TEST_F(MenuBackgroundTest, TheLayoutIsLoadedAgainOnlyWhenTheHubComesOrGoesToWorldSelect) {
    // Each row enters the same backdrop twice, first under one screen type and then under another.
    // The last two fields tell the hub's look from the world select's by one widget of each.
    struct Case {
        const char* name;
        int storyline;
        ScreenTypes before;
        ScreenTypes now;
        const char* reloaded;  // null: no reload
        bool hubCanopy;        // 11 shown
        bool band;             // 20 shown
    };
    const Case cases[] = {
        {"hub after challenges", 1000, Tovik::ST_Challenges, Tovik::ST_Hub, Screen_MenuBackground::kLayoutHub, true,
         false},
        {"hub after world select", 1001, Tovik::ST_WorldSelect, Tovik::ST_Hub, Screen_MenuBackground::kLayoutHub,
         true, false},
        {"world select after the hub", 1000, Tovik::ST_Hub, Tovik::ST_WorldSelect, Screen_MenuBackground::kLayout,
         false, true},
        {"world select after the hub, villain story", 1001, Tovik::ST_Hub, Tovik::ST_WorldSelect,
         Screen_MenuBackground::kLayoutZorb, false, true},
        {"level select after the hub", 1000, Tovik::ST_Hub, Tovik::ST_LevelSelect, nullptr, true, false},
        {"settings after the hub", 1000, Tovik::ST_Hub, Tovik::ST_Settings, nullptr, true, false},
        {"hub after the hub", 1000, Tovik::ST_Hub, Tovik::ST_Hub, nullptr, true, false},
        {"level select after world select", 1000, Tovik::ST_WorldSelect, Tovik::ST_LevelSelect, nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSettings::currentStoryline = c.storyline;
        Screen_MenuBackground backdrop;
        backdrop.setScreenType(c.before);
        backdrop.enter();
        // Forgets the reads of the first enter(), so that the counts below belong to the second
        // one alone.
        mFiles.mAsked.clear();
        backdrop.setScreenType(c.now);
        backdrop.enter();
        if (c.reloaded != nullptr) {
            EXPECT_GT(asked(c.reloaded), 0);
            // Equal sums rule out a detour through another layout, such as the hero's being read
            // before the villain's.
            EXPECT_EQ(layoutReads(), asked(c.reloaded)) << "that layout only";
        } else {
            EXPECT_EQ(layoutReads(), 0);
        }
        Quendal::Widget* canopy = backdrop.mWidgetManager->getWidget(11);
        Quendal::Widget* band = backdrop.mWidgetManager->getWidget(20);
        // The layouts need not contain both widgets, so a missing one counts as hidden.
        EXPECT_EQ(canopy != nullptr && canopy->mVisible, c.hubCanopy);
        EXPECT_EQ(band != nullptr && band->mVisible, c.band);
    }
}

TEST_F(MenuBackgroundTest, TheTilesSpeedUpAndSlowDownOrOnlySlowDown) {
    struct Case {
        bool easeOutOnly;
        float at;     // seconds into a 1 s scroll
        float speed;  // share of the tiles' full speed over the step that ends there
    };
    // The in and out curve is half a sine wave: 0, 1, 0 at the start, middle and end. The ease out
    // curve is a quarter of a cosine, so halfway it still runs at cos(pi / 4), about 0.71.
    const Case cases[] = {
        {false, 0.0f, 0.0f}, {false, 0.5f, 1.0f}, {false, 1.0f, 0.0f},
        {true, 0.0f, 1.0f},  {true, 0.5f, std::sqrt(0.5f)}, {true, 1.0f, 0.0f},
    };
    // 1/256 is exact in binary, so the steps add up without rounding and 0.5 s is exactly 128 of
    // them.
    const float dt = 1.0f / 256.0f;  // the times above are whole steps
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.easeOutOnly ? "ease out only" : "in and out") << " at " << c.at);
        Screen_MenuBackground backdrop;
        backdrop.enter();
        backdrop.animate(Vector2(3, 0), 1.0f, c.easeOutOnly);  // made unit length
        // Stops one step short so that the next update is the one measured. For 0.5 s that is 127
        // steps and then the 128th; for 0 s the maximum keeps the count at 0 and the very first
        // step is measured.
        const int before = std::max(0, int(c.at * 256.0f) - 1);
        for (int i = 0; i < before; ++i) backdrop.update(dt, true);
        const float x = offset(backdrop).X;
        backdrop.update(dt, true);
        // The tiled label scrolls at twice the base speed.
        EXPECT_NEAR((offset(backdrop).X - x) / dt / 2.0f, c.speed, 0.02f);
    }
}

class MenuBackgroundMusicTest : public MenuBackgroundTest {
protected:
    void SetUp() override {
        MenuBackgroundTest::SetUp();
        // The manager is taken down before the default output changes, and the init() that follows
        // brings up sound on the loopback output instead of a real device.
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
        ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
    }
    void TearDown() override {
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
        MenuBackgroundTest::TearDown();
    }
};

TEST_F(MenuBackgroundMusicTest, EachStorylinePlaysItsMenuMusicUnlessMusicPlays) {
    struct Case {
        int storyline;
        int group;  // -1: none
    };
    // Storyline 7 stands for one without menu music: nothing may start, and the group stays at -1.
    const Case cases[] = {{1000, 0}, {1001, 4}, {1002, 8}, {7, -1}};
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storyline);
        // Without this the music of the previous row would still be playing, and the backdrop
        // leaves playing music alone.
        sound->stopMusic();
        GameSettings::currentStoryline = c.storyline;
        Screen_MenuBackground backdrop;
        backdrop.enter();
        EXPECT_EQ(sound->mCurrentMusicGroup, c.group);
        EXPECT_EQ(sound->isMusicPlaying(), c.group >= 0);
    }

    // Music already playing is left alone, whatever the storyline.
    sound->stopMusic();
    ASSERT_TRUE(sound->playMusicFromGroup(0, false));
    // On silence this storyline would have started group 8, so a group still at 0 shows that the
    // backdrop held back.
    GameSettings::currentStoryline = 1002;
    Screen_MenuBackground backdrop;
    backdrop.enter();
    EXPECT_EQ(sound->mCurrentMusicGroup, 0);
}

TEST_F(MenuBackgroundTest, DrawsInEveryLayerPassButTheInterfacesOne) {
    if (!mFrames.hasGL()) GTEST_SKIP() << "no GL context";
    push(Tovik::ST_MenuBackground);
    mFrames.step();
    auto* backdrop = top<Screen_MenuBackground>();
    ASSERT_NE(backdrop, nullptr);
    const Vector2 middle(160, 240);
    for (int layer : {0, 1, 2, 3}) {
        SCOPED_TRACE(layer);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        backdrop->draw(layer);
        glFinish();
        // The plain layout's tiles are blue; the cleared screen is black.
        const uint32_t pixel = mFrames.pixelAt(middle);
        // The pixel holds red in its lowest byte, then green, blue and alpha. Opaque black is
        // therefore 0xff000000 and gives red 0, blue 0, alpha 255.
        const int red = int(pixel & 0xff), blue = int((pixel >> 16) & 0xff), alpha = int(pixel >> 24);
        const bool tiles = blue > 100 && blue > red + 40 && alpha == 255;
        EXPECT_EQ(tiles, layer != 1) << std::hex << pixel;
        if (layer == 1) {
            // In the skipped layer the colour must be exactly the cleared one, which also catches
            // a faint or half transparent draw that the blue test would let through.
            EXPECT_EQ(pixel, TestSupport::rgba(0, 0, 0, 255));
        }
    }
}

TEST_F(MenuBackgroundTest, TheBackKeyOnlyUsesUpTheScreensOneShotFlag) {
    push(Tovik::ST_MenuBackground);
    mFrames.step();
    backKey();
    mFrames.step();
    auto* backdrop = top<Screen_MenuBackground>();
    ASSERT_NE(backdrop, nullptr);
    // The key press sets the flag, yet the backdrop is still the one screen on the stack.
    EXPECT_TRUE(backdrop->mClosing);
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), std::vector<unsigned>{Tovik::ST_MenuBackground});
}

}  // namespace
