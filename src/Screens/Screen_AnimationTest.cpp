/*
 * Shows one skeleton actor at a time from a fixed table and lets the buttons walk through its
 * animations. enter() makes the actor before it asks for the layout, because the layout's callback
 * looks up the label and toggles and at once plays a first step on that actor. From then on
 * handleEvent() either moves the actor's test cursor through _step(), replays or pauses the
 * current animation, or swaps the actor through _reloadCurrentActor(). An actor made either way
 * goes through init() and then _resetForStepping(). Drawing puts the actor between two ranges of
 * widget layers.
 */
#include "Screens/Screen_AnimationTest.h"

#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"

#include <set>

namespace Tovik {

using Quendal::Logger;
using Quendal::SkeletonActor;
using Quendal::Vector2;

namespace {

const char* const kScreenAnimationTestTag = "TOVIK";

}  // namespace

// Rows 0 and 1, and 4 and 10, are the same actor twice: the ring has twenty steps.
const Screen_AnimationTest::ActorFiles Screen_AnimationTest::SKELETON_ACTORS[kActorCount] = {
    {"/Tovik/Skeletons/tovik-skel-payoff.skeleton", "/Tovik/Animations/tovik-skel-payoff.xml"},
    {"/Tovik/Skeletons/tovik-skel-payoff.skeleton", "/Tovik/Animations/tovik-skel-payoff.xml"},
    {"/Tovik/Skeletons/tovik-skel.skeleton", "/Tovik/Animations/tovik-skel.xml"},
    {"/Tovik/Skeletons/Ferrik.skeleton", "/Tovik/Animations/Ferrik.xml"},
    {"/Tovik/Skeletons/Zorb_IAP.skeleton", "/Tovik/Animations/Zorb_IAP.xml"},
    {"/Tovik/Skeletons/kessick.skeleton", "/Tovik/Animations/kessick.xml"},
    {"/Tovik/Skeletons/locksmith.skeleton", "/Tovik/Animations/locksmith.xml"},
    {"/Tovik/Skeletons/Zorb.skeleton", "/Tovik/Animations/Zorb.xml"},
    {"/Tovik/Skeletons/zorb_puffney.skeleton", "/Tovik/Animations/zorb_puffney.xml"},
    {"/Tovik/Skeletons/puffney.skeleton", "/Tovik/Animations/puffney.xml"},
    {"/Tovik/Skeletons/Zorb_IAP.skeleton", "/Tovik/Animations/Zorb_IAP.xml"},
    {"/Tovik/Skeletons/radio.skeleton", "/Tovik/Animations/radio.xml"},
    {"/Tovik/Skeletons/doll_interacts.skeleton", "/Tovik/Animations/doll_interacts.xml"},
    {"/Tovik/Skeletons/radio_interacts.skeleton", "/Tovik/Animations/radio_interacts.xml"},
    {"/Tovik/Skeletons/sunflower_interacts.skeleton", "/Tovik/Animations/sunflower_interacts.xml"},
    {"/Tovik/Skeletons/lamp_interacts.skeleton", "/Tovik/Animations/lamp_interacts.xml"},
    {"/Tovik/Skeletons/turtle.skeleton", "/Tovik/Animations/turtle.xml"},
    {"/Tovik/Skeletons/snibb.skeleton", "/Tovik/Animations/snibb.xml"},
    {"/Tovik/Skeletons/panda.skeleton", "/Tovik/Animations/panda.xml"},
    {"/Tovik/Skeletons/frog.skeleton", "/Tovik/Animations/frog.xml"},
};

// The camera exists from construction on, so loadPropertyList() can set it without a null check
// and the conversions have one to work with even when the property list names neither key.
Screen_AnimationTest::Screen_AnimationTest()
    : ZQScreen(ST_AnimationTest),
      mCamera(new Quendal::Camera(Vector2(32.0f, 48.0f), Vector2(16.0f, 24.0f))),
      mCameraController(new Quendal::CameraController()) {}

// mActor is already null after exit(), and deleting null does nothing. The controller was handed
// the camera by initCamera(), so it goes first.
Screen_AnimationTest::~Screen_AnimationTest() {
    delete mActor;
    delete mCameraController;
    delete mCamera;
}

void Screen_AnimationTest::loadPropertyList(const Quendal::PropertyList& props) {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    if (const Quendal::Property* size = props.getValueForKey("CameraSize")) {
        // Only the height of CameraSize counts; the width follows from the screen's shape so that
        // nothing is stretched. On a 320 by 480 screen a height of 48 gives a width of 320 / 480 *
        // 48 = 32.
        const float height = size->asVector2().Y;
        mCamera->setSize(Vector2(screen.X / screen.Y * height, height));
    }
    if (const Quendal::Property* position = props.getValueForKey("CameraPos")) {
        mCamera->setPosition(position->asVector2());
    }
    // The controller gets the camera last, with the size and position from the properties already
    // in it.
    mCameraController->initCamera(mCamera);
}

Vector2 Screen_AnimationTest::_titlePlacement() const {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    // On a 320 by 480 screen the base point is (160, 204), a little above the middle. The world
    // offset is converted to screen size before it is added, with its Y negated.
    return Vector2(screen.X * 0.5f, screen.Y * 0.425f) +
           mCamera->worldSizeToScreenSize(Vector2(TK::GRELM_OFFSET.X, -TK::GRELM_OFFSET.Y));
}

Vector2 Screen_AnimationTest::_centrePlacement() {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    return Vector2(screen.X * 0.5f, screen.Y * 0.5f);
}

SkeletonActor* Screen_AnimationTest::_createActor(unsigned row) {
    // The row is not checked here. It comes from mCurrentActor, which starts at 0 and changes only
    // through previousRow() and nextRow(), so it stays within 0 to 19.
    const ActorFiles& files = SKELETON_ACTORS[row];
    auto* actor = new SkeletonActor();
    // The name is built from the row and not from the file, so rows 4 and 10, which share their
    // files, still load as "Actor4" and "Actor10".
    actor->loadSkeletonWithAnimationDescriptions("Actor" + std::to_string(row), files.skeleton, files.animations);
    // Once per file: stepping round the ring would repeat it every lap.
    static std::set<std::string> reported;
    // insert() runs only when the skeleton is missing, and its second value is true only the first
    // time a path goes in. The set is static, so a path reported once stays quiet on later visits
    // to the screen too.
    if (actor->getSkeleton() == nullptr && reported.insert(files.skeleton).second) {
        Logger::printf(kScreenAnimationTestTag, Logger::SEV_ERROR, "animation test: row %u (%s) has no character\n",
                       row, files.skeleton);
    }
    // The caller owns the actor and gets one even when the skeleton is missing, which is why users
    // of getSkeleton() test it for null.
    return actor;
}

// Needs an actor; both callers run it straight after init().
void Screen_AnimationTest::_resetForStepping() {
    mActor->setTestCursor(-1);
    mActor->clearProps();
}

void Screen_AnimationTest::enter() {
    mActor = _createActor(mCurrentActor);
    // Placement and scale are worked out with the camera as it stands now. A later change to the
    // camera does not reach this actor.
    mActor->init(_titlePlacement(), "", mCamera->worldSizeToScreenSize(Vector2(0.18f, 0.18f)), true);
    _resetForStepping();
    Quendal::SoundManager::getInstancePtr()->playMusicFromGroup(kMusicGroup, false);
    _buildUI();
}

void Screen_AnimationTest::exit() {
    delete mActor;
    // The null makes update(), draw() and the button handlers skip the actor if they still run
    // after the exit.
    mActor = nullptr;
}

void Screen_AnimationTest::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_AnimationTest::_finishedLoadingWidgets));
}

