#pragma once

#include "Containers/SharedPtr.h"
#include "IO/FileManager.h"
#include "Text/Language.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct _xmlNode;

namespace Quendal {

namespace Audio {
class Channel;
class ChannelGroup;
class Sound;
class System;
}  // namespace Audio

class SoundEffectInstance;
class SoundResource;

// The engine's only audio service. It owns the audio system with three channel
// groups (sound effects, voice, music), reads the sound list that numbers groups
// of sounds and groups of music tracks, loads each sound on first use (or at
// once for groups kept in memory), hands out playable instances through
// callbacks, streams looping music, swaps voice files for the current
// language's folder and reports the subtitles of voice lines as they start.
//
// Everything runs on the main thread. Files come through FileManager, whose
// handlers answer before returning, so a load has completed, callback included,
// by the time the call that asked for it returns.
class SoundManager {
public:
    enum ResultCode {
        RC_SUCCESS = 1,
        RC_FAILED = 2,  // the file was read but held no playable sound
        RC_FILE_NOT_FOUND = 3,
    };

    struct SoundInfo {
        std::string filename;  // the path under which the file was found
        SharedPtr<SoundResource> resource;  // empty while not loaded
        float baseVolume = 1.0f;
        bool loop = false;
        bool isMusic = false;
        bool isVO = false;
        std::string subtitleKey;
    };

    struct SoundGroup {
        std::vector<SoundInfo> sounds;  // present files; the index here is the sound's id in the group
        std::vector<SoundInfo> missingSounds;
    };

    struct MusicGroup {
        std::vector<std::string> tracks;  // file-system paths of tracks that exist
        std::vector<std::string> missingTracks;
        int currentTrack = -1;  // the track last started from this group
    };

    struct GotSoundCallbackData {
        PropertyList userData;
        SharedPtr<Callback> callback;
    };

    // What both kinds of instance callback receive first, so one handler can
    // serve group sounds and sound files alike.
    struct SoundInstanceRecord {
        SharedPtr<SoundEffectInstance> instance;
        PropertyList userData;
    };

    // newSoundSpecific / newSoundFromGroup.
    struct SoundInstanceLoadedParameters : SoundInstanceRecord {
        int group = 0;
        int index = 0;
    };

    // getSoundFile. The instance is always there; its resource is empty unless result is RC_SUCCESS.
    struct SoundFileInstanceLoadedParameters : SoundInstanceRecord {
        int result = RC_SUCCESS;
        std::string path;  // as requested
    };

    struct SubtitlePlayedParameters {
        std::string subtitleKey;
        float duration = 0.0f;  // seconds
    };

    static SoundManager* getInstancePtr();
    // Destroys the singleton; the next getInstancePtr makes a fresh one.
    static void teardown();

    // Sets up the audio system and reads the sound list; false (logged) when
    // the audio system cannot be set up, and every operation then does nothing.
    bool init(const std::string& configPath, unsigned sampleRate);
    void update(float dt);
    void restoreAudioSession();

    // What the sound list does for each listed sound; loadNow loads it as soon as it is found.
    void addSound(int group, const std::string& filename, bool loop, float volume, bool loadNow, bool isMusic,
                  bool isVO);
    void setLocalizedFolderMapping(Language language, const std::string& folder);
    // The folder a language's voice lines come from; empty without a mapping.
    std::string localizedFolderMapping(Language language) const;
    // A listed sound that was missing becomes available (or a present one is
    // reloaded) once a content pack has installed it; group -1 searches all.
    void refreshSound(const std::string& path, bool loadNow, int group);
    void refreshStreamedTrack(const std::string& path, int group);
    // Each voice sound whose file name has a subtitle gets it as its subtitle key.
    void initDefaultSubtitleText();

    // Gives the loaded sounds of a group back; without force a group kept in
    // memory, or one with a living instance, stays.
    void freeGroup(int group, bool force);
    // freeGroup on every group, then drops sound files nothing else holds.
    void optimize(bool force);
    // Forgets every sound group and sound file (music groups and folder mappings stay).
    void unloadAllSounds();

    // callback receives SoundInstanceLoadedParameters, at most once; nothing for
    // a group or index that does not exist.
    void newSoundSpecific(int group, int index, SharedPtr<Callback> callback, const PropertyList& userData);
    void newSoundFromGroup(int group, SharedPtr<Callback> callback, const PropertyList& userData);
    void playSoundFromGroup(int group, float volume, float pitch);
    void playSoundSpecific(int group, int index, float volume);
    // callback receives SoundFileInstanceLoadedParameters, also when the file is missing.
    void getSoundFile(const std::string& path, SharedPtr<Callback> callback, const PropertyList& userData, bool isVO,
                      bool localize);
    void playSoundFile(const std::string& path, float volume, float pitch, bool isVO);

