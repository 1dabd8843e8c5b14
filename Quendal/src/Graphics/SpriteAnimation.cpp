#include "Graphics/SpriteAnimation.h"

#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "SceneGraph/Node.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace Quendal {

namespace {

const float DEGREES_TO_RADIANS = 0.017453292f;
const float HALF_PI = 1.5707963f;

bool _attribute(xmlNode* node, const char* name, std::string& out) {
    xmlChar* prop = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (prop == nullptr) return false;
    out = reinterpret_cast<const char*>(prop);
    xmlFree(prop);
    return true;
}

bool _isElement(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Atlas paths are virtual paths ("/Tovik/Textures/..."); a ".." segment
// would climb out of the content folders.
bool _isSafeVirtualPath(const std::string& path) {
    std::string relative = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    return StringHelper::isSafeRelativePath(relative);
}

}  // namespace

SpriteAnimation::SpriteAnimation() : mMarkerCursor(mMarkers.end()) {}

SpriteAnimation::SpriteAnimation(const std::string& name, SharedPtr<Texture> texture, Vector2, Vector2, Vector2 size)
    : mName(name), mTexture(texture), mMarkerCursor(mMarkers.end()) {
    AnimationFrame frame;
    frame.size = size;
    frame.texture = texture;
    mFrames.push_back(frame);
}

bool SpriteAnimation::loadFromXML(xmlNode* element, SharedPtr<Callback> done) {
    static const char* const required[] = {"name", "playbackMode", "fps", "loopCount", "textureBasePath", "atlas"};
    std::string values[6];
    for (int i = 0; i < 6; ++i) {
        if (_attribute(element, required[i], values[i])) continue;
        Logger::printf("Quendal", Logger::SEV_ERROR, "Sprite animation [%s] has no \"%s\"; skipped\n",
                       values[0].c_str(), required[i]);
        return false;
    }
    mName = values[0];
    mPlaybackMode = _parsePlaybackMode(values[1]);
    std::sscanf(values[2].c_str(), "%f", &mFramesPerSecond);
    std::sscanf(values[3].c_str(), "%d", &mLoopCount);
    mLoopsRemaining = mLoopCount;
    const std::string& basePath = values[4];
    const std::string& atlas = values[5];
    // The length is frames / fps: a rate of 0 or less has no timing at all.
    if (!(mFramesPerSecond > 0.0f) || !_isSafeVirtualPath(atlas)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Sprite animation [%s] has fps [%s] or atlas [%s] unusable; skipped\n",
                       mName.c_str(), values[2].c_str(), atlas.c_str());
        return false;
    }
    for (xmlNode* frame = element->children; frame != nullptr; frame = frame->next) {
        if (_isElement(frame, "Frame")) _readFrame(frame, basePath);
    }
    mLoadCallback = done;
    TextureManager::getManager()->loadTextureAtlas(atlas, makeCallback(this, &SpriteAnimation::_loadedAtlas));
    return true;
}

// Appends the frame's import repeat + 1 times; a frame without a name is logged and skipped.
void SpriteAnimation::_readFrame(xmlNode* frame, const std::string& basePath) {
    FrameImport import;
    if (!_attribute(frame, "name", import.textureName)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Sprite animation [%s] has a frame without a name; skipped\n",
                       mName.c_str());
        return;
    }
    import.textureName = basePath + import.textureName;
    std::string text;
    int repeat = 0;
    if (_attribute(frame, "repeat", text)) std::sscanf(text.c_str(), "%d", &repeat);
    if (_attribute(frame, "offset", text)) std::sscanf(text.c_str(), "%f %f", &import.offset.X, &import.offset.Y);
    if (_attribute(frame, "angleDeg", text)) {
        float degrees = 0.0f;
        std::sscanf(text.c_str(), "%f", &degrees);
        import.angle = degrees * DEGREES_TO_RADIANS;
    } else if (_attribute(frame, "angleRad", text)) {
        std::sscanf(text.c_str(), "%f", &import.angle);
    }
    if (_attribute(frame, "scale", text)) std::sscanf(text.c_str(), "%f %f", &import.scale.X, &import.scale.Y);
    if (_attribute(frame, "color", text)) import.color = Color::parseColorFromString(text);
    if (_attribute(frame, "alphaPercent", text)) {
        float factor = 1.0f;
        std::sscanf(text.c_str(), "%f", &factor);
        Color& c = import.color;
        c = Color(static_cast<int>(c.r * factor), static_cast<int>(c.g * factor), static_cast<int>(c.b * factor),
                  static_cast<int>(c.a * factor));
    }
    for (int i = 0; i <= repeat; ++i) mFrameImports.push_back(import);
}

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
            if (texture.getFlags() & Texture::TF_ROTATED) frame.angle += HALF_PI;
            frame.size = texture.getSize() * import.scale;
            frame.color = import.color;
            mFrames.push_back(frame);
        }
        mLength = static_cast<float>(mFrames.size()) / mFramesPerSecond;
        mFrameImports.clear();
    }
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
    return PM_ONCE;
}

