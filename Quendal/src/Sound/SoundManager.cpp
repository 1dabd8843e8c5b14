/*
 * Runs the game's audio: effects, voices and music, played through one audio system with a channel
 * group for each of the three. init starts the system and asks for an XML list; a sound named
 * there passes a file check into its group, and its bytes are read when first wanted, or at once
 * if the group stays in memory. Requests for a sound end in a callback that receives a new
 * SoundEffectInstance. Music is streamed instead, one track at a time. Loaded sounds are shared
 * handles, whose use counts tell freeGroup and optimize what is still needed.
 */
#include "Sound/SoundManager.h"

#include "IO/XML.h"
#include "Sound/Audio/Channel.h"
#include "Sound/Audio/ChannelGroup.h"
#include "Sound/Audio/Sound.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundResource.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/StringHelper.h"

#include <libxml/tree.h>

#include <climits>
#include <cstdlib>

namespace Quendal {

namespace {

const char* const kSoundManagerTag = "Quendal";
// Handed to the system's init; effects, voices and music share this one limit.
const int kMaxChannels = 64;

bool hasAttribute(xmlNodePtr node, const char* name) {
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// libxml2 keeps the white space between tags as text nodes, so a non-null children pointer alone
// does not show that a node has elements inside.
bool hasElementChildren(xmlNodePtr node) {
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) return true;
    }
    return false;
}

// A whole integer attribute, nothing after the digits; false when absent or
// not such a number. Stricter than XML::readInt: a group id is a key, and
// "12b" must not play group 12.
bool intAttribute(xmlNodePtr node, const char* name, int& out) {
    // The text has to be non-empty before strtol sees it: with nothing to convert, end would
    // already stand on the terminator and the result would pass as 0. For "12b" end stops on the
    // b, so the value is refused and out stays untouched.
    std::string text;
    if (!XML::ok(XML::readString(node, name, text)) || text.empty()) return false;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

// An absent key counts as false, and so does a value other than 1. The requests built in this
// class write their switches as 1 or 0 to match.
bool flag(const PropertyList& list, const char* key) {
    const Property* value = list.getValueForKey(key);
    return value != nullptr && value->asInt() == 1;
}

float floatOr(const PropertyList& list, const char* key, float fallback) {
    const Property* value = list.getValueForKey(key);
    return value != nullptr ? value->asFloat() : fallback;
}

const char* errorText(Audio::Result result) {
    return Audio::errorString(result);
}

}  // namespace

SoundManager* SoundManager::sInstance = nullptr;

// Creates the manager on first use, so a call after teardown yields a new, empty one that needs
// init before it can play.
SoundManager* SoundManager::getInstancePtr() {
    if (sInstance == nullptr) sInstance = new SoundManager();
    return sInstance;
}

void SoundManager::teardown() {
    delete sInstance;
    sInstance = nullptr;
}

// Playback is stopped before the sounds are dropped, and the sounds are dropped while the system
// that made them still exists. Releasing the system first would leave them to be destroyed without
// it.
SoundManager::~SoundManager() {
    if (mVoiceGroup != nullptr) mVoiceGroup->stop();
    if (mSFXGroup != nullptr) mSFXGroup->stop();
    if (mMusicGroup != nullptr) mMusicGroup->stop();
    unloadAllSounds();
    _releaseSystem();
}

// Works from the inside out: the music stream, then the groups, then the system they came from.
// The pointers are nulled because the volume, pause and stop methods test them to learn whether
// there is anything to act on.
void SoundManager::_releaseSystem() {
    if (mSystem == nullptr) return;
    stopMusic();
    if (mVoiceGroup != nullptr) mVoiceGroup->release();
    if (mSFXGroup != nullptr) mSFXGroup->release();
    if (mMusicGroup != nullptr) mMusicGroup->release();
    mVoiceGroup = mSFXGroup = mMusicGroup = nullptr;
    mSystem->close();
    mSystem->release();
    mSystem = nullptr;
}

// ---------------------------------------------------------------- set-up

bool SoundManager::init(const std::string& configPath, unsigned sampleRate) {
    mIsInitialized = false;
    // A second init (the game retries after a failed one) starts over instead
    // of leaking the first system, and reads the list afresh rather than
    // listing every sound twice. Folder mappings the game set are kept.
    if (mSystem != nullptr) {
        unloadAllSounds();
        mMusicGroups.clear();
        mPendingGroupRequests.clear();
        mPendingFileRequests.clear();
        _releaseSystem();
    }
    // When set-up fails after the system was created, mSystem stays set, and the next init clears
    // it away through the branch above.
    if (!_createSystem(sampleRate)) return false;
    mIsInitialized = true;
    // The list arrives through _initConfigFileRead, so true means only that the audio system is
    // up, not that the sounds are listed yet.
    FileManager::getInstancePtr()->readFile(configPath, makeCallback(this, &SoundManager::_initConfigFileRead),
                                            PropertyList(), FileManager::PP_PLATFORM_TAGS);
    return true;
}

// Creates the system, checks its version, opens it, sets the mixing rate and makes the three
// channel groups, in that order. A failure returns false at once, except for the mixing rate,
// which is only logged.
bool SoundManager::_createSystem(unsigned sampleRate) {
    Audio::Result result = Audio::System_Create(&mSystem);
    if (result != Audio::RESULT_OK) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, "ERROR creating FMOD sound system! [%s]\n",
                       errorText(result));
        return false;
    }
    unsigned version = 0;
    mSystem->getVersion(&version);
    if (version < Audio::VERSION) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR,
                       "ERROR You are using an old version of FMOD %08x.  This program requires %08x\n", version,
                       Audio::VERSION);
        return false;
    }
    result = mSystem->init(kMaxChannels, Audio::INIT_NORMAL);
    if (result != Audio::RESULT_OK) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, "ERROR initializing FMOD sound system! [%s]\n",
                       errorText(result));
        return false;
    }

    // The current format is read first because setSoftwareFormat takes the whole set: only the
    // rate is to change, and the other values are passed back as they were found.
    int rate = 0, outputChannels = 0, inputChannels = 0, bits = 0;
    Audio::SoundFormat format = Audio::SOUND_FORMAT_NONE;
    Audio::ResampleMethod resample = Audio::RESAMPLE_LINEAR;
    mSystem->getSoftwareFormat(&rate, &format, &outputChannels, &inputChannels, &resample, &bits);
    Logger::printf(kSoundManagerTag, Logger::SEV_DEBUG,
                   "sampleRate[%d]  format[%d]  outChannels[%d] inputChannels[%d] resampleMethod[%d] bits[%d]\n", rate,
                   format, outputChannels, inputChannels, resample, bits);
    // The rate comes in unsigned but is passed on as an int, so a value above INT_MAX is cut to
    // INT_MAX instead of turning negative.
    const int wanted = sampleRate > INT_MAX ? INT_MAX : static_cast<int>(sampleRate);
    result = mSystem->setSoftwareFormat(wanted, format, outputChannels, inputChannels, resample);
    if (result != Audio::RESULT_OK) {
        // Not fatal: the mixer keeps the rate it opened with.
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, "ERROR setting the mixing rate to %u! [%s]\n", sampleRate,
                       errorText(result));
    }

    struct NewGroup {
        const char* name;
        Audio::ChannelGroup** group;
        const char* error;
    };
    // Each row holds the address of the member that receives the group, so one loop can fill all
    // three and still log a message of its own for the one that fails.
    const NewGroup groups[] = {
        {"SFX", &mSFXGroup, "ERROR creating channel group for SFX! [%s]\n"},
        {"VOICE", &mVoiceGroup, "ERROR creating channel group for VOICES! [%s]\n"},
        {"MUSIC", &mMusicGroup, "ERROR creating channel group for MUSIC! [%s]\n"},
    };
    for (const NewGroup& wanted : groups) {
        result = mSystem->createChannelGroup(wanted.name, wanted.group);
        if (result != Audio::RESULT_OK) {
            Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, wanted.error, errorText(result));
            return false;
        }
    }
    return true;
}

