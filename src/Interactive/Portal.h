#pragma once

#include "Interactive/InteractiveObject.h"

#include <set>
#include <vector>

namespace TK {
enum FluidType : int;
}

namespace Tovik {

class Door;

// A level goal made of one or more doors that must all be satisfied. The
// portal makes its doors when it has loaded; the level loader then loads
// each door from the door file, names it and hands it to the world, which
// updates, draws and deletes it like any object (the portal never deletes a
// door). Each step the portal opens or closes the doors that became
// satisfied, as the storyline wants, fades opened doors, and sets its active
// flag, and with it mComplete, once every door is satisfied; the game state
// counts the portal as one goal by mComplete.
class Portal : public InteractiveObject {
public:
    Portal(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~Portal() override;

    // The doors a goal has without a "NumberDoors" of its own.
    static constexpr int kDefaultNumberDoors = 1;
    // The doors properties give a goal ("NumberDoors", when above 0), else
    // fallback. The level loader counts a goal whose definition did not
    // load by its file's properties alone.
    static int numberOfDoors(const Quendal::PropertyList& properties, int fallback);

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    // The doors' lights first, then the portal's own sprites over them.
    void draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void notifyObjectDestroyed(InteractiveObject* object) override;
    void _initFinished() override;

    void openAllDoors();
    void hideBeamSprite();
    std::set<TK::FluidType> getAcceptableFluids() const;
    // 0 without doors.
    int getOverflow() const;

    int mNumberDoors;
    std::vector<Door*> mDoors;  // made here, owned by the world
    int mDoorGuideSpriteIndex;  // foreground sprite, -1 none
    int mBeamSpriteIndex;       // foreground sprite, -1 none
    float mDoorFadeTimer;

private:
    Quendal::Sprite* _foreground(int index) const;
    void _checkDoorsSatisfied();
    void _fadeOpenedDoors(float dt);
};

}  // namespace Tovik
