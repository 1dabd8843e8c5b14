/*
 * Loads sprites from small XML texts and checks their playback events, animation selection, load
 * reports and drawn pixels. Playback moves only when a test calls update() with a time step, so
 * the moment at which a marker, wrap or end is due can be worked out by hand. Callbacks land in an
 * EventLog, which is compared after the steps have run. The drawing test sends sprites through a
 * SpriteBatch and reads the framebuffer, so it sets up blending, screen size and projection itself
 * before the first draw.
 */
#include "SpriteTestSupport.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "SceneGraph/Node.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Quendal;
using namespace SpriteTestSupport;
using TestSupport::GLTestContext;

namespace {

// Collects what the sprite reports. The callbacks deliver an untyped pointer, so a handler must be
// registered for the kind of report it casts to; the data is copied, so the checks do not depend
// on the pointer staying valid after the call.
struct EventLog {
    std::vector<SpriteCallbackParameters> events;
    std::vector<SpriteLoadedParameters> loads;

    void onEvent(void* data) { events.push_back(*static_cast<SpriteCallbackParameters*>(data)); }
    void onLoaded(void* data) { loads.push_back(*static_cast<SpriteLoadedParameters*>(data)); }
};

class SpriteTest : public SpriteFileTest {};

// Components within 2 of the expected colour (filtering and blending round).
bool near(uint32_t pixel, int r, int g, int b) {
    int got[3] = {int(pixel & 0xFF), int((pixel >> 8) & 0xFF), int((pixel >> 16) & 0xFF)};
    return std::abs(got[0] - r) <= 2 && std::abs(got[1] - g) <= 2 && std::abs(got[2] - b) <= 2;
}

}  // namespace

TEST_F(SpriteTest, EventsReachTheCallbackWithTheCurrentAnimation) {
    Sprite* sprite = loadSprite(animationXml("walk", "loop", "10", "<Frame name=\"red\" repeat=\"9\"/>") +
                                animationXml("fall", "once", "10", "<Frame name=\"green\" repeat=\"1\"/>"));
    EventLog log;
    sprite->setCallback(makeCallback(&log, &EventLog::onEvent));
    // The clock reads 0.3, 0.6 and 1.1 after the three updates: the second step passes the marker
    // at 0.5 and the third passes the end of the loop.
    sprite->getAnimation("walk")->addMarkerEvent(0.5f, 11);

    ASSERT_FALSE(sprite->playAnimation("walk").isNull());
    sprite->update(0.3f);   // nothing to report
    sprite->update(0.3f);   // marker at 0.5
    sprite->update(0.5f);   // wraps
    ASSERT_FALSE(sprite->playAnimation("fall", 0.0f, SpriteAnimation::PM_ONCE, 1).isNull());
    sprite->update(0.3f);   // reaches the end
    sprite->update(0.3f);   // nothing more
    // An unknown name returns null, adds no event and leaves "fall" as the current animation.
    EXPECT_TRUE(sprite->playAnimation("run").isNull());

    struct Expected {
        const char* animation;
        int event;
        int marker;
    };
    // In this table 1 comes from starting an animation, 32 from the marker, 8 from the wrap and 4
    // from reaching the end. The marker id is -1 for events that are not markers.
    const Expected expected[] = {{"walk", 1, -1}, {"walk", 32, 11}, {"walk", 8, -1}, {"fall", 1, -1}, {"fall", 4, -1}};
    ASSERT_EQ(log.events.size(), std::size(expected));
    for (size_t i = 0; i < log.events.size(); ++i) {
        EXPECT_EQ(log.events[i].sprite, sprite) << i;
        EXPECT_EQ(log.events[i].animation->getName(), expected[i].animation) << i;
        EXPECT_EQ(log.events[i].event, expected[i].event) << i;
        EXPECT_EQ(log.events[i].markerId, expected[i].marker) << i;
    }
    EXPECT_EQ(sprite->getCurrentAnimation()->getName(), "fall");
}

