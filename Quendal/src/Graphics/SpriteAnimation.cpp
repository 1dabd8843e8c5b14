/*
 * Plays a sequence of frames at a fixed rate, with looping, ping-pong and timed markers. Loading
 * first collects frame descriptions from XML and turns them into frames when the atlas arrives,
 * because sizes, offsets and rotation come from its textures. From then on update moves the time
 * and derives the frame index from it, and the projection, size and colour queries read that
 * frame. Time is in seconds and frame angles are in radians.
 */
#include "Graphics/SpriteAnimation.h"

#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/XML.h"
#include "SceneGraph/Node.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace Quendal {

namespace {

const float DEGREES_TO_RADIANS = 0.017453292f;
const float HALF_PI = 1.5707963f;

// Limits far above any real content. Past them a file could make an
// animation grow without bound ("repeat"), turn times into frame indices
// that do not fit an int ("fps"), or colours into the same ("alphaPercent":
// beyond 255 every channel saturates anyway, so the limit changes nothing).
const size_t MAX_FRAMES = 4096;
const float MAX_FRAMES_PER_SECOND = 1000.0f;
const float MAX_ALPHA_FACTOR = 255.0f;

}  // namespace

// A cursor at the end means that no marker is due. mMarkers has to be declared before
// mMarkerCursor, or end() would be taken from a map that is not yet constructed.
SpriteAnimation::SpriteAnimation() : mMarkerCursor(mMarkers.end()) {}

SpriteAnimation::SpriteAnimation(const std::string& name, SharedPtr<Texture> texture, Vector2, Vector2, Vector2 size)
    : mName(name), mTexture(texture), mMarkerCursor(mMarkers.end()) {
    AnimationFrame frame;
    frame.size = size;
    frame.texture = texture;
    mFrames.push_back(frame);
}

// A result of false means that no load was started and done will not be called;
// Sprite::_loadAnimation relies on this to settle its count itself.
bool SpriteAnimation::loadFromXML(xmlNode* element, SharedPtr<Callback> done) {
    // The positions match the uses of values below. The name comes first so that a message about a
    // later attribute can show it.
    static const char* const required[] = {"name", "playbackMode", "fps", "loopCount", "textureBasePath", "atlas"};
    std::string values[6];
    for (int i = 0; i < 6; ++i) {
        if (XML::ok(XML::readString(element, required[i], values[i]))) continue;
        Logger::printf("Quendal", Logger::SEV_ERROR, "Sprite animation [%s] has no \"%s\"; skipped\n",
                       values[0].c_str(), required[i]);
        return false;
    }
    mName = values[0];
    mPlaybackMode = _parsePlaybackMode(values[1]);
    // Text that is no number leaves the member at its earlier value. The check below is worded so
    // that NaN fails it as well.
    std::sscanf(values[2].c_str(), "%f", &mFramesPerSecond);
    std::sscanf(values[3].c_str(), "%d", &mLoopCount);
    mLoopsRemaining = mLoopCount;
    const std::string& basePath = values[4];
    const std::string& atlas = values[5];
    // The length is frames / fps: a rate of 0 or less has no timing at all.
    if (!(mFramesPerSecond > 0.0f) || !StringHelper::isSafeVirtualPath(atlas)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Sprite animation [%s] has fps [%s] or atlas [%s] unusable; skipped\n",
                       mName.c_str(), values[2].c_str(), atlas.c_str());
        return false;
    }
    // Infinity is above the limit too, so it ends up at 1000.
    if (mFramesPerSecond > MAX_FRAMES_PER_SECOND) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Sprite animation [%s]: fps [%s] above %g, clamped\n",
                       mName.c_str(), values[2].c_str(), MAX_FRAMES_PER_SECOND);
        mFramesPerSecond = MAX_FRAMES_PER_SECOND;
    }
    for (xmlNode* frame = element->children; frame != nullptr; frame = frame->next) {
        if (XML::isElement(frame, "Frame")) _readFrame(frame, basePath);
    }
    // Stored before the request, since the atlas may be ready at once and _loadedAtlas would then
    // run before loadTextureAtlas returns. For the same reason the frames are read first.
    mLoadCallback = done;
    TextureManager::getManager()->loadTextureAtlas(atlas, makeCallback(this, &SpriteAnimation::_loadedAtlas));
    return true;
}