void Screen_AnimationTest::_finishedLoadingWidgets(void* result) {
    // Any result but 1 leaves the label and toggles null, and _step() then returns early.
    if (*static_cast<int*>(result) != 1) return;
    mNameLabel = dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(W_NAME));
    mModeToggle = dynamic_cast<Quendal::Widget_Toggle*>(mWidgetMgr->getWidget(W_MODE));
    mCrossFadeToggle = dynamic_cast<Quendal::Widget_Toggle*>(mWidgetMgr->getWidget(W_CROSS_FADE));
    // This has to follow the three lookups above, as _step() needs all of them.
    _step(true);
    if (auto* lines = dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(W_LINES))) {
        lines->setTileAnimation(TK::LINES_TILE_SPEED);
    }
}

void Screen_AnimationTest::update(float dt, bool) {
    if (mActor != nullptr) mActor->update(dt);
    mWidgetMgr->update(dt);
}

void Screen_AnimationTest::draw(int layer) {
    // Layer 0 draws nothing; the whole picture is made in the calls for other layers.
    if (layer == 0) return;
    _setScreenProjection();
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, kActorLayer);
    // Widgets up to layer 9 are flushed before the actor is batched, so they end up behind it. The
    // second batch holds the actor and the widgets from layer 10 up.
    mSpriteBatch.flush();
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (mActor != nullptr) mActor->draw(&mSpriteBatch, true, false);
    mWidgetMgr->drawLayerRange(mSpriteBatch, kActorLayer + 1, -1);
    mSpriteBatch.flush();
}

