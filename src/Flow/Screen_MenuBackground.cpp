#include "Flow/Screen_MenuBackground.h"

#include "Data/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <algorithm>
#include <cmath>

namespace Tovik {

using Quendal::PropertyList;
using Quendal::Vector2;
using Quendal::Widget;

namespace {

const char* const kScreenMenuBackgroundTag = "SVK";
const float kHalfPi = 1.5707963267948966f;

// Widgets with a role in the walk that builds the animation entries.
const int kTiledLabel = 10;
const int kHubDecoration = 11;
const int kStillDecoration = 20;

// The menu music of each storyline; other storylines play none.
int musicGroupFor(int storyline) {
    switch (storyline) {
        case 1000: return 0;
        case 1001: return 4;
        case 1002: return 8;
        default: return -1;
    }
}

void hide(Quendal::WidgetManager* widgets, int id) {
    if (Widget* widget = widgets->getWidget(id)) widget->mVisible = false;
}

}  // namespace

Screen_MenuBackground::Screen_MenuBackground() : ZQScreen(ST_MenuBackground), MessageReceiver(Quendal::MC_GENERAL) {}

Screen_MenuBackground::~Screen_MenuBackground() = default;

void Screen_MenuBackground::loadPropertyList(const PropertyList& props) {
    // A stack rebuilt as it was names the menu above the backdrop.
    if (const Quendal::Property* type = props.getValueForKey("ScreenType")) setScreenType(ScreenTypes(type->asInt()));
    if (!props.keyExists("AnimateDirection") || !props.keyExists("AnimateDuration") || mAnimationPending) return;
    animate(props["AnimateDirection"].asVector2(), props["AnimateDuration"].asFloat(), true);
}

void Screen_MenuBackground::enter() {
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    const int group = musicGroupFor(GameSettings::currentStoryline);
    if (!sound->isMusicPlaying() && group >= 0) sound->playMusicFromGroup(group, false);
    _buildUI();
}

void Screen_MenuBackground::exit() {}

std::string Screen_MenuBackground::_layoutPath() const {
    if (mScreenType == ST_Hub) return kLayoutHub;
    if (GameSettings::currentStoryline == 1001) return kLayoutZorb;
    return kLayout;
}

void Screen_MenuBackground::_buildUI() {
    if (!mNeedsLayout) return;
    // Layouts update the widgets they share with the one loaded before, so
    // the decorations only one layout has are hidden first; the layout that
    // has them shows them again.
    hide(mWidgetMgr, kHubDecoration);
    hide(mWidgetMgr, kStillDecoration);
    Quendal::WidgetHelper::loadWidgetsXML(_layoutPath(), mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_MenuBackground::_finishedLoadingWidgets));
}

void Screen_MenuBackground::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf(kScreenMenuBackgroundTag, Quendal::Logger::SEV_ERROR,
                                "Menu backdrop: layout %s did not load\n", _layoutPath().c_str());
        return;
    }
    // Ids below the tiled label come before any widget with a role and stay still.
    AnimationInfo current;
    current.mode = 1;
    current.speed = 0.0f;
    const int highest = mWidgetMgr->getHighestWidgetId();
    for (int id = 0; id <= highest; ++id) {
        Widget* widget = mWidgetMgr->getWidget(id);
        if (widget == nullptr || id == kHubDecoration) continue;
        if (id == kTiledLabel) {
            current.mode = 0;
            current.speed = 2.0f;
        } else if (id == kStillDecoration) {
            current.mode = 1;
            current.speed = 0.5f;
        }
        mAnimations[widget] = AnimationInfo{.mode = current.mode, .timeLeft = 0.0f, .speed = current.speed};
    }
    if (mAnimationPending) {
        mAnimationPending = false;
        animate(mDirection, mDuration, mEaseOutOnly);
    }
    mNeedsLayout = false;
}

void Screen_MenuBackground::animate(const Vector2& direction, float duration, bool easeOutOnly) {
    if (mAnimations.empty()) {
        mAnimationPending = true;
    } else {
        for (auto& entry : mAnimations) entry.second.timeLeft = duration;
    }
    const float length = std::sqrt(direction.X * direction.X + direction.Y * direction.Y);
    mDirection = length > 1e-8f ? direction / length : direction;
    mDuration = duration;
    mEaseOutOnly = easeOutOnly;
}

void Screen_MenuBackground::setScreenType(ScreenTypes type) {
    const bool hubAfterOther = type == ST_Hub && mScreenType != ST_Hub;
    const bool worldAfterHub = type == ST_WorldSelect && mScreenType == ST_Hub;
    if (hubAfterOther || worldAfterHub) mNeedsLayout = true;
    mScreenType = type;
}

float Screen_MenuBackground::_speedFactor(float timeLeft, float duration, bool easeOutOnly) {
    // A ratio that is not positive (or not a number, for a zero duration)
    // gives the angle 0.
    auto angle = [](float ratio) { return ratio > 0.0f ? kHalfPi * std::min(1.0f, ratio) : 0.0f; };
    if (easeOutOnly) return std::sin(angle(timeLeft / duration));
    const float half = duration / 2.0f;
    if (timeLeft > half) return std::cos(angle((timeLeft - half) / half));
    return std::sin(angle(timeLeft / half));
}

void Screen_MenuBackground::update(float dt, bool /*isTop*/) {
    mWidgetMgr->update(dt);
    for (auto& entry : mAnimations) {
        AnimationInfo& info = entry.second;
        if (info.timeLeft <= 0.0f) continue;
        info.timeLeft = std::max(0.0f, info.timeLeft - dt);
        const float g = _speedFactor(info.timeLeft, mDuration, mEaseOutOnly);
        // Only labels have tiles; a layout that gives another kind mode 0
        // leaves it still rather than treating it as a label.
        Widget* widget = entry.first;
        if (info.mode != 0 || widget->mWidgetType != Quendal::WT_LABEL) continue;
        auto* label = static_cast<Quendal::Widget_Label*>(widget);
        label->setTileOffset(label->mBGRect.UpperLeft + mDirection * (g * dt * info.speed));
    }
}

void Screen_MenuBackground::draw(int layer) {
    if (layer == 1) return;
    _drawWidgets();
}

void Screen_MenuBackground::backKeyPressed() {
    mClosing = true;
}

void Screen_MenuBackground::handleEvent(int, const Widget::WidgetActionRet&, Widget*) {}

}  // namespace Tovik