// Appends the frame's import repeat + 1 times; a frame without a name is logged and skipped.
void SpriteAnimation::_readFrame(xmlNode* frame, const std::string& basePath) {
    FrameImport import;
    if (!XML::ok(XML::readString(frame, "name", import.textureName))) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Sprite animation [%s] has a frame without a name; skipped\n",
                       mName.c_str());
        return;
    }
    import.textureName = basePath + import.textureName;
    int repeat = 0;
    XML::readInt(frame, "repeat", repeat);
    XML::readVector2(frame, "offset", import.offset);
    float degrees = 0.0f;
    // An angleDeg that is present takes precedence, even if its value cannot be used; angleRad is
    // read only when it is absent.
    if (XML::readFloat(frame, "angleDeg", degrees) != XML::Read::Absent) {
        import.angle = degrees * DEGREES_TO_RADIANS;
    } else {
        XML::readFloat(frame, "angleRad", import.angle);
    }
    XML::readVector2(frame, "scale", import.scale);
    // Colours clamp rather than refuse, and the alpha factor takes infinities
    // (clamped) while it reports other text it cannot use, so both keep their text.
    std::string text;
    if (XML::ok(XML::readString(frame, "color", text))) import.color = Color::parseColorFromString(text);
    // Has to follow the colour, because it scales the channels just parsed.
    if (XML::ok(XML::readString(frame, "alphaPercent", text))) _applyAlphaPercent(text, import.color);
    _appendFrame(import, repeat);
}

// The factor scales all four channels; one that is no number leaves the
// colour as it is.
void SpriteAnimation::_applyAlphaPercent(const std::string& text, Color& c) const {
    // Remains 1 when the text is no number, which leaves the colour unchanged.
    float factor = 1.0f;
    std::sscanf(text.c_str(), "%f", &factor);
    // The limits below would let NaN through, and converting it to int is undefined.
    if (std::isnan(factor)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Sprite animation [%s]: alphaPercent [%s] ignored\n",
                       mName.c_str(), text.c_str());
        return;
    }
    // Used as a plain multiplier, not divided by 100: 0.5 turns a channel of 200 into 100.
    factor = std::min(std::max(factor, 0.0f), MAX_ALPHA_FACTOR);
    c = Color(static_cast<int>(c.r * factor), static_cast<int>(c.g * factor), static_cast<int>(c.b * factor),
              static_cast<int>(c.a * factor));
}

// Appends the frame repeat + 1 times, up to the animation's frame limit.
void SpriteAnimation::_appendFrame(const FrameImport& import, int repeat) {
    // A negative repeat adds no frame at all.
    if (repeat < 0) return;
    // The inner minimum keeps the unsigned subtraction from wrapping. With 4090 frames present
    // there is room for 6, so a repeat of 9, meaning 10 copies, is cut to 6.
    const size_t room = MAX_FRAMES - std::min(MAX_FRAMES, mFrameImports.size());
    // Widened before the addition, so the largest int does not overflow.
    size_t count = size_t(repeat) + 1;
    if (count > room) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "Sprite animation [%s]: frame [%s] repeated past %zu frames, clamped\n", mName.c_str(),
                       import.textureName.c_str(), MAX_FRAMES);
        count = room;
    }
    mFrameImports.insert(mFrameImports.end(), count, import);
}

