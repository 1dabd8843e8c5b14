/*
 * Reads a puppet show script from XML and plays it: sprites, skeletons and camera quads laid out
 * at depths, moved by timed cues and seen through a main camera. The file arrives through a
 * callback, after which update parses one section per call; once the last is read and the camera
 * curves have settled, layers are assigned and a start asked for earlier takes effect. While
 * playing, update moves the clock, fires the cues the step passed, then advances animations,
 * cameras and the current transition, and draw renders the resulting state. CameraCurves needs its
 * main camera defined earlier in the script, and Choreography needs its elements, while cues look
 * names up only when they fire. The scene owns its elements, curves and transition through raw
 * pointers, freed in _clearScene.
 */
#include "Flow/ParallaxPuppetShow.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/NodeAnimationTrack.h"
#include "Animation/NumericAnimationTrack.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Animation/SkeletalAnimation/SkeletonActorCueAnimationTrack.h"
#include "Animation/SpriteAnimationTrack.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XML.h"
#include "Math/CurveLinear.h"
#include "Math/CurveManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundEffectInstance.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

namespace Tovik {

using Quendal::Logger;
using Quendal::Vector2;
namespace XML = Quendal::XML;

namespace {

const char* const kParallaxPuppetShowTag = "SVK";
const char* const kRoot = "PuppetShow";
const char* const kCameraAnimation = "CAMERA";
const float kDegreesToRadians = 0.017453292f;

// The string starts as the fallback, so that is what the caller gets when readString leaves it
// untouched.
std::string text(xmlNodePtr node, const char* name, const std::string& fallback = std::string()) {
    std::string out = fallback;
    XML::readString(node, name, out);
    return out;
}

// The ranges script numbers are held to. Story packs come from the content
// service, and past these a number reaches an int cast (draw layers, the
// render texture's and a camera quad's viewport size) or a sum that no
// longer moves; such a number is logged and read as its default.
struct Range {
    float low;
    float high;
};
// Every bound counts as inside its range. A caller's own fallback is not held to the range, so it
// may lie outside it.
const Range kCoordinates = {-1.0e6f, 1.0e6f};  // positions, sizes, angles
const Range kTimes = {-1.0e5f, 1.0e5f};        // seconds: cue times, durations, offsets
const Range kHeights = {-1.0f, 1.0e6f};        // camera move heights; -1 keeps the size
const Range kDepths = {-100.0f, 100.0f};
const Range kScales = {-1.0e4f, 1.0e4f};
const Range kAspects = {0.01f, 100.0f};
const Range kScreenFractions = {0.0f, 4.0f};
const int kMaxLayerBias = 100000;
const int kMaxLoops = 1000000;
// The largest render texture side a script may ask for, in pixels.
const float kMaxRenderTextureSide = 4096.0f;

// Declared ahead because aspectRatio uses it before its definition below.
bool has(xmlNodePtr node, const char* name);

// Reads the attribute again as plain text so the log shows what the script wrote, not a
// half-converted number.
void refuseNumber(xmlNodePtr node, const char* name, const char* why) {
    std::string raw;
    XML::readString(node, name, raw);
    Logger::printf(kParallaxPuppetShowTag, Logger::SEV_ERROR,
                   "ParallaxPuppetShow: %s=\"%s\" of <%s> %s; using its default\n", name, raw.c_str(),
                   reinterpret_cast<const char*>(node->name), why);
}

// NaN fails both comparisons and so counts as outside, which keeps it away from the int casts
// further on.
bool inside(float value, Range range) { return value >= range.low && value <= range.high; }

// An absent attribute gives the fallback silently; a malformed or out-of-range one gives it too,
// but with a log line. With the default range, "2000000" is read as the fallback because it is
// above 1.0e6.
float number(xmlNodePtr node, const char* name, float fallback = 0.0f, Range range = kCoordinates) {
    float out = fallback;
    const XML::Read read = XML::readFloat(node, name, out);
    if (read == XML::Read::Absent) return fallback;
    if (read == XML::Read::Malformed) {
        refuseNumber(node, name, "is not a finite number");
        return fallback;
    }
    if (inside(out, range)) return out;
    refuseNumber(node, name, "is out of range");
    return fallback;
}

float seconds(xmlNodePtr node, const char* name, float fallback = 0.0f) {
    return number(node, name, fallback, kTimes);
}

// Both limits are inclusive. A caller with its own check for bad values can pass INT_MIN and
// INT_MAX, as the skeleton animation mode does, and then only text that is no int is refused here.
int integer(xmlNodePtr node, const char* name, int fallback, int low, int high) {
    int out = fallback;
    const XML::Read read = XML::readInt(node, name, out);
    if (read == XML::Read::Absent) return fallback;
    if (read == XML::Read::Ok && out >= low && out <= high) return out;
    refuseNumber(node, name, read == XML::Read::Ok ? "is out of range" : "is not a number an int holds");
    return fallback;
}

// The two numbers stand or fall together: with "5 2000000" the second is out of range, so the
// whole fallback is returned and the 5 is dropped.
Vector2 pair(xmlNodePtr node, const char* name, Vector2 fallback = Vector2(), Range range = kCoordinates) {
    Vector2 out = fallback;
    const XML::Read read = XML::readVector2(node, name, out);
    if (read == XML::Read::Absent) return fallback;
    if (read == XML::Read::Ok && inside(out.X, range) && inside(out.Y, range)) return out;
    refuseNumber(node, name, read == XML::Read::Ok ? "is out of range" : "is not two finite numbers");
    return fallback;
}

// "w:h" or a plain ratio; "0:0" and "2147483647:1" are refused like any
// other number outside its range.
float aspectRatio(xmlNodePtr node, const char* name, float fallback) {
    // Tested first so that a missing attribute takes the fallback without being logged as out of
    // range.
    if (!has(node, name)) return fallback;
    const float aspect = XML::parseAspectRatio(node, name);
    if (inside(aspect, kAspects)) return aspect;
    refuseNumber(node, name, "is out of range");
    return fallback;
}

// Tells an attribute that is present from one that is missing, whatever its value; several
// optional settings depend on that difference. A null node counts as having no attributes.
bool has(xmlNodePtr node, const char* name) {
    return node != nullptr && xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// Ignores case, so "Skeleton" and "skeleton" name the same element type.
bool sameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A name the script hands to a file read: refused, logged, when it is not a
// plain content path.
bool safePath(const std::string& path, const char* what, const std::string& element) {
    if (Quendal::StringHelper::isSafeVirtualPath(path)) return true;
    Logger::printf(kParallaxPuppetShowTag, Logger::SEV_ERROR,
                   "ParallaxPuppetShow: %s [%s] of [%s] refused: not a content path\n", what, path.c_str(),
                   element.c_str());
    return false;
}

// "x y;x y;x y;x y": exactly four pieces, else every point stays (0, 0).
void readQuadPoints(const std::string& value, Vector2 (&points)[4]) {
    std::vector<std::string> pieces;
    size_t from = 0;
    while (true) {
        const size_t at = value.find(';', from);
        pieces.push_back(value.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    // A separator at the end counts as well: "0 0;1 0;0 1;1 1;" splits into five pieces, the last
    // one empty, and leaves the points as the caller had them.
    if (pieces.size() != 4) return;
    for (int i = 0; i < 4; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        // Each point is judged alone: one that does not hold two numbers in range stays as it was
        // while the other three are still set.
        if (std::sscanf(pieces[size_t(i)].c_str(), "%f %f", &x, &y) == 2 && inside(x, kCoordinates) &&
            inside(y, kCoordinates)) {
            points[i] = Vector2(x, y);
        }
    }
}

// Any other name, an empty one included, becomes a fade, so a Transition entry always has a type
// to create.
unsigned transitionType(const std::string& name) {
    if (sameText(name, "wipe")) return Quendal::TT_WIPE;
    if (sameText(name, "block")) return Quendal::TT_BLOCK;
    return Quendal::TT_FADE;
}

// Unlike the type names, these are compared with case, so "Once" falls through to sound on, as a
// missing attribute does.
int soundState(const std::string& name) {
    if (name == "once") return Quendal::SkeletonActor::AS_SOUND_FIRST_PASS;
    if (name == "off") return Quendal::SkeletonActor::AS_SOUND_OFF;
    return Quendal::SkeletonActor::AS_SOUND_ON;
}

// Starts from the identity each time, so calling it after every change of camera does not add up
// the offset. It leaves GL_MODELVIEW as the current matrix mode.
void setUpModelView() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
}

}  // namespace

ParallaxPuppetShow::ParallaxPuppetShow() = default;

// A show destroyed while its sections are still being parsed holds the XML document; otherwise the
// pointer is already null. The colour and visibility cues are cleared here because _clearScene
// leaves them alone.
ParallaxPuppetShow::~ParallaxPuppetShow() {
    _clearScene();
    if (mXmlDoc != nullptr) xmlFreeDoc(mXmlDoc);
    mRenderTexture = Quendal::SharedPtr<Quendal::RenderTexture2D>();
    mSoundtrack = Quendal::SharedPtr<Quendal::SoundEffectInstance>();
    mColorCues.clear();
    mVisibilityCues.clear();
}

// Depth scales the distance from the camera. With position 10, camera 4 and depth 0.5 the result
// is 10 + 6 * 0.5 = 13; depth 0 leaves the position alone, a positive depth pushes it away from
// the camera's centre, and depth -1 puts it exactly on that centre.
Vector2 ParallaxPuppetShow::parallaxPosition(const Vector2& position, const Vector2& camera, float depth) {
    return position + (position - camera) * depth;
}

int ParallaxPuppetShow::layerForDepth(float depth, float smallestDepth, int layerBias) {
    const float offset = smallestDepth < 0.0f ? std::trunc(-smallestDepth) : 0.0f;
    // The script's numbers are bounded at load; this stays defined whatever
    // it is given (no int cast of a float out of range, no signed overflow).
    const float scaled = (offset + depth) * 100.0f;
    const float limit = 1.0e9f;
    // NaN is caught before the clamp, which would pass it on to the cast. The bias is added as a
    // long long, so the sum cannot overflow before it is clamped to the int range.
    const long long layer = (std::isnan(scaled) ? 0LL : (long long)std::clamp(scaled, -limit, limit)) + layerBias;
    return int(std::clamp(layer, (long long)INT_MIN, (long long)INT_MAX));
}

// ---------------------------------------------------------------------------
// Loading

void ParallaxPuppetShow::init(const std::string& path) {
    // Kept so that _fail can name the script in the log.
    mPath = path;
    _loadFromXml(path);
}

void ParallaxPuppetShow::_loadFromXml(const std::string& path) {
    Quendal::FileManager::getInstancePtr()->readFile(path, Quendal::makeCallback(this, &ParallaxPuppetShow::_gotXmlFile));
}

// This method frees the read buffer on both paths and nulls the record's pointer, so the record is
// left with nothing to free again.
void ParallaxPuppetShow::_gotXmlFile(void* readRecord) {
    auto* record = static_cast<Quendal::FileManager::ReadFileCallbackParameters*>(readRecord);
    if (record->result != Quendal::FileManager::RC_SUCCESS || record->buffer == nullptr) {
        delete[] record->buffer;
        record->buffer = nullptr;
        _fail("the file could not be read");
        return;
    }
    xmlNodePtr root = XML::loadDocMemory(record->buffer, record->length, kRoot, mXmlDoc);
    delete[] record->buffer;
    record->buffer = nullptr;
    // One load is outstanding, the script itself. _parseNextNodeFromXml counts it down after the
    // last section, and update looks for 0 before it retries _doneLoading.
    mPendingLoads = 1;
    if (root == nullptr) {
        Logger::printf(kParallaxPuppetShowTag, Logger::SEV_ERROR, "Error loading ParallaxPuppetShow config file!\n");
        // A document can exist even though its root is not the expected one, so it is freed here
        // separately from the null root.
        if (mXmlDoc != nullptr) xmlFreeDoc(mXmlDoc);
        mXmlDoc = nullptr;
        _fail("no \"PuppetShow\" root");
        return;
    }
    if (root->children == nullptr) {
        xmlFreeDoc(mXmlDoc);
        mXmlDoc = nullptr;
        _fail("the root has no children");
        return;
    }
    // The first section is parsed at once and the rest by update, one per call, which spreads a
    // large script over several frames.
    mCurrentNode = root->children;
    _parseNextNodeFromXml();
}

// Ends loading for good: mLoaded stays false, so draw shows nothing, update returns 0 from now on,
// and a later start only sets its request flag. Clearing the current node stops the parser; a
// document still held is freed by the destructor.
void ParallaxPuppetShow::_fail(const char* why) {
    // Without this the owner would hold its incoming transition for good.
    Logger::printf(kParallaxPuppetShowTag, Logger::SEV_ERROR, "ParallaxPuppetShow: %s not played: %s\n", mPath.c_str(),
                   why);
    mFailed = true;
    mPendingLoads = 0;
    mCurrentNode = nullptr;
}

// Handles one child of the root per call. Comments, blank text and unknown elements match no
// branch and only use up a call. With no current node, before the file has arrived or after the
// end or a failure, it does nothing.
void ParallaxPuppetShow::_parseNextNodeFromXml() {
    if (mCurrentNode == nullptr) return;
    xmlNodePtr section = mCurrentNode;
    if (XML::isElement(section, "Scene")) _parseScene(section);
    else if (XML::isElement(section, "Elements")) _parseElements(section);
    else if (XML::isElement(section, "CameraMoves")) _parseCameraMoves(section);
    else if (XML::isElement(section, "Transitions")) _parseTransitions(section);
    else if (XML::isElement(section, "Choreography")) _parseChoreography(section);
    else if (XML::isElement(section, "AnimationCues")) _parseAnimationCues(section);
    else if (XML::isElement(section, "ColorCues")) _parseColorCues(section);
    else if (XML::isElement(section, "VisibilityCues")) _parseVisibilityCues(section);
    mCurrentNode = section->next;
    if (mCurrentNode != nullptr) return;
    // The current node is null by now, so no pointer into the tree is left in the parser when the
    // document goes.
    xmlFreeDoc(mXmlDoc);
    mXmlDoc = nullptr;
    if (--mPendingLoads == 0) _doneLoading();
}

// Can run more than once: the parser calls it after the last section, and update calls it again
// each frame while the main camera's curves are outstanding. The first line makes any call after
// success harmless.
void ParallaxPuppetShow::_doneLoading() {
    if (mLoaded) return;
    // Curves still being read leave the camera animation without its length:
    // asked again next frame. One that never will arrive (the curve manager
    // drops a failed read) would leave the camera at 0 where it drives it.
    if (mMainCamera != nullptr && mMainCamera->curves != nullptr) {
        // _cameraCurvesSettled also answers true when it has given up, so the failure flag has to
        // be tested after it, or a failed show would be marked as loaded.
        if (!_cameraCurvesSettled() || mFailed) return;
    }
    // The start value is above the largest depth a script can give, 100, so the first element
    // already lowers it. Layers wait until here because each depends on the smallest depth among
    // all elements.
    float smallest = 1000.0f;
    for (const auto& [name, element] : mElements) smallest = std::min(smallest, element.depth);
    for (auto& [name, element] : mElements) {
        if (element.drawable != nullptr)
            element.drawable->setLayer(layerForDepth(element.depth, smallest, element.layerBias));
    }
    mLoaded = true;
    // A start that came during loading was only noted; it is carried out now, and the clock begins
    // at 0 with everything in place.
    if (mStartRequested) {
        mStartRequested = false;
        _startPlaying();
    }
}

// A file is settled when the curve manager holds a curve for it other than the default one. A file
// it does not know but still lists as pending means waiting, and anything else fails the show.
// True therefore means "stop waiting", not "all curves are there". A pending file does not end the
// loop, so a failed one after it is noticed in the same call.
bool ParallaxPuppetShow::_cameraCurvesSettled() {
    Quendal::CurveManager* manager = Quendal::CurveManager::getManager();
    bool settled = true;
    for (const std::string& file : mMainCamera->curveFiles) {
        auto known = manager->mCurves.find(file);
        if (known != manager->mCurves.end() && known->second.curve != manager->mDefaultCurve) continue;
        if (known == manager->mCurves.end() && manager->mPendingCurves.count(file) != 0) {
            settled = false;
            continue;
        }
        const std::string why = "camera curve " + file + " could not be read or holds no curve";
        _fail(why.c_str());
        return true;
    }
    return settled;
}

// ---------------------------------------------------------------------------
// Sections

void ParallaxPuppetShow::_parseScene(xmlNodePtr section) {
    for (xmlNodePtr node = section->children; node != nullptr; node = node->next) {
        if (XML::isElement(node, "Camera")) _parseCamera(node);
        else if (XML::isElement(node, "CameraCurves")) _parseCameraCurves(node);
        else if (XML::isElement(node, "RenderBuffer")) _parseRenderBuffer(node);
        else if (XML::isElement(node, "Duration")) mEndTime = seconds(node, "value");
    }
}

void ParallaxPuppetShow::_parseCamera(xmlNodePtr node) {
    const std::string name = text(node, "name", kCameraAnimation);
    // Creates the entry, or returns the existing one when the name was used before; everything
    // below resets it to the new definition.
    SceneCamera& scene = mCameras[name];
    // A later definition of a name replaces the earlier one in place, so
    // the main camera and the curve targets keep pointing at the entry.
    delete scene.curves;
    // Defining the camera again also drops its curves, so they apply again only if a CameraCurves
    // element follows.
    scene.curves = nullptr;
    scene.curveFiles.clear();
    scene.camera = Quendal::Camera();
    scene.curvePosX = scene.curvePosY = 0.0f;
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    // Without an aspect of its own the camera takes the shape of the screen, or a square while the
    // screen height is 0.
    const float aspect = aspectRatio(node, "aspect", screen.Y != 0.0f ? screen.X / screen.Y : 1.0f);
    if (has(node, "pos")) scene.camera.setPosition(pair(node, "pos"));
    // The first attribute present wins, in the order size, height, width. With aspect 1.5, a
    // height of 200 gives 300 x 200, and so does a width of 300.
    if (has(node, "size")) {
        scene.camera.setSize(pair(node, "size"));
    } else if (has(node, "height")) {
        const float height = number(node, "height");
        scene.camera.setSize(Vector2(aspect * height, height));
    } else if (has(node, "width")) {
        const float width = number(node, "width");
        // The aspect can be 0 here although scripts may not ask for it: a screen of width 0 gives
        // that fallback.
        scene.camera.setSize(Vector2(width, aspect != 0.0f ? width / aspect : 0.0f));
    }
    scene.controller = Quendal::CameraController();
    scene.controller.initCamera(&scene.camera);
    // The height track writes to this value. Starting it at the camera's own height keeps the size
    // unchanged when that track was refused, while a refused position track leaves its axis at 0.
    scene.curveHeight = scene.camera.getSize().Y;
    // The presence of the attribute decides, not its value, and the last camera that carries it
    // becomes the main one.
    if (has(node, "isMainCamera")) mMainCamera = &scene;
}

void ParallaxPuppetShow::_parseCameraCurves(xmlNodePtr node) {
    // Curves belong to the main camera only; with none defined so far the element is skipped.
    if (mMainCamera == nullptr) return;
    SceneCamera& scene = *mMainCamera;
    delete scene.curves;
    scene.curves = new Quendal::AnimationManager();
    scene.curveFiles.clear();
    Quendal::Animation* animation = scene.curves->createAnimation(kCameraAnimation);
    const std::pair<const char*, float*> tracks[] = {
        {"pos_x", &scene.curvePosX}, {"pos_y", &scene.curvePosY}, {"height", &scene.curveHeight}};
    for (const auto& [attribute, target] : tracks) {
        const std::string curve = text(node, attribute);
        // A refused file loses just its own track; the other values are still animated.
        if (!safePath(curve, "camera curve", attribute)) continue;
        auto* track = new Quendal::NumericAnimationTrack();
        // The track writes straight into the scene's field, so the camera entry has to outlive the
        // curves.
        track->setTarget(target);
        // Remembered so that _cameraCurvesSettled can ask the curve manager about each file by
        // name.
        scene.curveFiles.push_back(curve);
        track->loadCurve(curve);
        animation->addNumericTrack(track);
    }
    animation->setBlendMode(Quendal::ABM_SET);
}

// The sizing attributes take a fraction of the screen, not a percentage. With a screen width of
// 1000, a scale of 2, a value of 0.5 and aspect 2, the buffer is 1000 x 500. A value of 50 is
// outside the range and read as 0, which _setupRenderBuffer refuses; the first camera quad drawn
// then makes a texture of the default size. With neither attribute the buffer takes the screen
// size, without the scale.
void ParallaxPuppetShow::_parseRenderBuffer(xmlNodePtr node) {
    const float aspect = aspectRatio(node, "aspect", 1.0f);
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    const float scale = Quendal::PlatformManager::getInstancePtr()->screenScale;
    float width = screen.X;
    float height = screen.Y;
    if (has(node, "sizeByScreenWidthPercent")) {
        width = number(node, "sizeByScreenWidthPercent", 0.0f, kScreenFractions) * screen.X * scale;
        height = aspect != 0.0f ? width / aspect : 0.0f;
    } else if (has(node, "sizeByScreenHeightPercent")) {
        height = number(node, "sizeByScreenHeightPercent", 0.0f, kScreenFractions) * screen.Y * scale;
        width = aspect * height;
    }
    // Each factor is bounded, but not their product with the screen's size.
    if (!(width >= 0.0f && width <= kMaxRenderTextureSide && height >= 0.0f && height <= kMaxRenderTextureSide)) {
        // The test above is written as a negated "inside", so a NaN size ends up here as well and
        // never reaches the int casts.
        Logger::printf(kParallaxPuppetShowTag, Logger::SEV_ERROR,
                       "ParallaxPuppetShow: render buffer %g x %g refused: over %g pixels a side\n", double(width),
                       double(height), double(kMaxRenderTextureSide));
        return;
    }
    _setupRenderBuffer(int(width), int(height));
}

void ParallaxPuppetShow::_parseElements(xmlNodePtr section) {
    for (xmlNodePtr node = section->children; node != nullptr; node = node->next) {
        if (XML::isElement(node, "Element")) _parseElement(node);
    }
}

void ParallaxPuppetShow::_parseElement(xmlNodePtr node) {
    const std::string typeName = text(node, "type");
    const std::string name = text(node, "name");
    ShowElement element;
    // Anything that is neither a skeleton nor a camera quad is treated as a sprite, a missing type
    // included.
    element.type = sameText(typeName, "skeleton")      ? ET_SKELETON
                   : sameText(typeName, "camera_quad") ? ET_CAMERA_QUAD
                                                       : ET_SPRITE;
    element.depth = number(node, "depth", 0.0f, kDepths);
    element.layerBias = integer(node, "layer_bias", 0, -kMaxLayerBias, kMaxLayerBias);
    element.visible = has(node, "visible") ? XML::parseBool(node, "visible") : true;
    bool made = true;
    if (element.type == ET_SPRITE) {
        made = _makeSprite(node, name, element);
    } else if (element.type == ET_SKELETON) {
        made = _makeSkeleton(node, name, element);
    } else {
        element.cameraName = text(node, "camera");
        readQuadPoints(text(node, "quadPoints"), element.quadPoints);
    }
    // An element whose file was refused is left out entirely, so later sections and cues that name
    // it find nothing and pass over it. A repeated name is stored again and drawn too, but lookups
    // reach only the first.
    if (made) mElements.emplace(name, element);
}

bool ParallaxPuppetShow::_makeSprite(xmlNodePtr node, const std::string& name, ShowElement& element) {
    const Vector2 pos = pair(node, "pos");
    // Scripts give degrees: 90 becomes about 1.5708 radians.
    const float angle = number(node, "angle") * kDegreesToRadians;
    const Vector2 scale = pair(node, "scale", Vector2(1.0f, 1.0f), kScales);
    if (has(node, "spriteFile")) {
        const std::string file = text(node, "spriteFile");
        if (!safePath(file, "spriteFile", name)) return false;
        // The negated Y scale mirrors the sprite vertically. The image branch below gets the same
        // from a negated texture height, but a size written in the script keeps the sign it was
        // given.
        auto* sprite = new Quendal::Sprite(name, pos, angle, Vector2(scale.X, -scale.Y), 0);
        sprite->setLayer(0);
        sprite->loadFromXML(file, Quendal::SharedPtr<Quendal::Callback>());
        element.drawable = sprite;
    } else if (has(node, "spriteImage")) {
        const std::string image = text(node, "spriteImage");
        if (!safePath(image, "spriteImage", name)) return false;
        Quendal::SharedPtr<Quendal::Texture> texture = Quendal::TextureManager::getManager()->getTexture(image);
        Vector2 size;
        if (has(node, "size")) {
            size = pair(node, "size");
        } else {
            size = texture->getSize();
            size.Y = -size.Y;
        }
        auto* sprite = new Quendal::Sprite(name, texture, pos, size, angle, "IDLE", 0);
        sprite->setLayer(0);
        sprite->setLocalScale(scale);
        element.drawable = sprite;
    }
    // With neither a file nor an image the element is still made, with no drawable. Drawing,
    // movement and colour cues each test for that.
    return true;
}

bool ParallaxPuppetShow::_makeSkeleton(xmlNodePtr node, const std::string& name, ShowElement& element) {
    const std::string skeletonFile = text(node, "skeletonFile");
    const std::string animFile = text(node, "animFile");
    // Both paths are checked before the actor is allocated, so a refusal leaves nothing to free.
    if (!safePath(skeletonFile, "skeletonFile", name) || !safePath(animFile, "animFile", name)) return false;
    auto* actor = new Quendal::SkeletonActor();
    actor->loadSkeletonWithAnimationDescriptions(name, skeletonFile, animFile);
    actor->init(pair(node, "pos"), text(node, "sceneName"), pair(node, "scale", Vector2(1.0f, 1.0f), kScales), false);
    element.actor = actor;
    // Points at the actor's own skeleton and does not own it. _clearScene therefore deletes the
    // actor and leaves this pointer alone.
    element.drawable = actor->getSkeleton();
    return true;
}

void ParallaxPuppetShow::_parseCameraMoves(xmlNodePtr section) {
    for (xmlNodePtr node = section->children; node != nullptr; node = node->next) {
        if (!XML::isElement(node, "CameraMove")) continue;
        CameraMove move;
        move.cameraName = text(node, "cameraName");
        move.startPos = pair(node, "startPos");
        // Missing end values repeat the start ones. A move with only startPos and
        // startHeight="200" jumps there and holds still; without any height both stay -1, which
        // tells _fireCameraMoves to keep the camera's size.
        move.endPos = pair(node, "endPos", move.startPos);
        move.startHeight = number(node, "startHeight", -1.0f, kHeights);
        move.endHeight = number(node, "endHeight", move.startHeight, kHeights);
        move.duration = seconds(node, "duration");
        mCameraMoves.emplace(seconds(node, "time"), move);
    }
}

void ParallaxPuppetShow::_parseTransitions(xmlNodePtr section) {
    for (xmlNodePtr node = section->children; node != nullptr; node = node->next) {
        if (!XML::isElement(node, "Transition")) continue;
        TransitionData data;
        data.type = transitionType(text(node, "type"));
        data.duration = seconds(node, "duration");
        XML::parsePropertyList(node, data.properties);
        mTransitions.emplace(seconds(node, "time"), data);
    }
}

void ParallaxPuppetShow::_parseChoreography(xmlNodePtr section) {
    for (xmlNodePtr node = section->children; node != nullptr; node = node->next) {
        if (XML::isElement(node, "ElementAnimation")) _parseElementAnimation(node);
    }
}

// Builds one named animation for an element from its events. The events are collected into a
// sprite or skeleton track and a pair of movement curves, which are attached at the end; a cue
// later plays the animation by its name.
void ParallaxPuppetShow::_parseElementAnimation(xmlNodePtr node) {
    const std::string elementName = text(node, "element");
    ShowElement* element = _findElement(elementName);
    // An element has to be parsed before its choreography, or the animation is dropped without a
    // log line.
    if (element == nullptr) return;
    // Made for the first animation of an element and shared by all its later ones; elements
    // without choreography keep a null manager, which update and the cues test for.
    if (element->animations == nullptr) element->animations = new Quendal::AnimationManager();
    Quendal::Animation* animation = element->animations->createAnimation(text(node, "name"));

    Quendal::SpriteAnimationTrack* spriteTrack = nullptr;
    if (element->type == ET_SPRITE && element->drawable != nullptr)
        spriteTrack = new Quendal::SpriteAnimationTrack(static_cast<Quendal::Sprite*>(element->drawable));
    Quendal::SkeletonActorCueAnimationTrack* cueTrack = nullptr;
    if (element->type == ET_SKELETON && element->actor != nullptr)
        cueTrack = new Quendal::SkeletonActorCueAnimationTrack(element->actor);
    // All Movement events of this animation add their keys to the same two curves, one for each
    // axis.
    Quendal::SharedPtr<Quendal::Curve> xCurve(new Quendal::LinearCurve());
    Quendal::SharedPtr<Quendal::Curve> yCurve(new Quendal::LinearCurve());
    bool moved = false;

    for (xmlNodePtr event = node->children; event != nullptr; event = event->next) {
        if (XML::isElement(event, "SpriteAnimation")) {
            if (element->type != ET_SPRITE) {
                Logger::printf(kParallaxPuppetShowTag, Logger::SEV_ERROR,
                               "ERROR!  SpriteAnimation event added to an element that is not a sprite! (%s)\n",
                               elementName.c_str());
                continue;
            }
            if (spriteTrack != nullptr)
                spriteTrack->addSpriteAnimationEvent(seconds(event, "time"), text(event, "anim"),
                                                     XML::parseBool(event, "loop"), 0.0f, false);
        } else if (XML::isElement(event, "SkeletonAnimation")) {
            if (element->type != ET_SKELETON) {
                Logger::printf(kParallaxPuppetShowTag, Logger::SEV_ERROR,
                               "ERROR!  SkeletonAnimation event added to an element that is not a skeleton! (%s)\n",
                               elementName.c_str());
                continue;
            }
            if (cueTrack == nullptr) continue;
            // A pause event needs only its time, so the playback attributes below are not read for
            // it.
            if (sameText(text(event, "type"), "pause")) {
                cueTrack->addAnimationPauseEvent(seconds(event, "time"));
                continue;
            }
            const bool immediatePause = has(event, "immediatePause") && XML::parseBool(event, "immediatePause");
            const bool crossFade = has(event, "crossFade") ? XML::parseBool(event, "crossFade") : true;
            // The full int range is allowed here because the check below replaces a bad mode with
            // playing once and logs it with the element's name. The cast to the enum is reached
            // only with a valid value.
            int mode = integer(event, "mode", 0, INT_MIN, INT_MAX);
            if (mode < Quendal::APM_ONCE || mode > Quendal::APM_PINGPONG) {
                Logger::printf(kParallaxPuppetShowTag, Logger::SEV_ERROR,
                               "SkeletonAnimation mode %d of '%s' is not 0, 1 or 2; playing once\n", mode,
                               elementName.c_str());
                mode = Quendal::APM_ONCE;
            }
            cueTrack->addAnimationEvent(
                seconds(event, "time"), text(event, "anim"), Quendal::AnimationPlaybackMode(mode),
                integer(event, "loops", -1, -1, kMaxLoops), immediatePause, crossFade,
                Quendal::SkeletonActor::AnimationSoundState(soundState(text(event, "soundState"))),
                seconds(event, "offset"));
        } else if (XML::isElement(event, "Movement") && element->drawable != nullptr) {
            const float time = seconds(event, "time");
            // A movement at time 2 lasting 3 seconds from (0, 0) to (10, 4) adds the keys 2:0 and
            // 5:10 to the x curve, and 2:0 and 5:4 to the y curve.
            const float end = time + seconds(event, "duration");
            const Vector2 from = pair(event, "startPos");
            const Vector2 to = pair(event, "endPos");
            xCurve->addCurveKey(Quendal::CurveKey(time, from.X));
            xCurve->addCurveKey(Quendal::CurveKey(end, to.X));
            yCurve->addCurveKey(Quendal::CurveKey(time, from.Y));
            yCurve->addCurveKey(Quendal::CurveKey(end, to.Y));
            moved = true;
        }
    }
    if (spriteTrack != nullptr) animation->addSpriteTrack(spriteTrack);
    if (cueTrack != nullptr) animation->addSkeletonActorCueTrack(cueTrack);
    if (moved) {
        // Done once, after the last key, because tangents depend on neighbouring keys.
        xCurve->computeTangents();
        yCurve->computeTangents();
        // Drives the local position of the drawable itself, the same position _draw reads before
        // it applies parallax.
        auto* nodeTrack = new Quendal::NodeAnimationTrack(element->drawable);
        nodeTrack->setCurve(Quendal::NodeTrackLocalPos(), xCurve, yCurve);
        animation->addNodeTrack(nodeTrack);
    }
}

void ParallaxPuppetShow::_parseAnimationCues(xmlNodePtr section) {
    for (xmlNodePtr node = section->children; node != nullptr; node = node->next) {
        if (!XML::isElement(node, "Cue")) continue;
        // The names are kept as text and looked up when the cue fires, so this section may stand
        // before the elements it mentions.
        mAnimationCues.emplace(seconds(node, "time"), AnimationCue{text(node, "element"), text(node, "name")});
    }
}

void ParallaxPuppetShow::_parseColorCues(xmlNodePtr section) {
    for (xmlNodePtr node = section->children; node != nullptr; node = node->next) {
        if (!XML::isElement(node, "Cue")) continue;
        ColorCue cue;
        cue.element = text(node, "element");
        cue.color = Quendal::Color::parseColorFromString(text(node, "color"));
        mColorCues.emplace(seconds(node, "time"), cue);
    }
}

void ParallaxPuppetShow::_parseVisibilityCues(xmlNodePtr section) {
    for (xmlNodePtr node = section->children; node != nullptr; node = node->next) {
        if (!XML::isElement(node, "Cue")) continue;
        mVisibilityCues.emplace(seconds(node, "time"), VisibilityCue{text(node, "element"), XML::parseBool(node, "visible")});
    }
}

// ---------------------------------------------------------------------------
// Playing

void ParallaxPuppetShow::start() {
    if (!mLoaded) {
        mStartRequested = true;
        return;
    }
    _startPlaying();
}

// Sets the clock back to 0 but not the scene: visibility, colours and positions stay as earlier
// cues left them.
void ParallaxPuppetShow::_startPlaying() {
    mPlaying = true;
    mTime = 0.0f;
    if (mMainCamera != nullptr && mMainCamera->curves != nullptr)
        mMainCamera->curves->playAnimation(kCameraAnimation, Quendal::APM_ONCE, 0);
    if (mSoundtrack) mSoundtrack->play(1.0f);
}

// Returns 1 while the show loads or plays and 0 once it has failed or is not playing. The frame
// that passes the end time still returns 1; the next one returns 0. During loading dt is ignored,
// so the show's clock does not run ahead.
int ParallaxPuppetShow::update(float dt) {
    if (mFailed) return 0;
    if (!mLoaded) {
        _parseNextNodeFromXml();
        // With every section read, the one thing left to wait for is the camera curves, so loading
        // is completed from here instead of by the parser.
        if (mMainCamera != nullptr && mMainCamera->curves != nullptr && mPendingLoads == 0 && mCurrentNode == nullptr)
            _doneLoading();
        return mFailed ? 0 : 1;
    }
    if (!mPlaying) return 0;
    // The step's two ends are handed to every cue method. The next step begins exactly where this
    // one stops, so no time between them is missed.
    const float from = mTime;
    const float to = mTime + dt;
    mTime = to;
    // Cues go before the updates below, so an animation started in this step is already advanced
    // by it.
    _fireCameraMoves(from, to);
    _fireTransitions(from, to);
    _fireAnimationCues(from, to);
    _fireColorCues(from, to);
    _fireVisibilityCues(from, to);
    for (auto& [name, element] : mElements) {
        if (element.animations != nullptr) element.animations->update(dt);
        if (element.actor != nullptr) element.actor->update(dt);
        else if (element.type == ET_SPRITE && element.drawable != nullptr)
            static_cast<Quendal::Sprite*>(element.drawable)->update(dt);
    }
    for (auto& [name, scene] : mCameras) {
        scene.controller.update(dt);
        scene.camera.update(dt);
    }
    // A transition is freed as soon as its update returns 4. The pointer is nulled because _draw
    // would otherwise use it, and the next transition or _clearScene would delete it again.
    if (mCurrentTransition != nullptr && mCurrentTransition->update(dt) == 4) {
        delete mCurrentTransition;
        mCurrentTransition = nullptr;
    }
    // An end time of 0, as in a Duration of 0, means no end: the show plays on until its owner
    // stops it.
    if (mEndTime > 0.0f && mTime > mEndTime) {
        mPlaying = false;
        if (mSoundtrack) mSoundtrack->stop();
    }
    return 1;
}

// upper_bound leaves out the start of the step and the loop includes its end. A move at 2.0 fires
// in the step from 1.5 to 2.0 and not again in the one from 2.0 to 2.5.
void ParallaxPuppetShow::_fireCameraMoves(float from, float to) {
    for (auto it = mCameraMoves.upper_bound(from); it != mCameraMoves.end() && it->first <= to; ++it) {
        const CameraMove& move = it->second;
        SceneCamera* scene = _findCamera(move.cameraName);
        if (scene == nullptr) continue;
        const Vector2 size = scene->camera.getSize();
        // Moves give only a height; the width follows from the camera's present shape. A 300 x 200
        // camera with a start height of 100 begins at 150 x 100.
        const float aspect = size.Y != 0.0f ? size.X / size.Y : 1.0f;
        const Vector2 startSize =
            move.startHeight != -1.0f ? Vector2(move.startHeight * aspect, move.startHeight) : size;
        const Vector2 endSize = move.endHeight != -1.0f ? Vector2(move.endHeight * aspect, move.endHeight) : size;
        // Sets the camera to the start first, then queues the glide to the end over the move's
        // duration. The controller carries it out in update.
        scene->controller.setMovement(move.startPos, startSize);
        scene->controller.queueMovement(move.endPos, endSize, move.duration, 0.0f, 0.0f, false);
    }
    // Runs every step, whether or not a move was due. Where a camera has curves, their values
    // overwrite its position and height here, and the width keeps its ratio to the height.
    for (auto& [name, scene] : mCameras) {
        if (scene.curves == nullptr) continue;
        scene.curves->update(to - from);
        scene.camera.setPosition(Vector2(scene.curvePosX, scene.curvePosY));
        const Vector2 size = scene.camera.getSize();
        const float aspect = size.Y != 0.0f ? size.X / size.Y : 1.0f;
        scene.camera.setSize(Vector2(scene.curveHeight * aspect, scene.curveHeight));
    }
}

void ParallaxPuppetShow::_fireTransitions(float from, float to) {
    for (auto it = mTransitions.upper_bound(from); it != mTransitions.end() && it->first <= to; ++it) {
        // Only one transition exists at a time; a new one replaces a transition still running.
        delete mCurrentTransition;
        mCurrentTransition = Quendal::TransitionLoader::createTransition(it->second.type);
        if (mCurrentTransition != nullptr) mCurrentTransition->setup(it->second.duration, it->second.properties);
    }
}

void ParallaxPuppetShow::_fireAnimationCues(float from, float to) {
    // Inclusive at both ends, unlike the other cues: a cue at 0 plays on the
    // first frame.
    for (auto it = mAnimationCues.lower_bound(from); it != mAnimationCues.end() && it->first <= to; ++it) {
        ShowElement* element = _findElement(it->second.element);
        // Without any ElementAnimation in the script an element has no manager, and a cue for it
        // does nothing.
        if (element == nullptr || element->animations == nullptr) continue;
        element->animations->playAnimation(it->second.animation, Quendal::APM_ONCE, 0);
    }
}

void ParallaxPuppetShow::_fireColorCues(float from, float to) {
    for (auto it = mColorCues.upper_bound(from); it != mColorCues.end() && it->first <= to; ++it) {
        ShowElement* element = _findElement(it->second.element);
        if (element == nullptr || element->drawable == nullptr) continue;
        // The type decides which cast is valid, since the drawable is a skeleton or a sprite
        // behind one base pointer. Camera quads have no drawable and are passed over above.
        if (element->type == ET_SKELETON) static_cast<Quendal::Skeleton*>(element->drawable)->setColor(it->second.color);
        else if (element->type == ET_SPRITE) static_cast<Quendal::Sprite*>(element->drawable)->mColor = it->second.color;
    }
}

void ParallaxPuppetShow::_fireVisibilityCues(float from, float to) {
    for (auto it = mVisibilityCues.upper_bound(from); it != mVisibilityCues.end() && it->first <= to; ++it) {
        // The flag is tested for every element type, so these cues also switch camera quads on and
        // off.
        if (ShowElement* element = _findElement(it->second.element)) element->visible = it->second.visible;
    }
}

// Holds the soundtrack only. The clock moves whenever update is called, so a paused show stands
// still only while its owner stops calling it.
void ParallaxPuppetShow::pause() {
    if (mSoundtrack) mSoundtrack->pause();
}

void ParallaxPuppetShow::resume() {
    if (mSoundtrack) mSoundtrack->resume();
}

// ---------------------------------------------------------------------------
// Drawing

void ParallaxPuppetShow::draw() {
    if (mLoaded && mMainCamera != nullptr) _draw(mMainCamera, true);
}

// Draws the whole scene as one camera sees it. The main pass may meet camera quads, each of which
// calls back here for its own camera with drawCameraQuads false; without that flag a quad would
// draw itself without end.
void ParallaxPuppetShow::_draw(SceneCamera* scene, bool drawCameraQuads) {
    mSpriteBatch.start(Quendal::SpriteBatch::BM_IMMEDIATE_LAYERED);
    Vector2 centre = scene->camera.getPosition();
    Vector2 size = scene->camera.getSize();
    Quendal::SpriteBatch::setCameraProjectionMatrix(centre, size);
    setUpModelView();
    for (auto& [name, element] : mElements) {
        if (!element.visible) continue;
        if (element.type == ET_CAMERA_QUAD) {
            if (drawCameraQuads) _drawVirtualCamera(element);
            continue;
        }
        if (element.drawable == nullptr) continue;
        if (element.actor != nullptr) {
            // Where the skeleton stands now: its node, which Movement tracks drive.
            const Vector2 p = element.drawable->getWorldPosition();
            // The parallax position is set for this draw only and put back afterwards. Left in
            // place, the shift would add up from frame to frame and would also be seen by a pass
            // for another camera.
            element.actor->setPosition(parallaxPosition(p, centre, element.depth));
            element.actor->draw(&mSpriteBatch, true, true);
            element.actor->setPosition(p);
        } else {
            const Vector2 p = element.drawable->getLocalPosition();
            element.drawable->setLocalPosition(parallaxPosition(p, centre, element.depth));
            element.drawable->draw(&mSpriteBatch);
            element.drawable->setLocalPosition(p);
        }
    }
    mSpriteBatch.flush();
    // Drawn after the flush, so it lies over all the sprites.
    if (mCurrentTransition != nullptr) mCurrentTransition->draw();
}

// Renders the scene through the quad's camera into the shared texture, restores the main camera,
// then draws the used part of that texture on the quad. The texture is reused for each quad, so
// its picture has to be drawn before the next quad is started.
void ParallaxPuppetShow::_drawVirtualCamera(const ShowElement& element) {
    SceneCamera* scene = _findCamera(element.cameraName);
    if (scene == nullptr) return;
    // A quad drawn before any render texture exists gets the default one,
    // as a recreated graphics context would.
    if (!mRenderTexture) _setupRenderBuffer(int(kDefaultRenderTextureSize), int(kDefaultRenderTextureSize));
    if (!mRenderTexture) return;
    const Vector2 target = mRenderTexture->getSize();
    const Vector2 size = scene->camera.getSize();
    const float aspect = size.Y != 0.0f ? size.X / size.Y : 1.0f;
    // A camera's size moves with its curves and moves, so its shape is
    // checked where it becomes a viewport: a flat, inverted or NaN one has
    // nothing to show.
    const float viewportWidth = target.Y * aspect;
    if (!(viewportWidth >= 1.0f)) return;
    // Sprites collected so far belong to the main view and have to be drawn before the target and
    // the matrices change.
    mSpriteBatch.flush();
    mRenderTexture->bind();
    // The view fills the full height and as much width as the camera's shape needs. A 512 x 256
    // texture and a 300 x 200 camera give 256 * 1.5 = 384 pixels. The width is limited before the
    // cast so that it fits an int.
    Quendal::GraphicsGL::setViewport(0, 0, int(std::min(viewportWidth, kMaxRenderTextureSide)), int(target.Y));
    // Clears to zero alpha, so that places where no element was drawn start out transparent.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Vector2 centre = scene->camera.getPosition();
    Vector2 extent = size;
    Quendal::SpriteBatch::setCameraProjectionMatrix(centre, extent);
    setUpModelView();
    _draw(scene, false);
    mRenderTexture->unbind();
    if (mMainCamera == nullptr) return;
    // Camera quads are drawn only in the main camera's pass, so its matrices are the ones to
    // restore for the quad and the elements after it.
    Vector2 mainCentre = mMainCamera->camera.getPosition();
    Vector2 mainSize = mMainCamera->camera.getSize();
    Quendal::SpriteBatch::setCameraProjectionMatrix(mainCentre, mainSize);
    setUpModelView();
    // The nested _draw used and flushed this same batch, so it is started again for the rest of
    // the outer pass.
    mSpriteBatch.start(Quendal::SpriteBatch::BM_IMMEDIATE_LAYERED);
    // The texture's storage may be larger than its size (power-of-two
    // rounding): the far texture coordinates are scaled to the drawn part.
    const Vector2 maxUV = mRenderTexture->getMaxUV();
    // The share of the texture's width that the viewport covered: 256 * 1.5 / 512 = 0.75 in the
    // example above, so the quad shows the left three quarters.
    const float r = target.X != 0.0f ? target.Y * aspect / target.X : 0.0f;
    // Fixes the order a script must list its quadPoints in: points 0 and 2 take the left edge of
    // the picture, 1 and 3 the right edge; 0 and 1 take the far V coordinate, 2 and 3 take 0.
    const Vector2 uvs[4] = {Vector2(0.0f, maxUV.Y), Vector2(r * maxUV.X, maxUV.Y), Vector2(0.0f, 0.0f),
                            Vector2(r * maxUV.X, 0.0f)};
    Quendal::SharedPtr<Quendal::Texture> texture = Quendal::static_pointer_cast<Quendal::Texture>(mRenderTexture);
    mSpriteBatch.drawVerts(0, texture, 4, false, element.quadPoints, uvs, nullptr, Quendal::VCBM_MODULATE);
}

void ParallaxPuppetShow::_setupRenderBuffer(int width, int height) {
    // A refused size leaves any earlier texture in place.
    if (width <= 0 || height <= 0) {
        Logger::printf(kParallaxPuppetShowTag, Logger::SEV_ERROR, "ParallaxPuppetShow: render buffer %d x %d refused\n",
                       width, height);
        return;
    }
    mRenderTexture = Quendal::createRenderTexture2D(unsigned(width), unsigned(height), Quendal::TIMC_R4G4B4A4);
}

// Replaces the render texture with a new one of the same size after the graphics context was
// rebuilt. The size is read before the old texture is invalidated. Without a texture, one of the
// default size is made.
void ParallaxPuppetShow::recreateGraphicsContext() {
    if (mRenderTexture) {
        const Vector2 size = mRenderTexture->getSize();
        mRenderTexture->invalidate();
        _setupRenderBuffer(int(size.X), int(size.Y));
    } else {
        _setupRenderBuffer(int(kDefaultRenderTextureSize), int(kDefaultRenderTextureSize));
    }
}

// ---------------------------------------------------------------------------

ParallaxPuppetShow::ShowElement* ParallaxPuppetShow::_findElement(const std::string& name) {
    // The first of a duplicated name: multimap::find may land on any of them.
    auto found = mElements.lower_bound(name);
    // lower_bound stops at the first key not less than the name, which may be a different name, so
    // the key still has to be compared.
    return found != mElements.end() && found->first == name ? &found->second : nullptr;
}

// Gives null for an unknown name; a camera move or quad that names such a camera is skipped.
ParallaxPuppetShow::SceneCamera* ParallaxPuppetShow::_findCamera(const std::string& name) {
    auto found = mCameras.find(name);
    return found != mCameras.end() ? &found->second : nullptr;
}

// Frees everything the scene owns and empties its lists, except the colour and visibility cues.
// Pointers are nulled as they go, so a second call finds nothing left to delete.
void ParallaxPuppetShow::_clearScene() {
    for (auto& [name, element] : mElements) {
        // Deleted before the sprite or actor, because the animation tracks hold pointers to them.
        delete element.animations;
        element.animations = nullptr;
        if (element.actor != nullptr) {
            delete element.actor;  // its skeleton with it
        } else {
            delete element.drawable;
        }
        element.actor = nullptr;
        element.drawable = nullptr;
    }
    for (auto& [name, scene] : mCameras) {
        // Goes before the cameras are cleared, since the curve tracks point at fields inside these
        // entries.
        delete scene.curves;
        scene.curves = nullptr;
    }
    delete mCurrentTransition;
    mCurrentTransition = nullptr;
    // It points into mCameras, which is cleared below.
    mMainCamera = nullptr;
    mElements.clear();
    mCameras.clear();
    mCameraMoves.clear();
    mTransitions.clear();
    mAnimationCues.clear();
}

}  // namespace Tovik
