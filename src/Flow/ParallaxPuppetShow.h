#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

namespace Quendal {
class AnimationManager;
class DrawableNode;
class RenderTexture2D;
class SkeletonActor;
class SoundEffectInstance;
class Transition;
}  // namespace Quendal

namespace Tovik {

// The story cut-scenes. A script with the root "PuppetShow" declares named
// cameras, named elements (sprites, skeleton actors, and camera quads that
// show what another camera sees), a length and timed cues; the show parses
// it one root child per update, runs its own clock, fires the cues the clock
// passes and draws every element through the main camera, pushed away from
// the camera centre in proportion to its depth (the parallax).
//
// Owned by value by the puppet-show screen, which writes mSoundtrack and
// reads mLoaded, mFailed and mTime directly.
//
// Script text is content and trusted no further than the XML helpers read
// it: a missing number reads as 0 and a missing name as empty; names that
// become file paths ("spriteFile", "spriteImage", "skeletonFile", "animFile"
// and the camera curves) go through the content path check, and a refused
// one leaves its element or curve track out, logged. A script that cannot
// be read or parsed, has another root, or a root without children, and one
// whose main camera's curve file cannot be read (or holds no curve), ends in
// mFailed rather than loading for ever: its owner holds the screen's
// incoming transition until the show has loaded, and would hold it for good.
class ParallaxPuppetShow {
public:
    // A camera the script names. The three floats are what the camera
    // curves write; the camera takes them after each curve update.
    struct SceneCamera {
        SceneCamera() = default;
        SceneCamera(const SceneCamera&) = delete;
        SceneCamera& operator=(const SceneCamera&) = delete;

        Quendal::Camera camera;
        Quendal::CameraController controller;
        Quendal::AnimationManager* curves = nullptr;  // owned
        // The curve files the tracks of curves were asked for: loading waits
        // while one is still being read and fails when one never can be.
        std::vector<std::string> curveFiles;
        float curvePosX = 0.0f;
        float curvePosY = 0.0f;
        float curveHeight = 0.0f;
    };

    enum ElementType {
        ET_SPRITE = 0,
        ET_SKELETON = 1,
        ET_CAMERA_QUAD = 2,
    };

    struct ShowElement {
        // The sprite, or the actor's skeleton; null for camera quads and
        // for sprites without a source. Sprites are owned here, skeletons
        // by their actor.
        Quendal::DrawableNode* drawable = nullptr;
        Quendal::AnimationManager* animations = nullptr;  // owned
        int type = ET_SPRITE;
        float depth = 0.0f;
        int layerBias = 0;
        std::string cameraName;
        Quendal::Vector2 quadPoints[4];
        Quendal::SkeletonActor* actor = nullptr;  // owned
        bool visible = true;
    };

    struct CameraMove {
        std::string cameraName;
        Quendal::Vector2 startPos;
        Quendal::Vector2 endPos;
        float startHeight = -1.0f;  // -1: keep the camera's current size
        float endHeight = -1.0f;
        float duration = 0.0f;
    };

    struct TransitionData {
        unsigned type = 1;
        float duration = 0.0f;
        Quendal::PropertyList properties;
    };

    struct AnimationCue {
        std::string element;
        std::string animation;
    };

    struct ColorCue {
        std::string element;
        Quendal::Color color = Quendal::Color(0, 0, 0, 255);
    };

    struct VisibilityCue {
        std::string element;
        bool visible = true;
    };

    // The render texture a script without "RenderBuffer" gets, as a lost
    // graphics context would remake it.
    static const unsigned kDefaultRenderTextureSize = 512;

    ParallaxPuppetShow();
    ~ParallaxPuppetShow();
    ParallaxPuppetShow(const ParallaxPuppetShow&) = delete;
    ParallaxPuppetShow& operator=(const ParallaxPuppetShow&) = delete;

