#include "Transitions/Transition_Gadget.h"

#include "Graphics/GUI/LayoutTestSupport.h"
#include "Graphics/Textures/PngWriter.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_Fade.h"
#include "Transitions/CustomTransitionLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Quendal::Property;
using Quendal::PropertyList;
using Quendal::Vector2;
using Tovik::Transition_Gadget;

namespace {

// The order matters: SetUp gives out colours by index, and index 4 is the long top arm with two
// colours.
const char* const kSegmentTextures[] = {
    "/Tovik/Textures/ui_orb_icon_secret.png",  "/Tovik/Textures/ui_orb_top.png",
    "/Tovik/Textures/ui_orb_bottom.png",       "/Tovik/Textures/ui_orb_arm.png",
    "/Tovik/Textures/ui_orb_arm_top_2_left.png", "/Tovik/Textures/ui_orb_arm_bottom_2_left.png",
};

// An 8 x 8 PNG, its left half one colour and its right half another.
std::string halves(uint16_t left[3], uint16_t right[3]) {
    // Filled row by row with four bytes to a pixel, 256 bytes in all. The picture only points at
    // this buffer, so it has to live until the PNG is written.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint16_t* c = x < 4 ? left : right;
            pixels.insert(pixels.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255});
        }
    }
    Quendal::PngWriter::Picture image;
    image.pixels = pixels.data();
    image.width = 8;
    image.height = 8;
    std::vector<uint8_t> bytes;
    // An EXPECT, because googletest's ASSERT macros can't be used in a function that returns a
    // value.
    EXPECT_TRUE(Quendal::PngWriter::writeMemory(image, bytes));
    return std::string(bytes.begin(), bytes.end());
}

std::string solid(uint16_t r, uint16_t g, uint16_t b) {
    uint16_t c[3] = {r, g, b};
    return halves(c, c);
}

// Holds the open flag alone, so the gadget uses its defaults for the rest.
PropertyList openProps(int open) {
    PropertyList properties;
    properties.setValueForKey(Transition_Gadget::tk_open, Property(open));
    return properties;
}

// The segments in solid colours served from memory (the long top arms magenta
// on their left, cyan on their right), on a 256 x 256 point screen whose
// points are the test framebuffer's pixels.
class GadgetTest : public LayoutTest::LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it must be asked
        // for here before going on.
        if (HasFatalFailure()) return;
        // Segment positions follow from this height, and the viewport of the same size makes one
        // point one pixel.
        Quendal::ScreenCoord::sScreenSize = Vector2(256, 256);
        Quendal::GraphicsGL::setViewport(0, 0, 256, 256);
        uint16_t magenta[3] = {255, 0, 255}, cyan[3] = {0, 255, 255};
        mFiles.mFiles[kSegmentTextures[0]] = solid(255, 0, 0);
        mFiles.mFiles[kSegmentTextures[1]] = solid(0, 255, 0);
        mFiles.mFiles[kSegmentTextures[2]] = solid(0, 0, 255);
        mFiles.mFiles[kSegmentTextures[3]] = solid(255, 255, 0);
        mFiles.mFiles[kSegmentTextures[4]] = halves(magenta, cyan);
        mFiles.mFiles[kSegmentTextures[5]] = solid(128, 128, 128);
        // Clears these names so that the gadget loads the pictures set above and not textures kept
        // from an earlier test. TearDown does the same, to keep the plain colours from later
        // tests.
        for (const char* name : kSegmentTextures) Quendal::TextureManager::getManager()->clearTexture(name);
    }
    void TearDown() override {
        for (const char* name : kSegmentTextures) Quendal::TextureManager::getManager()->clearTexture(name);
        LayoutFixture::TearDown();
    }
};

