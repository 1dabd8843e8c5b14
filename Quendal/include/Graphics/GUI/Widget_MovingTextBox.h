#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/Rect.h"

#include <string>
#include <vector>

namespace Quendal {

// A ticker: its strings run one after another across the padded inner
// rectangle in one of four directions at a constant speed, each entering from
// the side opposite its heading once the one before has left, the first again
// after the last. It is also a plain button: a finger that goes down on it
// and lifts without leaving it fires once on the next update.
//
// The clip rectangle is fixed in world coordinates when the padding or size
// is set; a box moved afterwards keeps clipping where it was.
class Widget_MovingTextBox : public Widget {
public:
    enum Direction { DIR_LEFT = 0, DIR_RIGHT = 1, DIR_UP = 2, DIR_DOWN = 3 };

    struct Line {
        std::string text;
        Vector2 size;  // measured at the text scale when added
    };

    Widget_MovingTextBox(int id, const Vector2& position, const Vector2& size);

    void draw(SpriteBatch* batch) override;
    void setBaseSize(Vector2 size) override;
    void reset() override;
    // Fires once per completed touch: valBool true.
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    void setBGTexture(SharedPtr<Texture> texture);
    void setPadding(float left, float right, float top, float bottom);
    // Appends text measured by the box's font (zero size without one); the
    // first string added becomes current and is placed at its entry side.
    void addString(const std::string& text);
    void advanceToNextString();

    void _updateBorders();
    void _setTextStartingPos();

    SharedPtr<Texture> mBGTexture;
    Color mBGBlendColor = Color(0, 0, 0, 255);
    Rect mTextRect;  // world coordinates: top-left and size
    Vector2 mTextOffset;
    std::vector<Line> mStrings;
    int mCurrentString = -1;  // index into mStrings, -1 while it is empty
    Color mTextColor = Color(0, 0, 0, 255);
    float mPaddingLeft = 0.0f;
    float mPaddingRight = 0.0f;
    float mPaddingTop = 0.0f;
    float mPaddingBottom = 0.0f;
    float mTextScale = 1.0f;
    int mDirection = DIR_LEFT;
    float mSpeed = 0.0f;
    int mFingerId = -1;
    bool mTouched = false;
};

}  // namespace Quendal