void SoundManager::update(float /*dt*/) {
    if (mSystem != nullptr) mSystem->update();
}

void SoundManager::restoreAudioSession() {
    Audio::restoreAudioSession();
}

// ---------------------------------------------------------------- sound list

void SoundManager::_initConfigFileRead(void* data) {
    // Parses the list and hands its top-level elements to the three readers below; elements with
    // other names are passed over.
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    xmlDocPtr document = nullptr;
    xmlNodePtr root = XML::loadDocMemory(read->buffer, read->length, "SoundList", document);
    // The buffer belongs to this callback, which frees it as soon as the tree is built. It is
    // nulled so that the caller's record no longer points at freed memory.
    delete[] read->buffer;
    read->buffer = nullptr;
    if (root == nullptr) return;

    Logger::printf(kSoundManagerTag, Logger::SEV_DEBUG, "SoundManager::init - filename:%s\n", read->path.c_str());
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
        if (XML::isElement(node, "Group")) {
            _readGroupElement(node);
        } else if (XML::isElement(node, "Music")) {
            _readMusicElement(node);
        } else if (XML::isElement(node, "FolderMappings")) {
            _readFolderMappings(node);
        }
    }
    // The readers copy what they need into strings and property lists, so nothing refers to the
    // tree once it is freed.
    xmlFreeDoc(document);
}

// The attributes of the Group hold for all the sounds inside it. A bad id drops the whole group,
// while a bad filename drops just that sound.
void SoundManager::_readGroupElement(xmlNodePtr node) {
    int id = 0;
    if (!intAttribute(node, "id", id)) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR,
                       "SoundManager: sound list Group without a numeric id skipped\n");
        return;
    }
    const bool loop = XML::parseBool(node, "loop");
    // Presence is what counts for these three, whatever the value says.
    const bool alwaysInMemory = hasAttribute(node, "alwaysInMemory");
    const bool isMusic = hasAttribute(node, "isMusic");
    const bool isVO = hasAttribute(node, "isVO");
    // freeGroup looks the id up here and leaves the group alone unless it is forced.
    if (alwaysInMemory) mAlwaysInMemoryGroups.insert(static_cast<unsigned>(id));

    for (xmlNodePtr sound = node->children; sound != nullptr; sound = sound->next) {
        if (!XML::isElement(sound, "Sound")) continue;
        std::string filename;
        if (!XML::ok(XML::readString(sound, "filename", filename)) || !StringHelper::isSafeVirtualPath(filename)) {
            Logger::printf(kSoundManagerTag, Logger::SEV_ERROR,
                           "SoundManager: sound of group %d without a usable filename skipped\n", id);
            continue;
        }
        float volume = 1.0f;
        // An unusable volume costs only a log line; the sound is still added.
        if (XML::readFloat(sound, "volume", volume) == XML::Read::Malformed) {
            Logger::printf(kSoundManagerTag, Logger::SEV_ERROR,
                           "SoundManager: sound %s of group %d has an unusable volume; 1 used\n", filename.c_str(), id);
        }
        // alwaysInMemory is passed as loadNow too, so such a sound is read as soon as its file is
        // known to exist.
        addSound(id, filename, loop, volume, alwaysInMemory, isMusic, isVO);
    }
}

// Queues a file check for each track. A Group with no elements inside is passed over before its id
// is looked at, so an empty one causes no error message.
void SoundManager::_readMusicElement(xmlNodePtr node) {
    for (xmlNodePtr group = node->children; group != nullptr; group = group->next) {
        if (!XML::isElement(group, "Group") || !hasElementChildren(group)) continue;
        int id = 0;
        if (!intAttribute(group, "id", id)) {
            Logger::printf(kSoundManagerTag, Logger::SEV_ERROR,
                           "SoundManager: music Group without a numeric id skipped\n");
            continue;
        }
        for (xmlNodePtr track = group->children; track != nullptr; track = track->next) {
            if (!XML::isElement(track, "Track")) continue;
            std::string filename;
            if (!XML::ok(XML::readString(track, "filename", filename)) || !StringHelper::isSafeVirtualPath(filename)) {
                Logger::printf(kSoundManagerTag, Logger::SEV_ERROR,
                               "SoundManager: track of music group %d without a usable filename skipped\n", id);
                continue;
            }
            PropertyList request;
            // The mere presence of is_stream sends the answer down the music branch of
            // _loadSoundFileExists, so the key must not be set for ordinary sounds.
            request.setValueForKey("group", id);
            request.setValueForKey("is_stream", 1);
            FileManager::getInstancePtr()->fileExists(filename, makeCallback(this, &SoundManager::_loadSoundFileExists),
                                                      request, FileManager::PP_PLATFORM_TAGS);
        }
    }
}

