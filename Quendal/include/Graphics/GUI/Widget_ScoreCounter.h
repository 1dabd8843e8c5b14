#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/Rect.h"

#include <string>
#include <vector>

namespace Quendal {

// A number shown as a row of digits in a clipped box, rolled like an
// odometer one position at a time: the rolling digit scrolls through the box
// and steps by one each time it leaves, and on reaching its target it
// decelerates into place and settles with a short ease before the next
// position follows. A tap (down and up on the widget) fires it.
//
// The roll settings are public fields of the owner; setValue starts a new
// roll from zero. Without a font nothing is drawn but the background.
class Widget_ScoreCounter : public Widget {
public:
    enum Mode { MODE_LAST_FIRST = 0, MODE_FIRST_LAST = 1 };
    enum State { STATE_ROLLING = 0, STATE_DECELERATING = 1, STATE_SETTLING = 2 };

    struct DigitString {
        std::string text;  // the localised text of the digit
        Vector2 size;      // measured at the text scale; zero without a font
    };

    Widget_ScoreCounter(int id, const Vector2& position, const Vector2& size);

    void setBaseSize(Vector2 size) override;
    void reset() override;
    // Fires for a completed tap: valBool true.
    bool update(float dt, WidgetActionRet& ret) override;
    void draw(SpriteBatch* batch) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    // Measures the digit texts and restarts the roll from all zeros.
    void init();
    // A negative value would index the digit texts out of range: it is taken
    // as 0. Then init().
    void setValue(int value);
    void advanceToNextString();
    // The value the digit at position k rolls to.
    int _targetDigit(int position) const;
    void _setTextStartingPos();
    void _updateBorders();

    SharedPtr<Texture> mBGTexture;
    Color mBGColor = Color(0, 0, 0, 255);
    Rect mClipBox;
    Vector2 mTextOffset;
    std::vector<DigitString> mDigitStrings;
    std::vector<int> mShownDigits;
    int mCurrentDigit = 0;
    int mValue = 0;
    int mLastDigit = 0;
    Color mTextColor = Color(0, 0, 0, 255);
    float mMarginLeft = 0.0f;
    float mMarginRight = 0.0f;
    float mMarginTop = 0.0f;
    float mMarginBottom = 0.0f;
    float mTextScale = 1.0f;
    int mMode = MODE_LAST_FIRST;
    int mDirection = 0;  // 0 steps up and scrolls upward, 1 down and downward
    int mState = STATE_ROLLING;
    float mSpeed = 0.0f;
    float mTime = 0.0f;
    float mDeceleration = 0.0f;
    float mSettleTime = 0.0f;
    int mFingerId = -1;
    bool mTouched = false;

private:
    bool _rolling() const { return mCurrentDigit >= 0 && mCurrentDigit <= mLastDigit; }
};

}  // namespace Quendal
