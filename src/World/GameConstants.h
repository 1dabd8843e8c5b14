#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/Vector2.h"

#include <set>
#include <string>

// The game's tuning values. The fluid solver copies GRAVITY, H_DISTANCE,
// H_DISTANCE_SQR and COLLISION_DISTANCE into members that tweakables may
// override, so those four are only defaults (the squared radius always
// follows the radius, tuned or not).
namespace TK {

inline constexpr float PhysicsUpdateRate = 1.0f / 60.0f;
inline constexpr float PhysicsUpdateScaleFactor = 1.5f;
inline constexpr int NUM_PARTICLES = 400;
inline constexpr float GRAVITY_MAG = 10.0f;
inline constexpr float H_DISTANCE = 2.5f;
inline constexpr float H_DISTANCE_SQR = 6.25f;
inline constexpr float CONSTRAINT_DISTANCE_FACTOR = 0.5f;
inline constexpr float CONSTRAINT_RESOLUTION_FACTOR = 0.3f;
inline constexpr float PARTICLE_COLLISION_RADIUS = 0.1f;
inline constexpr float COLLISION_DISTANCE = 2.25f;
inline constexpr int ALGAE_GROW_COUNT = 1;
inline constexpr float TOUCH_RADIUS = 3.0f;
inline constexpr float TOUCH_RADIUS_BONUS = 5.0f;
inline constexpr int GRID_NEAREST_SEARCH_MAX_RADIUS = 8;
inline constexpr int GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS = 2;
inline constexpr int VIS_BLOCK_SHIFT_SIZE = 5;
inline constexpr int NUMBER_WATER_PARTICLES_FOR_SEED_HATCH = 5;
inline constexpr int NUMBER_WATER_PARTICLES_FOR_BOMB_HATCH = 0;
inline constexpr int WORLD_LAYER_BG = 0;
inline constexpr int WORLD_LAYER_PARTICLES = 1;
inline constexpr int WORLD_LAYER_TOP_PARTICLES = 3;
inline constexpr int DEFAULT_COLLISION_RECORD_AMOUNT = 250;
inline constexpr int CELLS_PER_FROZEN_PARTICLE = 3;
inline constexpr float SEED_ABSORB_PERIOD = 0.15f;
inline constexpr float BOMB_ABSORB_PERIOD = 0.1f;
inline constexpr int GNOME_CUT_RADIUS = 4;
inline constexpr int DRAIN_CUT_RADIUS = 4;
inline constexpr int SWITCH_CUT_RADIUS = 3;
inline constexpr int MATERIAL_EDGE_MAX_VERTS = 1200;
inline constexpr int MATERIAL_FILL_MAX_VERTS = 2000;
inline constexpr float INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS = 4.5f;
inline constexpr float INTERACTIVE_OBJECT_MAX_DRAG_VEL = 80.0f;
inline constexpr float SWITCH_MOMENTARY_DEFAULT_TIMEOUT = 0.5f;
inline constexpr float COLLECTIBLE_TAP_DURATION = 0.3f;
// Negative zero on purpose: equal to 0, but prints as "-0".
inline constexpr float CAMERA_SCROLL_EXTRA_BUFFER = -0.0f;
inline constexpr float AGENT_FROG_TUBE_SCALE = 0.75f;
inline constexpr float AGENT_PANDA_TUBE_SCALE = 0.5f;
inline constexpr float AGENT_TURTLE_TUBE_SCALE = 0.5f;
inline constexpr float AGENT_SNIBB_TUBE_SCALE = 0.75f;
inline constexpr float AGENT_GOOSE_TUBE_SCALE = 0.55f;
inline constexpr float AGENT_CAT_TUBE_SCALE = 0.5f;
inline constexpr int SINGLECUT_ACHIEVEMENT_LEVEL_PACK_INDEX = 0;
inline constexpr int SINGLECUT_ACHIEVEMENT_LEVEL_INDEX = 9;
inline constexpr int QUICKFINISH_ACHIEVEMENT_STORYLINE = 1000;
inline constexpr int QUICKFINISH_ACHIEVEMENT_LEVEL_PACK_INDEX = 3;
inline constexpr int QUICKFINISH_ACHIEVEMENT_LEVEL_INDEX = 18;
inline constexpr float QUICKFINISH_ACHIEVEMENT_TIME = 25.0f;
inline constexpr int RETRY_ACHIEVEMENT_PRESSED_COUNT = 7;
inline constexpr float GRELM_FOCUS_ZOOM_FACTOR = 0.6f;
inline constexpr float GRELM_FOCUS_ZOOM_DURATION = 0.5f;
inline constexpr float DEFAULT_TRANSITION_FADE_LENGTH = 0.5f;
inline constexpr float DEFAULT_TRANSITION_FADE_PAUSE_LENGTH = 0.1f;
inline constexpr float DEFAULT_TRANSITION_WIDGET_SLIDE_LENGTH = 1.0f;
inline constexpr int CompletionRatePromptIncrement = 10;
inline constexpr int VACUUM_UPDATES_PER_OCCLUSION_UPDATE = 4;
inline constexpr float FAN_ACTIVATE_LENGTH = 2.0f;
inline constexpr int FAN_OPACITY_BASE = 85;
inline constexpr float TEMP_INCREMENT = 0.2f;
inline constexpr float TEMP_THRESHOLD = 4.0f;
inline constexpr float MOMENTARY_DOOR_DURATION = 1.0f;
inline constexpr int OOZE_TURN_INERT_AFTER_REACTION = 0;
inline constexpr float POOL_H_SCALE_STANDARD = 1.5f;
inline constexpr float POOL_H_SCALE_GENEROUS = 2.0f;
inline constexpr float VEL_THRESHOLD_COOLING = 3.0f;
inline constexpr float VEL_THRESHOLD_HEATING = 3.0f;
inline constexpr int MIX_EXPLOSION_PARTICLES_MIN = 4;
inline constexpr int MIX_EXPLOSION_PARTICLES_MAX = 50;
inline constexpr float MIX_EXPLOSION_RADIUS_MIN = 4.0f;
inline constexpr float MIX_EXPLOSION_RADIUS_MAX = 15.0f;
inline constexpr float MIX_EXPLOSION_POWER_MIN = 50.0f;
inline constexpr float MIX_EXPLOSION_POWER_MAX = 500.0f;
inline constexpr float MEGAGNOME_ABSORB_PERIOD = 0.175f;
inline constexpr int MIN_CHAPTERS_FOR_SCROLLBAR = 7;
inline constexpr float JIGGLE_DURATION = 0.5f;
inline constexpr float JIGGLE_CURVE_FACTOR = 0.25f;
inline constexpr int NUM_FLASHES_ON_FIRST_LEVEL = 5;
inline constexpr int NUM_FLASHES_ON_FAIL = 15;
inline constexpr float MUSIC_VOL = 0.5f;
inline constexpr float SFX_VOL = 1.0f;
inline constexpr float VOICE_VOL = 2.0f;
inline constexpr float IDLE_TIMEOUT = 90.0f;
inline constexpr float IDLE_TIMEOUT_REDUCED = 45.0f;
inline constexpr float IDLE_TIMEOUT_NO_INPUT = 20.0f;
inline constexpr float IDLE_TIMEOUT_NO_INPUT_REDUCED = 13.0f;
inline constexpr float INTERRUPTION_TIMEOUT = 2.0f;
inline constexpr int LOWER_AGE_RANGE = 12;
inline constexpr int NumColorsInLevelEditorPalette = 12;

// Per-axis factors; the fluid step multiplies them with the gravity direction.
extern const Quendal::Vector2 GRAVITY;
extern const Quendal::Vector2 PORTAL_TOUCH_SIZE_IN_GRID_CELLS;
extern const Quendal::Vector2 ZORB_PORTAL_TOUCH_SIZE_IN_GRID_CELLS;
extern const Quendal::Vector2 GRELM_SPOUT_OFFSET;
extern const Quendal::Vector2 GRELM_OFFSET;
extern const Quendal::Vector2 ZORB_OFFSET;
extern const Quendal::Vector2 ZORB_EVIL_OBJ_OFFSET;
extern const Quendal::Vector2 AGENT_FROG_OFFSET;
extern const Quendal::Vector2 AGENT_PANDA_OFFSET;
extern const Quendal::Vector2 AGENT_TURTLE_OFFSET;
extern const Quendal::Vector2 AGENT_SNIBB_OFFSET;
extern const Quendal::Vector2 AGENT_GOOSE_OFFSET;
extern const Quendal::Vector2 AGENT_CAT_OFFSET;
extern const Quendal::Vector2 LINES_TILE_SPEED;
extern const Quendal::Vector2 TUBE_EXIT_OFFSET;
extern const Quendal::Vector2 TUBE_ENTER_OFFSET;

// Index = terrain code of a level-image pixel.
extern const Quendal::Color LevelEditorPalette[NumColorsInLevelEditorPalette];

// Indexes FluidDescriptions and the world's fluids.
enum FluidType : int {
    FT_Steam = 0,
    FT_Water = 1,
    FT_BlackOoze = 2,
};
inline constexpr int NumFluidTypes = 3;

// Material of one terrain grid cell.
enum MaterialType : int {
    MT_Empty = 0,
    MT_Dirt = 1,
    MT_Rock = 2,
    MT_Ice = 3,
    MT_Algae = 4,
    MT_Coal = 5,
    MT_Material6 = 6,  // the sixth solid palette entry
};

enum StorylineType : int {
    SL_Tovik = 1000,   // hero
    SL_Zorb = 1001,    // villain
    SL_Agents = 1002,  // agents
};

// Position in VoiceLocationNames (Data/SharedNames.h) = value.
enum VoiceInfo_LocationTypes : int {
    VL_LevelIntro = 0,
    VL_LevelWin,
    VL_LevelFail,
    VL_IdleBark,
    VL_LevelIntro_Bonus,
    VL_LevelWin_Bonus,
    VL_LevelFail_Bonus,
    VL_IdleBark_Bonus,
    VL_LevelEvent,
    VL_Zorb_LevelIntro,
    VL_Zorb_LevelWin,
    VL_Zorb_LevelFail,
    VL_Zorb_IdleBark,
    VL_Zorb_LevelIntro_Bonus,
    VL_Zorb_LevelWin_Bonus,
    VL_Zorb_LevelFail_Bonus,
    VL_Zorb_IdleBark_Bonus,
    VL_Zorb_LevelEvent,
    VL_Zorb_Interrupted,
    VL_Agents_LevelIntro,
    VL_Agents_LevelIntro_Bonus,
    VL_Agents_IdleBark,
    VL_Agents_IdleBark_Bonus,
    VL_Agents_LevelWin,
    VL_Agents_LevelWin_Bonus,
    VL_Agents_LevelFail,
    VL_Agents_LevelFail_Bonus,
    VL_Agents_LevelEvent,
    VL_Agents_Interrupted,  // 28
};

// Everything that makes steam, water and black ooze behave and look different.
// The fluid solver copies a whole description (texture references shared) when
// a level's fluids are built.
struct FluidDescription {
    int mType;
    // Filled at start-up by GameSettings::loadFluidTextures; only mTexture is
    // drawn with.
    Quendal::SharedPtr<Quendal::Texture> mTexture;
    Quendal::SharedPtr<Quendal::Texture> mTexture2;
    Quendal::SharedPtr<Quendal::Texture> mTexture3;
    Quendal::Color mColor;         // body colour, neutral temperature
    Quendal::Color mOutlineColor;  // widened outline pass
    Quendal::Color mHotColor;      // temperature > 0
    Quendal::Color mHotOutlineColor;
    Quendal::Color mColdColor;  // temperature < 0
    Quendal::Color mColdOutlineColor;
    float mColorDensityMin;  // the two-colour blend runs between these densities
    float mColorDensityMax;
    float mSizeMin;  // size at low density, and of a new particle
    float mSizeMax;
    float mH;         // interaction radius
    float mHSquared;  // neighbour cut-off of the density pass
    float mGravityScale;  // negative: the fluid rises
    float mMass;
    float mStiffness;
    float mNearStiffness;
    float mRestDensity;
    float mViscosity;
    int mDrawMode;  // 0 body and outline colours only, 1 colour by temperature
    // Orphan thresholds; anything above 999 switches orphan removal off.
    float mOrphanDensity;
    float mOrphanSpeedSquared;
    float mOrphanTime;
    bool mSplashBubbles;
    float mSplashSpeed;
    float mSplashChance;
    int mSplashTextureFirst;  // range in the bubble texture group
    int mSplashTextureLast;
    bool mFlag136;  // kept with its values; nothing in the fluid code reads it
    float mBubbleSizeMin;
    float mBubbleSizeMax;
    float mBubbleChance;
    bool mBubbleWobble;
    float mBubbleRise;
    float mBubbleWobbleAmplitude;
    int mBubbleTextureFirst;
    int mBubbleTextureLast;
};

// Index = FluidType. Only the texture slots ever change after start-up.
extern FluidDescription FluidDescriptions[NumFluidTypes];

// "water" 1, "blackooze" 2, "steam" 0, compared lower-cased; anything else water.
FluidType stringToFluidType(const std::string& name);
// Fluid names separated by blanks ("steam water"), each as stringToFluidType
// reads it; empty for an empty text.
std::set<FluidType> stringToFluidTypes(const std::string& names);
// 1000 "tovik", 1001 "zorb", 1002 "agents"; anything else "tovik".
std::string storyLineToStr(StorylineType storyline);

}  // namespace TK
