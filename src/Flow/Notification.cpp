/*
 * Loads a notice's widget layout and moves it through entering, shown, leaving and back to idle.
 * goNotify fits the text and starts the entrance; each update then poses the root, group or label
 * from the curves of the current transition and steps mStateClock, which goToNextState sets anew
 * for the following state. The layout has to be loaded before goNotify, because the label it
 * writes to is found only then. Start position, scale and colours are copied when the entrance
 * begins, and the entrance and the exit are both computed from those copies.
 */
#include "Flow/Notification.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Tovik {

using Quendal::Color;
using Quendal::Logger;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Group;
using Quendal::Widget_Label;

namespace {

const char* const kNotificationTag = "SVK";

// Text is fitted for a line height of 42 points on screens 384 points wide
// and more, half that on narrower ones.
const float kWideLineHeight = 42.0f;
const float kNarrowLineHeight = 21.0f;
const float kWideScreen = 384.0f;

// A missing curve counts as zero length, so it does not affect the longest one.
float curveLength(const Quendal::SharedPtr<Quendal::Curve>& curve) {
    return curve.isNull() ? 0.0f : curve->getLastTime();
}

}  // namespace

// Scales alpha along with the colour, so a factor of 0 gives fully transparent black. The clamp
// keeps the result within a byte, as converting a larger float would be undefined; fractions are
// cut, so 255 at 0.5 becomes 127.
Color Notification::scaleColor(const Color& color, float factor) {
    auto channel = [factor](uint8_t c) { return uint8_t(std::clamp(float(c) * factor, 0.0f, 255.0f)); };
    Color out;
    out.r = channel(color.r);
    out.g = channel(color.g);
    out.b = channel(color.b);
    out.a = channel(color.a);
    return out;
}

// The longest curve sets the length: with a position curve of 0.3 and a colour curve of 0.5 it is
// 0.5. It has to be called again after a curve changes, since update relies on the stored mLength.
// A length of 0 for mOutBehavior means the entrance is played backwards as the exit.
void Notification::NotificationTransitionBehavior::calcTransitionLength() {
    mLength = 0.0f;
    for (const auto* curve : {&mPositionX, &mPositionY, &mAngle, &mScaleX, &mScaleY, &mColorFactor})
        mLength = std::max(mLength, curveLength(*curve));
}

Notification::Notification()
    : mWidgetManager(new Quendal::WidgetManager(this, Quendal::ScreenCoord::sScreenSize)) {}

Notification::~Notification() = default;

// ---------------------------------------------------------------- layout

void Notification::prepare() {
    // Called on every draw; mBuilt limits it to one load until cleanup.
    if (!mBuilt && !mLayoutPath.empty()) _buildUI();
}

void Notification::_buildUI() {
    // Set before loading starts, so a layout that fails to load is not tried again on each draw.
    mBuilt = true;
    Quendal::WidgetHelper::loadWidgetsXML(mLayoutPath, mWidgetManager.get(),
                                          Quendal::makeCallback(this, &Notification::_finishedLoadingWidgets));
}

// data points to the loader's int result code. On failure widgetsLoaded is not called and no label
// is looked up.
void Notification::_finishedLoadingWidgets(void* data) {
    const int result = *static_cast<int*>(data);
    if (result != Quendal::FileManager::RC_SUCCESS) {
        Logger::printf(kNotificationTag, Logger::SEV_ERROR, "Notification: layout %s did not load (%d)\n",
                       mLayoutPath.c_str(), result);
        return;
    }
    Quendal::Node* root = mWidgetManager->getRoot();
    // A layout of one widget (the root counts as a node) needs no label id.
    const bool single = Quendal::PCSNode::getTreeSize(root) == 2;
    Widget* labelWidget = nullptr;
    if (single)
        labelWidget = static_cast<Widget*>(root->getFirstChild());
    else if (mLabelWidgetId >= 0)
        labelWidget = mWidgetManager->getWidget(mLabelWidgetId);
    // The type is checked because static_cast would accept any widget. With anything but a label
    // mLabel is null, and the base goNotify then does nothing.
    mLabel = labelWidget != nullptr && labelWidget->mWidgetType == Quendal::WT_LABEL
                 ? static_cast<Widget_Label*>(labelWidget)
                 : nullptr;
    if (mGroupWidgetId >= 0) {
        Widget* group = mWidgetManager->getWidget(mGroupWidgetId);
        mGroup = group != nullptr && group->mWidgetType == Quendal::WT_GROUP ? static_cast<Widget_Group*>(group)
                                                                             : nullptr;
    }
    // Comes last so that an override can already use mLabel and mGroup.
    widgetsLoaded();
}