// A mapping with a missing or unknown language is skipped silently, one with an unusable folder is
// logged. If a language appears twice, the later folder replaces the earlier one.
void SoundManager::_readFolderMappings(xmlNodePtr node) {
    for (xmlNodePtr mapping = node->children; mapping != nullptr; mapping = mapping->next) {
        if (!XML::isElement(mapping, "Mapping")) continue;
        std::string name, folder;
        Language language = UNKNOWN_LANGUAGE;
        if (!XML::ok(XML::readString(mapping, "language", name)) || !TextManager::stringToLanguage(name, language)) continue;
        if (!XML::ok(XML::readString(mapping, "folder", folder)) || !StringHelper::isSafeRelativePath(folder)) {
            Logger::printf(kSoundManagerTag, Logger::SEV_ERROR,
                           "SoundManager: folder mapping for '%s' without a usable folder skipped\n", name.c_str());
            continue;
        }
        mLocalizedFolders[language] = folder;
        Logger::printf(kSoundManagerTag, Logger::SEV_DEBUG,
                       "SoundManager::init - found mapping for language '%s' is folder '%s'\n",
                       TextManager::languageToString(language).c_str(), folder.c_str());
    }
}

// Registers a sound without yet giving it an index: the entry is made in _loadSoundFileExists,
// once the file check has answered.
void SoundManager::addSound(int group, const std::string& filename, bool loop, float volume, bool loadNow,
                            bool isMusic, bool isVO) {
    Logger::printf(kSoundManagerTag, Logger::SEV_DEBUG, "SoundManager::addSound( %d, %s )\n", group, filename.c_str());
    // Indexing the map is enough to create the group, so it is known before the file check
    // answers. The cast to unsigned is repeated at each lookup, so a negative id still finds its
    // own group.
    mSoundGroups[static_cast<unsigned>(group)];
    // These values travel with the file check and come back in _loadSoundFileExists, which builds
    // the SoundInfo from them. A key added here has to be read there as well.
    PropertyList request;
    request.setValueForKey("group", group);
    request.setValueForKey("loop", loop ? 1 : 0);
    request.setValueForKey("base_vol", volume);
    request.setValueForKey("load_now", loadNow ? 1 : 0);
    request.setValueForKey("is_music", isMusic ? 1 : 0);
    request.setValueForKey("is_vo", isVO ? 1 : 0);
    FileManager::getInstancePtr()->fileExists(filename, makeCallback(this, &SoundManager::_loadSoundFileExists), request,
                                              FileManager::PP_PLATFORM_TAGS);
}

// Receives the answers for both sounds and music tracks. Files that were not found are kept in a
// separate list, from which refreshSound or refreshStreamedTrack can move them once they turn up.
void SoundManager::_loadSoundFileExists(void* data) {
    FileManager::FileExistsCallbackParameters* answer = static_cast<FileManager::FileExistsCallbackParameters*>(data);
    const PropertyList& request = *answer->userData;
    const int group = request["group"].asInt();
    if (request.keyExists("is_stream")) {
        // Tracks keep actualPath because _streamMusicAtPath gives it straight to createStream.
        // Sounds keep path instead, since _loadSound sends it through FileManager again.
        MusicGroup& music = mMusicGroups[static_cast<unsigned>(group)];
        (answer->exists ? music.tracks : music.missingTracks).push_back(answer->actualPath);
        return;
    }

    SoundInfo info;
    info.filename = answer->path;
    info.loop = flag(request, "loop");
    info.isMusic = flag(request, "is_music");
    info.isVO = flag(request, "is_vo");
    info.baseVolume = floatOr(request, "base_vol", 1.0f);
    SoundGroup& sounds = mSoundGroups[static_cast<unsigned>(group)];
    if (!answer->exists) {
        sounds.missingSounds.push_back(info);
        return;
    }
    // A sound's index is its place among the files found, in the order the answers arrive, not its
    // place in the list. If the second of three files is missing, the third gets index 1.
    sounds.sounds.push_back(info);
    if (flag(request, "load_now")) {
        // The sound just appended is the last one, hence size minus 1. The null callback makes
        // this a plain preload that informs nobody.
        _loadSound(group, static_cast<int>(sounds.sounds.size()) - 1, SharedPtr<Callback>(), PropertyList());
    }
}

void SoundManager::setLocalizedFolderMapping(Language language, const std::string& folder) {
    mLocalizedFolders[language] = folder;
}

// Gives each voice sound its subtitle key: the file name without folder and extension, so
// "vo/hello.ogg" looks for "hello". It reaches only sounds already in the groups, and instances
// take the key when they are made, so it has to run after the list is in, with the subtitles
// loaded, and before the voices play.
void SoundManager::initDefaultSubtitleText() {
    for (auto& group : mSoundGroups) {
        for (SoundInfo& sound : group.second.sounds) {
            if (!sound.isVO) continue;
            const std::string key = StringHelper::removeExtension(StringHelper::removePath(sound.filename));
            if (!TextManager::subtitleExists(key)) continue;
            sound.subtitleKey = key;
            // A voice key lives in the subtitle table, not the text table: the
            // line shows the subtitle found, and looks nothing up when debug
            // lines are dropped anyway.
            if (Logger::mMinimalSeverityToLog <= Logger::SEV_DEBUG) {
                Logger::printf(kSoundManagerTag, Logger::SEV_DEBUG, "Subtitle found for [%s] --> '%s'\n", key.c_str(),
                               TextManager::getSubtitle(key).text.c_str());
            }
        }
    }
}

// The pointer leads into the manager's own map, so it must not be kept across unloadAllSounds or a
// second init.
const SoundManager::SoundGroup* SoundManager::getSoundGroup(int group) const {
    auto found = mSoundGroups.find(static_cast<unsigned>(group));
    return found != mSoundGroups.end() ? &found->second : nullptr;
}

const SoundManager::MusicGroup* SoundManager::getMusicGroup(int group) const {
    auto found = mMusicGroups.find(static_cast<unsigned>(group));
    return found != mMusicGroups.end() ? &found->second : nullptr;
}

// ---------------------------------------------------------------- loading

std::string SoundManager::localizedFolderMapping(Language language) const {
    auto found = mLocalizedFolders.find(language);
    return found == mLocalizedFolders.end() ? std::string() : found->second;
}

bool SoundManager::_hasLocalizedFolder() const {
    return mLocalizedFolders.count(TextManager::mCurrentLanguage) != 0;
}

// Puts the language folder between the path and the file name: "sfx/hit.ogg" with folder "fr"
// becomes "sfx/fr/hit.ogg". at throws when the current language has no mapping, so callers ask
// _hasLocalizedFolder first.
std::string SoundManager::_localizedPath(const std::string& path) const {
    const std::string& folder = mLocalizedFolders.at(TextManager::mCurrentLanguage);
    return StringHelper::appendPath(StringHelper::appendPath(StringHelper::getPath(path), folder),
                                    StringHelper::removePath(path));
}

