// Skeletal animation files: read into a fixture skeleton, then every
// animation they define is played for a few steps, straight and faded.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"

#include <string>
#include <vector>

using namespace Quendal;

namespace {

struct PuppetLoaded {
    Skeleton* skeleton = nullptr;
    void hear(void* data) { skeleton = static_cast<SkeletonLoadedParameters*>(data)->skeleton; }
};

}  // namespace

TOVIK_FUZZ_TARGET(skeletal_animation) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string path = Fuzz::putFile("animations.xml", data, size);
    PuppetLoaded loaded;
    // The callback writes into a local, which is read as soon as this call returns; if no skeleton
    // has arrived by then, the input is skipped.
    Skeleton::loadSkeletonWithCallback("/Skeletons/puppet.skeleton", makeCallback(&loaded, &PuppetLoaded::hear),
                                       Vector2(), 0.0f, Vector2(1, 1), "puppet");
    if (loaded.skeleton == nullptr) return 0;
    Skeleton* skeleton = loaded.skeleton;
    skeleton->loadAnimationsFromXml(path);
    AnimationManager& manager = skeleton->getAnimationManager();
    std::vector<std::string> names;
    for (const auto& entry : manager.getAnimations()) {
        // At most four names are taken, which bounds the work for one input. They are copied
        // first, so playing does not happen while the manager's animations are being iterated.
        if (names.size() < 4) names.push_back(entry.first);
    }
    for (const std::string& name : names) {
        manager.playAnimation(name, APM_LOOP, -1);
        for (int step = 0; step < 3; ++step) skeleton->update(0.2f);
        // By now the animation has advanced 3 x 0.2 = 0.6, so the fade begins from one already
        // under way.
        manager.crossFade(name, 0.1f, 0.3f, APM_PINGPONG, 2);
        for (int step = 0; step < 3; ++step) skeleton->update(0.2f);
    }
    // The skeleton is deleted here, after the last use of the manager reference obtained from it.
    delete skeleton;
    return 0;
}
