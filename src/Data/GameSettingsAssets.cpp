// The language switch and its stored choice, the sound restart with the
// stored audio switches, and the villain story's minion atlases.

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cstdio>

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::MAIN_DATABASE_ID;
using Quendal::SoundManager;
using Quendal::TextManager;

namespace {

const char* const kGameSettingsAssetsTag = "Tovik";

void broadcast(int id) { Quendal::BroadcastManager::getInstancePtr()->messageTx(Quendal::Message(Quendal::MC_GENERAL, id)); }

// The stored audio switches, in the order they are applied.
struct AudioSwitch {
    // Name of the Settings row that holds the switch.
    const char* setting;
    // The GameSettings flag that receives the stored value. It must point at a static, since it is
    // written through later.
    bool* member;
    // The SoundManager setter of the matching channel, called through the singleton with 1 or 0.
    void (SoundManager::*setVolume)(float);
};

void applyStoredSwitch(const AudioSwitch& audio) {
    *audio.member = true;
    DatabaseIterator row(MAIN_DATABASE_ID, TK::SettingsColumns[1], "Settings", TK::SettingsColumns[0] + " = ?",
                         DatabaseValues{DatabaseValue(audio.setting)});
    if (!row.next()) return;
    const bool on = row.getBoolAtIndex(0);
    (SoundManager::getInstancePtr()->*audio.setVolume)(on ? 1.0f : 0.0f);
    *audio.member = on;
}

// Positions in TK::EvilObjectInfoColumns, not in a result row. A select of these three columns is
// read back with row indices 0, 1 and 2.
enum { EO_ID = 0, EO_BASE_NAME = 1, EO_UNLOCKED = 4 };

}  // namespace

void GameSettings::setCurrentLanguage(Quendal::Language language) {
    TextManager::mCurrentLanguage = language;
    broadcast(MID_LanguageChanged);
    // Takes no argument but stores TextManager::mCurrentLanguage, so the assignment above has to
    // come first.
    setLanguageInDB();
}

void GameSettings::nextLanguage() {
    // Stays 0 when the current language is not in the list, which makes the first entry the next
    // one. Otherwise the modulo wraps: from index 14 of 15, (14 + 1) % 15 gives 0.
    int next = 0;
    for (int i = 0; i < mLanguageCount; ++i) {
        if (mLanguageList[i] == TextManager::mCurrentLanguage) next = (i + 1) % mLanguageCount;
    }
    const Quendal::Language language = mLanguageList[next];
    std::printf("[GameSettings] Country Code:%s\n", TextManager::getISOCodeForLanguage(language).c_str());
    TextManager::mCurrentLanguage = language;
    broadcast(MID_LanguageChanged);
    setLanguageInDB();
}

void GameSettings::setLanguageInDB() {
    const std::string* c = TK::PlayerDataColumns;
    // The language is stored as text in c[4], and c[3] of the same row is zeroed with it. This is
    // an update only, so the PreferredLanguage row must already exist for the choice to be kept.
    Quendal::DatabaseManager::updateEntry(
        MAIN_DATABASE_ID, c[0], c[3] + " = 0, " + c[4] + " = ?", c[2] + " = 'PreferredLanguage'",
        DatabaseValues{DatabaseValue(TextManager::languageToString(TextManager::mCurrentLanguage))});
}

bool GameSettings::languageIsSupported(Quendal::Language& language) {
    for (Quendal::Language offered : mLanguageList) {
        if (offered == language) return true;
    }
    return false;
}

void GameSettings::reinitializeSoundManager() {
    SoundManager* sound = SoundManager::getInstancePtr();
    sound->mContentBasePath = ContentBasePath;
    // A failed start leaves here, before the broadcast and the switches, so soundOn, musicOn and
    // voiceOn keep their values.
    if (!sound->init("/Tovik/Audio/sounds.xml", 16000)) return;
    sound->initDefaultSubtitleText();
    broadcast(MID_SetupLocalizedVoice);
    // Subtitles have no volume and so no entry here; subtitlesOn is not touched by a restart.
    const AudioSwitch switches[] = {
        {.setting = "AudioOn", .member = &soundOn, .setVolume = &SoundManager::setSoundVolume},
        {.setting = "MusicOn", .member = &musicOn, .setVolume = &SoundManager::setMusicVolume},
        {.setting = "VoiceOn", .member = &voiceOn, .setVolume = &SoundManager::setVoiceVolume},
    };
    for (const AudioSwitch& audio : switches) applyStoredSwitch(audio);
    // Must follow the loop, because musicOn has only now taken its stored value. Without a MusicOn
    // row it is true and the music starts.
    if (musicOn) sound->playMusicFromGroup(0, false);
}

void GameSettings::loadEvilMinionAtlases() {
    const std::string* c = TK::EvilObjectInfoColumns;
    DatabaseIterator rows(MAIN_DATABASE_ID, c[EO_ID] + ", " + c[EO_BASE_NAME] + ", " + c[EO_UNLOCKED],
                          "EvilObjectInfo");
    while (rows.next()) {
        // The name becomes part of a path: only a plain relative name may.
        const std::string baseName = Quendal::StringHelper::toLower(rows.getStringAtIndex(1));
        if (!Quendal::StringHelper::isSafeRelativePath(baseName)) {
            Quendal::Logger::printf(kGameSettingsAssetsTag, Quendal::Logger::SEV_ERROR,
                                    "GameSettings::loadEvilMinionAtlases - unsafe Basename '%s' skipped\n",
                                    baseName.c_str());
            continue;
        }
        // The base name was lowered first, so a row named "Abc" asks for
        // /Tovik/Textures/zorb_minion_abc.imagelist. One question is asked for each accepted row,
        // and the loading itself is left to the callback.
        Quendal::FileManager::getInstancePtr()->fileExists(
            "/Tovik/Textures/zorb_minion_" + baseName + ".imagelist",
            Quendal::makeCallback(&GameSettings::loadEvilMinionAtlasesAtlasExistsCallback));
    }
}

void GameSettings::loadEvilMinionAtlasesAtlasExistsCallback(void* data) {
    // The cast is unchecked: this may only be called with the file manager's own answer structure,
    // never with null.
    const auto* answer = static_cast<Quendal::FileManager::FileExistsCallbackParameters*>(data);
    if (answer->exists) {
        Quendal::TextureManager::getManager()->reloadTextureAtlas(answer->path, Quendal::SharedPtr<Quendal::Callback>());
    }
    // Each answer overwrites the flag, so after several rows it tells only how the last answer
    // turned out.
    minionAtlasDidExist = answer->exists;
}

}  // namespace Tovik
