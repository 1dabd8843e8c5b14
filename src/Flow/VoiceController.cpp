/*
 * Counts game events by type, picks a recorded line once a type's count reaches its threshold, and
 * plays that line and the replies it names. An event passes through counting, query and draw to
 * _requestLine(), which asks the sound manager for the file; _gotSoundFile() takes the answer,
 * makes the sound current and sets the timers. update() has to run every frame, because it counts
 * down the start delay and the reply gap and reports state changes. A reply joins the same path at
 * _requestLine(), so one set of current-line members serves both and a newly loaded line replaces
 * the old one.
 */
#include "Flow/VoiceController.h"

#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/NotificationSingleton.h"
#include "Sound/SoundManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"

#include <cstdlib>

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::SharedPtr;
using Quendal::SoundEffectInstance;
using Quendal::SoundManager;

namespace {

const char* const kVoiceControllerTag = "SVK";
const char* const kVoiceFolder = "/Tovik/Audio/VO/";
// Gap before a reply when the row names a next line but holds NULL for its delay.
const float kDefaultReplyDelay = 0.1f;

// Values are indexes into TK::VoiceInfoColumns, not positions in a result row; those follow the
// order of the select list.
enum VoiceColumn { VC_ID = 0, VC_FILENAME = 1, VC_CHARACTER = 2, VC_LINE_TYPE = 3, VC_LOCATION = 4,
                   VC_ANIMATION = 5, VC_NEXT_LINE = 6, VC_IS_REPLY = 7, VC_NEXT_LINE_DELAY = 9 };

const std::string& column(VoiceColumn c) { return TK::VoiceInfoColumns[c]; }

// For these types a query by location also admits lines without a location, so both kinds compete
// in one draw.
bool isFailType(int type) {
    return type == TK::VL_LevelFail || type == TK::VL_LevelFail_Bonus || type == TK::VL_Zorb_LevelFail ||
           type == TK::VL_Zorb_LevelFail_Bonus || type == TK::VL_Agents_LevelFail ||
           type == TK::VL_Agents_LevelFail_Bonus;
}

// Letters, digits and underscores, not starting with a digit: nothing that
// could close the FROM clause.
bool isPlainIdentifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        // The ranges are spelled out, so the answer does not depend on the locale and bytes
        // outside ASCII are refused.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// A file name under the voice folder: relative, no ".." segment.
bool isSafeLineName(const std::string& name) {
    // An empty name is refused as well, since it would ask for a file called just ".wav" in the
    // voice folder.
    return !name.empty() && name[0] != '/' && Quendal::StringHelper::isSafeVirtualPath(name);
}

// The order given here fixes the index at which lineStart() and its callers read each value, so a
// change to a list must be matched there.
std::string joinColumns(std::initializer_list<VoiceColumn> columns) {
    std::string out;
    for (VoiceColumn c : columns) {
        if (!out.empty()) out += ",";
        out += column(c);
    }
    return out;
}

}  // namespace

VoiceController* VoiceController::getInstancePtr() {
    static VoiceController instance;
    return &instance;
}

Quendal::Registration VoiceController::listen(SharedPtr<Quendal::Callback> stateChanged,
                                              SharedPtr<Quendal::Callback> willPlay) {
    mStateChangedCallback = stateChanged;
    mWillPlayCallback = willPlay;
    // The lambda keeps its own copies of both callbacks and compares them by pointer, each slot by
    // itself, so a slot that another listener has since filled is left alone.
    return Quendal::Registration(mLifeline, [this, stateChanged, willPlay] {
        if (mStateChangedCallback.get() == stateChanged.get()) mStateChangedCallback = SharedPtr<Quendal::Callback>();
        if (mWillPlayCallback.get() == willPlay.get()) mWillPlayCallback = SharedPtr<Quendal::Callback>();
    });
}

VoiceController::VoiceController() {
    // The rings must exist before resetToDefaults(), which dereferences every one of them.
    for (auto& ring : mRecentLines) ring.reset(new Quendal::RingBuffer<int>(kRecentLineCount));
    resetToDefaults();
}

