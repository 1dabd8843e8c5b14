#include "Alerts.h"

#include "Utilities/Logger.h"

#include <utility>

using Quendal::Logger;

namespace Tovik {

Alerts& Alerts::shared() {
    static Alerts alerts;
    return alerts;
}

void Alerts::show(Alert alert) {
    if (mShowing) answer(0);
    mCurrent = std::move(alert);
    mShowing = true;
    ++mShownCount;
    Logger::printf("Shell", Logger::SEV_INFO, "alert \"%s\": %s\n", mCurrent.title.c_str(), mCurrent.message.c_str());
}

bool Alerts::answer(int buttonIndex) {
    if (!mShowing || buttonIndex < 0 || buttonIndex > static_cast<int>(mCurrent.otherButtons.size())) return false;
    mShowing = false;
    std::function<void(int)> willDismiss = std::move(mCurrent.willDismiss);
    mCurrent.willDismiss = nullptr;
    if (willDismiss) willDismiss(buttonIndex);
    return true;
}

void Alerts::reset() {
    mCurrent = Alert();
    mShowing = false;
    mShownCount = 0;
}

}  // namespace Tovik
