#pragma once

#include "Flow/ZQScreen.h"

#include <string>

namespace Quendal {
class Camera;
class CameraController;
class SkeletonActor;
class Widget_Label;
class Widget_Toggle;
}  // namespace Quendal

namespace Tovik {

// A developer screen (502) that shows one actor of a fixed table of twenty
// and steps through its animations: forward (0), back (1) or again (6),
// once or looping (toggle 3), with or without a cross-fade (toggle 4),
// paused and resumed (7); 8 and 9 step through the actors in a ring. The
// camera only converts world sizes to screen sizes.
//
// The first actor stands where the title screen's hero does, at the title's
// scale; every actor loaded by a step is drawn at scale 1, and once a row
// that is not the hero's has been shown the hero's backdrop (502 to 505)
// stays hidden. Rows whose files are missing load an actor without
// animations; the steps then do nothing.
class Screen_AnimationTest : public ZQScreen {
public:
    enum WidgetId {
        W_NEXT_ANIMATION = 0,
        W_PREVIOUS_ANIMATION = 1,
        W_BACK = 2,
        W_MODE = 3,
        W_CROSS_FADE = 4,
        W_NAME = 5,
        W_REPLAY = 6,
        W_PAUSE = 7,
        W_PREVIOUS_ACTOR = 8,
        W_NEXT_ACTOR = 9,
        W_LINES = 501,
        W_FIRST_HERO_ONLY = 502,
        W_LAST_HERO_ONLY = 505,
    };

    struct ActorFiles {
        const char* skeleton;
        const char* animations;
    };
    static constexpr unsigned kActorCount = 20;
    static const ActorFiles SKELETON_ACTORS[kActorCount];
    static constexpr const char* kLayout = "/Tovik/Data/SN_AnimationTest.xml";
    static constexpr int kMusicGroup = 2;
    static constexpr int kActorLayer = 9;

    Screen_AnimationTest();
    ~Screen_AnimationTest() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    void handleEvent(int id, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;

    // The row before and after a row, round the ring.
    static unsigned previousRow(unsigned row) { return row == 0 ? kActorCount - 1 : row - 1; }
    static unsigned nextRow(unsigned row) { return row + 1 >= kActorCount ? 0 : row + 1; }

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    Quendal::SkeletonActor* _createActor(unsigned row);
    void _reloadCurrentActor();
    void _resetForStepping();
    void _step(bool forward);
    Quendal::Vector2 _titlePlacement() const;
    static Quendal::Vector2 _centrePlacement();

    Quendal::Camera* mCamera = nullptr;
    Quendal::CameraController* mCameraController = nullptr;
    Quendal::Widget_Label* mNameLabel = nullptr;
    Quendal::Widget_Toggle* mModeToggle = nullptr;
    Quendal::Widget_Toggle* mCrossFadeToggle = nullptr;
    Quendal::SkeletonActor* mActor = nullptr;
    unsigned mCurrentActor = 0;
};

}  // namespace Tovik