    // A random track of the group, looped; a running track of that group is kept unless restart.
    bool playMusicFromGroup(int group, bool restart);
    bool playSpecificMusicFromGroup(int group, int track);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    bool isMusicPlaying();
    bool isMusicPaused();
    int getLiveTracksInGroup(int group);

    // Stored clamped to 0..1 and applied to the channel group.
    void setSoundVolume(float volume);
    void setVoiceVolume(float volume);
    void setMusicVolume(float volume);
    float getMusicVolume() const { return mMusicVolume; }
    float getSoundVolume() const { return mSoundVolume; }
    float getVoiceVolume() const { return mVoiceVolume; }
    void setAllPaused(bool paused);
    void setSoundsPaused(bool paused);
    // The sound-effect group's pause flag; false before init.
    bool areSoundsPaused() const;
    void setVoicesPaused(bool paused);
    void setMusicPaused(bool paused);
    // The music group's pause flag (setMusicPaused), apart from the playing
    // channel's own (pauseMusic, isMusicPaused); false before init.
    bool isMusicGroupPaused() const;
    void stopVoices();
    bool systemMusicIsPlaying();
    void updateMusicMuteStatus();

    void subtitlePlayed(const std::string& key, float duration);
    void debugLogMemory();

    // Null when the group does not exist.
    const SoundGroup* getSoundGroup(int group) const;
    const MusicGroup* getMusicGroup(int group) const;
    // The audio system, null before init: for code that renders or inspects the output.
    Audio::System* getSystem() const { return mSystem; }

    bool mIsInitialized = false;
    std::string mContentBasePath;  // kept for the game; the manager does not read it
    int mCurrentMusicGroup = -1;
    SharedPtr<Callback> mSubtitleCallback;  // receives SubtitlePlayedParameters

private:
    typedef std::pair<int, int> GroupSoundKey;

    SoundManager() = default;
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    bool _createSystem(unsigned sampleRate);
    // Logs a request for a group that an uninitialised manager cannot know.
    void _logUninitialised(const char* what, int group) const;
    void _releaseSystem();
    void _readGroupElement(_xmlNode* node);
    void _readMusicElement(_xmlNode* node);
    void _readFolderMappings(_xmlNode* node);

    void _loadSound(int group, int index, SharedPtr<Callback> callback, const PropertyList& userData);
    SharedPtr<SoundResource> _loadSoundResource(FileManager::ReadFileCallbackParameters& read, bool loop);
    std::string _localizedPath(const std::string& path) const;
    bool _hasLocalizedFolder() const;
    SharedPtr<SoundEffectInstance> _newInstance(const SoundInfo& info) const;
    bool _streamMusicAtPath(const std::string& path, int group, int track);
    bool _refreshSoundInGroup(unsigned group, const std::string& path, bool loadNow);
    bool _refreshTrackInGroup(MusicGroup& group, const std::string& path, const std::string& name);

    // File callbacks.
    void _initConfigFileRead(void* data);
    void _loadSoundFileExists(void* data);
    void _loadSoundFileRead(void* data);
    void _loadSoundFileDirectRead(void* data);
    void _oneShotCallback(void* data);
    void _oneShotCallbackDirectFile(void* data);

    static SoundManager* sInstance;

    std::map<Language, std::string> mLocalizedFolders;
    std::map<unsigned, SoundGroup> mSoundGroups;
    std::set<unsigned> mAlwaysInMemoryGroups;
    std::vector<SoundInfo> mDirectSounds;
    std::map<unsigned, MusicGroup> mMusicGroups;
    float mSoundVolume = 1.0f;
    float mVoiceVolume = 1.0f;
    float mMusicVolume = 0.3f;
    Audio::System* mSystem = nullptr;
    Audio::ChannelGroup* mSFXGroup = nullptr;
    Audio::ChannelGroup* mVoiceGroup = nullptr;
    Audio::ChannelGroup* mMusicGroup = nullptr;
    Audio::Sound* mMusicStream = nullptr;
    Audio::Channel* mMusicChannel = nullptr;
    std::multimap<GroupSoundKey, GotSoundCallbackData> mPendingGroupRequests;
    std::multimap<std::string, GotSoundCallbackData> mPendingFileRequests;
};

}  // namespace Quendal
