/*
 * Checks the game's constant tables, and the functions that turn a name into a fluid type and a
 * storyline into its name. The expected values are written out here, so a reordered or retuned
 * table fails a test. The tables are read directly from global state, and the fluid descriptions
 * can be changed at run time through their texture slots. A static reset object therefore
 * registers a function that empties those slots, which the null texture check depends on.
 */
#include "World/GameConstants.h"

#include "Data/SharedNames.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using Quendal::Color;

namespace {

// The texture slots start empty and the start-up fills them
// (GameSettings::loadFluidTextures): each test meets them as the process
// starts, whatever drew fluids before it.
void emptyFluidTextureSlots() {
    // Assigning an empty shared pointer drops this table's hold on all three textures of a fluid.
    for (TK::FluidDescription& fluid : TK::FluidDescriptions) {
        fluid.mTexture = fluid.mTexture2 = fluid.mTexture3 = Quendal::SharedPtr<Quendal::Texture>();
    }
}

const TestSupport::FreshProcessReset kFluidTextureSlots(&emptyFluidTextureSlots);

}  // namespace

// Matching ignores case but nothing else: "black ooze" with a space is not "BlackOoze", and like
// "lava" and the empty string it falls back to water.
TEST(GameConstantsTest, StringToFluidTypeIgnoresCase) {
    struct Case {
        const char* name;
        TK::FluidType type;
    } cases[] = {
        {"steam", TK::FT_Steam},  {"StEaM", TK::FT_Steam},         {"water", TK::FT_Water},
        {"WATER", TK::FT_Water},  {"BlackOoze", TK::FT_BlackOoze}, {"black ooze", TK::FT_Water},
        {"lava", TK::FT_Water},   {"", TK::FT_Water},
    };
    for (const Case& c : cases) EXPECT_EQ(TK::stringToFluidType(c.name), c.type) << c.name;
}

TEST(GameConstantsTest, StorylineNames) {
    EXPECT_EQ(TK::storyLineToStr(TK::SL_Tovik), "tovik");
    EXPECT_EQ(TK::storyLineToStr(TK::SL_Zorb), "zorb");
    EXPECT_EQ(TK::storyLineToStr(TK::SL_Agents), "agents");
    // A value outside the enumeration falls back to the first storyline's name.
    EXPECT_EQ(TK::storyLineToStr(static_cast<TK::StorylineType>(999)), "tovik");
}

// 0.0f and -0.0f compare equal, so the first check alone would accept either. The sign bit and the
// printed "-0" tell them apart.
TEST(GameConstantsTest, CameraScrollBufferIsNegativeZero) {
    EXPECT_EQ(TK::CAMERA_SCROLL_EXTRA_BUFFER, 0.0f);
    EXPECT_TRUE(std::signbit(TK::CAMERA_SCROLL_EXTRA_BUFFER));
    char text[8];
    std::snprintf(text, sizeof text, "%g", TK::CAMERA_SCROLL_EXTRA_BUFFER);
    EXPECT_STREQ(text, "-0");
}

TEST(GameConstantsTest, FluidDescriptionsAreIndexedByType) {
    for (int i = 0; i < TK::NumFluidTypes; ++i) {
        const TK::FluidDescription& d = TK::FluidDescriptions[i];
        EXPECT_EQ(d.mType, i);
        EXPECT_TRUE(d.mTexture.isNull());
        // An exact comparison: the stored square must be the float product of mH with itself, not
        // a rounded literal.
        EXPECT_EQ(d.mHSquared, d.mH * d.mH);
    }
    // Steam rises; only black ooze has orphan removal and colours by temperature.
    EXPECT_LT(TK::FluidDescriptions[TK::FT_Steam].mGravityScale, 0.0f);
    // Limits above 999 are taken as out of reach: steam is exempt through its time, water through
    // its density.
    EXPECT_GT(TK::FluidDescriptions[TK::FT_Steam].mOrphanTime, 999.0f);
    EXPECT_GT(TK::FluidDescriptions[TK::FT_Water].mOrphanDensity, 999.0f);
    EXPECT_EQ(TK::FluidDescriptions[TK::FT_BlackOoze].mOrphanTime, 3.0f);
    EXPECT_EQ(TK::FluidDescriptions[TK::FT_BlackOoze].mDrawMode, 1);
    EXPECT_EQ(TK::FluidDescriptions[TK::FT_BlackOoze].mHotColor, Color(253, 108, 1, 255));
    EXPECT_EQ(TK::FluidDescriptions[TK::FT_Water].mColor, Color(49, 150, 168, 255));
}

TEST(GameConstantsTest, PaletteAndVoiceLocationsLineUp) {
    // Spot checks at the start, middle and further on, so an entry inserted or dropped before
    // index 11 shifts a checked colour.
    EXPECT_EQ(TK::LevelEditorPalette[0], Color(255, 255, 255, 255));
    EXPECT_EQ(TK::LevelEditorPalette[7], Color(43, 33, 254, 255));
    EXPECT_EQ(TK::LevelEditorPalette[11], Color(27, 72, 88, 255));
    // Each location value names its own entry of the shared name list.
    EXPECT_EQ(std::size(TK::VoiceLocationNames), size_t(TK::VL_Agents_Interrupted) + 1);
    // Together with the size check, a name missing or added in the middle moves the later entries
    // and fails here.
    EXPECT_EQ(TK::VoiceLocationNames[TK::VL_Zorb_LevelIntro], "Zorb_LevelIntro");
    EXPECT_EQ(TK::VoiceLocationNames[TK::VL_Agents_IdleBark_Bonus], "Agents_IdleBark_Bonus");
    EXPECT_EQ(TK::VoiceLocationNames[TK::VL_Agents_Interrupted], "Agents_Interrupted");
}