TEST_F(SpriteTest, FirstAnimationIsCurrentAndUnknownNamesChangeNothing) {
    Sprite* sprite = loadSprite(animationXml("b", "loop", "10", "<Frame name=\"red\"/>") +
                                animationXml("a", "loop", "10", "<Frame name=\"green\"/>"));
    // Loaded in file order: "b" came first.
    EXPECT_EQ(sprite->getCurrentAnimation()->getName(), "b");
    EXPECT_TRUE(sprite->setAnimation("zzz").isNull());
    EXPECT_EQ(sprite->getCurrentAnimation()->getName(), "b");
    // Selecting an animation does not start it, unlike playAnimation.
    EXPECT_EQ(sprite->setAnimation("a")->getName(), "a");
    EXPECT_FALSE(sprite->getCurrentAnimation()->isPlaying());
    EXPECT_EQ(sprite->getCurrentSize(), Vector2(4.0f, 4.0f));

    // A sprite without animations reports a zero size. The first animation added becomes current,
    // and adding another does not displace it.
    Sprite plain("plain", Vector2(), 0.0f, Vector2(1, 1), 0);
    EXPECT_EQ(plain.getCurrentSize(), Vector2());
    SharedPtr<SpriteAnimation> first(new SpriteAnimation());
    SharedPtr<SpriteAnimation> second(new SpriteAnimation("second", SharedPtr<Texture>(), Vector2(), Vector2(),
                                                          Vector2(3, 5)));
    plain.addAnimation(first);
    plain.addAnimation(second);
    EXPECT_EQ(plain.getCurrentAnimation(), first);
    EXPECT_EQ(plain.getAnimation("second")->getFrameSize(), Vector2(3.0f, 5.0f));
}

// Of the five animations, "noatlas", "zero" (0 fps) and "climb" (a path with "..") are refused,
// which leaves "good" and "lost". The load is still reported a single time with result 1.
TEST_F(SpriteTest, LoadsReportOnceEveryAnimationIsIn) {
    EventLog log;
    Sprite sprite("s", Vector2(), 0.0f, Vector2(1, 1), 0);
    testing::internal::CaptureStderr();
    std::string file = writeFile(
        "mixed.sprite",
        "<Sprite><Other/>" + animationXml("good", "loop", "10", "<Frame name=\"red\"/>") +
            "<Animation name=\"noatlas\" playbackMode=\"loop\" fps=\"10\" loopCount=\"1\" textureBasePath=\"x\"/>" +
            animationXml("zero", "loop", "0", "<Frame name=\"red\"/>") +
            animationXml("climb", "loop", "10", "<Frame name=\"red\"/>", "/../secret.xml") +
            animationXml("lost", "loop", "10", "<Frame name=\"red\"/>", "/Sprites/missing.xml") + "</Sprite>");
    sprite.loadFromXML(file, makeCallback(&log, &EventLog::onLoaded));
    std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(log.loads.size(), 1u);
    EXPECT_EQ(log.loads[0].result, 1);
    EXPECT_EQ(log.loads[0].sprite, &sprite);
    // Refused animations are logged and skipped; one whose atlas is missing is kept without frames.
    EXPECT_NE(errors.find("has no \"atlas\""), std::string::npos) << errors;
    EXPECT_EQ(sprite.getAnimations().size(), 2u);
    EXPECT_EQ(sprite.getAnimation("good")->getFrameCount(), 1);
    SharedPtr<SpriteAnimation> lost = sprite.getAnimation("lost");
    ASSERT_FALSE(lost.isNull());
    EXPECT_EQ(lost->getFrameCount(), 0);
    // An animation without frames can be played and updated; the update simply reports no event.
    lost->play(0.0f);
    int marker = -1;
    EXPECT_EQ(lost->update(0.5f, marker), 0);

    // Unreadable and rejected files.
    Sprite other("o", Vector2(), 0.0f, Vector2(1, 1), 0);
    other.loadFromXML(mDir + "/absent.sprite", makeCallback(&log, &EventLog::onLoaded));
    other.loadFromXML(writeFile("wrong.sprite", "<Skeleton/>"), makeCallback(&log, &EventLog::onLoaded));
    other.loadAnimationsFromXML(mDir + "/wrong.sprite");
    // The log grows from one entry to four over three calls, the last of which passes no callback
    // of its own. Result 1 also comes back for the absent file and the wrong root element, so it
    // does not show that animations were loaded; the empty list does.
    ASSERT_EQ(log.loads.size(), 4u);
    EXPECT_EQ(log.loads[1].result, 1);
    EXPECT_EQ(log.loads[2].result, 1);
    EXPECT_EQ(log.loads[3].result, 4);
    EXPECT_TRUE(other.getAnimations().empty());
}

