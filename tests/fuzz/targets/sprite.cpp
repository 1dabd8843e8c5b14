// Sprite files (".sprite"): the animations, their frames and atlases, then a
// few frames of playing each animation.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(sprite) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string path = Fuzz::putFile("fuzz.sprite", data, size);
    Sprite sprite("fuzz", Vector2(), 0.0f, Vector2(1, 1), 0);
    sprite.loadFromXML(path, SharedPtr<Callback>());
    for (const char* name : {"IDLE", "walk", "fall", "a", "b"}) {
        if (sprite.playAnimation(name).isNull()) continue;
        for (int step = 0; step < 4; ++step) sprite.update(0.3f);
    }
    return 0;
}
