// Skeleton files (".skeleton"): bones, sprites hung on them and the
// animations file they name.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Animation/SkeletalAnimation/Skeleton.h"

using namespace Quendal;

namespace {

// Catches the skeleton the load callback hands over, so that the target can look up one node,
// advance it once and delete it. The pointer stays null when no skeleton arrives, and the target
// then stops early.
struct SkeletonLoaded {
    Skeleton* skeleton = nullptr;
    void hear(void* data) { skeleton = static_cast<SkeletonLoadedParameters*>(data)->skeleton; }
};

}  // namespace

TOVIK_FUZZ_TARGET(skeleton) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string path = Fuzz::putFile("fuzz.skeleton", data, size);
    SkeletonLoaded loaded;
    Skeleton::loadSkeletonWithCallback(path, makeCallback(&loaded, &SkeletonLoaded::hear), Vector2(10, 20), 0.5f,
                                       Vector2(1, 1), "fuzz");
    if (loaded.skeleton == nullptr) return 0;
    loaded.skeleton->getNode("hip");
    loaded.skeleton->update(0.1f);
    // The loaded skeleton is the target's to free.
    delete loaded.skeleton;
    return 0;
}
