/*
 * Defines shared vector and colour constants, the start-up description of each fluid, and the
 * conversions from level text to fluids and from storylines to text. Three factory functions fill
 * one FluidDescription apiece, and their results form the FluidDescriptions table, indexed by
 * FluidType. The factories read kNoColor and kNever while the table is being initialised, so both
 * must stay defined above it. The conversions report no errors: unknown fluid names become water
 * and unknown storylines "tovik".
 */
#include "World/GameConstants.h"

#include "Utilities/StringHelper.h"

#include <sstream>

namespace TK {

using Quendal::Color;
using Quendal::Vector2;

// Both factors are negative, so multiplying turns a gravity direction round: (0, 1) becomes (0,
// -10).
const Vector2 GRAVITY(-10.0f, -10.0f);
const Vector2 PORTAL_TOUCH_SIZE_IN_GRID_CELLS(20.0f, 20.0f);
const Vector2 ZORB_PORTAL_TOUCH_SIZE_IN_GRID_CELLS(10.0f, 20.0f);
const Vector2 GRELM_SPOUT_OFFSET(-4.0f, 8.0f);
const Vector2 GRELM_OFFSET(-0.18f, -3.15f);
const Vector2 ZORB_OFFSET(-8.0f, -1.2f);
const Vector2 ZORB_EVIL_OBJ_OFFSET(5.0f, 0.5f);
const Vector2 AGENT_FROG_OFFSET(-0.4f, -3.9f);
const Vector2 AGENT_PANDA_OFFSET(-0.38f, -4.0f);
const Vector2 AGENT_TURTLE_OFFSET(0.2f, -3.3f);
const Vector2 AGENT_SNIBB_OFFSET(-0.35f, -4.95f);
const Vector2 AGENT_GOOSE_OFFSET(-0.4f, -3.9f);
const Vector2 AGENT_CAT_OFFSET(0.2f, -3.3f);
const Vector2 LINES_TILE_SPEED(0.001f, -0.0005f);
const Vector2 TUBE_EXIT_OFFSET(0.0f, 1.1f);
const Vector2 TUBE_ENTER_OFFSET(0.0f, -1.1f);

// Entries 0 to 6 line up with MaterialType, so a material's value is its own index. Inserting a
// colour in the middle would shift the terrain code of each entry after it.
const Color LevelEditorPalette[NumColorsInLevelEditorPalette] = {
    Color(255, 255, 255, 255),  // empty
    Color(112, 91, 49, 255),    // dirt
    Color(71, 71, 71, 255),     // rock
    Color(64, 208, 255, 255),   // ice
    Color(25, 139, 38, 255),    // algae
    Color(178, 8, 21, 255),     // coal
    Color(255, 234, 0, 255),    // material 6
    Color(43, 33, 254, 255),    // water particle
    Color(0, 3, 143, 255),      // steam particle
    Color(20, 20, 20, 255),     // black ooze, temperature 0
    Color(126, 44, 0, 255),     // black ooze, temperature +TEMP_THRESHOLD
    Color(27, 72, 88, 255),     // black ooze, temperature -TEMP_THRESHOLD
};

namespace {

// Filler for the hot and cold colours of fluids with draw mode 0, which are not coloured by
// temperature.
const Color kNoColor(0, 0, 0, 255);
// Above 999 switches orphan removal off.
const float kNever = 9999999.0f;

FluidDescription makeSteam() {
    FluidDescription d;
    d.mType = FT_Steam;
    d.mColor = Color(200, 214, 221, 255);
    d.mOutlineColor = Color(170, 187, 197, 255);
    d.mHotColor = kNoColor;
    d.mHotOutlineColor = kNoColor;
    d.mColdColor = kNoColor;
    d.mColdOutlineColor = kNoColor;
    d.mColorDensityMin = 0.2f;
    d.mColorDensityMax = 0.8f;
    d.mSizeMin = 3.0f;
    d.mSizeMax = 4.5f;
    d.mH = 2.5f;
    // Has to stay the square of mH, here 2.5 * 2.5 = 6.25, so change the two together.
    d.mHSquared = 6.25f;
    d.mGravityScale = -0.65f;
    d.mMass = 0.25f;
    d.mStiffness = 1.0f;
    d.mNearStiffness = 100.0f;
    d.mRestDensity = 1.0f;
    d.mViscosity = 0.4f;
    d.mDrawMode = 0;
    d.mOrphanDensity = kNever;
    d.mOrphanSpeedSquared = kNever;
    d.mOrphanTime = kNever;
    d.mSplashBubbles = false;
    d.mSplashSpeed = 0.0f;
    d.mSplashChance = 0.0f;
    d.mSplashTextureFirst = 0;
    d.mSplashTextureLast = 0;
    d.mFlag136 = false;
    d.mBubbleSizeMin = 0.0f;
    d.mBubbleSizeMax = 0.0f;
    d.mBubbleChance = 0.0f;
    d.mBubbleWobble = true;
    d.mBubbleRise = 0.0f;
    d.mBubbleWobbleAmplitude = 0.0f;
    d.mBubbleTextureFirst = 0;
    d.mBubbleTextureLast = 0;
    return d;
}

FluidDescription makeWater() {
    FluidDescription d;
    d.mType = FT_Water;
    d.mColor = Color(49, 150, 168, 255);
    d.mOutlineColor = Color(131, 209, 221, 255);
    d.mHotColor = kNoColor;
    d.mHotOutlineColor = kNoColor;
    d.mColdColor = kNoColor;
    d.mColdOutlineColor = kNoColor;
    d.mColorDensityMin = 0.5f;
    d.mColorDensityMax = 3.0f;
    d.mSizeMin = 0.2f;
    d.mSizeMax = 4.0f;
    d.mH = 2.5f;
    d.mHSquared = 6.25f;
    d.mGravityScale = 1.0f;
    d.mMass = 1.0f;
    d.mStiffness = 3.0f;
    d.mNearStiffness = 1000.0f;
    d.mRestDensity = 16.0f;
    d.mViscosity = 0.2f;
    d.mDrawMode = 0;
    d.mOrphanDensity = kNever;
    d.mOrphanSpeedSquared = kNever;
    d.mOrphanTime = kNever;
    d.mSplashBubbles = true;
    d.mSplashSpeed = 6.0f;
    d.mSplashChance = 0.1f;
    d.mSplashTextureFirst = 0;
    d.mSplashTextureLast = 2;
    d.mFlag136 = true;
    d.mBubbleSizeMin = 0.6f;
    d.mBubbleSizeMax = 2.0f;
    d.mBubbleChance = 0.04f;
    d.mBubbleWobble = true;
    d.mBubbleRise = 8.0f;
    d.mBubbleWobbleAmplitude = 6.0f;
    d.mBubbleTextureFirst = 1;
    d.mBubbleTextureLast = 2;
    return d;
}

// Draw mode 1 makes the hot and cold colours count here. The orphan limits lie far below 999,
// which leaves orphan removal switched on for this fluid.
FluidDescription makeBlackOoze() {
    FluidDescription d;
    d.mType = FT_BlackOoze;
    d.mColor = Color(34, 21, 47, 255);
    d.mOutlineColor = Color(133, 85, 185, 255);
    d.mHotColor = Color(253, 108, 1, 255);
    d.mHotOutlineColor = Color(250, 201, 2, 255);
    d.mColdColor = Color(75, 117, 253, 255);
    d.mColdOutlineColor = Color(58, 170, 254, 255);
    d.mColorDensityMin = 0.9f;
    d.mColorDensityMax = 1.3f;
    d.mSizeMin = 0.8f;
    d.mSizeMax = 2.5f;
    d.mH = 2.5f;
    d.mHSquared = 6.25f;
    d.mGravityScale = 1.0f;
    d.mMass = 10.0f;
    d.mStiffness = 9.0f;
    d.mNearStiffness = 1000.0f;
    d.mRestDensity = 36.0f;
    d.mViscosity = 0.6f;
    d.mDrawMode = 1;
    d.mOrphanDensity = 0.5f;
    d.mOrphanSpeedSquared = 0.8f;
    d.mOrphanTime = 3.0f;
    d.mSplashBubbles = true;
    d.mSplashSpeed = 6.0f;
    d.mSplashChance = 0.1f;
    d.mSplashTextureFirst = 0;
    d.mSplashTextureLast = 1;
    d.mFlag136 = true;
    d.mBubbleSizeMin = 1.2f;
    d.mBubbleSizeMax = 2.5f;
    d.mBubbleChance = 0.06f;
    d.mBubbleWobble = true;
    d.mBubbleRise = 0.0f;
    d.mBubbleWobbleAmplitude = 2.0f;
    d.mBubbleTextureFirst = 2;
    d.mBubbleTextureLast = 4;
    return d;
}

}  // namespace

// The order must follow FluidType: steam 0, water 1, black ooze 2. Swapped entries would still
// compile, but FluidDescriptions[FT_Water] would hold another fluid's values.
FluidDescription FluidDescriptions[NumFluidTypes] = {makeSteam(), makeWater(), makeBlackOoze()};

// After lower-casing the whole name has to match, so "BlackOoze" is found while "black ooze" ends
// up as water. Callers cannot tell an unknown name from a real "water".
FluidType stringToFluidType(const std::string& name) {
    std::string lower = Quendal::StringHelper::toLower(name);
    if (lower == "water") return FT_Water;
    if (lower == "blackooze") return FT_BlackOoze;
    if (lower == "steam") return FT_Steam;
    return FT_Water;
}

std::set<FluidType> stringToFluidTypes(const std::string& names) {
    std::set<FluidType> fluids;
    // Extraction skips runs of whitespace, so extra blanks add no empty names. A comma does not
    // separate: "steam,water" is one unknown word and yields just water. Duplicates collapse in
    // the set.
    std::istringstream words(names);
    std::string word;
    while (words >> word) fluids.insert(stringToFluidType(word));
    return fluids;
}

// SL_Tovik is answered by the default branch, so a new storyline would also read "tovik" until it
// gets its own case.
std::string storyLineToStr(StorylineType storyline) {
    switch (storyline) {
        case SL_Zorb:
            return "zorb";
        case SL_Agents:
            return "agents";
        default:
            return "tovik";
    }
}

}  // namespace TK