void Notification::widgetsLoaded() {}

void Notification::cleanup() {
    mWidgetManager->clearAndDestroyAllWidgets();
    mBuilt = false;
    // Both pointed at widgets that were just destroyed, so they must not outlive them. mState and
    // its clock are left alone.
    mLabel = nullptr;
    mGroup = nullptr;
}

void Notification::reloadFonts() { mWidgetManager->reloadFonts(); }

void Notification::reloadWidgets() {
    // Without a path nothing could be loaded again, so the present widgets are kept.
    if (mLayoutPath.empty()) return;
    // Has to come first, because prepare builds only while mBuilt is false.
    cleanup();
    prepare();
}

// ---------------------------------------------------------------- showing

void Notification::goNotify(const std::string& text, float duration) {
    if (mLabel == nullptr) return;
    // An earlier transition may have left the label at another scale, so it is put back before the
    // text is fitted.
    mLabel->setLocalScale(mInBehavior.mBaseScale);
    _fitText(text);
    _startEntering(duration);
}

// Starts the entrance from whatever state the notice is in, so one that is shown or leaving begins
// again. A negative duration keeps it shown until something else moves it on.
void Notification::_startEntering(float duration) {
    mDisplayDuration = duration;
    mCurrentStartPosition = mInBehavior.mStartPosition;
    mCurrentBaseScale = mInBehavior.mBaseScale;
    mCurrentBackgroundColor = mInBehavior.mBackgroundColor;
    mCurrentTextColor = mInBehavior.mTextColor;
    mWidgetManager->getRoot()->setLocalPosition(mCurrentStartPosition);
    mState = NS_ENTERING;
    mStateClock = 0.0f;
    // Applies the pose for time zero at once, so a draw that comes before the next update already
    // shows the start of the entrance.
    _applyTransitionBehavior(mInBehavior, mStateClock);
}

bool Notification::_fitText(const std::string& text) {
    Quendal::BitmapFont* font = mLabel->mFont;
    // Written as a negation so that a NaN line height is refused as well as zero or less; the
    // height is a divisor below.
    if (font == nullptr || !(font->getLineHeight() > 0.0f)) {
        Logger::printf(kNotificationTag, Logger::SEV_ERROR,
                       "Notification: no usable font to fit \"%s\"; left as it is\n", text.c_str());
        mLabel->setText(text);
        return false;
    }
    const Vector2 size = mLabel->getSize();
    // Text may use only what the padding leaves: a label 200 wide with 10 on either side gives
    // 180.
    const Vector2 usable(size.X - (mLabel->mPaddingL + mLabel->mPaddingR),
                         size.Y - (mLabel->mPaddingT + mLabel->mPaddingB));
    const float width = Quendal::ScreenCoord::sScreenSize.X;
    const float lineHeight = width < kWideScreen ? kNarrowLineHeight : kWideLineHeight;
    const float d = lineHeight / font->getLineHeight();
    // Grows from 0 at a width of 384 to 1 at 768 and stays within that range. At 576 it is 0.5,
    // which makes the factor 0.9, or 0.65 for Japanese. With a font line height of 84, d is 42 /
    // 84 = 0.5 and the scale 0.45.
    const float e = std::clamp((width - kWideScreen) / kWideScreen, 0.0f, 1.0f);
    const float factor = Quendal::TextManager::mCurrentLanguage == Quendal::JAPANESE ? 0.5f + 0.3f * e
                                                                                     : 0.8f + 0.2f * e;
    float scale = d * factor;
    const std::string wrapped = font->wrapStringInSize(scale, text, d * factor, usable);
    mLabel->setText(wrapped);
    mLabel->mBaseTextScale = scale;
    mLabel->mTextScale = scale;
    mLabel->_setTextTopLeft();
    return true;
}

