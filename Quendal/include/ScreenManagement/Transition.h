#pragma once

#include "Graphics/SpriteBatch.h"
#include "Math/Color.h"
#include "Math/Vector2.h"

#include <string>

namespace Quendal {

class BitmapFont;
class PropertyList;

// A screen transition: covers the screen while ScreenManager exchanges the
// screens underneath, then uncovers it. Created by TransitionLoader, set up
// once, updated once per frame until it reports phase 4, drawn over every
// screen in between, deleted by its creator; never reused.
//
// Phases, the value update returns: 1 covering, 2 covered (reported in
// exactly one update), 3 uncovering (any pause while still covered included),
// 4 done.
//
// Most kinds share one timing model: the covering half, one fully covered
// frame, the single covered report, the pause, the uncovering half, done.
// That model and the cover's drawing set-up live here as protected steps, so
// a kind only works out its cover from the stage and progress it is handed
// and draws it. A kind with a clock of its own (the slide, the widget slide)
// takes only the steps it shares.
class Transition {
public:
    Transition();
    virtual ~Transition();

    // The kind's reset to its defaults for a run of that duration.
    virtual void setup(float duration);
    // The keyed set-up shared by every kind: calls setup (duration), then
    // reads the pause, the cover colour and the caption. Kinds extend it with
    // their own keys after calling this.
    virtual void setup(float duration, const PropertyList& properties);
    // Advances by dt and answers the phase.
    virtual unsigned update(float dt);
    virtual void draw();

    // Draws the caption into the batch the kind's draw has started, after the cover.
    void _drawFont();

    // The keys of a transition's property list, set once at start-up. The
    // base reads the first eight, the kinds the rest. Both widget-slide
    // direction keys are "startPos": one value serves both halves.
    static const std::string tk_color;
    static const std::string tk_pauseLength;
    static const std::string tk_fontName;
    static const std::string tk_fontText;
    static const std::string tk_fontPos;
    static const std::string tk_fontScale;
    static const std::string tk_fontColor;
    static const std::string tk_fontJustification;
    static const std::string tk_blockDimensions;
    static const std::string tk_irisBladeCount;
    static const std::string tk_irisTextureName;
    static const std::string tk_irisMaxAngle;
    static const std::string tk_slideMaskTexture;
    static const std::string tk_slideMaskSize;
    static const std::string tk_slideDirection;
    static const std::string tk_wipeDirection;
    static const std::string tk_wipeDirectionIn;
    static const std::string tk_wipeDirectionOut;
    static const std::string tk_highestWidgetIndex;
    static const std::string tk_numScreensInStack;
    static const std::string tk_slideDirectionIn;
    static const std::string tk_slideDirectionOut;
    static const std::string tk_slideStagger;
    static const std::string tk_blockIn;
    static const std::string tk_blockOut;
    static const std::string tk_fadeIn;
    static const std::string tk_fadeOut;
    static const std::string tk_irisIn;
    static const std::string tk_irisOut;
    static const std::string tk_slideIn;
    static const std::string tk_slideOut;
    static const std::string tk_wipeIn;
    static const std::string tk_wipeOut;
    static const std::string tk_widgetSlideIn;
    static const std::string tk_widgetSlideOut;

    SpriteBatch mSpriteBatch;
    float mElapsed = 0.0f;
    // Covering takes half of it, uncovering the other half.
    float mDuration = 0.0f;
    // Seconds the screen stays covered between the halves.
    float mPauseLength = 0.0f;
    // Set in the first update that finds the covering half over.
    bool mCoverShown = false;
    // Block and slide backgrounds.
    Color mColor = Color(0, 0, 0, 255);
    // Only the widget slide acts on these.
    bool mTransitionIn = true;
    bool mTransitionOut = true;
    // The caption's colour at the very start and end, and while covered.
    Color mFontStartColor = Color(0, 0, 0, 255);
    Color mFontColor = Color(255, 255, 255, 255);
    // Null: no caption.
    BitmapFont* mFont = nullptr;
    std::string mFontText;
    Vector2 mFontPosition;
    float mFontScale = 1.0f;
    SpriteBatch::Justification mFontJustification = SpriteBatch::JUSTIFY_CENTER;
    // The caption colour drawn this frame.
    Color mCurrentFontColor = Color(0, 0, 0, 255);

protected:
    // Where the standard timing model stands after an update.
    enum CoverStage {
        CS_COVERING = 0,    // progress p = elapsed / half, unclamped
        CS_COVERED = 1,     // the fully covered frame and the covered report
        CS_PAUSED = 2,      // still covered, phase 3
        CS_UNCOVERING = 3,  // progress q = (elapsed - pause - half) / half, unclamped
        CS_DONE = 4,
    };
    struct CoverStep {
        unsigned phase;
        CoverStage stage;
        float progress;
    };

    // The standard model's part of a kind's setup (duration): the clock, the
    // pause, the cover flags and the duration.
    void _resetCover(float duration);
    // Advances mElapsed by dt (a kind may pass a clamped dt) and applies the
    // standard model.
    CoverStep _stepCover(float dt);
    // The caption colour of the standard model: from the start colour toward
    // the caption colour while covering, back while uncovering.
    void _blendCaption(const CoverStep& step);
    // The shared drawing set-up: blending (premultiplied alpha, unless the kind
    // keeps the current state), the batch in its optimal layered mode and a
    // top-left projection of the whole screen in points.
    void _beginCoverDraw(bool premultipliedBlending);
    // The caption over the cover, then the flush.
    void _endCoverDraw();
    // An in or out key: true only for the value 1, false for any other value;
    // an absent key leaves the flag.
    static void _readFlag(const PropertyList& properties, const std::string& key, bool& flag);
    // Per channel a + (int) (t x (b - a)), truncated toward zero.
    static Color _blendColor(const Color& a, const Color& b, float t);

    // The standard model's covered-reported flag, cleared by _resetCover.
    bool mCoveredReported = false;

private:
    void _readCaption(const PropertyList& properties);
};

}  // namespace Quendal