// Builds one frame per import once the atlas is there. On failure the frame list is left as it
// was, and the stored callback still runs and receives the result.
void SpriteAnimation::_loadedAtlas(void* atlasLoadedRecord) {
    auto* record = static_cast<TextureAtlasLoadedParameters*>(atlasLoadedRecord);
    if (record->result == TextureManager::ALR_LOADED) {
        mTexture = record->texture;
        TextureManager* manager = TextureManager::getManager();
        for (const FrameImport& import : mFrameImports) {
            AnimationFrame frame;
            frame.texture = manager->getTexture(import.textureName, SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS,
                                                false);
            assert(frame.texture.get() != 0);
            const Texture& texture = *frame.texture;
            frame.offset = import.offset;
            if (texture.getFlags() & Texture::TF_HAS_DRAW_OFFSET) frame.offset += texture.getDrawOffset();
            frame.angle = import.angle;
            // A texture flagged as rotated gets a quarter turn on top of the frame's own angle.
            if (texture.getFlags() & Texture::TF_ROTATED) frame.angle += HALF_PI;
            frame.size = texture.getSize() * import.scale;
            frame.color = import.color;
            mFrames.push_back(frame);
        }
        // 12 frames at 24 per second last 0.5 seconds. Both update and its wrap-around depend on
        // this value.
        mLength = static_cast<float>(mFrames.size()) / mFramesPerSecond;
        mFrameImports.clear();
    }
    // Taken out of the member before the call, so it runs once, and a new load started from inside
    // it keeps its own callback.
    SharedPtr<Callback> done = mLoadCallback;
    mLoadCallback = SharedPtr<Callback>();
    if (done.isNull()) return;
    SpriteAnimationLoadedParameters parameters{record->result, this};
    done->invoke(&parameters);
}

SpriteAnimation::PlaybackMode SpriteAnimation::_parsePlaybackMode(const std::string& text) {
    std::string lower = StringHelper::toLower(text);
    if (lower == "loop" || lower == "loops") return PM_LOOP;
    if (lower == "pinpong" || text == "pingpongs") return PM_PINGPONG;
    // Text that matches none of the names plays once instead of refusing the animation.
    return PM_ONCE;
}

void SpriteAnimation::play(float offset) {
    bool wasPlaying = mPlaying;
    mPlaying = true;
    mCurrentTime = offset;
    // Markers before the offset are skipped, while one exactly at the offset is still due at the
    // next update.
    mMarkerCursor = mMarkers.lower_bound(offset);
    float exact = offset * mFramesPerSecond;
    // Float error can put a whole frame number slightly too low. 2.9999 is within 0.001 of 3 and
    // counts as frame 3, whereas 2.6 would round up by 0.4 and is cut to 2.
    float rounded = std::floor(exact + 0.5f);
    mCurrentFrame = _frameAt(rounded - exact > 0.001f ? std::trunc(exact) : rounded);
    if (!wasPlaying) _reportEvent(EVENT_BEGAN);
}

void SpriteAnimation::play(float offset, PlaybackMode mode, int loops) {
    // Set before playback starts, so a listener for the start event already sees the new mode.
    mPlaybackMode = mode;
    mLoopsRemaining = loops;
    play(offset);
}

// Leaves time, frame, direction and markers alone, unlike stop, which rewinds them.
void SpriteAnimation::pause() {
    bool wasPlaying = mPlaying;
    mPlaying = false;
    if (wasPlaying) _reportEvent(EVENT_PAUSED);
}

void SpriteAnimation::stop() {
    bool wasPlaying = mPlaying;
    mPlaying = false;
    mDirection = 1;
    mCurrentTime = 0.0f;
    mCurrentFrame = 0;
    mLoopsRemaining = mLoopCount;
    mMarkerCursor = mMarkers.begin();
    // Reported after the rewind, so a listener that calls play again does not have its new state
    // overwritten.
    if (wasPlaying) _reportEvent(EVENT_STOPPED);
}

