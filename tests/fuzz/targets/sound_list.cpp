// Sound lists ("/Tovik/Audio/sounds.xml"), read by a fresh sound manager on
// the loopback output, as the boot sequence does.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(sound_list) {
    const std::string path = Fuzz::putFile("sounds.xml", data, size);
    Audio::System::setDefaultOutput(Audio::OUTPUTTYPE_LOOPBACK);
    SoundManager::teardown();
    SoundManager* sounds = SoundManager::getInstancePtr();
    sounds->init(path, 16000);
    sounds->update(0.1f);
    SoundManager::teardown();
    return 0;
}
