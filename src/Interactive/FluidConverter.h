#pragma once

#include "Interactive/InteractiveObject.h"

#include <vector>

namespace Tovik {

// Chooses the fluid that the spouts linked to it pour and that connectors
// pass on. It holds a cycle of fluid types and shows the current one by one
// of three background sprites. A static converter stays on its starting
// fluid; a dynamic one is turned by a touch: the handle swings down, the old
// fluid's sprite plays "OUT", the next fluid becomes current and plays "IN",
// and the handle swings back. Touches are ignored until "IN" has ended.
//
// Spouts read the current fluid (getCurrentFluid) directly every time they
// pour, so a turn takes effect at once.
class FluidConverter : public InteractiveObject {
public:
    enum ConverterType {
        CT_STATIC = 0,
        CT_DYNAMIC = 1,
    };
    enum HandleState {
        HS_READY = 0,
        HS_SWINGING_DOWN = 1,
        HS_SWINGING_BACK = 2,
        HS_WAITING_FOR_IN = 3,  // the new fluid's "IN" plays
    };

    FluidConverter(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~FluidConverter() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void handleTouchDown(const Quendal::Vector2& position) override;
    void _initFinished() override;

    // The fluid at the current index; water for an empty list.
    int getCurrentFluid() const;
    // Moves the current index by step (wrapping), shows that fluid's sprite
    // and starts its "IN".
    void _updateFluidSprite(int step);
    void _updateHandleSprite();
    // Animation events of the fluid sprites (SpriteCallbackParameters).
    void _animationEvent(void* parameters);

    int mConverterType;
    std::vector<int> mFluidList;
    int mCurrentIndex;
    int mFluidSprites[3];  // background sprite per fluid type, -1 none
    int mHandleState;
    int mHandleSprite;     // background sprite index
    Quendal::Vector2 mHandleBase;
    float mHandleAngle;    // radians, -pi/2 .. 0

private:
    void _readFluidList(const Quendal::PropertyList& properties);
    Quendal::Sprite* _backgroundSprite(int index) const;
};

}  // namespace Tovik
