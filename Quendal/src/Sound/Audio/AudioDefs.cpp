/*
 * Turns result codes into text and answers a few calls that need no system: the memory figures
 * come from MemoryTracker's shared counters, and the two session calls have fixed answers.
 */
#include "Sound/Audio/AudioDefs.h"

#include "MemoryTracker.h"

namespace Quendal {
namespace Audio {

namespace {

// Indexed by the Result value itself, so the order must follow the enum. A result added without a
// text here would leave a null pointer at the end of the table.
const char* const kResultTexts[RESULT_COUNT] = {
    "No errors.",
    "No channel could be had to play the sound.",
    "The file holds data that cannot be read, or is cut short.",
    "The file could not be found.",
    "The sound's format cannot be played (unknown codec, or more than two channels).",
    "This cannot be done once the system is initialised.",
    "The handle is stale: its channel ended, was stopped or was taken over, or its system closed.",
    "An argument was out of range or missing.",
    "Not enough memory or audio buffers.",
    "The audio output could not be opened.",
    "The system has not been initialised.",
    "The call is not supported in this setup.",
};

}  // namespace

const char* errorString(int result) {
    if (result < 0 || result >= RESULT_COUNT) return "Unknown error.";
    return kResultTexts[result];
}

Result Memory_GetStats(int* currentAllocated, int* maxAllocated, bool /*blocking*/) {
    if (currentAllocated != nullptr) *currentAllocated = MemoryTracker::current();
    if (maxAllocated != nullptr) *maxAllocated = MemoryTracker::peak();
    return RESULT_OK;
}

Result otherAudioIsPlaying(bool* playing) {
    if (playing == nullptr) return RESULT_ERR_INVALID_PARAM;
    *playing = false;
    return RESULT_OK;
}

Result restoreAudioSession() {
    return RESULT_OK;
}

}  // namespace Audio
}  // namespace Quendal
