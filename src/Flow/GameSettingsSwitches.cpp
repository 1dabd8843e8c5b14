// The stored audio and subtitle switches read back into the running game.
// Beside the play flow rather than in the data layer: the volumes they set
// are the game's constants.

#include "Data/GameSettings.h"

#include "Sound/SoundManager.h"
#include "World/GameConstants.h"

namespace Tovik {

using Quendal::SoundManager;

void GameSettings::reloadStoredSwitches() {
    SoundManager* sound = SoundManager::getInstancePtr();
    const struct {
        const char* setting;
        bool* member;
        void (SoundManager::*setVolume)(float);
        float volume;
    } switches[] = {
        {.setting = "AudioOn", .member = &soundOn, .setVolume = &SoundManager::setSoundVolume, .volume = TK::SFX_VOL},
        {.setting = "MusicOn", .member = &musicOn, .setVolume = &SoundManager::setMusicVolume, .volume = TK::MUSIC_VOL},
        {.setting = "VoiceOn", .member = &voiceOn, .setVolume = &SoundManager::setVoiceVolume, .volume = TK::VOICE_VOL},
    };
    for (const auto& audio : switches) {
        *audio.member = readSetting(audio.setting, 1) != 0;
        (sound->*audio.setVolume)(*audio.member ? audio.volume : 0.0f);
    }
    subtitlesOn = readSetting("SubtitlesOn", 1) != 0;
}

}  // namespace Tovik
