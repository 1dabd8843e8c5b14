#pragma once

#include "Flow/ScreenTypes.h"
#include "Flow/ZQScreen.h"
#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <string>

namespace Quendal {
class ParticleEmitter;
class Sprite;
class Widget;
class Widget_Group;
}  // namespace Quendal

namespace Tovik {

// The frame that world select and level select share: a column of tube
// segments cloned from one template until the content is covered, a door in
// a door frame below the content, and an optional seasonal confetti emitter.
// Picking an entry opens the door; the end of its "OPEN" animation calls the
// subclass's _nextScreen(), which navigates.
//
// The layout of a subclass holds: 10, a Widget_Label with a background
// texture (the template segment); 11, the next segment (11 minus 10 in world
// space is the step, 11 below 10); 30 and 31, the door and door-frame
// anchors (31's size gives the door sprites their size); 33 and above, the
// content the tube must cover. Clones take the ids 12 to 23.
//
// A subclass loads its layout in enter() and calls _finalizeWidgets from the
// layout's completion callback; it updates its own widget manager before it
// calls Screen_TubeScreen::update, and its draw(layer) calls draw(layer, false).
class Screen_TubeScreen : public ZQScreen {
public:
    explicit Screen_TubeScreen(ScreenTypes id);
    ~Screen_TubeScreen() override;

    // The seasonal emitter on "FeskelDay". Both subclasses replace this.
    void enter() override;
    void exit() override {}
    // Advances the door sprites and the emitter; never the widgets.
    void update(float dt, bool isTop) override;
    void draw(int layer) override = 0;
    void loadPropertyList(const Quendal::PropertyList& properties) override;

    // Layer 0 draws nothing; any other layer draws the whole tube, the door
    // between widget layers 5 and 6 and the frame between 15 and 16.
    void draw(int layer, bool unused);

    // Builds the segments and places the door under the content. group (may
    // be null) receives every widget made or moved. A layout without 10, 11,
    // 30 or 31, or whose 11 is not below 10, gets no segments (logged); one
    // without 30 or 31 also gets no door.
    void _finalizeWidgets(Quendal::Widget_Group* group);
    // Starts the door. A door that has no "OPEN" animation (its file failed to
    // load) would never end it and leave the screen waiting for ever, so the
    // next screen follows at once.
    void _openDoor();
    // Event callback of both door sprites (params: SpriteCallbackParameters).
    void _spriteAnimationEventCallback(void* params);
    virtual void _nextScreen() = 0;

    // The segments of the two edge-case layouts in the tests need at most
    // this many clones.
    static const int kMaxSegments = 12;

    Quendal::Sprite* doorSprite() const { return mDoorSprite; }
    Quendal::Sprite* doorFrameSprite() const { return mDoorFrameSprite; }
    Quendal::ParticleEmitter* holidayEmitter() const { return mHolidayEmitter; }
    bool isOpeningDoor() const { return mOpeningDoor; }

protected:
    // The file name of a path, folders removed: what copyAndFormatLabel puts under "/Tovik/Textures/".
    static std::string _fileNameOf(const std::string& path);
    // The confetti emitter at the top middle of the screen with one
    // rectangular zone of zoneRect at its origin, scaled by scale.
    void _createHolidayEmitter(const Quendal::Vector2& zoneRect, float scale);

    Quendal::Sprite* mDoorSprite = nullptr;       // owned; null until _finalizeWidgets
    Quendal::Sprite* mDoorFrameSprite = nullptr;  // owned; null until _finalizeWidgets
    Quendal::Widget* mDoorFrameWidget = nullptr;  // widget 31, the anchor of both sprites
    Quendal::Vector2 mDoorOffset;                 // local position of 30 minus that of 31
    bool mOpeningDoor = false;
    Quendal::ParticleEmitter* mHolidayEmitter = nullptr;  // owned; only in a seasonal event

private:
    void _buildSegments(const Quendal::Vector2& contentSize, Quendal::Widget_Group* group);
    void _placeDoor(float contentBottom, Quendal::Widget_Group* group);
    Quendal::Sprite* _loadDoorSprite(const char* name, const std::string& path, Quendal::Widget* frame);
};

}  // namespace Tovik
