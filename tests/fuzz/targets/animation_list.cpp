// Animation lists: an actor on the fixture skeleton takes the list (and the
// base lists it names), then plays through its scenes and groups.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(animation_list) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string path = Fuzz::putFile("animation_list.xml", data, size);
    SkeletonActor actor;
    actor.loadSkeletonWithAnimationDescriptions("critter", "/Actors/critter.skeleton", path);
    actor.init(Vector2(), "Stage", Vector2(1, 1), false);
    actor.playAnimation("Wave", 0.0f, APM_ONCE, 1, false);
    for (int step = 0; step < 4; ++step) actor.update(0.25f);
    actor.playAnimationFromGroup("Show", APM_LOOP, 2, true);
    for (int step = 0; step < 4; ++step) actor.update(0.25f);
    return 0;
}
