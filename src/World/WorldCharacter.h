#pragma once

#include "Math/Color.h"
#include "Math/Vector2.h"

#include <string>

namespace Quendal {
class SpriteBatch;
}

namespace Tovik {

// What the world needs of a story character: one animation step per display
// frame, and what the level loader does to place and start one. The
// characters themselves are skeleton actors that the character manager owns
// and keeps across levels; the world only holds them, so it depends on these
// few calls rather than on the whole actor class. The loader's calls do
// nothing unless a character overrides them.
class WorldCharacter {
public:
    virtual ~WorldCharacter() {}
    virtual void update(float dt) = 0;
    // Draws the character, with its props when asked, into a started batch.
    virtual void draw(Quendal::SpriteBatch*, bool /*drawProps*/, bool /*drawEmitters*/) {}

    // Loads the skeleton file and its animation descriptions under the
    // skeleton's name; false when either cannot be read.
    virtual bool loadSkeletonWithAnimationDescriptions(const std::string&, const std::string&, const std::string&) {
        return false;
    }
    // Places the character in a scene of its animations at a scale.
    virtual void init(const Quendal::Vector2&, const std::string&, const Quendal::Vector2&, bool) {}
    virtual void setPosition(const Quendal::Vector2&) {}
    virtual void setAngle(float) {}
    virtual void setColor(const Quendal::Color&) {}
    // mode 1 plays forwards; loops -1 repeats for ever.
    virtual void playAnimation(const std::string&, float, int, int, bool) {}
    // One animation of the named group, once or looping.
    virtual void playAnimationFromGroup(const std::string&, bool) {}
};

// The keeper of the story characters across levels, by actor id (1000 hero,
// 1001 villain, 1002 agent, 1007 evil agent behind the portal door, 1008 the
// agent's prop). The world asks the one installed in sSource; with none
// installed a level has no characters.
class WorldCharacterSource {
public:
    virtual ~WorldCharacterSource() {}
    // Null when there is no actor under id.
    virtual WorldCharacter* getActor(int id) = 0;
    // A new, empty actor under id (the source owns it); null when none can be made.
    virtual WorldCharacter* createActor(int id) = 0;
    // Drops the actor under id; nothing when there is none.
    virtual void removeActor(int) {}

    static inline WorldCharacterSource* sSource = nullptr;
};

}  // namespace Tovik