// Starts reading a sound's file, or joins a read already under way. An unknown group or index is
// logged and the callback is not invoked.
void SoundManager::_loadSound(int group, int index, SharedPtr<Callback> callback, const PropertyList& userData) {
    auto found = mSoundGroups.find(static_cast<unsigned>(group));
    if (found == mSoundGroups.end()) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, "_loadSound ERROR - no such group: %d\n", group);
        return;
    }
    const std::vector<SoundInfo>& sounds = found->second.sounds;
    if (index < 0 || index >= static_cast<int>(sounds.size())) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, "_loadSound ERROR - assetID %d not within range [0,%d]\n",
                       index, static_cast<int>(sounds.size()));
        return;
    }
    const GroupSoundKey key(group, index);
    // Counted before the insert, otherwise the new request would find itself and no read would
    // ever start. The insert in turn comes before readFile, so the request is already waiting
    // whenever the answer comes.
    const bool alreadyReading = mPendingGroupRequests.count(key) != 0;
    mPendingGroupRequests.insert({key, GotSoundCallbackData{userData, callback}});
    if (alreadyReading) return;  // one read serves every waiting request

    const SoundInfo& sound = sounds[static_cast<size_t>(index)];
    // The plain filename goes along even when the localized path is tried first, because the
    // fallback in _loadSoundFileRead takes it from here.
    PropertyList request;
    request.setValueForKey("group", group);
    request.setValueForKey("id", index);
    request.setValueForKey("loop", sound.loop ? 1 : 0);
    request.setValueForKey("filename", sound.filename);
    std::string loadPath = sound.filename;
    if (_hasLocalizedFolder()) {
        loadPath = _localizedPath(sound.filename);
        request.setValueForKey("is_loc_test", 1);
    }
    FileManager::getInstancePtr()->readFile(loadPath, makeCallback(this, &SoundManager::_loadSoundFileRead), request,
                                            FileManager::PP_PLATFORM_TAGS);
}

// Turns the bytes into a shared resource, stores it in the group and answers the requests waiting
// for this sound. A missing localized file leads to a second read, and the requests simply go on
// waiting for that one.
void SoundManager::_loadSoundFileRead(void* data) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    const PropertyList& request = *read->userData;
    if (read->buffer == nullptr && flag(request, "is_loc_test")) {
        // No file for this language: the plain one, quietly.
        PropertyList plain = request;
        // Without the mark a second failure no longer enters this branch and ends as a failed
        // load; with it, the same read would be asked for again and again.
        plain.removeValueForKey("is_loc_test");
        FileManager::getInstancePtr()->readFile(request["filename"].asString(),
                                                makeCallback(this, &SoundManager::_loadSoundFileRead), plain,
                                                FileManager::PP_PLATFORM_TAGS);
        return;
    }

    const int group = request["group"].asInt();
    const int index = request["id"].asInt();
    // Group and index are checked again because unloadAllSounds may have emptied the map while the
    // file was being read. The early returns free the buffer themselves, since _loadSoundResource,
    // which otherwise does so, is not reached.
    auto found = mSoundGroups.find(static_cast<unsigned>(group));
    if (found == mSoundGroups.end()) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, "_addSoundFileRead ERROR - no such group: %d\n", group);
        delete[] read->buffer;
        read->buffer = nullptr;
        return;
    }
    if (index < 0 || index >= static_cast<int>(found->second.sounds.size())) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR,
                       "_addSoundFileRead ERROR - assetID %d not within range [0,%d]\n", index,
                       static_cast<int>(found->second.sounds.size()));
        delete[] read->buffer;
        read->buffer = nullptr;
        return;
    }

    SharedPtr<SoundResource> resource = _loadSoundResource(*read, flag(request, "loop"));
    // A failed load does not stop here: the waiting callbacks still run and get an instance
    // without a resource, whose play logs an error and returns.
    if (resource.isNull()) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, " --> sound was for group[%d] asset[%d]\n", group, index);
    }
    SoundInfo& sound = found->second.sounds[static_cast<size_t>(index)];
    // On a refresh this replaces the group's handle only. Instances made earlier hold the previous
    // resource and keep it alive until they go.
    sound.resource = resource;

    // Taken out before any callback runs: a callback may ask for this very
    // sound again (a failed load then reads afresh) or change the group.
    const SoundInfo loaded = sound;
    const GroupSoundKey key(group, index);
    auto range = mPendingGroupRequests.equal_range(key);
    // The requests are copied out because the erase below ends the life of the map entries they
    // sit in.
    std::vector<GotSoundCallbackData> waiting;
    for (auto it = range.first; it != range.second; ++it) waiting.push_back(it->second);
    mPendingGroupRequests.erase(range.first, range.second);

    // Each waiting request gets an instance of its own, with its own channel and volume, on top of
    // the one shared resource. A null callback marks a preload, which needs no answer.
    for (GotSoundCallbackData& pending : waiting) {
        if (pending.callback.isNull()) continue;
        SoundInstanceLoadedParameters parameters;
        parameters.group = group;
        parameters.index = index;
        parameters.instance = _newInstance(loaded);
        parameters.userData = pending.userData;
        pending.callback->invoke(&parameters);
    }
}

// Takes over the buffer and frees it whatever happens. The result begins as file not found, which
// is what a null buffer means, and changes only if there are bytes to work with.
SharedPtr<SoundResource> SoundManager::_loadSoundResource(FileManager::ReadFileCallbackParameters& read, bool loop) {
    Audio::Result result = Audio::RESULT_ERR_FILE_NOTFOUND;
    Audio::Sound* sound = nullptr;
    if (read.buffer != nullptr && mSystem == nullptr) result = Audio::RESULT_ERR_UNINITIALIZED;
    if (read.buffer != nullptr && mSystem != nullptr) {
        Audio::CreateSoundExInfo info = {};
        info.cbsize = sizeof(Audio::CreateSoundExInfo);
        // A length beyond 32 bits is passed as 0, because a plain cast would keep the low bits and
        // pass for a valid, shorter file.
        info.length = read.length > UINT_MAX ? 0 : static_cast<unsigned>(read.length);
        result = mSystem->createSound(read.buffer,
                                      Audio::MODE_LOWMEM | Audio::MODE_OPENMEMORY |
                                          Audio::MODE_CREATECOMPRESSEDSAMPLE | Audio::MODE_SOFTWARE,
                                      &info, &sound);
    }
    // createSound has to be finished with the bytes when it returns, as they are freed here after
    // success and failure alike.
    delete[] read.buffer;
    read.buffer = nullptr;
    if (result != Audio::RESULT_OK) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, "ERROR loading sound {%s} -- [%s]\n", read.path.c_str(),
                       errorText(result));
        return SharedPtr<SoundResource>();
    }
    // Instances never switch looping on themselves, so a group's loop attribute takes effect here.
    // Sounds requested by path arrive with loop false.
    sound->setMode(loop ? Audio::MODE_LOOP_NORMAL : Audio::MODE_LOOP_OFF);
    return SharedPtr<SoundResource>(new SoundResource(sound));
}