TEST_F(SpriteTest, DrawsTheCurrentFrameAtItsWorldTransform) {
    GraphicsGL::getState();
    GraphicsGL::invalidateTextureBindings();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Vector2 savedScreen = ScreenCoord::sScreenSize;
    ScreenCoord::sScreenSize = Vector2(256, 256);
    SpriteBatch::setDefaultProjectionMatrix();

    Sprite* sprite = loadSprite(animationXml("show", "loop", "1", "<Frame name=\"red\"/><Frame name=\"green\"/>"));
    // A parent node carries the sprite: position (64, 64) and scale 16 put
    // the 4 x 4 frames on 64 x 64 squares.
    Node parent("parent", -1);
    parent.addChild(sprite);
    parent.setLocalPosition(Vector2(64.0f, 64.0f));
    parent.setLocalScale(Vector2(16.0f, 16.0f));
    sprite->playAnimation("show");

    Sprite* second = loadSprite(animationXml("show", "loop", "1", "<Frame name=\"red\"/><Frame name=\"green\"/>"));
    // Scale 8 makes the frame 32 x 32, and the offset moves its centre to (184, 176), so it covers
    // x 168 to 200 and y 160 to 192. The probe at y 195 is just below it.
    second->setLocalPosition(Vector2(176.0f, 160.0f));
    second->setLocalScale(Vector2(8.0f, 8.0f));
    second->mColor = Color(255, 128, 0, 255);
    second->playAnimation("show", 1.0f);  // the green frame, drawn offset by (1, 2) x 8

    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    sprite->draw(&batch);
    second->draw(&batch);
    // Hiding the sprite affects later draw() calls; the quad it has already recorded stays in the
    // batch, and the green probes below rely on that.
    second->mVisible = false;
    second->draw(&batch);  // invisible: adds nothing
    batch.flush();

    auto at = [](int x, int y) { return GLTestContext::readPixel(x, 255 - y); };
    EXPECT_TRUE(near(at(64, 64), 255, 0, 0));
    EXPECT_TRUE(near(at(40, 40), 255, 0, 0));
    EXPECT_TRUE(near(at(100, 64), 0, 0, 0));  // outside the 64 x 64 square
    // Green frame x (255, 128, 0): (0, 128, 0), centred at (176 + 8, 160 + 16).
    EXPECT_TRUE(near(at(184, 176), 0, 128, 0)) << std::hex << at(184, 176);
    EXPECT_TRUE(near(at(176, 160), 0, 128, 0));
    EXPECT_TRUE(near(at(184, 195), 0, 0, 0));

    // After a second of playback the first sprite shows its green frame.
    sprite->update(1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    sprite->draw(&batch);
    batch.flush();
    // The green frame's offset (1, 2) times scale 16 shifts the centre from (64, 64) to (80, 96).
    EXPECT_TRUE(near(at(64 + 16, 64 + 32), 0, 255, 0)) << std::hex << at(80, 96);
    // The parent is a local object, so the sprite is detached before that node is destroyed.
    parent.removeChild(sprite);
    ScreenCoord::sScreenSize = savedScreen;
}
