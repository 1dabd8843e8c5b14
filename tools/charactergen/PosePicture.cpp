/*
 * Renders one moment of a character's animation to a PNG with the engine's own actor and batch
 * code. The headless context is made first, because the GL calls after it need a current one. The
 * actor is then loaded, started on the animation, stepped to the requested time, drawn and read
 * back from the framebuffer. A failure in loading or starting skips the later steps, but a created
 * actor is still removed at the end.
 */
#include "charactergen/PosePicture.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Graphics/FrameCapture.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "common/HeadlessGL.h"

#include <GLES/gl.h>

#include <cstdio>

namespace CharacterGen {

namespace {

// An id of its own, far from the game's characters.
const int kPoseActorId = 4501;

}  // namespace

bool writePosePicture(const PoseRequest& request) {
    using namespace Quendal;
    if (!Headless::makeHeadlessContext(request.size)) {
        std::fprintf(stderr, "charactergen: no headless OpenGL ES context\n");
        return false;
    }
    Logger::mMinimalSeverityToLog = Logger::SEV_WARN;
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(request.contentFolder, 1);
    GraphicsGL::getState();
    GraphicsGL::setViewport(0, 0, request.size, request.size);
    GraphicsGL::invalidateTextureBindings();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The character's feet a little above the bottom, one pixel per unit
    // times the zoom.
    const float view = float(request.size) / request.zoom;
    Vector2 centre(0.0f, view * 0.5f - 8.0f), extent(view, view);
    SpriteBatch::setCameraProjectionMatrix(centre, extent);

    CharacterManager* characters = CharacterManager::getInstancePtr();
    SkeletonActor* actor = characters->createSkeletonActorWithID(kPoseActorId);
    if (actor == nullptr) return false;
    actor->loadSkeletonWithAnimationDescriptions(request.file, "/Tovik/Skeletons/" + request.file + ".skeleton",
                                                 "/Tovik/Animations/" + request.file + ".xml");
    bool ok = actor->isLoaded();
    if (!ok) std::fprintf(stderr, "charactergen: %s did not load\n", request.file.c_str());
    std::vector<std::string> events;
    if (ok) {
        actor->init(Vector2(0.0f, 0.0f), "", Vector2(1.0f, 1.0f), false);
        actor->playAnimation(request.animation, 0.0f, APM_ONCE, 1, false);
        // Asking for the name back is how an unknown animation is noticed.
        if (actor->getCurrentAnimationName() != request.animation) {
            std::fprintf(stderr, "charactergen: %s has no animation %s\n", request.file.c_str(),
                         request.animation.c_str());
            ok = false;
        }
    }
    if (ok) {
        const float step = 1.0f / 30.0f;
        // The half step rounds to the nearest whole step: 0.1 seconds gives three updates, 0.04
        // gives one and 0 gives none.
        for (float t = 0.0f; t + step * 0.5f < request.seconds; t += step) actor->update(step);
        glClearColor(0.55f, 0.45f, 0.35f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        actor->draw(&batch, true, true);
        batch.flush();
        ok = Quendal::FrameCapture::writeFramebufferPng(request.out, request.size, request.size);
        if (!ok) std::fprintf(stderr, "charactergen: cannot write %s\n", request.out.c_str());
    }
    characters->removeSkeletonActorWithID(kPoseActorId);
    return ok;
}

}  // namespace CharacterGen
