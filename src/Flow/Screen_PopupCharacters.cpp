// The results popup's characters: which ones a storyline shows, where they
// hang, how they react to taps and to their own animations, and the bonus
// villain drawn into its own buffer with the balloon and its string.

#include "Flow/Screen_Popup.h"

#include "Animation/Animation.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/SeaweedStrand.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"

#include <cmath>
#include <cstdlib>

namespace Tovik {

using Quendal::AnimationCallbackParameters;
using Quendal::CharacterManager;
using Quendal::Logger;
using Quendal::SkeletonActor;
using Quendal::Vector2;
using Quendal::Widget;

namespace {

const char* const kScreenPopupCharactersTag = "Screen_Popup";
const char* const kStringBone = "ikBoneName123";
// The villain's buffer: 4 bits a channel, alpha kept for the panel behind.
const Quendal::TextureInMemoryColorspace kBufferColourSpace = Quendal::TIMC_R4G4B4A4;

// The popup's address is the key of its listeners, so two popups alive at once register under
// different keys on a character they share.
unsigned long keyOf(const Screen_Popup* popup) { return reinterpret_cast<unsigned long>(popup); }

// Gives null both for missing parameters and for an event without an animation, so callbacks that
// pass this one test can read the animation's name directly.
const AnimationCallbackParameters* eventOf(void* parameters) {
    const auto* event = static_cast<const AnimationCallbackParameters*>(parameters);
    return event != nullptr && event->animation != nullptr ? event : nullptr;
}

// The event's animation is the one named, by armature name or by the actor
// name the character's list gives it.
bool isAnimation(const SkeletonActor* actor, const AnimationCallbackParameters& event, const char* name) {
    // The armature name is compared first because it needs no actor. The lookup through the
    // actor's list runs when that fails and is skipped for a null actor.
    const std::string& armature = event.animation->getName();
    if (armature == name) return true;
    return actor != nullptr && actor->getAnimationNameForArmatureAnimationName(armature) == name;
}

// Screen diagonal over design diagonal: how much larger characters are drawn
// on a larger screen.
float diagonalRatio() {
    // A design of 320 by 480 on a screen of 640 by 960 has diagonals of about 577 and 1154, which
    // gives 2. An unset design resolution gives 1, so nothing is divided by zero.
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    const Vector2 design = Quendal::ScreenCoord::sDesignRes;
    const float designDiagonal = std::sqrt(design.X * design.X + design.Y * design.Y);
    if (designDiagonal <= 0.0f) return 1.0f;
    return std::sqrt(screen.X * screen.X + screen.Y * screen.Y) / designDiagonal;
}

// A missing actor or skeleton yields an empty registration instead of a failure. This lets
// _buildCharacters pass on whatever it obtained without testing it first.
Quendal::Registration listenTo(SkeletonActor* actor, Screen_Popup* popup,
                               Quendal::MemberCallback<Screen_Popup>::Method method) {
    if (actor == nullptr || actor->getSkeleton() == nullptr) return Quendal::Registration();
    return actor->getSkeleton()->getAnimationManager().listen(keyOf(popup), Quendal::makeCallback(popup, method));
}

}  // namespace

// Chooses the characters from the storyline and the bonus flag before any widget is needed;
// _placeCharacters and _setupBonusCharacters position them against the layout later. A pointer
// left null here means the character is absent, and the update, draw and tap code checks for that.
// A storyline other than 1000, 1001 and 1002 gets no characters, bonus or not.
void Screen_Popup::_buildCharacters() {
    CharacterManager* characters = CharacterManager::getInstancePtr();
    const int story = GameSettings::currentStoryline;
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    // Reused when the manager holds one, else made, loaded and posed once.
    auto obtain = [&](int id, const char* name, const std::string& skeleton, const std::string& list) {
        SkeletonActor* actor = characters->getSkeletonActorWithID(id);
        if (actor != nullptr) return actor;
        actor = characters->createSkeletonActorWithID(id);
        // Null is a valid result of this helper: listenTo and the later placing and drawing steps
        // accept it.
        if (actor == nullptr) return actor;
        actor->loadSkeletonWithAnimationDescriptions(name, skeleton, list);
        actor->update(0.0f);
        return actor;
    };
    const bool ownStory = story == 1000 || story == 1001 || story == 1002;
    if (mIsBonus && ownStory) {
        // The bonus pair is scaled by width alone: a screen 640 wide over a design 320 wide gives
        // 2. A design width of zero falls back to 1.
        const float scale = Quendal::ScreenCoord::sDesignRes.X > 0.0f ? screen.X / Quendal::ScreenCoord::sDesignRes.X
                                                                       : 1.0f;
        // The popup owns the villain and the balloon, so they are created afresh here instead of
        // being looked up by id in the character manager.
        mZorbPopupActor = std::make_unique<SkeletonActor>();
        mZorbPopupActor->loadSkeletonWithAnimationDescriptions("ZORB_POPUP", "/Tovik/Skeletons/zorb_puffney.skeleton",
                                                               "/Tovik/Animations/zorb_puffney.xml");
        // This position is provisional. _setupBonusCharacters moves the villain into the space of
        // widget 190 when the layout has that widget.
        mZorbPopupActor->init(Vector2(0.5f * screen.X, 0.775f * screen.Y), "", Vector2(scale, scale), true);
        mPuffneyActor = std::make_unique<SkeletonActor>();
        mPuffneyActor->loadSkeletonWithAnimationDescriptions("Puffney", "/Tovik/Skeletons/puffney.skeleton",
                                                             "/Tovik/Animations/puffney.xml");
        mPuffneyActor->init(Vector2(0.5f * screen.X, 0.45f * screen.Y), "", Vector2(scale, scale), true);
        Quendal::Skeleton* balloon = mPuffneyActor->getSkeleton();
        // The bone comes from the balloon's own skeleton, so its pointer is of use only while
        // mPuffneyActor exists. Without a skeleton or this bone no string is made, and the balloon
        // is updated and drawn alone.
        mBalloonStringBone = balloon != nullptr ? balloon->getBone(kStringBone) : nullptr;
        if (mBalloonStringBone != nullptr) {
            mBalloonString = std::make_unique<SeaweedStrand>();
            // The string is set up at the bone's present position; _updateCharacters hands it the
            // bone's new position every frame so that it stays tied to the balloon.
            mBalloonString->init(3.0f, 0.2f * screen.Y, 20, mBalloonStringBone->getWorldPosition(), 4.0f, 0.0f,
                                 Vector2(0.0f, -1.0f));
            mBalloonString->setTexture(Quendal::TextureManager::getManager()->getTexture("/Tovik/Textures/white.webp"));
            mBalloonString->setGravity(TK::GRAVITY_MAG * 5.0f * Quendal::ScreenCoord::sResConvert.Y);
            mBalloonString->setSwayForce(10.0f);
            mBalloonString->setDamping(0.98f);
        }
    } else if (story == 1000) {
        mTovikActor = obtain(1000, "TOVIK", "/Tovik/Skeletons/tovik-skel.skeleton", "/Tovik/Animations/tovik-skel.xml");
        mTovikListener = listenTo(mTovikActor, this, &Screen_Popup::_animationEventCallback);
    } else if (story == 1001) {
        const std::string skeleton = "/Tovik/Skeletons/" + mEvilAgentName + ".skeleton";
        const std::string list = "/Tovik/Animations/" + mEvilAgentName + ".xml";
        // The name comes from the level file: it may only pick a file among
        // the characters, never reach elsewhere.
        if (!mEvilAgentName.empty() && Quendal::StringHelper::isSafeVirtualPath(skeleton)) {
            mEvilAgentActor = obtain(1003, "EVILAGENT", skeleton, list);
            mCharacterListeners.push_back(
                listenTo(mEvilAgentActor, this, &Screen_Popup::_animationEventCallbackEvilAgent));
        } else {
            // A rejected or empty name costs only the agent: mEvilAgentActor is not set, while the
            // bird and the results character below are still built.
            Logger::printf(kScreenPopupCharactersTag, Logger::SEV_ERROR, "no results agent for the name '%s'\n",
                           mEvilAgentName.c_str());
        }
        mBirdActor = obtain(1004, "BIRD", "/Tovik/Skeletons/bird.skeleton", "/Tovik/Animations/bird.xml");
        mCharacterListeners.push_back(listenTo(mBirdActor, this, &Screen_Popup::_animationEventCallbackBird));
        mResultsActor = obtain(1006, "EVILAGENT", "/Tovik/Skeletons/tovikresults.skeleton",
                               "/Tovik/Animations/tovikresults.xml");
        mCharacterListeners.push_back(
            listenTo(mResultsActor, this, &Screen_Popup::_animationEventCallbackTovikresults));
    } else if (story == 1002) {
        // The agent and the radio act together: both are made anew when
        // either is missing.
        if (characters->getSkeletonActorWithID(1002) == nullptr || characters->getSkeletonActorWithID(1008) == nullptr) {
            // This runs when at least one of the pair is absent, so one of these ids may hold
            // nothing. Dropping a surviving partner makes both obtain calls below load a new
            // actor, and the two begin in the same state.
            characters->removeSkeletonActorWithID(1002);
            characters->removeSkeletonActorWithID(1008);
        }
        mAgentActor = obtain(1002, "Snibb", "/Tovik/Skeletons/snibb.skeleton", "/Tovik/Animations/snibb.xml");
        mRadioActor = obtain(1008, "Radio", "/Tovik/Skeletons/radio_interacts.skeleton",
                             "/Tovik/Animations/radio_interacts.xml");
        // The agent's listener drives the radio through the whole interaction; the radio's own
        // listener just logs.
        mCharacterListeners.push_back(listenTo(mAgentActor, this, &Screen_Popup::_animationEventCallbackAgent));
        mCharacterListeners.push_back(listenTo(mRadioActor, this, &Screen_Popup::_animationEventCallbackEvilObject));
    }
}

// A size of zero or less leaves the present buffer in place. The test has to precede the casts,
// since a negative size would turn into a huge unsigned one.
void Screen_Popup::_setupRenderBuffer(int width, int height) {
    Logger::printf(kScreenPopupCharactersTag, Logger::SEV_DEBUG, "_setupRenderBuffer with x[%d][%d] \n", width, height);
    if (width <= 0 || height <= 0) return;
    mRenderBuffer = Quendal::createRenderTexture2D(unsigned(width), unsigned(height), kBufferColourSpace);
}

void Screen_Popup::_createBonusBuffer() {
    Widget* frame = _widget(190);
    if (frame == nullptr) return;
    // The buffer is measured in pixels, whereas the villain is placed and drawn in widget units. A
    // width of 100.3 at world scale 1 and screenScale 2 makes 200.6, which rounds to 201 instead
    // of being cut to 200.
    const Vector2 size = frame->mBaseSize * frame->getWorldScale() *
                         Quendal::PlatformManager::getInstancePtr()->screenScale;
    _setupRenderBuffer(int(std::lround(size.X)), int(std::lround(size.Y)));
}

// Needs _buildCharacters to have made the villain and the layout to be loaded, as widget 190
// supplies the buffer size and the position. Without the widget there is no buffer to draw the
// villain into, but the animations and listeners are still started. Every call adds listeners to
// mCharacterListeners.
void Screen_Popup::_setupBonusCharacters() {
    if (!mIsBonus || mZorbPopupActor == nullptr) return;
    Widget* frame = _widget(190);
    if (frame != nullptr) {
        _createBonusBuffer();
        if (Quendal::Skeleton* villain = mZorbPopupActor->getSkeleton()) {
            // The size is set outright while copysign keeps the signs, so a mirrored axis stays
            // mirrored. With a diagonal ratio of 2, a scale of (1, -1) becomes (1.7, -1.7), and
            // running this again would not enlarge it further.
            const float magnitude = 0.85f * diagonalRatio();
            const Vector2 scale = villain->getLocalScale();
            villain->setLocalScale(Vector2(std::copysign(magnitude, scale.X), std::copysign(magnitude, scale.Y)));
        }
        // The villain stands in the widget's own coordinates because _drawBonusCharacters projects
        // exactly this size onto the buffer. For a widget of 200 by 300 the position is (138,
        // 7.5).
        const Vector2 scaled = frame->getSize();
        mZorbPopupActor->setPosition(Vector2(0.69f * scaled.X, 0.025f * scaled.Y));
    }
    mCharacterListeners.push_back(listenTo(mZorbPopupActor.get(), this, &Screen_Popup::_animationEventCallbackZorb));
    mZorbPopupActor->playAnimation("BALLOON_IDLE", 0.0f, Quendal::APM_LOOP, -1, true);
    // Starts the countdown after which _updateCharacters breaks the idle loop with one random
    // balloon animation.
    mBalloonIdleTimer = 1.25f;
    if (mPuffneyActor != nullptr) {
        mCharacterListeners.push_back(
            listenTo(mPuffneyActor.get(), this, &Screen_Popup::_animationEventCallbackPuffney));
        mPuffneyActor->playAnimation("puffney_idle", 0.0f, Quendal::APM_LOOP, -1, true);
    }
}

// Requires the loaded layout, since each character is hung on an anchor widget. Those that
// _updateCharacters moves along with their widgets only need a start here, while the bird and the
// results character get their final position.
void Screen_Popup::_placeCharacters() {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    const float ratio = diagonalRatio();
    // Returns the anchor only when both actor and anchor exist, so a result other than null tells
    // the caller that the actor may be used without another check.
    auto place = [&](SkeletonActor* actor, int anchorId, const char* scene, float factor) -> Widget* {
        Widget* anchor = _widget(anchorId);
        if (actor == nullptr || anchor == nullptr) return nullptr;
        actor->init(Vector2(anchor->getLocalPosition().X, -0.5f * screen.Y), scene, Vector2(1.0f, -1.0f), true);
        actor->setAngle(0.0f);
        if (Quendal::Skeleton* skeleton = actor->getSkeleton()) {
            // Multiplies the scale the skeleton has after init and so preserves its signs. A ratio
            // of 2 with a factor of 0.75 makes the character 1.5 times as large.
            skeleton->setLocalScale(skeleton->getLocalScale() * (ratio * factor));
        }
        return anchor;
    };
    if (place(mTovikActor, 30, "GeneralLevel", 0.75f) != nullptr) {
        mTovikActor->playAnimation(mTovikHeadUp ? "TubeFallHeadUp" : "TubeFallHeadDown", 0.0f, Quendal::APM_LOOP, -1,
                                   false);
    }
    if (place(mEvilAgentActor, 30, "", 1.0f) != nullptr) {
        mEvilAgentActor->playAnimationFromGroup("Idle", Quendal::APM_ONCE, 1, true);
    }
    // Both partners start at widget 35. While the actors follow their widgets, _updateCharacters
    // moves the radio over to widget 36.
    for (SkeletonActor* actor : {mAgentActor, mRadioActor}) {
        if (place(actor, 35, "LevelResults", 0.5f) != nullptr) {
            actor->playAnimationFromGroup("TubeInteractIdle", Quendal::APM_LOOP, -1, true);
        }
    }
    if (Widget* anchor = place(mBirdActor, 31, "", 1.0f)) {
        mBirdActor->playAnimationFromGroup("Idle", Quendal::APM_LOOP, -1, true);
        // _updateCharacters does not move the bird, so its height must be set here; otherwise it
        // would stay at the start height that place gave it.
        mBirdActor->setPosition(anchor->getLocalPosition());
    }
    if (Widget* anchor = place(mResultsActor, 33, "", 0.75f)) {
        mResultsActor->playAnimationFromGroup("Idle", Quendal::APM_LOOP, -1, true);
        Vector2 at = anchor->getLocalPosition();
        // The tall phone screen leaves room above the panel.
        if (screen.Y > 0.0f && std::fabs(screen.X / screen.Y - 320.0f / 568.0f) < 0.001f) {
            // The tolerance of 0.001 is tight around 0.5634: 640 by 1136 matches, as does 1080 by
            // 1920 at 0.5625, but 750 by 1334 at 0.5622 does not. On a height of 1136 the shift is
            // 312.4, and the character is also made a tenth shorter.
            at.Y -= 0.275f * screen.Y;
            if (Quendal::Skeleton* skeleton = mResultsActor->getSkeleton()) {
                const Vector2 scale = skeleton->getLocalScale();
                skeleton->setLocalScale(Vector2(scale.X, scale.Y * 0.9f));
            }
        }
        mResultsActor->setPosition(at);
    }
    if (mEvilAgentMode) mDriftWidget = _widget(34);
}

// Runs once per frame and advances the animations, then the positions that depend on widgets. An
// actor goes on animating while mActorsFollowWidgets is off; it just stops being moved.
void Screen_Popup::_updateCharacters(float dt) {
    auto follow = [&](SkeletonActor* actor, int anchorId) {
        if (actor == nullptr) return;
        actor->update(dt);
        if (!mActorsFollowWidgets) return;
        if (Widget* anchor = _widget(anchorId)) actor->setPosition(anchor->getLocalPosition());
    };
    follow(mTovikActor, 30);
    if (mZorbPopupActor != nullptr) {
        mZorbPopupActor->update(dt);
        // Fires a single time: the timer must have been started by _setupBonusCharacters, and
        // mBalloonIdleDone prevents a second run.
        if (!mBalloonIdleDone && mBalloonIdleTimer > 0.0f) {
            mBalloonIdleTimer -= dt;
            if (mBalloonIdleTimer <= 0.0f) {
                mBalloonIdleDone = true;
                // The remainder plus one picks a number from 1 to 10; a random value of 27 gives
                // BALLOON_8. When that animation finishes, _animationEventCallbackZorb returns the
                // villain to its idle loop.
                mZorbPopupActor->playAnimation("BALLOON_" + std::to_string(std::rand() % 10 + 1), 0.0f,
                                               Quendal::APM_ONCE, 1, true);
            }
        }
    }
    follow(mAgentActor, 35);
    follow(mRadioActor, 36);
    if (mPuffneyActor != nullptr) {
        mPuffneyActor->update(dt);
        // The balloon follows widget 30 even when mActorsFollowWidgets is off, unlike the
        // characters handled by follow.
        if (Widget* anchor = _widget(30)) mPuffneyActor->setPosition(anchor->getLocalPosition());
        if (mBalloonString != nullptr && mBalloonStringBone != nullptr) {
            // The bone is read after the balloon's update, so the string's end takes this frame's
            // pose and not the last one.
            mBalloonString->setBottomPosition(mBalloonStringBone->getWorldPosition());
            // Every pass gets the full dt, so a frame of 0.016 hands the string 0.048 in total.
            // Changing the number of passes changes how fast it moves, not just how smoothly.
            for (int i = 0; i < 3; ++i) mBalloonString->update(dt);
        }
    }
    follow(mEvilAgentActor, 30);
    // The bird and the results character animate in place, where _placeCharacters put them.
    if (mBirdActor != nullptr) mBirdActor->update(dt);
    if (mResultsActor != nullptr) mResultsActor->update(dt);
}

// Draws into the batch as it stands, without starting or flushing it as _drawBonusCharacters does.
// The four actors tied to widgets are left out while mActorsFollowWidgets is off; the bird and the
// results character are drawn regardless.
void Screen_Popup::_drawCharacters() {
    if (mActorsFollowWidgets) {
        for (SkeletonActor* actor : {mTovikActor, mEvilAgentActor, mRadioActor, mAgentActor}) {
            if (actor != nullptr) actor->draw(&mSpriteBatch, true, true);
        }
    }
    for (SkeletonActor* actor : {mBirdActor, mResultsActor}) {
        if (actor != nullptr) actor->draw(&mSpriteBatch, true, true);
    }
}

// Works in two passes: the villain goes into the buffer and the buffer onto widget 190, then the
// balloon and its string go straight to the screen. It starts and flushes its own batches, so it
// does not belong inside a batch that is still being filled.
void Screen_Popup::_drawBonusCharacters() {
    if (!mIsBonus) return;
    Widget* frame = _widget(190);
    if (mRenderBuffer && mZorbPopupActor != nullptr && frame != nullptr) {
        mRenderBuffer->bind();
        mRenderBuffer->setViewport();
        // Clearing to zero alpha leaves the area around the villain transparent, so the panel
        // shows through when the buffer is drawn.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const Vector2 size = frame->getSize();
        // Maps the widget's size, not the pixel size, onto the whole buffer. This matches the
        // units in which _setupBonusCharacters positioned the villain.
        _setProjectionOver(size);
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        mZorbPopupActor->draw(&mSpriteBatch, true, true);
        // The batch must be flushed while the buffer is still bound, or the villain's quads would
        // end up on the screen instead.
        mSpriteBatch.flush();
        mRenderBuffer->unbind();
        // The projection over the widget would distort everything drawn afterwards, so the
        // screen's is restored before the quad is placed at the widget's world position.
        _setScreenProjection();
        const auto buffer = Quendal::static_pointer_cast<Quendal::Texture>(mRenderBuffer);
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        mSpriteBatch.drawQuad(10, buffer, frame->getWorldPosition(), 0.0f, size, Quendal::Color::White);
        mSpriteBatch.flush();
    }
    // This pass does not depend on the buffer, so the balloon still appears when widget 190 or the
    // villain is absent.
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (mPuffneyActor != nullptr) mPuffneyActor->draw(&mSpriteBatch, true, true);
    if (mBalloonString != nullptr) mBalloonString->draw(&mSpriteBatch);
    mSpriteBatch.flush();
}

// Returns true when the tap started a reaction. mCharacterTapped then blocks further taps until
// the character's callback clears it, and taps are also refused once the popup is returning to the
// play screen.
bool Screen_Popup::_tapCharacter(int widgetId) {
    if (mReturnToGameScreen || mCharacterTapped) return false;
    SkeletonActor* actor = nullptr;
    std::string group;
    // Widget 30 is shared by the hero, the balloon and the evil agent, and the first one present
    // takes the tap.
    if (widgetId == 30) {
        if (mTovikActor != nullptr) {
            actor = mTovikActor;
            group = mTovikHeadUp ? "TapTubeHeadUp" : "TapTubeHeadDown";
        } else if (mIsBonus && mPuffneyActor != nullptr) {
            actor = mPuffneyActor.get();
            group = "Tap";
        } else if (mEvilAgentActor != nullptr) {
            actor = mEvilAgentActor;
            group = "Tap";
        }
    } else if ((widgetId == 35 || widgetId == 36) && mAgentActor != nullptr && mRadioActor != nullptr) {
        // Just the agent is started, because its callback makes the radio play the same animation.
        // Both must exist for the tap to count.
        actor = mAgentActor;
        group = "TubeInteractIn";
    }
    if (actor == nullptr) return false;
    mCharacterTapped = true;
    actor->playAnimationFromGroup(group, Quendal::APM_ONCE, 1, false);
    return true;
}

// Skeletons named A and B give TubeInteractAB, the group for that particular pairing. If either
// skeleton or its name is missing the result is empty.
std::string Screen_Popup::_getCurrentInteractAnimationName() const {
    const Quendal::Skeleton* agent = mAgentActor != nullptr ? mAgentActor->getSkeleton() : nullptr;
    const Quendal::Skeleton* radio = mRadioActor != nullptr ? mRadioActor->getSkeleton() : nullptr;
    const std::string agentName = agent != nullptr ? agent->getName() : "";
    const std::string radioName = radio != nullptr ? radio->getName() : "";
    if (agentName.empty() || radioName.empty()) return "";
    return "TubeInteract" + agentName + radioName;
}

void Screen_Popup::_animationEventCallback(void* parameters) {
    const AnimationCallbackParameters* event = eventOf(parameters);
    if (event == nullptr || mTovikActor == nullptr) return;
    const std::string& name = event->animation->getName();
    if (event->event == Quendal::AET_BEGAN) {
        // The flag changes when the flip begins, so by the time it finishes the code below already
        // picks the loop for the new orientation.
        if (name == "tube_tap_flipover") mTovikHeadUp = false;
        if (name == "tube_tap_flipback") mTovikHeadUp = true;
    } else if (event->event == Quendal::AET_FINISHED) {
        mCharacterTapped = false;
        // Once the popup is returning to the play screen, the hero goes into the head-down loop
        // whatever mTovikHeadUp says.
        const bool down = !mTovikHeadUp || mReturnToGameScreen;
        mTovikActor->playAnimation(down ? "TubeFallHeadDown" : "TubeFallHeadUp", 0.0f, Quendal::APM_LOOP, -1, false);
    }
}

// Any finished animation of the agent frees the popup for the next tap; no follow-up is started
// here.
void Screen_Popup::_animationEventCallbackEvilAgent(void* parameters) {
    const AnimationCallbackParameters* event = eventOf(parameters);
    if (event != nullptr && event->event == Quendal::AET_FINISHED) mCharacterTapped = false;
}

void Screen_Popup::_animationEventCallbackPuffney(void* parameters) {
    const AnimationCallbackParameters* event = eventOf(parameters);
    if (event != nullptr && event->event == Quendal::AET_FINISHED) mCharacterTapped = false;
}

void Screen_Popup::_animationEventCallbackBird(void*) {}

void Screen_Popup::_animationEventCallbackTovikresults(void*) {}

void Screen_Popup::_animationEventCallbackZorb(void* parameters) {
    const AnimationCallbackParameters* event = eventOf(parameters);
    if (event == nullptr || mZorbPopupActor == nullptr || event->event != Quendal::AET_FINISHED) return;
    // The test keeps the idle loop from restarting itself when it reports its own end. It uses the
    // armature name, which is in lower case, while playAnimation below takes the name from the
    // actor's list.
    if (event->animation->getName() != "balloon_idle") {
        mZorbPopupActor->playAnimation("BALLOON_IDLE", 0.0f, Quendal::APM_LOOP, -1, false);
    }
}

// Runs the agent and radio scene after a tap. The first fight cloud to finish sets
// mFightCloudRepeated and plays the pairing's own group; the second resets the flag and plays
// TubeInteractOut, whose end allows taps again. Other finished animations change nothing here.
void Screen_Popup::_animationEventCallbackAgent(void* parameters) {
    const AnimationCallbackParameters* event = eventOf(parameters);
    if (event == nullptr || mAgentActor == nullptr) return;
    const std::string& name = event->animation->getName();
    if (event->event == Quendal::AET_BEGAN) {
        Logger::printf(kScreenPopupCharactersTag, Logger::SEV_DEBUG,
                       "Agent callback says we are starting animation [%s], asking evil object to play it too\n",
                       name.c_str());
        if (mRadioActor != nullptr) {
            // The radio is given the actor's list name, not the armature name held in the event.
            // This relies on the agent's current animation already being the new one when the
            // began event arrives.
            mRadioActor->playAnimation(mAgentActor->getCurrentAnimationName(), 0.0f, Quendal::APM_ONCE, 1, true);
        }
        return;
    }
    if (event->event != Quendal::AET_FINISHED) return;
    Logger::printf(kScreenPopupCharactersTag, Logger::SEV_DEBUG, "Agent finished animation [%s]\n", name.c_str());
    if (isAnimation(mAgentActor, *event, "TubeInteractFightCloud")) {
        std::string group = "TubeInteractOut";
        if (!mFightCloudRepeated) {
            mFightCloudRepeated = true;
            group = _getCurrentInteractAnimationName();
        } else {
            mFightCloudRepeated = false;
        }
        Logger::printf(kScreenPopupCharactersTag, Logger::SEV_DEBUG, "Agent playing group [%s]\n", group.c_str());
        mAgentActor->playAnimationFromGroup(group, Quendal::APM_ONCE, 1, true);
    } else if (isAnimation(mAgentActor, *event, "TubeInteractOut")) {
        mCharacterTapped = false;
    }
}

// Follows the radio in the debug log without changing any state, as the agent's callback decides
// what both play.
void Screen_Popup::_animationEventCallbackEvilObject(void* parameters) {
    const AnimationCallbackParameters* event = eventOf(parameters);
    if (event == nullptr) return;
    if (event->event == Quendal::AET_BEGAN) {
        Logger::printf(kScreenPopupCharactersTag, Logger::SEV_DEBUG, "Evil Object callback says we are starting [%s]\n",
                       event->animation->getName().c_str());
    } else if (event->event == Quendal::AET_FINISHED) {
        Logger::printf(kScreenPopupCharactersTag, Logger::SEV_DEBUG, "Evil Object callback says we finished [%s]\n",
                       event->animation->getName().c_str());
    }
}

}  // namespace Tovik
