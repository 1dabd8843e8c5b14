/*
 * Holds a volume, mute and pause shared by a set of voices. The voices point at the group, not the
 * other way round, so a change is stored here and the system walks its voices to apply it. A group
 * must not be used after its system is released, which deletes the groups it still has.
 */
#include "Sound/Audio/ChannelGroup.h"

#include "Sound/Audio/System.h"

#include "Voice.h"

#include <cmath>

namespace Quendal {
namespace Audio {

ChannelGroup::ChannelGroup(System* system, const char* name) : mSystem(system), mName(name) {}

Result ChannelGroup::release() {
    // Must come before the delete: it detaches the voices that still point at this group.
    mSystem->_forgetGroup(this);
    delete this;
    return RESULT_OK;
}

Result ChannelGroup::stop() {
    mSystem->_makeCurrent();
    for (Voice& voice : mSystem->mVoices) {
        if (!voice.isFree() && voice.mGroup == this) mSystem->_freeVoice(voice);
    }
    return RESULT_OK;
}

Result ChannelGroup::setVolume(float volume) {
    mVolume = std::isnan(volume) ? 0.0f : std::fmin(std::fmax(volume, 0.0f), 1.0f);
    mSystem->_applyGroupChange(this, false);
    return RESULT_OK;
}

Result ChannelGroup::getVolume(float* volume) {
    if (volume == nullptr) return RESULT_ERR_INVALID_PARAM;
    *volume = mVolume;
    return RESULT_OK;
}

Result ChannelGroup::setMute(bool mute) {
    mMute = mute;
    mSystem->_applyGroupChange(this, false);
    return RESULT_OK;
}

Result ChannelGroup::getMute(bool* mute) {
    if (mute == nullptr) return RESULT_ERR_INVALID_PARAM;
    *mute = mMute;
    return RESULT_OK;
}

Result ChannelGroup::setPaused(bool paused) {
    mPaused = paused;
    mSystem->_applyGroupChange(this, false);
    return RESULT_OK;
}

Result ChannelGroup::getPaused(bool* paused) {
    if (paused == nullptr) return RESULT_ERR_INVALID_PARAM;
    *paused = mPaused;
    return RESULT_OK;
}

}  // namespace Audio
}  // namespace Quendal
