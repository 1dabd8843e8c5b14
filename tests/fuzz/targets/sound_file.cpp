// Sound files (WAV, Ogg, FLAC, whatever libsndfile takes): added to a group
// and loaded at once, as a group kept in memory is, then played for a moment.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Sound/Audio/System.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"

using namespace Quendal;

namespace {

struct Played {
    void hear(void* data) {
        auto* loaded = static_cast<SoundManager::SoundInstanceLoadedParameters*>(data);
        if (!loaded->instance.isNull()) loaded->instance->play(1.0f);
    }
};

}  // namespace

TOVIK_FUZZ_TARGET(sound_file) {
    static const bool ready = [] {
        Fuzz::setUpContent();
        Audio::System::setDefaultOutput(Audio::OUTPUTTYPE_LOOPBACK);
        SoundManager::teardown();
        return SoundManager::getInstancePtr()->init("/Fuzz/no-sound-list.xml", 16000);
    }();
    if (!ready) return 0;
    const std::string path = Fuzz::putFile("sound.wav", data, size);
    SoundManager* sounds = SoundManager::getInstancePtr();
    sounds->addSound(1, path, false, 1.0f, true, false, false);
    Played played;
    sounds->newSoundSpecific(1, 0, makeCallback(&played, &Played::hear), PropertyList());
    sounds->update(0.05f);
    sounds->unloadAllSounds();
    return 0;
}