TEST_F(GadgetTest, PhasesCoverThenCoveredOnceThenUncoverUntilLengthAndPause) {
    Transition_Gadget gadget;
    PropertyList properties;
    properties.setValueForKey("pauseLength", Property(0.5f));
    gadget.setup(1.0f, properties);
    // 0.25 steps add up exactly: covered at 0.5, done at 1.0 + 0.5.
    const unsigned expected[] = {1, 2, 3, 3, 3, 4};
    // Elapsed time runs 0.25, 0.5, 0.75, 1.0, 1.25, 1.5. Phase 2 comes back once, at 0.5, and the
    // pause holds phase 3 beyond the length of 1.0.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gadget.update(0.25f), expected[i]);
    }
    EXPECT_EQ(gadget.mCurrentPoint.Y, gadget.mEndPoint.Y) << "done snaps the point to its end";
    EXPECT_EQ(gadget.mEndPoint.Y, -1.5f * 256.0f);

    Transition_Gadget jump;
    jump.setup(1.0f, PropertyList());
    EXPECT_EQ(jump.update(3.0f), 2u) << "covered is reported even when a frame leaps past the end";
    // Time is already past the end, so a step of zero is enough to be done, and phase 3 is
    // skipped.
    EXPECT_EQ(jump.update(0.0f), 4u);
}