// The one step forward that update, buttons and messages share. Called early it cuts the current
// state short, and when idle it does nothing.
void Notification::goToNextState() {
    switch (mState) {
        case NS_ENTERING:
            mState = NS_SHOWN;
            mStateClock = 0.0f;
            break;
        case NS_SHOWN:
            mState = NS_LEAVING;
            // Without an exit of its own the clock starts at the entrance's length and update
            // counts it down to zero; otherwise it counts up from zero.
            mStateClock = mOutBehavior.mLength == 0.0f ? mInBehavior.mLength : 0.0f;
            break;
        case NS_LEAVING:
            mState = NS_IDLE;
            mStateClock = 0.0f;
            break;
        default: break;
    }
}

void Notification::leaveNow() {
    // A notice already leaving is not restarted, and an idle one stays idle. The entrance may be
    // cut off, going straight to leaving without being shown.
    if (mState != NS_ENTERING && mState != NS_SHOWN) return;
    mState = NS_LEAVING;
    mStateClock = mOutBehavior.mLength == 0.0f ? mInBehavior.mLength : 0.0f;
}

int Notification::update(float dt) {
    mWidgetManager->update(dt);
    switch (mState) {
        case NS_ENTERING:
            // Applied before the clock moves, so time zero is drawn and the last pose lies at or
            // past the end. With a length of 0.5 and steps of 0.2 the poses are at 0, 0.2, 0.4 and
            // 0.6, then the state changes.
            _applyTransitionBehavior(mInBehavior, mStateClock);
            if (mStateClock < mInBehavior.mLength)
                mStateClock += dt * mClockSpeed;
            else
                goToNextState();
            break;
        case NS_SHOWN: {
            mStateClock += dt * mClockSpeed;
            // Held where the entrance ended: a notice whose entrance has no
            // position curve stays where it entered, one that slides in by
            // its height stays a height up.
            const Quendal::AABB bounds = mWidgetManager->getBoundingArea();
            // Position curves are in units of the notice's own size. The area is measured on each
            // update, so the held position follows a change in size.
            const Vector2 area = bounds.Max - bounds.Min;
            Vector2 held = mCurrentStartPosition;
            if (!mInBehavior.mPositionX.isNull())
                held.X += area.X * mInBehavior.mPositionX->evaluate(mInBehavior.mLength);
            if (!mInBehavior.mPositionY.isNull())
                held.Y += area.Y * mInBehavior.mPositionY->evaluate(mInBehavior.mLength);
            mWidgetManager->getRoot()->setLocalPosition(held);
            // A negative duration switches the timeout off, while 0 ends the state on the first
            // update that moves the clock.
            if (mDisplayDuration >= 0.0f && mStateClock > mDisplayDuration) goToNextState();
            break;
        }
        case NS_LEAVING:
            if (mOutBehavior.mLength == 0.0f) {
                // Without an exit of its own the entrance plays backwards.
                if (mStateClock > 0.0f) {
                    // The clock runs down here. From 0.5 in steps of 0.2 the poses are at 0.5, 0.3
                    // and 0.1, and the next update goes idle.
                    _applyTransitionBehavior(mInBehavior, mStateClock);
                    mStateClock -= dt * mClockSpeed;
                } else {
                    goToNextState();
                }
            } else if (mStateClock < mOutBehavior.mLength) {
                _applyTransitionBehavior(mOutBehavior, mStateClock);
                mStateClock += dt * mClockSpeed;
            } else {
                goToNextState();
            }
            break;
        default: break;
    }
    // The state after this step, so a caller sees idle in the same update that ends the exit.
    return mState;
}

