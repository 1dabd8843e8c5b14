#pragma once

namespace Tovik {

// What the world needs of a story character: one animation step per display
// frame. The characters themselves are skeleton actors that the character
// manager owns and keeps across levels; the world only holds them, so it
// depends on this single call rather than on the whole actor class.
class WorldCharacter {
public:
    virtual ~WorldCharacter() {}
    virtual void update(float dt) = 0;
};

}  // namespace Tovik