TEST_F(GadgetTest, SegmentsStandInTwoRowsOrMeetAtMidHeightWhenOpen) {
    struct Case {
        const char* name;
        int open;
        float topRow, bottomRow;
    };
    // With a height of 256 the closed rows stand at 12.8 and 243.2, and the open ones both at 128.
    const Case cases[] = {
        {.name = "closed", .open = 0, .topRow = 0.05f * 256, .bottomRow = 0.95f * 256},
        {.name = "open", .open = 1, .topRow = 128, .bottomRow = 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transition_Gadget gadget;
        gadget.setup(1.0f, openProps(c.open));
        // Also guards the loop below, which would pass without checking anything on an empty list.
        ASSERT_EQ(gadget.mTextures.size(), 11u);
        // A segment with direction set belongs to the top row, the others to the bottom row.
        for (const auto& [segment, layer] : gadget.mTextures) {
            EXPECT_FLOAT_EQ(segment->position.Y, segment->direction ? c.topRow : c.bottomRow);
        }
        // Closed, the segments stay where they are while the point runs.
        gadget.update(0.2f);
        if (c.open == 0) {
            for (const auto& [segment, layer] : gadget.mTextures) {
                EXPECT_FLOAT_EQ(segment->position.Y, segment->direction ? c.topRow : c.bottomRow);
            }
        }
    }
}

TEST_F(GadgetTest, OpenRowsPartSymmetricallyWhileCovering) {
    Transition_Gadget gadget;
    gadget.setup(1.0f, openProps(1));
    float lastGap = 0.0f;
    // The steps add up to 0.1, 0.25 and 0.45, all short of the half at 0.5, so the phase stays 1.
    for (float dt : {0.1f, 0.15f, 0.2f}) {
        ASSERT_EQ(gadget.update(dt), 1u);
        // The point runs from 1.5 H to -1.5 H over the covering half.
        const float t = gadget.mElapsed / 0.5f;
        EXPECT_NEAR(gadget.mCurrentPoint.Y, 384.0f - 768.0f * t, 1e-3f);
        // The distance the point has come from its start at 384. After 0.1 s t is 0.2 and the
        // point is at 230.4, so moved is 153.6: segments with direction set stand at 281.6, the
        // others at -25.6.
        const float moved = 384.0f - gadget.mCurrentPoint.Y;
        for (const auto& [segment, layer] : gadget.mTextures) {
            EXPECT_NEAR(segment->position.Y, segment->direction ? 128.0f + moved : 128.0f - moved, 1e-3f);
        }
        // The rows move by the same amount in opposite directions, so the gap is twice the
        // distance and must grow with each step.
        EXPECT_GT(moved * 2.0f, lastGap);
        lastGap = moved * 2.0f;
    }
    // Past the covering half the segments stay put.
    ASSERT_EQ(gadget.update(0.1f), 2u);
    // Read after the step that crosses the half, so only later movement counts as a failure.
    const float settled = gadget.mTextures[0].first->position.Y;
    gadget.update(0.1f);
    EXPECT_EQ(gadget.mTextures[0].first->position.Y, settled);
}

TEST_F(GadgetTest, LayersStackIconOverOrbOverArmsOverLongArmsAndTheRightArmsAreMirrored) {
    Transition_Gadget gadget;
    gadget.setup(1.0f, openProps(0));
    // Black is none of the segments' colours, so the probe between the rows shows that nothing was
    // drawn there.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gadget.draw();
    struct Probe {
        const char* name;
        Vector2 at;
        uint32_t colour;
    };
    const int top = 13;  // the top row is at 12.8
    // The probes for the long arms lie in mirrored pairs about x = 128: 8 with 248, and 50 with
    // 206. The texture is magenta on its left, so magenta at 248 shows that the right arm is
    // flipped; unflipped, its outer end would be cyan.
    const Probe probes[] = {
        {.name = "icon over the orb top", .at = {128, top}, .colour = TestSupport::rgba(255, 0, 0, 255)},
        {.name = "orb top beside the icon", .at = {140, top}, .colour = TestSupport::rgba(0, 255, 0, 255)},
        {.name = "orb top over the left arm", .at = {112, top}, .colour = TestSupport::rgba(0, 255, 0, 255)},
        {.name = "left arm over the long arm", .at = {70, top}, .colour = TestSupport::rgba(255, 255, 0, 255)},
        {.name = "long left arm, its left end", .at = {8, top}, .colour = TestSupport::rgba(255, 0, 255, 255)},
        {.name = "long left arm, its inner end", .at = {50, top}, .colour = TestSupport::rgba(0, 255, 255, 255)},
        {.name = "long right arm, its inner end", .at = {206, top}, .colour = TestSupport::rgba(0, 255, 255, 255)},
        {.name = "long right arm, its outer end", .at = {248, top}, .colour = TestSupport::rgba(255, 0, 255, 255)},
        {.name = "orb bottom", .at = {140, 243}, .colour = TestSupport::rgba(0, 0, 255, 255)},
        {.name = "between the rows", .at = {128, 128}, .colour = TestSupport::rgba(0, 0, 0, 255)},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(pixelAt(p.at), p.colour) << p.name;
    }
}

// Stands in the factory list for the game's factory, forwarding to it and
// noting every id it was asked for.
struct FactorySpy {
    // Keeps the game's callback alive after its slot in the list is given to the spy.
    Quendal::SharedPtr<Quendal::Callback> wrapped;
    std::vector<unsigned> asked;
    void make(void* data) {
        // Noted before forwarding, so an id is recorded even when the factory builds nothing for
        // it.
        asked.push_back(static_cast<Quendal::TransitionLoaderParameters*>(data)->id);
        wrapped->invoke(data);
    }
};

// The game's factory sits after the engine's: 6 is a gadget, 7 nothing, and
// the engine's ids are answered by the engine before the game's is asked.
TEST_F(GadgetTest, TheGameFactoryBuildsTheGadgetForSixOnly) {
    // Starting from a reset list, init must leave two entries: the engine's factory at index 0 and
    // the game's at index 1.
    Quendal::TransitionLoader::_resetForTesting();
    Tovik::CustomTransitionLoader::init();
    auto& factories = Quendal::TransitionLoader::mTransitionFunctions;
    ASSERT_EQ(factories.size(), 2u);
    FactorySpy spy{.wrapped = factories[1], .asked = {}};
    // The callback holds the address of a local, so the list must not be used with it once this
    // test has ended.
    factories[1] = Quendal::makeCallback(&spy, &FactorySpy::make);

    Quendal::Transition* six = Quendal::TransitionLoader::createTransition(Tovik::TT_GADGET);
    EXPECT_NE(dynamic_cast<Transition_Gadget*>(six), nullptr);
    // The created transition belongs to the caller.
    delete six;
    // Both factories are asked for 7 and neither builds anything, which gives null.
    EXPECT_EQ(Quendal::TransitionLoader::createTransition(7), nullptr);
    Quendal::Transition* fade = Quendal::TransitionLoader::createTransition(Quendal::TT_FADE);
    EXPECT_NE(dynamic_cast<Quendal::Transition_Fade*>(fade), nullptr);
    delete fade;
    EXPECT_EQ(spy.asked, (std::vector<unsigned>{6, 7})) << "1 was answered without asking the game's factory";

    // Asked alone, the game's factory knows none of the engine's ids.
    Tovik::CustomTransitionLoader factory;
    for (unsigned id : {0u, 1u, 5u, 7u}) {
        // A fresh request for each id, so that a result left by one can't be taken for the next
        // one's.
        Quendal::TransitionLoaderParameters request;
        request.id = id;
        factory.transitionFromName(&request);
        EXPECT_EQ(request.transition, nullptr) << id;
    }
    // Drops the callback to the local spy, which would otherwise dangle in the static list for
    // later tests.
    Quendal::TransitionLoader::_resetForTesting();
}

}  // namespace