void VoiceController::resetToDefaults() {
    mTableName = "VoiceInfo";
    mCurrentInstance = SharedPtr<SoundEffectInstance>();
    mLastState = 2;
    mCurrentLocationType = 0;
    mCurrentCharacter.clear();
    mCurrentAnimation.clear();
    mPendingReply.clear();
    mReplyTimer = 0.0f;
    mStartDelay = 0.0f;
    mHeldBeforeStart = false;
    mLastLineID = -1;
    for (int i = 0; i < kLocationTypeCount; ++i) {
        mEventCount[i] = 0;
        // With a threshold of 1 the first event of a type speaks at once; a range set later comes
        // into play at the next draw.
        mThreshold[i] = 1;
        mThresholdMin[i] = 1;
        mThresholdMax[i] = 1;
        mRecentLines[i]->setCapacity(kRecentLineCount);
    }
    mStateChangedCallback = SharedPtr<Quendal::Callback>();
    mWillPlayCallback = SharedPtr<Quendal::Callback>();
}

bool VoiceController::init(const std::string& tableName) {
    // A refused name leaves the previous table in use.
    if (!isPlainIdentifier(tableName)) {
        Logger::printf(kVoiceControllerTag, Logger::SEV_ERROR, "VoiceController::init() refused table name '%s'\n",
                       tableName.c_str());
        return false;
    }
    mTableName = tableName;
    return true;
}

bool VoiceController::setEventThresholdRange(int type, int min, int max) {
    if (!_validType(type) || min < 1 || max < min) {
        Logger::printf(kVoiceControllerTag, Logger::SEV_ERROR,
                       "VoiceController::setEventThresholdRange() refused type %d range [%d, %d]\n", type, min, max);
        return false;
    }
    // The current threshold is not redrawn here. With a threshold of 1 and a new range of 3 to 5,
    // the next event still passes, and _notifyEvent() then draws from the new range.
    mThresholdMin[type] = min;
    mThresholdMax[type] = max;
    return true;
}

int VoiceController::getEventCount(int type) const { return _validType(type) ? mEventCount[type] : 0; }

// A real threshold is at least 1, so 0 marks an unknown type.
int VoiceController::getThreshold(int type) const { return _validType(type) ? mThreshold[type] : 0; }

// ---------------------------------------------------------------- events

bool VoiceController::_countEvent(int type, bool force) {
    // The check comes first because type indexes the per-type arrays from here on, and
    // _notifyEvent() does not test it again.
    if (!_validType(type)) {
        Logger::printf(kVoiceControllerTag, Logger::SEV_ERROR,
                       "VoiceController::notifyEvent() unknown location type %d\n", type);
        return false;
    }
    // A forced event is counted too, though _notifyEvent() then sets the count back to 0.
    ++mEventCount[type];
    return force || mEventCount[type] >= mThreshold[type];
}

bool VoiceController::notifyEvent(int type, const std::string& location, bool force, bool allowGeneric,
                                  float delay) {
    if (!_countEvent(type, force)) return false;
    if (_notifyEvent(type, location, delay)) return true;
    // An empty location has already asked for the lines without one, so a second try would repeat
    // the same query.
    return !location.empty() && allowGeneric && _notifyEvent(type, std::string(), delay);
}

bool VoiceController::notifyEvent(int type, const std::vector<std::string>& locations, bool force,
                                  bool allowGeneric, float delay) {
    if (!_countEvent(type, force)) return false;
    for (const std::string& location : locations) {
        if (_notifyEvent(type, location, delay)) return true;
    }
    // The last entry is tested because a list that ends in an empty string has already tried the
    // lines without a location. An empty list speaks no line.
    return !locations.empty() && !locations.back().empty() && allowGeneric &&
           _notifyEvent(type, std::string(), delay);
}