// The group decides which volume, pause and mute apply. isMusic is tested first, so a sound marked
// both music and voice goes to the music group.
SharedPtr<SoundEffectInstance> SoundManager::_newInstance(const SoundInfo& info) const {
    Audio::ChannelGroup* group = info.isMusic ? mMusicGroup : info.isVO ? mVoiceGroup : mSFXGroup;
    return SharedPtr<SoundEffectInstance>(
        new SoundEffectInstance(info.resource, group, info.baseVolume, info.subtitleKey));
}

// Loads a sound by its path, outside the numbered groups. Only reads still under way are shared:
// asking again after one has finished reads the file anew.
void SoundManager::getSoundFile(const std::string& path, SharedPtr<Callback> callback, const PropertyList& userData,
                                bool isVO, bool localize) {
    PropertyList request;
    request.setValueForKey("is_vo", isVO ? 1 : 0);
    request.setValueForKey("filename", path);
    std::string loadPath = path;
    if (localize && _hasLocalizedFolder()) {
        loadPath = _localizedPath(path);
        request.setValueForKey("is_loc_test", 1);
    }
    // As in _loadSound, the count has to come before the insert. The key is the path as requested,
    // which stays the same whether the localized or the plain file ends up being read.
    const bool alreadyReading = mPendingFileRequests.count(path) != 0;
    mPendingFileRequests.insert({path, GotSoundCallbackData{userData, callback}});
    if (alreadyReading) return;
    FileManager::getInstancePtr()->readFile(loadPath, makeCallback(this, &SoundManager::_loadSoundFileDirectRead),
                                            request, FileManager::PP_PLATFORM_TAGS);
}

// Counterpart of _loadSoundFileRead for sounds requested by path. Here the callback also learns
// the outcome: RC_FILE_NOT_FOUND without bytes, RC_FAILED when they could not be made into a
// sound, RC_SUCCESS otherwise.
void SoundManager::_loadSoundFileDirectRead(void* data) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    const PropertyList& request = *read->userData;
    const std::string requested = request["filename"].asString();
    // The same fallback as for group sounds: the mark is removed before the plain file is asked
    // for, so it is tried just once.
    if (read->buffer == nullptr && flag(request, "is_loc_test")) {
        PropertyList plain = request;
        plain.removeValueForKey("is_loc_test");
        FileManager::getInstancePtr()->readFile(requested, makeCallback(this, &SoundManager::_loadSoundFileDirectRead),
                                                plain, FileManager::PP_PLATFORM_TAGS);
        return;
    }

    SoundInfo info;
    info.isVO = flag(request, "is_vo");
    int result = read->buffer != nullptr ? RC_SUCCESS : RC_FILE_NOT_FOUND;
    if (result == RC_SUCCESS) {
        info.filename = read->path;
        info.resource = _loadSoundResource(*read, false);
        if (info.resource.isNull()) result = RC_FAILED;
        if (info.isVO) {
            // The requested name, not the read one, which may carry a device tag.
            const std::string key = StringHelper::removeExtension(StringHelper::removePath(requested));
            if (TextManager::subtitleExists(key)) info.subtitleKey = key;
        }
        // This entry's handle keeps the sound loaded after a one-shot's instance is gone, until
        // optimize or unloadAllSounds drops it.
        mDirectSounds.push_back(info);
    }

    // Looked up by the requested path, the key getSoundFile used; read->path can differ from it.
    // The requests leave the map before a callback runs, so a callback may ask for the same path
    // again and start a new read.
    auto range = mPendingFileRequests.equal_range(requested);
    std::vector<GotSoundCallbackData> waiting;
    for (auto it = range.first; it != range.second; ++it) waiting.push_back(it->second);
    mPendingFileRequests.erase(range.first, range.second);

    for (GotSoundCallbackData& pending : waiting) {
        if (pending.callback.isNull()) continue;
        SoundFileInstanceLoadedParameters parameters;
        parameters.result = result;
        parameters.path = requested;
        parameters.instance = _newInstance(info);
        parameters.userData = pending.userData;
        pending.callback->invoke(&parameters);
    }
}

// ---------------------------------------------------------------- refreshing

void SoundManager::refreshSound(const std::string& path, bool loadNow, int group) {
    // A group of -1 means search them all and stop at the first that knows the path. For a given
    // group the count test matters, because _refreshSoundInGroup indexes the map and would create
    // an unknown one.
    if (group != -1) {
        if (mSoundGroups.count(static_cast<unsigned>(group)) != 0)
            _refreshSoundInGroup(static_cast<unsigned>(group), path, loadNow);
        return;
    }
    for (auto& entry : mSoundGroups) {
        if (_refreshSoundInGroup(entry.first, path, loadNow)) return;
    }
}

// A sound already listed is read again whatever loadNow says; loadNow only decides whether a
// formerly missing one is read at once. Returns true when the path was found in either list.
bool SoundManager::_refreshSoundInGroup(unsigned group, const std::string& path, bool loadNow) {
    SoundGroup& sounds = mSoundGroups[group];
    for (size_t i = 0; i < sounds.sounds.size(); ++i) {
        if (sounds.sounds[i].filename != path) continue;
        _loadSound(static_cast<int>(group), static_cast<int>(i), SharedPtr<Callback>(), PropertyList());
        return true;
    }
    for (auto it = sounds.missingSounds.begin(); it != sounds.missingSounds.end(); ++it) {
        if (it->filename != path) continue;
        // Added at the end so that the indexes of the other sounds stay valid: in a group of three
        // it becomes index 3. The copy must come before the erase, which invalidates the iterator.
        sounds.sounds.push_back(*it);
        sounds.missingSounds.erase(it);
        if (loadNow) {
            _loadSound(static_cast<int>(group), static_cast<int>(sounds.sounds.size()) - 1, SharedPtr<Callback>(),
                       PropertyList());
        }
        return true;
    }
    return false;
}

// Only the file name is used to find the old entry, so a track can be replaced by one of that name
// in another folder; the full path is what gets stored.
void SoundManager::refreshStreamedTrack(const std::string& path, int group) {
    const std::string name = StringHelper::removePath(path);
    if (group != -1) {
        auto found = mMusicGroups.find(static_cast<unsigned>(group));
        if (found != mMusicGroups.end()) _refreshTrackInGroup(found->second, path, name);
        return;
    }
    for (auto& entry : mMusicGroups) {
        if (_refreshTrackInGroup(entry.second, path, name)) return;
    }
}

