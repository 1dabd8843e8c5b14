/*
 * Times the slide of a modal screen: startIn and startOut refill one shared timer, step drains it,
 * and shown turns what is left into an eased position.
 */
#include "Screens/ModalSlide.h"

#include "Math/CurveManager.h"

namespace Tovik {

void ModalSlide::requestCurve(Quendal::SharedPtr<Quendal::Callback> ready) {
    mReady = ready;
    Quendal::CurveManager::getManager()->getCurve(&mCurve, kCurvePath,
                                                  Quendal::makeCallback(this, &ModalSlide::_curveLoaded));
}

void ModalSlide::_curveLoaded(void* params) {
    if (static_cast<const Quendal::CurveLoadedParameters*>(params)->name != kCurvePath) return;
    // Held while it runs: the screen it calls may ask again.
    Quendal::SharedPtr<Quendal::Callback> ready = mReady;
    if (ready) ready->invoke(nullptr);
}

void ModalSlide::startIn() {
    mLeaving = false;
    mTimer = kLength;
}

void ModalSlide::startOut() {
    mLeaving = true;
    mTimer = kLength;
}

bool ModalSlide::step(float dt) {
    // With the timer already at 0 nothing is reported, so the end of the way out yields true a
    // single time.
    if (mTimer <= 0.0f) return false;
    mTimer -= dt;
    if (mTimer > 0.0f) return false;
    mTimer = 0.0f;
    return mLeaving;
}

float ModalSlide::shown() const {
    // The factor 2 is 1 / kLength: 0.125 s left gives 0.75 going in, 0.25 going out.
    return ease(mLeaving ? 2.0f * mTimer : 2.0f * (kLength - mTimer));
}

float ModalSlide::ease(float position) const {
    return mCurve ? mCurve->evaluate(position) : position;
}

}  // namespace Tovik
