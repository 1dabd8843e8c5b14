/*
 * Shows one text across the screen, swinging and growing it in, then out again before the screen
 * pops itself. Entering starts a chain of callbacks: the slide curve is requested first, then the
 * widgets, and the slide starts only once those have answered. mSlide holds the progress that
 * update turns into colour, angle and size. The close button and the back key meet in one method,
 * and the pop waits until the slide has run out.
 */
#include "Screens/Screen_FullScreenAlert.h"

#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Screens/FadeColors.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <algorithm>

namespace Tovik {

using Quendal::Color;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;

namespace {

const char* const kScreenFullScreenAlertTag = "SVK";
// How far the text swings, in radians: in from one side, out to the other.
const float kSwing = 0.3f;

}  // namespace

Screen_FullScreenAlert::Screen_FullScreenAlert() : ZQScreen(ST_FullScreenAlert) {}

Screen_FullScreenAlert::~Screen_FullScreenAlert() = default;

void Screen_FullScreenAlert::loadPropertyList(const Quendal::PropertyList& props) {
    if (props.keyExists("Text")) mText = props["Text"].asString();
}

void Screen_FullScreenAlert::enter() {
    mSlide.requestCurve(Quendal::makeCallback(this, &Screen_FullScreenAlert::_curveLoaded));
}

void Screen_FullScreenAlert::exit() {}

void Screen_FullScreenAlert::regainedTop() {}

void Screen_FullScreenAlert::_curveLoaded(void*) {
    _buildUI();
}

void Screen_FullScreenAlert::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Quendal::makeCallback(this, &Screen_FullScreenAlert::_finishedLoadingWidgets));
}

void Screen_FullScreenAlert::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf(kScreenFullScreenAlertTag, Quendal::Logger::SEV_ERROR,
                                "Full-screen alert: layout %s did not load; the back key still closes it\n", kLayout);
        return;
    }
    Widget* widget = mWidgetMgr->getWidget(kTextLabel);
    if (widget != nullptr && widget->mWidgetType == Quendal::WT_LABEL) {
        mTextLabel = static_cast<Widget_Label*>(widget);
        // Angle and colour are read before the first animated frame, because update overwrites
        // both on the label and works from these resting values.
        mRestingAngle = mTextLabel->getLocalAngle();
        mBaseTextColor = mTextLabel->mTextColor;
    } else {
        Quendal::Logger::printf(kScreenFullScreenAlertTag, Quendal::Logger::SEV_ERROR,
                                "Full-screen alert: layout has no label %d\n", kTextLabel);
    }
    // A back key that came first keeps its way out.
    if (!mSlide.mLeaving) mSlide.startIn();
    if (mText.empty() || mTextLabel == nullptr) return;
    mTextLabel->setText(mText);
    ScreenSettings::wrapTextInLabel(mTextLabel, 1.5f);
    // Taken after the wrap, so that update grows the text toward the scale the wrapped text ended
    // up with.
    mFullTextScale = mTextLabel->mTextScale;
}

void Screen_FullScreenAlert::handleEvent(int widgetId, const Widget::WidgetActionRet&, Widget*) {
    if (widgetId == kCloseButton) backKeyPressed();
}

void Screen_FullScreenAlert::backKeyPressed() {
    if (mClosing) return;
    mClosing = true;
    mSlide.startOut();
}

void Screen_FullScreenAlert::update(float dt, bool isTop) {
    if (!isTop) return;
    mWidgetMgr->update(dt);
    if (!mSlide.isRunning()) return;
    if (mSlide.step(dt)) {
        Quendal::ScreenManager::popScreen(false);
        Quendal::ScreenManager::commitScreenChanges();
    }
    const float c = mSlide.shown();
    const Color background = FadeColors::fade(c);
    // Capped at 1, so a curve value above 1 cannot push the text past its base colour.
    const Color text = FadeColors::scaled(mBaseTextColor, std::min(1.0f, c));
    const int highest = mWidgetMgr->getHighestWidgetId();
    for (int id = 0; id <= highest; ++id) {
        Widget* widget = mWidgetMgr->getWidget(id);
        if (widget == nullptr || widget->mWidgetType != Quendal::WT_LABEL) continue;
        auto* label = static_cast<Widget_Label*>(widget);
        label->mBGBlendColor = background;
        label->mTextColor = text;
    }
    if (mTextLabel == nullptr) return;
    const float swing = mSlide.mLeaving ? -kSwing : kSwing;
    // Coming in, the angle runs from mRestingAngle - 0.3 at c = 0 to mRestingAngle at c = 1. Going
    // out, swing is -0.3, so c falling back to 0 ends at mRestingAngle + 0.3, on the other side.
    mTextLabel->setLocalAngle(mRestingAngle - swing + c * swing);
    const float g = mSlide.ease(c);
    const float half = mFullTextScale * 0.5f;
    // Half the scale at g = 0 and all of it at g = 1: a full scale of 2 starts at 1.
    mTextLabel->mTextScale = half + g * half;
    mTextLabel->_setTextTopLeft();
    mTextLabel->setLocalScale(Vector2(0.5f + 0.5f * g, 0.5f + 0.5f * g));
}

void Screen_FullScreenAlert::draw(int layer) {
    if (layer == 0) return;
    _drawWidgets();
}

}  // namespace Tovik