// Advances the time and returns what happened instead of calling the animation's own listener;
// Sprite::update passes the result on.
int SpriteAnimation::update(float dt, int& markerOut) {
    if (mFrames.empty() || !mPlaying) return EVENT_NONE;
    float frames = static_cast<float>(mFrames.size());
    float previous = mCurrentTime;
    float t = previous + mSpeed * (dt * static_cast<float>(mDirection));
    int event = EVENT_NONE;
    if (t >= mLength) {
        if (mPlaybackMode == PM_PINGPONG) {
            mDirection = -1;
            // Reflects the time at the end and goes back one more frame, so the last frame is not
            // shown twice. With 4 frames and a length of 0.4, 0.45 becomes 0.25, which is frame 2.
            t = 2.0f * mLength - t - mLength / frames;
            event = EVENT_LOOPED;
        } else if (mPlaybackMode == PM_LOOP) {
            // Makes the markers due again for the new pass, before the marker test further down.
            mMarkerCursor = mMarkers.begin();
            t = t - mLength;
            event = EVENT_LOOPED;
        } else {
            t = mLength;
            // The time then rests at the length, so the stop is reported only by the step that
            // reaches it.
            event = previous < mLength ? EVENT_STOPPED : EVENT_NONE;
        }
    } else if (t <= 0.0f) {
        if (mPlaybackMode == PM_PINGPONG) {
            mDirection = 1;
            // The same reflection at the start: -0.05 becomes 0.15, so frame 1 follows frame 0.
            t = mLength / frames - t;
            event = EVENT_LOOPED;
        } else if (mPlaybackMode == PM_LOOP) {
            t = mLength + t;
            event = EVENT_LOOPED;
        } else {
            t = mLength;
            event = previous > 0.0f ? EVENT_STOPPED : EVENT_NONE;
        }
    }
    mCurrentTime = t;
    // Reports at most one marker per call; a second one already passed is left for the next call.
    if (mMarkerCursor != mMarkers.end() && t >= mMarkerCursor->first) {
        markerOut = mMarkerCursor->second.id;
        ++mMarkerCursor;
        event = EVENT_MARKER;
    }
    mCurrentFrame = _frameAt(t * mFramesPerSecond);
    return event;
}

// The frame whose index is the integer part of position, within the frames:
// limited before the conversion, since a time far past the length (a long
// step, a large play offset) would not fit an int.
int SpriteAnimation::_frameAt(float position) const {
    const int last = static_cast<int>(mFrames.size()) - 1;
    // The negated test sends negative positions and NaN to frame 0.
    if (!(position >= 1.0f) || last <= 0) return 0;
    if (position >= static_cast<float>(last)) return last;
    return static_cast<int>(position);
}

// A marker at the same time replaces the earlier id. The cursor returns to the first marker
// because one already past the new entry would miss it; play moves it on to its offset.
void SpriteAnimation::addMarkerEvent(float time, int id) {
    mMarkers[time].id = id;
    mMarkerCursor = mMarkers.begin();
}

void SpriteAnimation::projectCurrentFrame(const Vector2& pos, float angle, const Vector2& scale, Vector2& outPos,
                                          float& outAngle, Vector2& outSize, Rect& outUV, bool screenSpace) const {
    if (mFrames.empty()) return;
    const AnimationFrame& frame = _currentFrame();
    outSize = frame.size * scale;
    outAngle = screenSpace ? angle - frame.angle : angle + frame.angle;
    outPos = pos + Node::rotate(frame.offset * scale, angle);
    if (!frame.texture.isNull()) outUV = frame.texture->getUVRect();
}

Vector2 SpriteAnimation::getFrameSize() const {
    if (mFrames.empty()) return Vector2();
    return _currentFrame().size;
}

Color SpriteAnimation::getCurrentFrameColor() const {
    // White is the neutral value when Sprite::draw multiplies the colours.
    if (mFrames.empty()) return Color::White;
    return _currentFrame().color;
}

// play may have picked an index before the frames were built.
const SpriteAnimation::AnimationFrame& SpriteAnimation::_currentFrame() const {
    int last = static_cast<int>(mFrames.size()) - 1;
    return mFrames[mCurrentFrame < 0 ? 0 : (mCurrentFrame > last ? last : mCurrentFrame)];
}

// Serves starting, pausing and stopping by call. Loops, markers and reaching the end are returned
// by update instead.
void SpriteAnimation::_reportEvent(int event) {
    if (mEventCallback.isNull()) return;
    SpriteAnimationEventParameters parameters{this, event, -1};
    mEventCallback->invoke(&parameters);
}

}  // namespace Quendal
