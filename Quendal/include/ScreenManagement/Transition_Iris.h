#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "ScreenManagement/Transition.h"

#include <vector>

namespace Quendal {


// TT_IRIS: a ring of square blades, each hanging from a corner on the circle
// of half the screen diagonal, turns and shrinks shut over the screen and
// opens again. The blades are grey squares, or the "irisTextureName" texture.
class Transition_Iris : public Transition {
public:
    struct BladeInfo {
        Vector2 anchor;  // points
        float angle;     // radians
    };

    void setup(float duration) override;
    void setup(float duration, const PropertyList& properties) override;
    // The clock advances by at most 1/30 s per update, so a slow frame never
    // makes the blades jump.
    unsigned update(float dt) override;
    void draw() override;

    // "irisBladeCount" is kept to this many, like a block transition's cells.
    static const int MIN_BLADES = 1;
    static const int MAX_BLADES = 1024;
    int mBladeCount = 8;
    float mCurrentAngle = 0.0f;  // degrees
    float mMaxAngle = 90.0f;     // degrees, "irisMaxAngle"
    float mOpenScale = 1.8f;
    float mClosedScale = 1.0f;
    float mCurrentScale = 1.0f;
    std::vector<BladeInfo> mBlades;
    SharedPtr<Texture> mTexture;
    Color mBladeColors[4] = {Color(255, 255, 255, 255), Color(255, 255, 255, 255), Color(255, 255, 255, 255),
                             Color(255, 255, 255, 255)};
    Rect mBladeUV = Rect(0.0f, 0.0f, 1.0f, 1.0f);

private:
    void _placeBlades();
    // Half the screen diagonal.
    static float _radius();
};

}  // namespace Quendal
