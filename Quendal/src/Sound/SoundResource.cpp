/*
 * Gives back the held sound on destruction, when there is one.
 */
#include "Sound/SoundResource.h"

#include "Sound/Audio/Sound.h"

namespace Quendal {

SoundResource::~SoundResource() {
    if (mSound != nullptr) mSound->release();
}

}  // namespace Quendal
