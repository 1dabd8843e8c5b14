/*
 * Turns text properties into the state that the motion code runs on: flags, pin and path
 * constraints, motor lists, timers and pumps. One call reads just the keys it is given, in a fixed
 * order, because later readers use what earlier ones stored: motor lists are sized by the path,
 * and a gravity limit takes its sign from the rotation speed. Positions and scales are taken from
 * the object as it stands at the call, so it must be placed first. A separate check removes
 * numeric values that are not finite or too large.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/Sprite.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace Quendal;

namespace Tovik {

namespace {

const char* kInteractiveObjectPropertiesTag = "Tovik";
const float kPropertiesDegreesToRadians = 0.017453292f;

// The property of key, or null; shorter to read than the getter.
const Property* findProperty(const PropertyList& properties, const std::string& key) {
    return properties.getValueForKey(key);
}

std::string indexedKey(const char* key, int index) {
    return std::string(key) + StringHelper::intToStr(index);
}

// Space-separated integers; a word that is not a number is logged and left out.
std::vector<int> readIntList(const std::string& text, const char* key) {
    std::vector<int> values;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        int value = 0;
        char rest = 0;
        // The extra %c catches trailing characters: "3" converts one item and is kept, "3x" and
        // "4.5" convert two and are refused, and "x" converts none. Negative numbers pass, so
        // callers must check the range.
        if (std::sscanf(word.c_str(), "%d%c", &value, &rest) == 1) {
            values.push_back(value);
        } else {
            Logger::printf(kInteractiveObjectPropertiesTag, Logger::SEV_ERROR,
                           "InteractiveObject: '%s' in %s is not an index; ignored\n", word.c_str(), key);
        }
    }
    return values;
}

// True when text is one or more numbers, separated by spaces or commas.
bool isNumberList(const std::string& text, std::vector<float>& numbers) {
    numbers.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ',' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '\t' && text[end] != '\n' &&
               text[end] != '\r') {
            ++end;
        }
        const std::string word = text.substr(i, end - i);
        char* rest = nullptr;
        const float value = std::strtof(word.c_str(), &rest);
        // The whole word has to be consumed, so "12abc" makes the text something other than a
        // number list. Words such as "nan" and "inf" do count as numbers here and are left for
        // isSafeNumber to refuse.
        if (rest == word.c_str() || *rest != '\0') return false;
        numbers.push_back(value);
        i = end;
    }
    return !numbers.empty();
}

}  // namespace

bool InteractiveObject::isSafeNumber(float value) {
    // The finite test covers NaN and infinity, including the infinity strtof returns for a number
    // too big for a float, such as 1e99.
    return std::isfinite(value) && std::fabs(value) <= kLargestNumber;
}

bool InteractiveObject::isSafePosition(const Vector2& position) {
    return isSafeNumber(position.X) && isSafeNumber(position.Y);
}

bool InteractiveObject::isSafeValue(const std::string& text) {
    std::vector<float> numbers;
    // Names, empty text and mixed text are no number lists and are accepted; only a pure list of
    // numbers can be refused, and one bad entry refuses the whole list.
    if (!isNumberList(text, numbers)) return true;
    for (float value : numbers) {
        if (!isSafeNumber(value)) return false;
    }
    return true;
}

void InteractiveObject::dropUnsafeNumbers(PropertyList& properties, const std::string& where) {
    // Keys are gathered first and removed afterwards, so the list is not changed while it is being
    // walked. The message needs the old value and therefore comes before the removal.
    std::vector<std::string> refused;
    for (PropertyList::const_iterator it = properties.begin(); it != properties.end(); ++it) {
        if (!isSafeValue(it->second.asString())) refused.push_back(it->first);
    }
    for (const std::string& key : refused) {
        Logger::printf(kInteractiveObjectPropertiesTag, Logger::SEV_ERROR,
                       "InteractiveObject: '%s' %s '%s' is out of range; its default is kept\n", where.c_str(),
                       key.c_str(), properties.getValueForKey(key)->asString().c_str());
        properties.removeValueForKey(key);
    }
}

// Merges the given keys into mProperties but reads from the argument alone, so a missing key
// mostly leaves its member as it was. The motor lists are the exception: they are rebuilt on each
// call. Moving a reader up or down can break those that rely on it.
void InteractiveObject::setProperties(const PropertyList& properties) {
    for (PropertyList::const_iterator it = properties.begin(); it != properties.end(); ++it) {
        mProperties.setValueForKey(it->first, it->second);
    }
    const Property* p = nullptr;
    if ((p = findProperty(properties, "Parent")) != nullptr) mParentName = p->asString();
    if ((p = findProperty(properties, "Interactive")) != nullptr) mInteractive = p->asInt() != 0;
    if ((p = findProperty(properties, "VelDamping")) != nullptr) mVelocityDamping = p->asFloat();
    if ((p = findProperty(properties, "OmegaDamping")) != nullptr) mAngularDamping = p->asFloat();
    if ((p = findProperty(properties, "MaxDragVelocity")) != nullptr) mMaxDragVelocity = p->asFloat();
    if ((p = findProperty(properties, "Draggable")) != nullptr) mDraggable = p->asInt() != 0;
    if ((p = findProperty(properties, "Mute")) != nullptr) mMute = p->asInt() != 0;
    // The pin is set up before the path, so when both are given the path is the constraint that
    // stays in force.
    if (properties.keyExists("PinOffset")) _setupPin(properties);
    if (properties.keyExists("PathPos0")) _setupPath(properties);
    if ((p = findProperty(properties, "PathIsClosed")) != nullptr) mPathClosed = p->asInt() != 0;
    if ((p = findProperty(properties, "GravityScale")) != nullptr) mGravityScale = p->asFloat();
    if ((p = findProperty(properties, "PopsBalloons")) != nullptr) mPopsBalloons = p->asInt() != 0;
    if ((p = findProperty(properties, "FluidsCollide")) != nullptr) mFluidsCollide = p->asInt() != 0;
    // Has to come after the path points are read, as their number sets the list lengths, and
    // before any search for the motor's place, which reads those lists.
    _readMotorLists(properties);
    if ((p = findProperty(properties, "MotorPingPong")) != nullptr) mMotorPingPong = p->asInt() != 0;
    if ((p = findProperty(properties, "GearIndex")) != nullptr) mGearIndex = p->asInt();
    // Stored in radians per second, and read before the switch behaviour, which needs the sign.
    if ((p = findProperty(properties, "DegreesPerSecond")) != nullptr)
        mRotationSpeed = p->asFloat() * kPropertiesDegreesToRadians;
    _readSwitchBehavior(properties);
    if ((p = findProperty(properties, "ClearMaterialGrid")) != nullptr) mClearMaterialGrid = p->asInt() != 0;
    _readVacuumProperties(properties);
    // A motor switched on by earlier properties picks up where the object now
    // stands on its (possibly new) path; a turning motor has nothing to find.
    if (mMotorOn && !properties.keyExists("DegreesPerSecond") && !properties.keyExists("SwitchBehavior")) {
        _inferMotorPosition();
    }
    _readTimers(properties);
    // Goes through setMotorOn and so counts as a request. By now the path, lists and switch
    // behaviour it depends on are in place.
    if ((p = findProperty(properties, "MotorOn")) != nullptr) setMotorOn(p->asInt() != 0);
    if ((p = findProperty(properties, "IgnoreInEditorObjectSelect")) != nullptr) {
        mIgnoreInEditorObjectSelect = p->asInt() == 1;
    }
    if (properties.keyExists("PumpIndices")) _setupPumps(properties);
    if (properties.keyExists("TouchSprites")) _readTouchSprites(properties);
}

// Takes the present pose as the rest pose. At world (100, 50), scale 2 and offset (0, 30), the pin
// lands at (100, 110) and mPinOffset is (0, -60), the way back from pin to object. Moving the
// object before this call shifts the pin with it. Without explicit limits the swing is 90 degrees
// to either side.
void InteractiveObject::_setupPin(const PropertyList& properties) {
    const Vector2 offset = properties["PinOffset"].asVector2();
    const Vector2 world = getWorldPosition();
    const Vector2 scale = getLocalScale();
    mPinPoint = Vector2(scale.X * offset.X + world.X, scale.Y * offset.Y + world.Y);
    mPinOffset = world - mPinPoint;
    mPinBaseAngle = getLocalAngle();
    mPinRelativeAngle = 0.0f;
    const Property* p = nullptr;
    mPinMinAngle = (p = findProperty(properties, "PinMinAngle")) != nullptr ? p->asFloat() * kPropertiesDegreesToRadians
                                                                            : -1.5707964f;
    mPinMaxAngle = (p = findProperty(properties, "PinMaxAngle")) != nullptr ? p->asFloat() * kPropertiesDegreesToRadians
                                                                            : 1.5707964f;
    mConstraintType = CT_PIN;
}

void InteractiveObject::_setupPath(const PropertyList& properties) {
    const Property* global = findProperty(properties, "PathIsGlobal");
    // A local path starts from where the object stands now and does not follow it later. Only the
    // origin depends on PathIsGlobal; the scale applies either way. With origin (100, 0) and scale
    // 2, a point (10, 5) becomes (120, 10).
    const Vector2 origin = (global != nullptr && global->asInt() != 0) ? Vector2(0.0f, 0.0f) : getWorldPosition();
    const Vector2 scale = getWorldScale();
    mPathPoints.clear();
    for (int i = 0;; ++i) {
        const Property* point = findProperty(properties, indexedKey("PathPos", i));
        // Reading stops at the first gap: with PathPos0, PathPos1 and PathPos3 given, the path has
        // two points.
        if (point == nullptr) break;
        mPathPoints.push_back(origin + scale * point->asVector2());
    }
    mConstraintType = CT_PATH;
}

// The four lists have one entry per path point plus one and are rebuilt from
// this call's keys alone.
void InteractiveObject::_readMotorLists(const PropertyList& properties) {
    // The spare entry serves a closed path that turns round: with four points its last segment is
    // 3, and the wait at the turn uses index 4.
    const size_t count = mPathPoints.size() + 1;
    const Property* p = nullptr;
    const float move = (p = findProperty(properties, "MotorMoveSpeed")) != nullptr ? p->asFloat() : 1.0f;
    const float wait = (p = findProperty(properties, "MotorWaitTime")) != nullptr ? p->asFloat() : 0.0f;
    const float turn =
        (p = findProperty(properties, "MotorTurnSpeed")) != nullptr ? p->asFloat() * kPropertiesDegreesToRadians : 0.0f;
    const float waitTurn =
        (p = findProperty(properties, "MotorWaitTurn")) != nullptr ? p->asFloat() * kPropertiesDegreesToRadians : 0.0f;
    mMotorMoveSpeeds.assign(count, move);
    mMotorWaitTimes.assign(count, wait);
    mMotorTurnSpeeds.assign(count, turn);
    mMotorWaitTurns.assign(count, waitTurn);
    // An indexed key overrides the general one for that entry only: MotorWaitTime 1 with
    // MotorWaitTime2 5 waits 5 s at point 2 and 1 s elsewhere. Angles are turned into radians
    // here, while move speeds and times are kept as given.
    for (size_t i = 0; i < count; ++i) {
        const int index = static_cast<int>(i);
        if ((p = findProperty(properties, indexedKey("MotorMoveSpeed", index))) != nullptr)
            mMotorMoveSpeeds[i] = p->asFloat();
        if ((p = findProperty(properties, indexedKey("MotorWaitTime", index))) != nullptr)
            mMotorWaitTimes[i] = p->asFloat();
        if ((p = findProperty(properties, indexedKey("MotorTurnSpeed", index))) != nullptr) {
            mMotorTurnSpeeds[i] = p->asFloat() * kPropertiesDegreesToRadians;
        }
        if ((p = findProperty(properties, indexedKey("MotorWaitTurn", index))) != nullptr) {
            mMotorWaitTurns[i] = p->asFloat() * kPropertiesDegreesToRadians;
        }
    }
}

// Each of the three known names also starts the motor, since these behaviours steer a running
// motor instead of starting and stopping it. An unknown name changes nothing.
void InteractiveObject::_readSwitchBehavior(const PropertyList& properties) {
    const Property* p = findProperty(properties, "SwitchBehavior");
    if (p == nullptr) return;
    const std::string& behavior = p->asString();
    if (behavior == "ReverseDirection") {
        mSwitchBehavior = SB_REVERSE_DIRECTION;
        mMotorOn = true;
    } else if (behavior == "Pause") {
        mSwitchBehavior = SB_PAUSE;
        mMotorOn = true;
    } else if (behavior == "Gravity") {
        mSwitchBehavior = SB_GRAVITY;
        // Signed like the rotation speed; without a speed the limit is never read.
        const float sign = mRotationSpeed > 0.0f ? 1.0f : (mRotationSpeed < 0.0f ? -1.0f : 0.0f);
        const Property* limit = findProperty(properties, "MaxRelativeAngle");
        // With a speed of -45 degrees per second, a limit of 90 is stored as -90 degrees, so
        // adding it to the base angle gives the far stop on the correct side.
        if (limit != nullptr) mMaxRelativeAngle = limit->asFloat() * kPropertiesDegreesToRadians * sign;
        mMotorOn = true;
        // Until it is switched on the object turns back towards its base angle, where
        // _updateMotorRotation holds it.
        mRotationDirection = -1.0f;
    }
}

// Timer keys are numbered from 0 without gaps. X above 0.5 means the on state and Y is the length
// in seconds. Entries are appended, so a second call with timer keys extends the queue.
void InteractiveObject::_readTimers(const PropertyList& properties) {
    for (int i = 0;; ++i) {
        const Property* p = findProperty(properties, indexedKey("Timer", i));
        if (p == nullptr) break;
        const Vector2 entry = p->asVector2();
        addTimeQueueEntry(entry.X > 0.5f, entry.Y);
    }
}

void InteractiveObject::addTimeQueueEntry(bool state, float seconds) {
    // The first entry's period begins at once, so its state takes effect now; later entries leave
    // mActive alone.
    if (mTimerQueue.empty()) mActive = state;
    TimerSetting entry;
    entry.state = state;
    entry.time = seconds;
    mTimerQueue.push_back(entry);
}

// Puts a plain node between the object and each listed sprite, so that _updatePumps can stretch
// the node without touching the sprite's own scale. The node's position, given by the offset, is
// the point the stretch is centred on.
void InteractiveObject::_setupPumps(const PropertyList& properties) {
    const std::vector<int> indices = readIntList(properties["PumpIndices"].asString(), "PumpIndices");
    for (size_t z = 0; z < indices.size(); ++z) {
        const int k = indices[z];
        if (k < 0) continue;
        // Offset and background keys go by the place in the list, not by the sprite number: for "4
        // 7", sprite 7 uses PumpOffset1 and PumpIsBG1. A negative entry makes no pump but still
        // takes up a place.
        const int position = static_cast<int>(z);
        const Property* offsetProperty = findProperty(properties, indexedKey("PumpOffset", position));
        const Vector2 offset = offsetProperty != nullptr ? offsetProperty->asVector2() : Vector2(0.0f, 0.0f);
        const Property* isBackground = findProperty(properties, indexedKey("PumpIsBG", position));
        const bool background = isBackground != nullptr && isBackground->asInt() == 1;
        std::vector<SpriteInfo>& sprites = background ? mBackgroundSprites : mForegroundSprites;
        if (k >= static_cast<int>(sprites.size()) || sprites[k].sprite == nullptr) {
            Logger::printf(kInteractiveObjectPropertiesTag, Logger::SEV_ERROR,
                           "InteractiveObject: '%s' pump sprite %d has no sprite; ignored\n", mObjectFile.c_str(), k);
            continue;
        }
        Sprite* sprite = sprites[k].sprite;
        // A sprite that already hangs under a pump node has another parent, which catches an index
        // listed twice as well as a repeated call.
        if (sprite->getParent() != this) {
            Logger::printf(kInteractiveObjectPropertiesTag, Logger::SEV_ERROR,
                           "InteractiveObject: '%s' sprite %d already pumps; ignored\n", mObjectFile.c_str(), k);
            continue;
        }
        // Has to be read while the sprite still hangs under its old parent; afterwards the
        // position would be worked out from a different chain of nodes.
        const Vector2 spriteWorld = sprite->getWorldPosition();
        Node* node = new Node("PumpOffsetNode", PCSNode::NT_PLAIN);
        node->setLocalPosition(offset);
        node->setLocalAngle(0.0f);
        node->setLocalScale(Vector2(1.0f, 1.0f));
        removeChild(sprite);
        addChild(node);
        node->addChild(sprite);
        // Converts the remembered position into the node's space so the sprite does not jump. The
        // node is already a child of the object here, which lets its transform take in the
        // object's own.
        sprite->setLocalPosition(node->inverseTransformPoint(spriteWorld));
        PumpInfo pump;
        pump.node = node;
        (background ? mBackgroundPumps : mForegroundPumps).push_back(pump);
    }
}

void InteractiveObject::_readTouchSprites(const PropertyList& properties) {
    // Indices are added to those from earlier calls, and an index given twice is kept once. Their
    // range is not checked here; the touch handlers test it against the foreground sprites on each
    // use.
    for (int index : readIntList(properties["TouchSprites"].asString(), "TouchSprites")) mTouchSprites.insert(index);
}

}  // namespace Tovik