void Screen_AnimationTest::backKeyPressed() {
    // A second press while the screen is already leaving must not ask for the main menu again.
    if (mClosing) return;
    mClosing = true;
    ScreenSettings::goMainMenu(false, Quendal::PropertyList());
}

// Without the label and both toggles (a layout that failed) the steps do
// nothing: they would have no mode to play in and nowhere to show the name.
void Screen_AnimationTest::_step(bool forward) {
    if (mActor == nullptr || mNameLabel == nullptr || mModeToggle == nullptr || mCrossFadeToggle == nullptr) return;
    // The toggles are read at each step, so a changed setting counts from the next step or replay,
    // not for the animation already running.
    const auto mode = mModeToggle->isOn() ? Quendal::APM_LOOP : Quendal::APM_ONCE;
    mNameLabel->setText(mActor->playNextAnimation(forward, mode, mCrossFadeToggle->isOn()));
}

void Screen_AnimationTest::handleEvent(int id, const Quendal::Widget::WidgetActionRet&, Quendal::Widget*) {
    switch (id) {
        case W_NEXT_ANIMATION: _step(true); break;
        case W_PREVIOUS_ANIMATION: _step(false); break;
        case W_REPLAY:
            // A replay leaves the cursor where it is, so the name on the label still holds and the
            // label is not needed here.
            if (mActor != nullptr && mModeToggle != nullptr && mCrossFadeToggle != nullptr) {
                mActor->_playAnimation(mActor->getTestCursor(), SkeletonActor::AS_SOUND_ON, 0.0f,
                                       mModeToggle->isOn() ? Quendal::APM_LOOP : Quendal::APM_ONCE, -1,
                                       mCrossFadeToggle->isOn());
            }
            break;
        case W_BACK: backKeyPressed(); break;
        case W_PAUSE:
            // A row with missing files has an actor but no skeleton, so both are tested before the
            // animation manager is reached.
            if (mActor != nullptr && mActor->getSkeleton() != nullptr) {
                Quendal::AnimationManager& animations = mActor->getSkeleton()->getAnimationManager();
                if (animations.isCurrentAnimationPlaying()) {
                    animations.pauseCurrentAnimation();
                } else {
                    animations.playCurrentAnimation();
                }
            }
            break;
        case W_PREVIOUS_ACTOR:
            // The ring closes at both ends: from row 0 this goes to row 19, and the next button
            // goes from 19 to 0.
            mCurrentActor = previousRow(mCurrentActor);
            _reloadCurrentActor();
            break;
        case W_NEXT_ACTOR:
            mCurrentActor = nextRow(mCurrentActor);
            _reloadCurrentActor();
            break;
        default: break;
    }
}

void Screen_AnimationTest::_reloadCurrentActor() {
    delete mActor;
    mActor = _createActor(mCurrentActor);
    Vector2 at = _titlePlacement();
    // Rows 0 to 2 have this text in their path and keep the title placement; the other rows are
    // centred.
    if (!Quendal::StringHelper::stringContains(SKELETON_ACTORS[mCurrentActor].skeleton, "tovik-skel")) {
        // The hero's backdrop stays hidden from here on, also back at the hero's rows.
        for (int id = W_FIRST_HERO_ONLY; id <= W_LAST_HERO_ONLY; ++id) {
            if (Quendal::Widget* widget = mWidgetMgr->getWidget(id)) widget->mVisible = false;
        }
        at = _centrePlacement();
    }
    mActor->init(at, "", Vector2(1.0f, 1.0f), true);
    _resetForStepping();
    // The skeleton's layer matches the gap that draw() leaves between its two widget ranges.
    if (mActor->getSkeleton() != nullptr) mActor->getSkeleton()->setLayer(kActorLayer);
}

}  // namespace Tovik