bool VoiceController::_notifyEvent(int type, const std::string& location, float delay) {
    // The new threshold is drawn before the lines are looked up, so an event that finds no line
    // still starts a new count. With a range of 3 to 5 the span is 3, rand() % 3 gives 0 to 2, and
    // the threshold becomes 3, 4 or 5.
    const int span = mThresholdMax[type] - mThresholdMin[type] + 1;
    mThreshold[type] = mThresholdMin[type] + std::rand() % span;
    mEventCount[type] = 0;

    std::vector<LineRow> rows;
    if (!_readLines(type, location, rows) || rows.empty()) return false;
    const LineRow& row = _drawLine(type, rows);
    // Tested before the members below change, so a refused line leaves the speaker, the history
    // and the last ID as they were.
    if (!isSafeLineName(row.filename)) {
        Logger::printf(kVoiceControllerTag, Logger::SEV_ERROR,
                       "VoiceController: line %d has an unsafe file name '%s'\n", row.id, row.filename.c_str());
        return false;
    }

    // These members are set before the request because the sound manager may answer inside it:
    // _gotSoundFile() reads mStartDelay and passes the speaker, animation and type to the
    // will-play callback.
    mStartDelay = delay;
    mRecentLines[type]->push(row.id);
    mLastLineID = row.id;
    mCurrentCharacter = row.character;
    if (GameSettings::currentStoryline == TK::SL_Zorb && row.hasAnimation) mCurrentAnimation = row.animation;
    // update() reports a state that differs from mLastState, so each event's line starts from the
    // same value that resetToDefaults() sets.
    mLastState = 2;
    mCurrentLocationType = type;
    return _requestLine(row);
}

// Both queries start with Filename, NextLine, NextLineDelay.
VoiceController::LineRow VoiceController::lineStart(const DatabaseIterator& it) {
    LineRow row;
    row.filename = it.getStringAtIndex(0);
    row.nextLine = it.isNullAtIndex(1) ? std::string() : it.getStringAtIndex(1);
    // The flag keeps a NULL delay apart from a stored 0, which would let the reply follow without
    // a gap.
    row.hasNextLineDelay = !it.isNullAtIndex(2);
    row.nextLineDelay = it.getFloatAtIndex(2);
    return row;
}

bool VoiceController::_readLines(int type, const std::string& location, std::vector<LineRow>& rows) const {
    const bool withAnimation = GameSettings::currentStoryline == TK::SL_Zorb;
    std::string select = joinColumns({VC_FILENAME, VC_NEXT_LINE, VC_NEXT_LINE_DELAY, VC_ID, VC_CHARACTER});
    if (withAnimation) select += "," + column(VC_ANIMATION);

    // The location comes from a level or a skeleton and is bound, never pasted.
    DatabaseValues values{DatabaseValue(TK::VoiceLocationNames[type])};
    std::string locationCondition = column(VC_LOCATION) + " IS NULL";
    // A copy of the condition with its values written in, used for the log; the query itself runs
    // on locationCondition.
    std::string shown = locationCondition;
    if (!location.empty()) {
        locationCondition = column(VC_LOCATION) + "=?";
        shown = column(VC_LOCATION) + "='" + location + "'";
        if (isFailType(type)) {
            locationCondition += " OR " + column(VC_LOCATION) + " IS NULL";
            shown += " OR " + column(VC_LOCATION) + " IS NULL";
        }
        values.push_back(DatabaseValue(location));
    }
    // The parentheses matter because AND binds tighter than OR in SQL. Without them, the fail
    // types' "OR ... IS NULL" would match rows of every line type, replies included.
    const std::string prefix = column(VC_LINE_TYPE) + "=? AND " + column(VC_IS_REPLY) + "=0 AND (";
    const std::string where = prefix + locationCondition + ")";

    DatabaseIterator it(Quendal::MAIN_DATABASE_ID, select, mTableName, where, values);
    while (it.next()) {
        LineRow row = lineStart(it);
        row.id = it.getIntAtIndex(3);
        row.character = it.getStringAtIndex(4);
        if (withAnimation && !it.isNullAtIndex(5)) {
            row.hasAnimation = true;
            row.animation = it.getStringAtIndex(5);
        }
        rows.push_back(row);
    }
    const std::string shownWhere = column(VC_LINE_TYPE) + "='" + TK::VoiceLocationNames[type] + "' AND " +
                                   column(VC_IS_REPLY) + "=0 AND (" + shown + ")";
    Logger::printf(kVoiceControllerTag, Logger::SEV_DEBUG,
                   "VoiceController::_notifyEvent() select '%s' where '%s' numResults[%d]\n", select.c_str(),
                   shownWhere.c_str(), int(rows.size()));
    // No match shows as an empty list, so the caller has to test rows as well.
    return true;
}