void SpriteAnimation::play(float offset) {
    bool wasPlaying = mPlaying;
    mPlaying = true;
    mCurrentTime = offset;
    mMarkerCursor = mMarkers.lower_bound(offset);
    float exact = offset * mFramesPerSecond;
    float rounded = std::floor(exact + 0.5f);
    int index = rounded - exact > 0.001f ? static_cast<int>(exact) : static_cast<int>(rounded);
    int last = static_cast<int>(mFrames.size()) - 1;
    if (index < 1) index = 0;
    if (last >= 0 && index > last) index = last;
    mCurrentFrame = index;
    if (!wasPlaying) _reportEvent(EVENT_BEGAN);
}

void SpriteAnimation::play(float offset, PlaybackMode mode, int loops) {
    mPlaybackMode = mode;
    mLoopsRemaining = loops;
    play(offset);
}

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
    if (wasPlaying) _reportEvent(EVENT_STOPPED);
}

int SpriteAnimation::update(float dt, int& markerOut) {
    if (mFrames.empty() || !mPlaying) return EVENT_NONE;
    float frames = static_cast<float>(mFrames.size());
    float previous = mCurrentTime;
    float t = previous + mSpeed * (dt * static_cast<float>(mDirection));
    int event = EVENT_NONE;
    if (t >= mLength) {
        if (mPlaybackMode == PM_PINGPONG) {
            mDirection = -1;
            t = 2.0f * mLength - t - mLength / frames;
            event = EVENT_LOOPED;
        } else if (mPlaybackMode == PM_LOOP) {
            mMarkerCursor = mMarkers.begin();
            t = t - mLength;
            event = EVENT_LOOPED;
        } else {
            t = mLength;
            event = previous < mLength ? EVENT_STOPPED : EVENT_NONE;
        }
    } else if (t <= 0.0f) {
        if (mPlaybackMode == PM_PINGPONG) {
            mDirection = 1;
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
    if (mMarkerCursor != mMarkers.end() && t >= mMarkerCursor->first) {
        markerOut = mMarkerCursor->second.id;
        ++mMarkerCursor;
        event = EVENT_MARKER;
    }
    int index = static_cast<int>(t * mFramesPerSecond);
    int last = static_cast<int>(mFrames.size()) - 1;
    mCurrentFrame = index < 0 ? 0 : (index > last ? last : index);
    return event;
}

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
    if (mFrames.empty()) return Color::White;
    return _currentFrame().color;
}

// play may have picked an index before the frames were built.
const SpriteAnimation::AnimationFrame& SpriteAnimation::_currentFrame() const {
    int last = static_cast<int>(mFrames.size()) - 1;
    return mFrames[mCurrentFrame < 0 ? 0 : (mCurrentFrame > last ? last : mCurrentFrame)];
}

void SpriteAnimation::_reportEvent(int event) {
    if (mEventCallback.isNull()) return;
    SpriteAnimationEventParameters parameters{this, event, -1};
    mEventCallback->invoke(&parameters);
}

}  // namespace Quendal