    // Reads the script; with the engine's handlers it has arrived and its
    // first section is parsed before this returns.
    void init(const std::string& path);
    // Before loading ends, only remembers that the show is to start.
    void start();
    // 1 while loading and while playing (the frame on which the show stops
    // included), 0 when loaded and stopped, and 0 once loading has failed.
    int update(float dt);
    void draw();
    // The soundtrack only: the owner stops feeding time.
    void pause();
    void resume();
    void recreateGraphicsContext();

    // The parallax: an element at p is drawn at p + (p - camera) x depth.
    static Quendal::Vector2 parallaxPosition(const Quendal::Vector2& position, const Quendal::Vector2& camera,
                                             float depth);
    // The draw layer of an element: truncate((offset + depth) x 100) + bias,
    // offset being the integer part of the smallest depth's magnitude when
    // that depth is negative, else 0.
    static int layerForDepth(float depth, float smallestDepth, int layerBias);

    // Loading.
    void _loadFromXml(const std::string& path);
    void _gotXmlFile(void* readRecord);
    void _parseNextNodeFromXml();
    void _doneLoading();
    // True when no curve file of the main camera is still being read; a
    // file that could not be read, or held no curve, fails the show.
    bool _cameraCurvesSettled();
    void _fail(const char* why);

    // Sections of the script.
    void _parseScene(xmlNodePtr section);
    void _parseCamera(xmlNodePtr node);
    void _parseCameraCurves(xmlNodePtr node);
    void _parseRenderBuffer(xmlNodePtr node);
    void _parseElements(xmlNodePtr section);
    void _parseElement(xmlNodePtr node);
    bool _makeSprite(xmlNodePtr node, const std::string& name, ShowElement& element);
    bool _makeSkeleton(xmlNodePtr node, const std::string& name, ShowElement& element);
    void _parseCameraMoves(xmlNodePtr section);
    void _parseTransitions(xmlNodePtr section);
    void _parseChoreography(xmlNodePtr section);
    void _parseElementAnimation(xmlNodePtr node);
    void _parseAnimationCues(xmlNodePtr section);
    void _parseColorCues(xmlNodePtr section);
    void _parseVisibilityCues(xmlNodePtr section);

    // Playing.
    void _startPlaying();
    void _fireCameraMoves(float from, float to);
    void _fireTransitions(float from, float to);
    void _fireAnimationCues(float from, float to);
    void _fireColorCues(float from, float to);
    void _fireVisibilityCues(float from, float to);

    // Drawing.
    void _draw(SceneCamera* camera, bool drawCameraQuads);
    void _drawVirtualCamera(const ShowElement& element);
    void _setupRenderBuffer(int width, int height);
    void _clearScene();

    ShowElement* _findElement(const std::string& name);
    SceneCamera* _findCamera(const std::string& name);

    bool mLoaded = false;
    bool mStartRequested = false;
    float mTime = 0.0f;
    bool mPlaying = false;
    // Map values stay where they are while the map grows, so mMainCamera
    // and the curve tracks' targets may point into them.
    std::map<std::string, SceneCamera> mCameras;
    SceneCamera* mMainCamera = nullptr;
    Quendal::SpriteBatch mSpriteBatch;
    std::multimap<std::string, ShowElement> mElements;
    std::multimap<float, CameraMove> mCameraMoves;
    std::multimap<float, TransitionData> mTransitions;
    std::multimap<float, AnimationCue> mAnimationCues;
    std::multimap<float, ColorCue> mColorCues;
    std::multimap<float, VisibilityCue> mVisibilityCues;
    Quendal::Transition* mCurrentTransition = nullptr;  // owned
    float mEndTime = -1.0f;
    xmlDocPtr mXmlDoc = nullptr;
    xmlNodePtr mCurrentNode = nullptr;
    int mPendingLoads = 0;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mSoundtrack;
    Quendal::SharedPtr<Quendal::RenderTexture2D> mRenderTexture;
    // The script could not be used; the show will never load.
    bool mFailed = false;
    std::string mPath;
};

}  // namespace Tovik