// Up to kMaxLineDraws draws for a line the type has not played among its
// last 16; the last draw stands when every draw was recent.
const VoiceController::LineRow& VoiceController::_drawLine(int type, const std::vector<LineRow>& rows) const {
    // A single line is returned even if it was just played. The caller must pass at least one row,
    // since the draw below divides by the row count, and must keep rows alive while it uses the
    // returned reference.
    if (rows.size() == 1) return rows[0];
    const Quendal::RingBuffer<int>& recent = *mRecentLines[type];
    size_t drawn = 0;
    for (int attempt = 0; attempt < kMaxLineDraws; ++attempt) {
        drawn = size_t(std::rand()) % rows.size();
        bool played = false;
        for (int age = 0; age < recent.count() && !played; ++age) played = recent.getByAge(age) == rows[drawn].id;
        if (!played) break;
    }
    return rows[drawn];
}

bool VoiceController::_requestLine(const LineRow& row) {
    // Checked here too because _playReply() comes straight to this method with a name from the
    // table.
    if (!isSafeLineName(row.filename)) {
        Logger::printf(kVoiceControllerTag, Logger::SEV_ERROR, "VoiceController: unsafe voice file name '%s' refused\n",
                       row.filename.c_str());
        return false;
    }
    // The next line travels with the request and comes back in loaded->userData, which ties the
    // reply to the file it follows. A missing "NextLineDelay" key selects kDefaultReplyDelay.
    PropertyList userData;
    if (!row.nextLine.empty()) {
        userData.setValueForKey("NextLine", row.nextLine);
        if (row.hasNextLineDelay) userData.setValueForKey("NextLineDelay", row.nextLineDelay);
    }
    SoundManager::getInstancePtr()->getSoundFile(kVoiceFolder + row.filename + ".wav",
                                                 Quendal::makeCallback(this, &VoiceController::_gotSoundFile),
                                                 userData, true, _localizeVoice());
    return true;
}

// Challenges of the agents story ship their own lines, never translated.
bool VoiceController::_localizeVoice() const {
    return !(GameSettings::currentLevelIsChallenge && GameSettings::currentChallengeStoryLine == TK::SL_Agents);
}

void VoiceController::_gotSoundFile(void* data) {
    auto* loaded = static_cast<SoundManager::SoundFileInstanceLoadedParameters*>(data);
    // Both early returns come before stopVoices(), so a failed load does not cut off the voice
    // that is playing.
    if (loaded->instance.isNull()) return;
    if (loaded->result != SoundManager::RC_SUCCESS) {
        Logger::printf(kVoiceControllerTag, Logger::SEV_ERROR, "VoiceController: no sound in '%s'\n",
                       loaded->path.c_str());
        return;
    }
    stopVoices();
    // cleanupSounds() can release a held line and leave this flag set, and stopVoices() does not
    // clear it when there is no sound. The new line would then count as paused and its timers
    // would stand still.
    mHeldBeforeStart = false;
    mCurrentInstance = loaded->instance;
    // The callback runs after the new sound has become current, so it is told about this line. Its
    // record starts with a delay of 0, and that value replaces the delay from notifyEvent() even
    // if the callback leaves it alone.
    if (!mWillPlayCallback.isNull()) {
        VoiceWillPlayParameters willPlay;
        _fillState(willPlay);
        mWillPlayCallback->invoke(&willPlay);
        mStartDelay = willPlay.delay;
    }
    if (!(mStartDelay > 0.0f)) mCurrentInstance->play(1.0f);

    const PropertyList& userData = loaded->userData;
    // Assigned in either case, so a line without a reply clears the name left by the one before.
    mPendingReply = userData.keyExists("NextLine") ? userData["NextLine"].asString() : std::string();
    if (!mPendingReply.empty()) {
        const float gap = userData.keyExists("NextLineDelay") ? userData["NextLineDelay"].asFloat() : kDefaultReplyDelay;
        // Set after stopVoices(), which zeroes it. A line of 2.5 with the default gap gives 2.6,
        // counted from the start of playback because update() runs the start delay out first.
        mReplyTimer = gap + mCurrentInstance->getDuration();
    }
}

