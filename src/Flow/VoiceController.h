#pragma once

#include "Containers/RingBuffer.h"
#include "Containers/SharedPtr.h"
#include "Sound/SoundEffectInstance.h"
#include "Utilities/Callback.h"
#include "Utilities/Registration.h"

#include <memory>
#include <string>
#include <vector>

namespace Quendal {
class DatabaseIterator;
}

namespace Tovik {

// Decides when a character speaks and which recorded line plays. Play screens
// report game events by location type (TK::VoiceInfo_LocationTypes); each type
// counts its events and speaks once the count reaches a threshold drawn from
// the type's range. Lines come from the voice table of database 1000, the 16
// last played per type are avoided while another line is free, and a line may
// name a reply that follows it.
//
// Sounds load through the sound manager, whose file reads answer before
// getSoundFile returns, so a chosen line is current by the time notifyEvent
// returns. The notification layer calls update once a frame. Main thread only.
class VoiceController {
public:
    static const int kLocationTypeCount = 29;
    static const int kRecentLineCount = 16;
    // Tries at drawing a line not played lately before the last draw is taken anyway.
    static const int kMaxLineDraws = 10;

    // What the state-changed callback receives.
    struct VoiceStateParameters {
        int locationType = 0;
        Quendal::SharedPtr<Quendal::SoundEffectInstance> instance;
        std::string character;
        std::string animation;
    };

    // What the will-play callback receives; it writes delay, the seconds the
    // line waits before it plays (the play screen turns the speaker first).
    struct VoiceWillPlayParameters : VoiceStateParameters {
        float delay = 0.0f;
    };

    static VoiceController* getInstancePtr();
    // Back to the state after construction (tests, and the loading screen
    // between storylines after cleanupSounds).
    void resetToDefaults();

    // The table lines are read from. Refused (logged, false) unless it is a
    // plain identifier, since it becomes part of the SQL text.
    bool init(const std::string& tableName);
    // Refused (logged, false) for a type outside 0..28, min < 1 or max < min:
    // the draw min + rand() % (max - min + 1) needs a positive span.
    bool setEventThresholdRange(int type, int min, int max);

    // True when a line was chosen. force speaks whatever the count; with
    // allowGeneric a location without lines of its own falls back to lines
    // with no location. The list form counts once and tries each location in
    // order. delay holds the line back unless a will-play callback sets its own.
    bool notifyEvent(int type, const std::string& location, bool force, bool allowGeneric, float delay);
    bool notifyEvent(int type, const std::vector<std::string>& locations, bool force, bool allowGeneric,
                     float delay);

    void update(float dt);

    // Stops a playing or paused line, hides its subtitle and drops a pending reply.
    void stopVoices();
    // -1 pauses whatever type is current.
    void pauseVoices(int type);
    void resumeVoices();
    void cleanupSounds();

    bool voiceIsPlaying();
    bool voicesArePaused();
    bool voiceWillPlay();

    // Read by tools and tests.
    const std::string& getTableName() const { return mTableName; }
    int getEventCount(int type) const;
    int getThreshold(int type) const;
    const std::string& getCurrentCharacter() const { return mCurrentCharacter; }
    const std::string& getCurrentAnimation() const { return mCurrentAnimation; }
    const std::string& getPendingReply() const { return mPendingReply; }
    float getReplyTimer() const { return mReplyTimer; }
    float getStartDelay() const { return mStartDelay; }
    int getCurrentLocationType() const { return mCurrentLocationType; }
    Quendal::SharedPtr<Quendal::SoundEffectInstance> getCurrentInstance() const { return mCurrentInstance; }
    // The ID of the line last chosen by an event (replies leave it); -1 before any.
    int getLastLineID() const { return mLastLineID; }

    // Set by the play screen; both receive the records above.
    Quendal::SharedPtr<Quendal::Callback> mStateChangedCallback;
    Quendal::SharedPtr<Quendal::Callback> mWillPlayCallback;
    // Sets both for a listener that goes before this controller (a play
    // screen): when the handle ends they are cleared, unless a later listener
    // has set its own since (a new play screen made before the old one goes).
    [[nodiscard]] Quendal::Registration listen(Quendal::SharedPtr<Quendal::Callback> stateChanged,
                                               Quendal::SharedPtr<Quendal::Callback> willPlay);

private:
    // One row of the voice table as the controller reads it.
    struct LineRow {
        std::string filename;
        std::string nextLine;  // empty for NULL
        bool hasNextLineDelay = false;
        float nextLineDelay = 0.0f;
        int id = -1;
        std::string character;
        bool hasAnimation = false;
        std::string animation;
    };

    VoiceController();
    VoiceController(const VoiceController&) = delete;
    VoiceController& operator=(const VoiceController&) = delete;

    static LineRow lineStart(const Quendal::DatabaseIterator& it);
    bool _validType(int type) const { return type >= 0 && type < kLocationTypeCount; }
    bool _countEvent(int type, bool force);
    bool _notifyEvent(int type, const std::string& location, float delay);
    bool _readLines(int type, const std::string& location, std::vector<LineRow>& rows) const;
    const LineRow& _drawLine(int type, const std::vector<LineRow>& rows) const;
    // Asks the sound manager for the line's file; false (logged) for a file name that is not safe.
    bool _requestLine(const LineRow& row);
    void _playReply();
    void _gotSoundFile(void* data);
    bool _localizeVoice() const;
    // What both callbacks are told about the current line.
    void _fillState(VoiceStateParameters& state) const;

    std::string mTableName;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mCurrentInstance;
    int mLastState = 2;
    int mCurrentLocationType = 0;
    std::string mCurrentCharacter;
    std::string mCurrentAnimation;
    std::string mPendingReply;
    float mReplyTimer = 0.0f;
    float mStartDelay = 0.0f;
    bool mHeldBeforeStart = false;  // paused while its start delay ran
    int mLastLineID = -1;
    int mEventCount[kLocationTypeCount];
    int mThreshold[kLocationTypeCount];
    int mThresholdMin[kLocationTypeCount];
    int mThresholdMax[kLocationTypeCount];
    std::unique_ptr<Quendal::RingBuffer<int>> mRecentLines[kLocationTypeCount];
    Quendal::Registration::Lifeline mLifeline = Quendal::Registration::makeLifeline();
};

}  // namespace Tovik
