// voicelines: plays game events through the voice controller on the game's
// database and prints which lines speak.
//
//   voicelines [--seed <n>] [--generic] [--db <file>] --events <Type:location>[x<count>],...
//   voicelines --seed 7 --events LevelIntro:tovik-0-0x6,LevelFail:tovik-0-1x3
//
// Each event is reported as the play screen would report it (thresholds as
// the boot sets them, rand() seeded with n): whether a line plays, its ID,
// file, speaker, subtitle and length, then any reply that follows it. The
// location may be empty ("IdleBark:x2"); --generic lets a location without
// lines of its own fall back to the general ones. Sound goes to the loopback
// output, so nothing is heard.

#include "Data/SharedNames.h"
#include "Flow/NotificationSetup.h"
#include "Flow/VoiceController.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

const float kFrameTime = 1.0f / 60.0f;
// A reply never waits longer than a line and its gap; this bounds the wait.
const float kMaxReplyWait = 30.0f;

struct EventRequest {
    int type = -1;
    std::string location;
    int count = 1;
};

struct Options {
    unsigned seed = 1;
    bool generic = false;
    std::string database = TOVIK_BUILT_DATABASE;
    std::vector<EventRequest> events;
};

int typeOf(const std::string& name) {
    for (size_t i = 0; i < std::size(TK::VoiceLocationNames); ++i) {
        if (TK::VoiceLocationNames[i] == name) return int(i);
    }
    return -1;
}

// "Type:location" with an optional "x<count>" at the end.
bool readEvent(const std::string& text, EventRequest& event) {
    const size_t colon = text.find(':');
    event.type = typeOf(text.substr(0, colon));
    if (event.type < 0) return false;
    std::string location = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    const size_t x = location.rfind('x');
    if (x != std::string::npos && x + 1 < location.size() &&
        location.find_first_not_of("0123456789", x + 1) == std::string::npos) {
        event.count = std::atoi(location.c_str() + x + 1);
        location.erase(x);
    }
    event.location = location;
    return event.count >= 1 && event.count <= 1000;
}

bool readOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* key = argv[i];
        if (std::strcmp(key, "--generic") == 0) {
            o.generic = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (std::strcmp(key, "--seed") == 0) {
            o.seed = unsigned(std::strtoul(value.c_str(), nullptr, 10));
        } else if (std::strcmp(key, "--db") == 0) {
            o.database = value;
        } else if (std::strcmp(key, "--events") == 0) {
            size_t start = 0;
            while (start <= value.size()) {
                const size_t comma = value.find(',', start);
                EventRequest event;
                if (!readEvent(value.substr(start, comma - start), event)) return false;
                o.events.push_back(event);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else {
            return false;
        }
    }
    return !o.events.empty();
}

// The subtitle the sound manager reported as the last line started.
class SubtitleRecorder {
public:
    void heard(void* data) {
        auto* played = static_cast<SoundManager::SubtitlePlayedParameters*>(data);
        mKey = played->subtitleKey;
        mDuration = played->duration;
        ++mHeard;
    }
    std::string mKey;
    float mDuration = 0.0f;
    int mHeard = 0;
};

// "file (speaker) "subtitle" length" of the line that just started.
void printLine(Tovik::VoiceController& voice, const SubtitleRecorder& subtitles, int before) {
    if (subtitles.mHeard == before) {
        const auto instance = voice.getCurrentInstance();
        std::printf("(no subtitle) %.2f s\n", instance.isNull() ? 0.0f : instance->getDuration());
        return;
    }
    const TextManager::SubtitleInfo info = TextManager::getSubtitle(subtitles.mKey);
    std::printf("%s (%s) \"%s\" %.2f s\n", subtitles.mKey.c_str(), info.speaker.c_str(), info.text.c_str(),
                subtitles.mDuration);
}

// Runs frames while a reply is pending, printing each reply as it starts.
void followReplies(Tovik::VoiceController& voice, const SubtitleRecorder& subtitles) {
    float waited = 0.0f;
    while (voice.getReplyTimer() > 0.0f && waited < kMaxReplyWait) {
        const int before = subtitles.mHeard;
        float sinceLine = 0.0f;
        while (voice.getReplyTimer() > 0.0f && waited < kMaxReplyWait) {
            voice.update(kFrameTime);
            sinceLine += kFrameTime;
            waited += kFrameTime;
        }
        std::printf("    reply after %.2f s by %s: ", sinceLine, voice.getCurrentCharacter().c_str());
        printLine(voice, subtitles, before);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: voicelines [--seed <n>] [--generic] [--db <file>] --events <Type:location>[x<count>],...\n"
                     "       types: LevelIntro, LevelWin, LevelFail, IdleBark, ... (the LineType names)\n");
        return 2;
    }
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(std::string(TOVIK_SOURCE_DIR) + "/content", 1);
    if (!DatabaseManager::openDatabase(options.database, MAIN_DATABASE_ID)) {
        std::fprintf(stderr, "voicelines: cannot open %s\n", options.database.c_str());
        return 1;
    }
    Audio::System::setDefaultOutput(Audio::OUTPUTTYPE_LOOPBACK);
    SoundManager* sounds = SoundManager::getInstancePtr();
    sounds->init("/Tovik/Audio/sounds.xml", 16000);
    TextManager::loadSubtitlesFromTSV("/Tovik/Script/VO.txt", {ENGLISH_NTSC});
    Tovik::setUpNotificationsAndVoice();
    SubtitleRecorder subtitles;
    sounds->mSubtitleCallback = makeCallback(&subtitles, &SubtitleRecorder::heard);

    std::srand(options.seed);
    Tovik::VoiceController& voice = *Tovik::VoiceController::getInstancePtr();
    int number = 0;
    for (const EventRequest& event : options.events) {
        for (int i = 0; i < event.count; ++i) {
            const int before = subtitles.mHeard;
            std::printf("event %d %s at \"%s\": ", ++number, TK::VoiceLocationNames[event.type].c_str(),
                        event.location.c_str());
            if (!voice.notifyEvent(event.type, event.location, false, options.generic, 0.0f)) {
                std::printf("silent (event %d of %d)\n", voice.getEventCount(event.type),
                            voice.getThreshold(event.type));
                continue;
            }
            std::printf("line %d by %s: ", voice.getLastLineID(), voice.getCurrentCharacter().c_str());
            printLine(voice, subtitles, before);
            followReplies(voice, subtitles);
            voice.stopVoices();
        }
    }
    voice.resetToDefaults();
    SoundManager::teardown();
    DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    return 0;
}