void Notification::_applyTransitionBehavior(const NotificationTransitionBehavior& behavior, float t) {
    const Quendal::AABB bounds = mWidgetManager->getBoundingArea();
    const Vector2 area = bounds.Max - bounds.Min;
    // Each call starts from the stored start position, not the root's present one, so offsets do
    // not add up from step to step. A curve value of 0.5 on an area 80 wide moves the root by 40.
    Vector2 position = mCurrentStartPosition;
    if (!behavior.mPositionX.isNull()) position.X += area.X * behavior.mPositionX->evaluate(t);
    if (!behavior.mPositionY.isNull()) position.Y += area.Y * behavior.mPositionY->evaluate(t);
    Quendal::Node* root = mWidgetManager->getRoot();
    root->setLocalPosition(position);
    Logger::printf(kNotificationTag, Logger::SEV_VERBOSE,
                   "Notification::_applyTransitionBehavior() - pos: [%f][%f] mStartPos: [%f][%f]\n", position.X,
                   position.Y, mCurrentStartPosition.X, mCurrentStartPosition.Y);
    if (!behavior.mAngle.isNull()) root->setLocalAngle(behavior.mAngle->evaluate(t));

    if (!behavior.mScaleX.isNull() || !behavior.mScaleY.isNull()) {
        // An axis without a curve keeps the base scale.
        const float sx = behavior.mScaleX.isNull() ? 1.0f : behavior.mScaleX->evaluate(t);
        const float sy = behavior.mScaleY.isNull() ? 1.0f : behavior.mScaleY->evaluate(t);
        const Vector2 scale(sx * mCurrentBaseScale.X, sy * mCurrentBaseScale.Y);
        if (mGroup != nullptr) {
            // A subclass may keep its group hidden until it enters, so a scaled transition makes
            // it visible.
            if (!mGroup->mVisible) mGroup->setVisible(true);
            mGroup->setLocalScale(scale);
        } else if (mLabel != nullptr) {
            mLabel->setLocalScale(scale);
        }
        Logger::printf(kNotificationTag, Logger::SEV_VERBOSE,
                       "Notification::_applyTransitionBehavior() - scale: [%f][%f] mBaseScale: [%f][%f]\n", scale.X,
                       scale.Y, mCurrentBaseScale.X, mCurrentBaseScale.Y);
    }
    if (!behavior.mColorFactor.isNull() && mLabel != nullptr) {
        const float c = behavior.mColorFactor->evaluate(t);
        // Scaled from the stored colours, not the label's present ones, which would darken further
        // with each step.
        mLabel->mBGBlendColor = scaleColor(mCurrentBackgroundColor, c);
        mLabel->mTextColor = scaleColor(mCurrentTextColor, c);
    }
}

void Notification::draw(Quendal::SpriteBatch& batch) {
    // The first draw loads the layout if nothing has called prepare before.
    prepare();
    mWidgetManager->drawAll(batch);
}

bool Notification::touchDown(int touchId, const Vector2& position) {
    mWidgetManager->touchDown(touchId, position);
    // Returns true for every press, whether or not it landed on a widget.
    return true;
}

bool Notification::touchMoved(int touchId, const Vector2& position, const Vector2& previous) {
    mWidgetManager->touchMoved(touchId, position, previous);
    return false;
}

// Lifts are passed on but never kept from the screens: a finger that went
// down on a screen before the notice came must still end there.
bool Notification::touchUp(int touchId, const Vector2& position) {
    mWidgetManager->touchUp(touchId, position);
    return false;
}

}  // namespace Tovik