void VoiceController::_playReply() {
    const std::string select = joinColumns({VC_FILENAME, VC_NEXT_LINE, VC_NEXT_LINE_DELAY, VC_CHARACTER});
    // Found by file name alone, whatever its type or reply flag, and the first match is taken. The
    // row may name a next line itself, which continues the chain through _gotSoundFile().
    DatabaseIterator it(Quendal::MAIN_DATABASE_ID, select, mTableName, column(VC_FILENAME) + "=?",
                        DatabaseValues{DatabaseValue(mPendingReply)});
    if (!it.next()) {
        Logger::printf(kVoiceControllerTag, Logger::SEV_ERROR, "VoiceController: reply '%s' is not in %s\n",
                       mPendingReply.c_str(), mTableName.c_str());
        mPendingReply.clear();
        return;
    }
    LineRow row = lineStart(it);
    row.character = it.getStringAtIndex(3);
    if (_requestLine(row)) mCurrentCharacter = row.character;
}

// ---------------------------------------------------------------- frame and playback

void VoiceController::update(float dt) {
    // A pause freezes both timers, so a held line keeps the rest of its delay and a reply keeps
    // its distance from the line before it.
    if (!voicesArePaused()) {
        if (mStartDelay > 0.0f) {
            mStartDelay -= dt;
            // The sound may have been released by cleanupSounds() while the delay ran, hence the
            // null test.
            if (mStartDelay <= 0.0f && !mCurrentInstance.isNull()) mCurrentInstance->play(1.0f);
        } else if (mReplyTimer > 0.0f) {
            mReplyTimer -= dt;
            if (mReplyTimer <= 0.0f) _playReply();
        }
    }
    if (mCurrentInstance.isNull()) return;
    const int state = mCurrentInstance->getState();
    if (state == mLastState) return;
    // Stored before the callback test, so a listener that arrives later is not told of an old
    // change, and each change is reported once.
    mLastState = state;
    if (mStateChangedCallback.isNull()) return;
    VoiceStateParameters changed;
    _fillState(changed);
    mStateChangedCallback->invoke(&changed);
}

void VoiceController::_fillState(VoiceStateParameters& state) const {
    state.locationType = mCurrentLocationType;
    state.instance = mCurrentInstance;
    state.character = mCurrentCharacter;
    state.animation = mCurrentAnimation;
}

void VoiceController::stopVoices() {
    // Either answer being true implies a current sound, so stop() needs no null test of its own.
    if (voiceIsPlaying() || voicesArePaused()) {
        mHeldBeforeStart = false;
        mCurrentInstance->stop();
        NotificationSingleton::getInstancePtr()->hideSubtitle();
    }
    // Done even when nothing plays: a timer at 0 is what keeps update() from starting the reply.
    mReplyTimer = 0.0f;
}

// A line still waiting out its start delay has not started: it is held here
// rather than paused, since resuming a sound that never started would start
// it at once, before the speaker has turned.
void VoiceController::pauseVoices(int type) {
    if (mCurrentInstance.isNull()) return;
    // A request for another type leaves the current line running.
    if (type != -1 && type != mCurrentLocationType) return;
    if (mStartDelay > 0.0f && mCurrentInstance->getState() != SoundEffectInstance::SS_PLAYING)
        mHeldBeforeStart = true;
    else
        mCurrentInstance->pause();
}

void VoiceController::resumeVoices() {
    if (mHeldBeforeStart) {
        // Clearing the flag is enough, since update() goes on with the delay that is left. If 0.4
        // of a delay of 1.0 had passed, the line starts after another 0.6.
        mHeldBeforeStart = false;
        return;
    }
    if (voicesArePaused()) mCurrentInstance->resume();
}

void VoiceController::cleanupSounds() {
    // A playing line is stopped while the controller still holds the sound; after the release
    // below it could no longer reach it.
    if (voiceIsPlaying()) stopVoices();
    mCurrentInstance = SharedPtr<SoundEffectInstance>();
}

bool VoiceController::voiceIsPlaying() {
    return !mCurrentInstance.isNull() && mCurrentInstance->getState() == SoundEffectInstance::SS_PLAYING;
}

bool VoiceController::voicesArePaused() {
    if (mCurrentInstance.isNull()) return false;
    // A line held before its start counts as paused although its sound does not report that state.
    return mHeldBeforeStart || mCurrentInstance->getState() == SoundEffectInstance::SS_PAUSED;
}

// Stays true while the line is held, because the frozen delay is still above 0.
bool VoiceController::voiceWillPlay() { return !mCurrentInstance.isNull() && mStartDelay > 0.0f; }

}  // namespace Tovik