// Replaces the first entry whose file name contains the given name, looking through the missing
// tracks before the present ones.
bool SoundManager::_refreshTrackInGroup(MusicGroup& group, const std::string& path, const std::string& name) {
    auto matches = [&name](const std::string& stored) {
        // The search starts behind the last slash, so folder names do not count: for
        // "music/theme.ogg" the slash is at 5 and the search begins at 6. Without a slash it
        // begins at 0.
        const size_t slash = stored.rfind('/');
        return stored.find(name, slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
    };
    for (std::vector<std::string>* list : {&group.missingTracks, &group.tracks}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (!matches(*it)) continue;
            // The erase invalidates the loop's iterator, so the function has to return without
            // going round again. The new path goes to the end, which renumbers present tracks:
            // refreshing a in a, b, c gives b, c, a.
            list->erase(it);
            group.tracks.push_back(path);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- freeing

void SoundManager::freeGroup(int group, bool force) {
    // Drops the loaded data of a group but keeps its list. Without force it is all or nothing: one
    // sound still held by an instance keeps the whole group loaded.
    auto found = mSoundGroups.find(static_cast<unsigned>(group));
    if (found == mSoundGroups.end()) {
        Logger::printf(kSoundManagerTag, Logger::SEV_DEBUG,
                       "SoundManager::freeGroup( %d ) ERROR -> group does not exist.\n", group);
        return;
    }
    std::vector<SoundInfo>& sounds = found->second.sounds;
    if (!force) {
        if (mAlwaysInMemoryGroups.count(static_cast<unsigned>(group)) != 0) {
            Logger::printf(
                kSoundManagerTag, Logger::SEV_DEBUG,
                "SoundManager::freeGroup() -- sound group %d is set to always stay in memory, skipping it!\n", group);
            return;
        }
        // The group's own entry accounts for one use, so a count above 1 means somebody else holds
        // the sound as well.
        for (const SoundInfo& sound : sounds) {
            if (sound.resource.useCount() > 1) return;  // an instance still plays it
        }
    }
    Logger::printf(kSoundManagerTag, Logger::SEV_DEBUG,
                   "SoundManager::freeGroup() ==> removing group [%d] from memory...\n", group);
    // Only the handles are cleared. The entries keep their indexes, and newSoundSpecific reads a
    // file again when its resource is null. Under force, an instance still holding a handle keeps
    // its sound alive.
    for (size_t i = 0; i < sounds.size(); ++i) {
        Logger::printf(kSoundManagerTag, Logger::SEV_DEBUG, "  -> sound index [%d] removed\n", static_cast<int>(i));
        sounds[i].resource = SharedPtr<SoundResource>();
    }
}

// Frees what is not in use. force reaches the groups only; a sound loaded by path stays as long as
// something besides mDirectSounds holds it.
void SoundManager::optimize(bool force) {
    std::vector<unsigned> ids;
    for (const auto& entry : mSoundGroups) ids.push_back(entry.first);
    for (unsigned id : ids) freeGroup(static_cast<int>(id), force);
    std::vector<SoundInfo> kept;
    for (const SoundInfo& sound : mDirectSounds) {
        if (sound.resource.useCount() > 1) kept.push_back(sound);
    }
    mDirectSounds.swap(kept);
}

// Unlike freeGroup this forgets the lists themselves, so the sounds have to be added again before
// they can play. Music groups and folder mappings are left in place.
void SoundManager::unloadAllSounds() {
    mSoundGroups.clear();
    mAlwaysInMemoryGroups.clear();
    mDirectSounds.clear();
}

// ---------------------------------------------------------------- playing

// A manager made after a teardown knows no groups until init runs again;
// what is asked of it meanwhile is said, so a missing sound has a reason.
void SoundManager::_logUninitialised(const char* what, int group) const {
    // Once init has succeeded, this stays silent for unknown groups.
    if (mIsInitialized) return;
    Logger::printf(kSoundManagerTag, Logger::SEV_WARN, "SoundManager: not set up, %s %d not played\n", what, group);
}

// A loaded sound is answered before this returns, an unloaded one through _loadSound when its file
// has been read, so callers must cope with both. An unknown group or index gets no callback at
// all.
void SoundManager::newSoundSpecific(int group, int index, SharedPtr<Callback> callback, const PropertyList& userData) {
    auto found = mSoundGroups.find(static_cast<unsigned>(group));
    if (found == mSoundGroups.end()) {
        _logUninitialised("sound group", group);
        return;
    }
    const std::vector<SoundInfo>& sounds = found->second.sounds;
    if (index < 0 || index >= static_cast<int>(sounds.size())) return;
    const SoundInfo& sound = sounds[static_cast<size_t>(index)];
    if (sound.resource.isNull()) {
        _loadSound(group, index, callback, userData);
        return;
    }
    // A null callback is useful only for a sound not yet loaded, which the branch above then
    // preloads; here there is nothing left to do.
    if (callback.isNull()) return;
    SoundInstanceLoadedParameters parameters;
    parameters.group = group;
    parameters.index = index;
    parameters.instance = _newInstance(sound);
    parameters.userData = userData;
    callback->invoke(&parameters);
}

// Picks a sound at random, and the same one may come up twice running. The empty test also
// protects the modulo below from dividing by zero.
void SoundManager::newSoundFromGroup(int group, SharedPtr<Callback> callback, const PropertyList& userData) {
    auto found = mSoundGroups.find(static_cast<unsigned>(group));
    if (found == mSoundGroups.end() || found->second.sounds.empty()) {
        _logUninitialised("sound group", group);
        return;
    }
    // The remainder keeps the index in range: 17 with five sounds gives 2.
    const unsigned index = static_cast<unsigned>(rand()) % static_cast<unsigned>(found->second.sounds.size());
    newSoundSpecific(group, static_cast<int>(index), callback, userData);
}

// Fire and forget: volume and pitch travel as userData because the sound may first have to be
// read, and _oneShotCallback applies them once it is there.
void SoundManager::playSoundFromGroup(int group, float volume, float pitch) {
    PropertyList userData;
    userData.setValueForKey("vol", volume);
    userData.setValueForKey("pitch", pitch);
    newSoundFromGroup(group, makeCallback(this, &SoundManager::_oneShotCallback), userData);
}

// No pitch is sent along, so _oneShotCallback falls back to 1 and leaves the frequency as it is.
void SoundManager::playSoundSpecific(int group, int index, float volume) {
    PropertyList userData;
    userData.setValueForKey("vol", volume);
    newSoundSpecific(group, index, makeCallback(this, &SoundManager::_oneShotCallback), userData);
}

// The counterpart for a file outside the groups. It always asks for the localized version first if
// the current language has a folder.
void SoundManager::playSoundFile(const std::string& path, float volume, float pitch, bool isVO) {
    PropertyList userData;
    userData.setValueForKey("vol", volume);
    userData.setValueForKey("pitch", pitch);
    getSoundFile(path, makeCallback(this, &SoundManager::_oneShotCallbackDirectFile), userData, isVO, true);
}

// The record's handle is the instance's only one: it goes when the callback
// returns, so a one-shot of a looping sound stops at once and any other plays out.
void SoundManager::_oneShotCallback(void* data) {
    // The pointer was made from a SoundInstanceLoadedParameters, so it has to be turned back into
    // that type before the step to its base; going straight from void* would skip any pointer
    // adjustment.
    SoundInstanceRecord* record = static_cast<SoundInstanceRecord*>(static_cast<SoundInstanceLoadedParameters*>(data));
    const float volume = floatOr(record->userData, "vol", 1.0f);
    const float pitch = floatOr(record->userData, "pitch", 1.0f);
    record->instance->play(volume);
    // Pitch comes after play because setPitch needs the channel, and the start frequency, that
    // play obtains.
    if (pitch != 1.0f) record->instance->setPitch(pitch);
}

// Same steps as _oneShotCallback, but the data is a different parameter type and must be cast back
// through that one.
void SoundManager::_oneShotCallbackDirectFile(void* data) {
    SoundInstanceRecord* record =
        static_cast<SoundInstanceRecord*>(static_cast<SoundFileInstanceLoadedParameters*>(data));
    const float volume = floatOr(record->userData, "vol", 1.0f);
    const float pitch = floatOr(record->userData, "pitch", 1.0f);
    record->instance->play(volume);
    if (pitch != 1.0f) record->instance->setPitch(pitch);
}

// ---------------------------------------------------------------- music

bool SoundManager::playMusicFromGroup(int group, bool restart) {
    // A call for the group already playing leaves the track running unless restart is set. Paused
    // music does not count as playing, so it gives way to a newly picked track.
    if (isMusicPlaying() && group == mCurrentMusicGroup && !restart) return !mMusicGroups.empty();
    auto found = mMusicGroups.find(static_cast<unsigned>(group));
    if (found == mMusicGroups.end() || found->second.tracks.empty()) {
        _logUninitialised("music group", group);
        return false;
    }
    MusicGroup& music = found->second;
    const unsigned index = static_cast<unsigned>(rand()) % static_cast<unsigned>(music.tracks.size());
    music.currentTrack = static_cast<int>(index);
    const bool result = _streamMusicAtPath(music.tracks[index], group, static_cast<int>(index));
    // A successful start also lifts a pause set through setMusicPaused, and a failed one leaves
    // the group paused. playSpecificMusicFromGroup does not touch the group's pause.
    if (mMusicGroup != nullptr) mMusicGroup->setPaused(!result);
    return result;
}

bool SoundManager::playSpecificMusicFromGroup(int group, int track) {
    if (mMusicGroups.empty()) {
        _logUninitialised("music group", group);
        return false;
    }
    auto found = mMusicGroups.find(static_cast<unsigned>(group));
    if (found == mMusicGroups.end()) {
        Logger::printf(kSoundManagerTag, Logger::SEV_INFO, "Muisc group does not exist group: %i\n", group);
        return false;
    }
    const std::vector<std::string>& tracks = found->second.tracks;
    // The cast lets one comparison catch both ends: a track of -1 becomes a very large number and
    // fails like one past the end.
    if (static_cast<unsigned>(track) >= tracks.size()) {
        Logger::printf(kSoundManagerTag, Logger::SEV_INFO, "not in live music group: %i  track id: %i\n", group, track);
        return false;
    }
    const std::string path = tracks[static_cast<size_t>(track)];
    Logger::printf(kSoundManagerTag, Logger::SEV_INFO, "music track: %s\n", path.c_str());
    return _streamMusicAtPath(path, group, track);
}

// Replaces the current music with a looping stream of the given file. The old track is stopped
// first, so if the new one cannot be opened there is silence, not the former music.
bool SoundManager::_streamMusicAtPath(const std::string& path, int group, int track) {
    if (mMusicChannel != nullptr) stopMusic();
    Audio::Result result = Audio::RESULT_ERR_UNINITIALIZED;
    if (mSystem != nullptr) {
        result = mSystem->createStream(path.c_str(), Audio::MODE_LOOP_NORMAL | Audio::MODE_SOFTWARE, nullptr,
                                       &mMusicStream);
    }
    if (result != Audio::RESULT_OK) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, "ERROR loading streamed audio file {%s} - [%s]\n",
                       path.c_str(), errorText(result));
        mMusicStream = nullptr;
        return false;
    }
    // Set only after stopMusic has run, as that resets the group to -1, and only once the stream
    // is open.
    mCurrentMusicGroup = group;
    mMusicGroups[static_cast<unsigned>(group)].currentTrack = track;
    // Started paused and unpaused once in MUSIC, so the music group's volume,
    // mute and pause hold from the first sample.
    mSystem->playSound(Audio::CHANNEL_FREE, mMusicStream, true, &mMusicChannel);
    if (mMusicChannel != nullptr) {
        mMusicChannel->setChannelGroup(mMusicGroup);
        mMusicChannel->setPaused(false);
    }
    return true;
}

// The channel is stopped before the stream it plays from is released. With no music this merely
// resets the members, so it may be called at any time; _releaseSystem relies on that.
void SoundManager::stopMusic() {
    if (mMusicChannel != nullptr) mMusicChannel->stop();
    if (mMusicStream != nullptr) mMusicStream->release();
    mMusicStream = nullptr;
    mCurrentMusicGroup = -1;
    mMusicChannel = nullptr;
}

// Pauses the music channel itself, whereas setMusicPaused pauses the group around it. The two are
// independent, and music is heard only when neither is in force.
void SoundManager::pauseMusic() {
    if (mMusicChannel != nullptr) mMusicChannel->setPaused(true);
}

void SoundManager::resumeMusic() {
    if (mMusicChannel != nullptr) mMusicChannel->setPaused(false);
}

// A paused channel can still report that it is playing, as isMusicPaused relies on, so both
// answers are needed to tell running music from paused music.
bool SoundManager::isMusicPlaying() {
    if (mMusicChannel == nullptr) return false;
    bool playing = false, paused = false;
    mMusicChannel->isPlaying(&playing);
    mMusicChannel->getPaused(&paused);
    return playing && !paused;
}

bool SoundManager::isMusicPaused() {
    if (mMusicChannel == nullptr) return false;
    bool playing = false, paused = false;
    mMusicChannel->isPlaying(&playing);
    mMusicChannel->getPaused(&paused);
    return playing && paused;
}

// Counts only tracks whose files were found, so valid numbers for playSpecificMusicFromGroup run
// from 0 to one less. An unknown group gives 0.
int SoundManager::getLiveTracksInGroup(int group) {
    const MusicGroup* music = getMusicGroup(group);
    return music != nullptr ? static_cast<int>(music->tracks.size()) : 0;
}

// ---------------------------------------------------------------- channel groups

namespace {
// Written as "not above zero" so that NaN, for which comparisons are false, ends as 0 too. A
// volume of 1.7 becomes 1, and 0.4 stays.
float clampedVolume(float volume) {
    if (!(volume > 0.0f)) return 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}
}  // namespace

void SoundManager::setSoundVolume(float volume) {
    mSoundVolume = clampedVolume(volume);
    if (mSFXGroup == nullptr) return;
    mSFXGroup->setVolume(volume);
    // Only the effects group is unmuted by a volume above zero. The music mute follows
    // updateMusicMuteStatus, so setMusicVolume leaves it alone.
    if (volume > 0.0f) mSFXGroup->setMute(false);
}

void SoundManager::setVoiceVolume(float volume) {
    mVoiceVolume = clampedVolume(volume);
    if (mVoiceGroup != nullptr) mVoiceGroup->setVolume(volume);
}

void SoundManager::setMusicVolume(float volume) {
    mMusicVolume = clampedVolume(volume);
    if (mMusicGroup != nullptr) mMusicGroup->setVolume(volume);
}

// Acts on the groups only. An instance paused by itself keeps its own pause and stays silent when
// everything is resumed.
void SoundManager::setAllPaused(bool paused) {
    setSoundsPaused(paused);
    setVoicesPaused(paused);
    setMusicPaused(paused);
}

void SoundManager::setSoundsPaused(bool paused) {
    if (mSFXGroup != nullptr) mSFXGroup->setPaused(paused);
}

// Without a group, before init for instance, the answer is false.
bool SoundManager::areSoundsPaused() const {
    bool paused = false;
    if (mSFXGroup != nullptr) mSFXGroup->getPaused(&paused);
    return paused;
}

void SoundManager::setVoicesPaused(bool paused) {
    if (mVoiceGroup != nullptr) mVoiceGroup->setPaused(paused);
}

void SoundManager::setMusicPaused(bool paused) {
    if (mMusicGroup != nullptr) mMusicGroup->setPaused(paused);
}

bool SoundManager::isMusicGroupPaused() const {
    bool paused = false;
    if (mMusicGroup != nullptr) mMusicGroup->getPaused(&paused);
    return paused;
}

// Ends the voices without touching the group's volume or pause, so a later voice starts under the
// same settings.
void SoundManager::stopVoices() {
    if (mVoiceGroup != nullptr) mVoiceGroup->stop();
}

bool SoundManager::systemMusicIsPlaying() {
    bool playing = false;
    Audio::Result result = Audio::otherAudioIsPlaying(&playing);
    if (result != Audio::RESULT_OK) {
        Logger::printf(kSoundManagerTag, Logger::SEV_ERROR, "ERROR checking for system music: [%s]\n",
                       errorText(result));
    }
    // On a simulator the answer is always false, but the query has already run, so its errors are
    // still logged there.
    if (PlatformManager::getInstancePtr()->isSimulator) return false;
    return playing;
}

// Mutes the game's music while other audio plays, and unmutes it otherwise. The state is sampled
// at the moment of the call, so this has to be called again when the other audio starts or stops.
void SoundManager::updateMusicMuteStatus() {
    if (mMusicGroup != nullptr) mMusicGroup->setMute(systemMusicIsPlaying());
}

// ---------------------------------------------------------------- subtitles and diagnostics

void SoundManager::subtitlePlayed(const std::string& key, float duration) {
    // SoundEffectInstance::play reports here, with the duration in seconds. The parameters live on
    // this function's stack, so the receiver must copy whatever it wants to keep.
    if (mSubtitleCallback.isNull()) return;
    SubtitlePlayedParameters parameters;
    parameters.subtitleKey = key;
    parameters.duration = duration;
    mSubtitleCallback->invoke(&parameters);
}

void SoundManager::debugLogMemory() {
    int current = 0, peak = 0;
    Audio::Memory_GetStats(&current, &peak, true);
    Logger::printf(kSoundManagerTag, Logger::SEV_DEBUG,
                   "SoundManager::debugLogMemory--- allocated[%d]bytes, max allocated[%d]bytes\n", current, peak);
    // The totals above need no system and are logged even before init; the breakdown by category
    // has to be asked of one.
    if (mSystem == nullptr) return;
    unsigned total = 0;
    Audio::MemoryUsageDetails usage = {};
    mSystem->getMemoryInfo(Audio::MEMBITS_ALL, 0, &total, &usage);
    const Logger::Severity debug = Logger::SEV_DEBUG;
    Logger::printf(kSoundManagerTag, debug, "---------------------------\n");
    Logger::printf(kSoundManagerTag, debug, "NAME\tBYTES:\n");
    Logger::printf(kSoundManagerTag, debug, "---------------------------\n");
    Logger::printf(kSoundManagerTag, debug, "SYSTEM\t%d\n", static_cast<int>(usage.system));
    Logger::printf(kSoundManagerTag, debug, "OTHER\t%d\n", static_cast<int>(usage.other));
    Logger::printf(kSoundManagerTag, debug, "PLUGINS\t%d\n", static_cast<int>(usage.plugins));
    Logger::printf(kSoundManagerTag, debug, "CODEC\t%d\n", static_cast<int>(usage.codec));
    Logger::printf(kSoundManagerTag, debug, "CHANNEL\t%d\n", static_cast<int>(usage.channel));
    Logger::printf(kSoundManagerTag, debug, "CHANNEL GROUP\t%d\n", static_cast<int>(usage.channelGroup));
    Logger::printf(kSoundManagerTag, debug, "FILE\t%d\n", static_cast<int>(usage.file));
    Logger::printf(kSoundManagerTag, debug, "SOUND\t%d\n", static_cast<int>(usage.sound));
    Logger::printf(kSoundManagerTag, debug, "STREAM BUFFER\t%d\n", static_cast<int>(usage.streamBuffer));
    Logger::printf(kSoundManagerTag, debug, "TOTAL\t%d\n", static_cast<int>(total));
    Logger::printf(kSoundManagerTag, debug, "---------------------------\n");
}

}  // namespace Quendal
