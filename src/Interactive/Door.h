#pragma once

#include "Interactive/InteractiveObject.h"

#include <cstdint>
#include <set>
#include <vector>

namespace TK {
enum FluidType : int;
}

namespace Tovik {

class Generator;

// The lit gate of a goal. The generators feeding it count the fluid they
// take in; each step the door collects those counts, lights up to 20 lights
// one after another, plays rising light sounds and its generators' meter
// wiggles, and reports through mActive whether every input has what it
// needs. The portal that made the door reads that flag, opens or closes the
// door, fades it and draws its lights under its own sprites.
//
// Two layouts of the light bank: a grid of 4 columns by 5 rows between two
// corner sprites (drawn in the front layer), or two strips of ten between
// two pairs of corner sprites (drawn in the mid layer, the villain story's
// door). Lights come on in the order L(k), so the bank fills from one end.
//
// The door holds its generators by pointer and registers itself with each;
// neither owns the other, and each drops the other in notifyObjectDestroyed.
class Door : public InteractiveObject {
public:
    // One generator feeding the door.
    struct InputData {
        Generator* generator = nullptr;  // not owned
        int collected = 0;               // particles received from it
        int required = 0;                // its share of the lights, at least 1
    };

    enum LightAnimation {
        LA_BLINK = 1,
        LA_BLINK_ALT = 2,
        LA_PULSE = 3,
    };

    enum FadeState {
        FS_NONE = 0,
        FS_IN = 1,
        FS_OUT = 2,
    };

    static constexpr int kTotalLights = 20;
    // The sound groups: a light coming on, the loop of a full door, opening.
    static constexpr int kLightSoundGroup = 20;
    static constexpr int kFullSoundGroup = 21;
    static constexpr int kOpenSoundGroup = 22;

    static const Quendal::Color COLOR_BOTTOM_HEAT;
    static const Quendal::Color COLOR_TOP_HEAT;
    static const Quendal::Color COLOR_BOTTOM_COOL;
    static const Quendal::Color COLOR_TOP_COOL;
    static const Quendal::Color COLOR_BOTTOM_BLKOOZE;
    static const Quendal::Color COLOR_TOP_BLKOOZE;
    static const Quendal::Color COLOR_OFF;
    static const Quendal::Color ZORB_COLOR_OFF;

    Door(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~Door() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void notifyObjectDestroyed(InteractiveObject* object) override;
    void _initFinished() override;

    // The light bank of one layer; the portal calls it before its own sprites.
    void drawLights(Quendal::SpriteBatch* batch, DrawLayer layer);
    void addGenerator(Generator* generator);
    // False when the generator feeds no input of this door.
    bool removeGenerator(Generator* generator);
    bool hasGenerator(Generator* generator) const;
    std::vector<Generator*> getGenerators() const;
    // The fluids the input generators accept.
    std::set<TK::FluidType> getAcceptableFluids() const;
    // Particles received beyond the inputs' requirements.
    int getOverflow() const;
    void _setLightColors();
    // Each runs once; opening needs a door sprite, closing a zorb door sprite.
    void open();
    void close();
    void fadeDoor(bool in);
    // All lights go off, then flash together in colour a, fading towards b,
    // times on-phases 0.5 s apart; the normal colours return afterwards.
    void flashAllLights(const Quendal::Color& a, const Quendal::Color& b, int times, bool silent);
    void pauseSounds();
    Quendal::Vector2 getSmokeEmitterPos();
    Quendal::Sprite* getDoorSprite() const;
    Quendal::Sprite* getPurpleSmokeSprite() const;
    void _gotSE(void* parameters);

    // The index of the k-th light to come on.
    int lightOrder(int k) const;
    bool isLightOn(int index) const { return (mLightBits >> index) & 1u; }
    bool stripMode() const { return !mStripUpperLeftSprites.empty(); }

    std::vector<InputData> mInputs;
    // Foreground sprite indices, -1 none.
    int mDoorFrameSprite;
    int mDoorSprite;
    int mZorbDoorSprite;
    int mSmokeSprite;
    int mPurpleSmokeSprite;
    int mLightUpperLeftSprite;
    int mLightLowerRightSprite;
    std::vector<int> mStripUpperLeftSprites;  // strips 1 and 2
    std::vector<int> mStripLowerRightSprites;
    bool mOpened;
    bool mClosed;
    int mTotalLightCount;
    int mLitCount;
    uint32_t mLightBits;  // one bit per light
    float mLightStepTimer;
    float mLightSoundTimer;
    float mBlinkTimer;
    bool mHasGridCorners;
    Quendal::Vector2 mGridUpperLeft;  // object space
    Quendal::Vector2 mGridLowerRight;
    std::vector<Quendal::Vector2> mStripUpperLeft;
    std::vector<Quendal::Vector2> mStripLowerRight;
    Quendal::Color mTopColor;
    Quendal::Color mBottomColor;
    int mLightAnimation;
    int mReadyState;  // 0 not yet shown, 2 ready pattern shown
    float mAllLitTime;
    int mFadeState;
    float mFadeValue;
    int mFlashesLeft;
    int mFlashTotal;
    Quendal::Color mFlashColorA;
    Quendal::Color mFlashColorB;
    bool mFlashSilent;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mDoorSound;
    float mDoorSoundFadeTimer;

private:
    Quendal::Sprite* _foreground(int index) const;
    void _checkSpriteIndices();
    void _readSpriteIndices(const Quendal::PropertyList& properties);
    // Steps of update: what the inputs brought (true when fluid arrived),
    // the target number of lights, and the rest in order.
    bool _collectInputs();
    int _targetLights() const;
    void _lightUp(float dt, bool fluidArrived);
    void _progressFeedback();
    void _fadeDoorSound(float dt);
    void _blink(float dt);
    void _animateReady(float dt);
    void _fadeFrame(float dt);
    void _setBit(int index, bool on);
    // The light's centre and size in world space.
    void _drawGrid(Quendal::SpriteBatch* batch);
    void _drawStrips(Quendal::SpriteBatch* batch);
    Quendal::Vector2 _cornerInWorld(const Quendal::Vector2& local);
};

}  // namespace Tovik
