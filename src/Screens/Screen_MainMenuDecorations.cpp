// The title screen's decorations: the gnome, the seasonal splash, the
// FeskelDay banner with its light and the balloons. Members of the menu,
// kept apart from its navigation.
#include "Screens/Screen_MainMenu.h"

#include "Animation/AnimationTypes.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Sound/SoundManager.h"
#include "Utilities/PlatformManager.h"
#include "Math/Rect.h"

#include <cmath>
#include <cstdlib>

namespace Tovik {

using Quendal::Vector2;
using Quendal::Widget;

namespace {

const int kDeviceTablet = 16384;
const int kDevicePhone = 8192;
// Counted in the same unit as dt, from the first update that finds "down" or "treegnexit" current,
// not from the end of that animation.
const float kGnomeHiddenLength = 1.5f;
const float kBalloonRegrowLength = 1.5f;
const float kGleamInterval = 3.0f;

// By the formula in the header, the result grows with the screen diagonal: factor(0.5f) is 0.5 on
// 320 x 480 and 1.0 on 640 x 960, where the diagonal doubles.
float factor(float s) { return Screen_MainMenu::_screenFactor(s); }

// The splash labels fade through their background's blend colour.
void tint(Widget* widget, const Quendal::Color& color) {
    // The cast gives null both for a null pointer and for a widget that is not a label, so callers
    // may pass the result of getWidget unchecked.
    if (auto* label = dynamic_cast<Quendal::Widget_Label*>(widget)) label->mBGBlendColor = color;
}

Quendal::SoundManager* sounds() { return Quendal::SoundManager::getInstancePtr(); }

}  // namespace

// Scales the fraction by the screen size, then adds the offset unscaled: a fraction of 0.1 on a
// width of 320 gives 32 plus offset.X. The index is not checked, so place must be 0, 1 or 2.
Vector2 Screen_MainMenu::_placeAt(int place) const {
    const Vector2& screen = Quendal::ScreenCoord::sScreenSize;
    const GnomePlace& at = mGnomePositions[place];
    return Vector2(at.fraction.X * screen.X + at.offset.X, at.fraction.Y * screen.Y + at.offset.Y);
}

// The place is not stored but found again by comparing the sprite's position with each computed
// place. The exact float comparison relies on the sprite having been put there through _placeAt
// with the same inputs. A sprite moved in another way, or a changed screen size or mGnomePositions
// entry, gives -1, the same answer as having no gnome.
int Screen_MainMenu::gnomePlace() const {
    if (mGnome == nullptr) return -1;
    const Vector2 position = mGnome->getLocalPosition();
    for (int place = 0; place < 3; ++place) {
        const Vector2 at = _placeAt(place);
        if (at.X == position.X && at.Y == position.Y) return place;
    }
    return -1;
}

// Needs an existing gnome; only the button may be missing. The sprite's own position is what
// gnomePlace reads back later.
void Screen_MainMenu::_placeGnome(int place) {
    const Vector2 at = _placeAt(place);
    mGnome->setLocalPosition(at);
    if (mGnomeButton != nullptr) mGnomeButton->setLocalPosition(at);
}

void Screen_MainMenu::_createGnome() {
    const bool feskel = isTimebasedEvent("FeskelDay");
    // The gnome starts at place 1 on FeskelDay and otherwise at 0 or 1. Place 2 is reached only
    // through _moveGnome.
    const int place = feskel ? 1 : std::rand() % 2;
    mGnome = new Quendal::Sprite("GNOME", _placeAt(place), 0.0f, Vector2(1, 1), 0);
    mGnome->loadAnimationsFromXML(feskel ? "/Tovik/Sprites/gnomeanim_pd.sprite" : "/Tovik/Sprites/gnomeanim.sprite");
    mGnome->setCallback(Quendal::makeCallback(this, &Screen_MainMenu::_gnomeAnimCallback));
    mGnomeButton = mWidgetMgr->getWidget(410);
    if (mGnomeButton == nullptr) return;
    mGnomeButton->setLocalPosition(mGnome->getLocalPosition());
    mGnome->setLayer(mGnomeButton->getLayer());
    // Both stay hidden while the intro slide runs; _updateGnome or _introEnded shows them
    // afterwards.
    mGnome->mVisible = false;
    mGnomeButton->mVisible = false;
    mGnome->setLocalScale(Vector2(factor(0.5f), factor(0.5f)));
    mGnome->playAnimation("gnome");
    // The group number travels as the marker's id: when the animation reaches the marker,
    // _gnomeAnimCallback receives it as markerId and plays that sound group.
    const struct {
        const char* animation;
        float at;
        int group;
    } markers[] = {{"up", 0.0f, 372}, {"down", 0.2f, 373}, {"treegnenter", 0.2f, 375}, {"treegnexit", 0.0f, 374}};
    for (const auto& marker : markers) {
        // The two sprite files need not hold the same animations, so a name the loaded one lacks
        // is passed over.
        if (auto animation = mGnome->getAnimation(marker.animation)) animation->addMarkerEvent(marker.at, marker.group);
    }
}

void Screen_MainMenu::_createFeskelDecorations() {
    if (Widget* banner = mWidgetMgr->getWidget(501)) {
        if (Quendal::PlatformManager::getInstancePtr()->deviceClass == kDevicePhone) {
            banner->setLocalScale(Vector2(factor(1.0f), factor(1.0f)));
        }
        // The banner is visible but starts at colour scale zero; _updateBanner raises it once the
        // intro has ended.
        banner->mColorScale = 0.0f;
        banner->mVisible = true;
    }
    // Widget 502 only lends its position and layer. The light stays hidden until mGleamTimer runs
    // out in _updateBanner.
    if (Widget* anchor = mWidgetMgr->getWidget(502)) {
        mBannerLight = new Quendal::Sprite("BANNER_LIGHT", anchor->getWorldPosition(), 0.0f, Vector2(1, 1), 0);
        mBannerLight->loadAnimationsFromXML("/Tovik/Sprites/lightanimation.sprite");
        mBannerLight->setCallback(Quendal::makeCallback(this, &Screen_MainMenu::_bannerLightAnimCallback));
        mBannerLight->setLayer(anchor->getLayer());
        mBannerLight->setLocalScale(Vector2(factor(0.6f), factor(0.6f)));
        mBannerLight->mVisible = false;
    }
    for (auto& [id, info] : mPopBalloons) {
        Widget* widget = mWidgetMgr->getWidget(id);
        // An entry without a widget in the layout keeps its null sprite, which the other balloon
        // loops test before they touch it.
        if (widget == nullptr) continue;
        info.widget = widget;
        info.sprite = new Quendal::Sprite(info.name, widget->getWorldPosition(), info.angle, Vector2(1, 1), 0);
        info.sprite->loadAnimationsFromXML(info.spriteFile);
        info.sprite->setCallback(Quendal::makeCallback(this, &Screen_MainMenu::_balloonAnimCallback));
        info.sprite->setLayer(widget->getLayer());
        info.sprite->mVisible = false;
        widget->mVisible = false;
        info.sprite->setLocalScale(Vector2(factor(1.0f) * info.scale.X, factor(1.0f) * info.scale.Y));
        info.sprite->playAnimation("blowup");
        mBlowUpSound = true;
    }
    // The flag gathers the whole loop into one sound, however many balloons were made, and plays
    // none if no widget was found.
    if (mBlowUpSound) {
        sounds()->playSoundFromGroup(601, 1.0f, 1.0f);
        mBlowUpSound = false;
    }
}

void Screen_MainMenu::_createSwayingBalloons() {
    for (auto& [id, info] : mSwayBalloons) {
        // An entry that already has its sprite is left alone, so a repeated call does not replace
        // it and lose the owned pointer.
        if (info.sprite != nullptr) continue;
        Widget* widget = mWidgetMgr->getWidget(id);
        if (widget == nullptr) continue;
        info.sprite = new Quendal::Sprite(info.name, widget->getWorldPosition(), 0.0f, Vector2(1, 1), 0);
        info.sprite->loadAnimationsFromXML(info.spriteFile);
        info.sprite->setLayer(widget->getLayer());
        info.sprite->setLocalScale(Vector2(factor(1.0f), factor(1.0f)));
        info.sprite->playAnimation("balloon_sway");
    }
}

void Screen_MainMenu::_createEventSplash() {
    auto* splash = dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(10));
    if (splash == nullptr) return;
    std::string image;
    if (GameSettings::mCurrentEventType == 2) {
        image = "ui_splash_background_feskel_day.webp";
        if (Widget* faucet = mWidgetMgr->getWidget(310)) {
            faucet->mVisible = false;
            faucet->setEnabled(false);
        }
        const bool tablet = Quendal::PlatformManager::getInstancePtr()->deviceClass == kDeviceTablet;
        // mGnomePositions is static, so this new fraction for place 0 outlasts the menu object.
        // _placeAt uses it from the next call on.
        mGnomePositions[0].fraction = tablet ? Vector2(0.15f, 0.7f) : Vector2(0.1f, 0.7f);
    } else {
        image = "SVK_LoadingMain4.webp";
        _showWidget(mWidgetMgr->getWidget(11), false);
    }
    Quendal::Widget_Label* copy =
        ScreenSettings::copyAndFormatLabel(splash, 1000, 0, Vector2(0, 0), "", image, false, false, false);
    if (copy == nullptr) return;
    mWidgetMgr->addWidget(copy, 0);
    splash->mVisible = false;
}

// Gives the faucet button the texture of button 500 for both its normal and highlighted state, so
// pressing it does not bring back the old picture. Nothing changes unless both widgets exist and
// are push buttons.
void Screen_MainMenu::_applyChristmasFaucet() {
    auto* faucet = dynamic_cast<Quendal::Widget_PushButton*>(mWidgetMgr->getWidget(310));
    auto* source = dynamic_cast<Quendal::Widget_PushButton*>(mWidgetMgr->getWidget(500));
    if (faucet == nullptr || source == nullptr) return;
    faucet->mNormalTexture = source->mNormalTexture;
    faucet->_applyTile();
    faucet->mHilightTexture = source->mNormalTexture;
    faucet->_applyTile();
}

// Outside loading, this creates the event splash or keeps it at splash 10's position. During
// loading, the first call only creates it, and later calls set the blend from the load progress.
void Screen_MainMenu::_seasonalSplash(bool loading) {
    Widget* splash = mWidgetMgr->getWidget(10);
    Widget* eventSplash = mWidgetMgr->getWidget(1000);
    if (!loading) {
        if (eventSplash == nullptr) {
            _createEventSplash();
        } else if (splash != nullptr) {
            eventSplash->setLocalPosition(splash->getLocalPosition());
        }
        if (GameSettings::mCurrentEventType == 1) _applyChristmasFaucet();
        return;
    }
    if (eventSplash == nullptr) {
        _createEventSplash();
        return;
    }
    // A mark of zero counts as a finished fade, which also avoids dividing by zero.
    const float p = mBalloonMark > 0 ? static_cast<float>(mLoadProgress) / static_cast<float>(mBalloonMark) : 1.0f;
    if (p < 1.0f) {
        // The two alphas run in opposite directions and are cut to whole numbers. With progress 3
        // and mark 4, p is 0.75, so a is 63 and b is 191.
        const int a = p <= 0.0f ? 255 : static_cast<int>(255.0f - 255.0f * p);
        const int b = static_cast<int>(255.0f * p);
        tint(splash, Quendal::Color(a, a, a, a));
        tint(eventSplash, Quendal::Color(b, b, b, b));
    } else if (p == 1.0f) {
        _showWidget(splash, false);
        tint(eventSplash, Quendal::Color::White);
        if (GameSettings::mCurrentEventType == 1) {
            _showWidget(mWidgetMgr->getWidget(11), false);
            _applyChristmasFaucet();
        }
    }
}

void Screen_MainMenu::_updateGnome(float dt) {
    if (mGnome == nullptr) return;
    mGnome->update(dt);
    // Read after the update, because the update can change the animation. Both tests below use
    // this one name, and they share mGnomeShowTimer, which is why each resets it when it fires.
    const std::string name = _animationOf(mGnome);
    if (mGnomeButton == nullptr) return;
    if (!_introRunning() && name == "gnome") {
        mGnomeShowTimer += dt;
        if (mGnomeShowTimer > 0.1f) {
            mGnome->mVisible = true;
            mGnomeButton->mVisible = true;
            mGnomeShowTimer = 0.0f;
        }
    }
    if (name == "down" || name == "treegnexit") {
        mGnomeShowTimer += dt;
        if (mGnomeShowTimer > kGnomeHiddenLength) {
            mGnome->mVisible = true;
            mGnomeButton->mVisible = true;
            // By now _gnomeAnimCallback has normally moved the gnome, so gnomePlace gives the new
            // place, and place 2 has its own entrance.
            mGnome->playAnimation(gnomePlace() == 2 ? "treegnenter" : "up");
            mGnomeShowTimer = 0.0f;
        }
    }
    if (auto animation = mGnome->getCurrentAnimation()) {
        Vector2 position;
        float angle = 0.0f;
        Vector2 size;
        Quendal::Rect uv;
        // Projects the current frame to get where and how large it is drawn, so that the button's
        // touch area follows the picture. Only the button takes the result; the sprite keeps its
        // own position, which gnomePlace depends on.
        animation->projectCurrentFrame(mGnome->getLocalPosition(), mGnome->getLocalAngle(), mGnome->getLocalScale(),
                                       position, angle, size, uv, true);
        mGnomeButton->setLocalPosition(position);
        mGnomeButton->setBaseSize(size);
    }
}

void Screen_MainMenu::_updateBanner(float dt) {
    if (isTimebasedEvent("FeskelDay") && !_introRunning()) {
        Widget* banner = mWidgetMgr->getWidget(501);
        // The step is per call and ignores dt, so the banner reaches full strength after about
        // five frames whatever their length.
        if (banner != nullptr && banner->mColorScale < 1.0f) banner->mColorScale += 0.2f;
    }
    if (mBannerLight == nullptr) return;
    mBannerLight->update(dt);
    // Zero means that the light is playing or waiting for its stop event. The timer therefore
    // cannot restart the gleam until _bannerLightAnimCallback sets it again.
    if (mGleamTimer > 0.0f) {
        mGleamTimer -= dt;
        if (mGleamTimer <= 0.0f) {
            mGleamTimer = 0.0f;
            mBannerLight->mVisible = true;
            mBannerLight->playAnimation("gleam");
        }
    }
}

void Screen_MainMenu::_updatePopBalloons(float dt) {
    for (auto& [id, info] : mPopBalloons) {
        if (info.sprite == nullptr) continue;
        info.sprite->update(dt);
        if (!_introRunning()) {
            info.sprite->mVisible = true;
            _showWidget(info.widget, true);
        }
        // A running timer means the balloon has popped; _balloonAnimCallback started it. Zero
        // means nothing is due, so a balloon regrows once for each pop.
        if (info.regrowTimer > 0.0f) {
            info.regrowTimer -= dt;
            if (info.regrowTimer <= 0.0f) {
                info.regrowTimer = 0.0f;
                sounds()->playSoundFromGroup(601, 1.0f, 1.0f);
                info.sprite->playAnimation("blowup");
            }
        }
    }
}

// Replays the entrances now that the slide is over, since those started at creation ran while the
// sprites were hidden. The balloons again share one sound.
void Screen_MainMenu::_introEnded() {
    if (mGnome != nullptr && mGnomeButton != nullptr) {
        mGnome->playAnimation("up");
        mGnome->mVisible = true;
        mGnomeButton->mVisible = true;
    }
    bool grew = false;
    for (auto& [id, info] : mPopBalloons) {
        if (info.sprite == nullptr) continue;
        info.sprite->playAnimation("blowup");
        info.sprite->mVisible = true;
        _showWidget(info.widget, true);
        grew = true;
    }
    if (grew) sounds()->playSoundFromGroup(601, 1.0f, 1.0f);
}

void Screen_MainMenu::_gnomeAnimCallback(void* params) {
    const auto* event = static_cast<const Quendal::SpriteCallbackParameters*>(params);
    if (event == nullptr) return;
    if (event->event == Quendal::SpriteAnimation::EVENT_MARKER) {
        sounds()->playSoundFromGroup(event->markerId, 1.0f, 1.0f);
        return;
    }
    if (event->event != Quendal::SpriteAnimation::EVENT_STOPPED) return;
    const std::string name = _animationOf(mGnome);
    if (name != "down" && name != "treegnexit") return;
    // Hidden before the move, so the jump to the next place is not seen. _updateGnome brings the
    // gnome back when its timer runs out.
    mGnome->mVisible = false;
    _showWidget(mGnomeButton, false);
    _moveGnome();
}

void Screen_MainMenu::_moveGnome() {
    const int from = gnomePlace();
    if (isTimebasedEvent("Christmas")) {
        // At Christmas the gnome swaps between places 0 and 1; from any other position it goes to
        // 0.
        _placeGnome(from == 0 ? 1 : 0);
        return;
    }
    if (isTimebasedEvent("FeskelDay")) {
        // Only place 0 is tilted on FeskelDay, so the angle is cleared before each move and set
        // again in the branches that lead there.
        mGnome->setLocalAngle(0.0f);
        if (mGnomeButton != nullptr) mGnome->setLayer(mGnomeButton->getLayer());
        if (from == 0) {
            _placeGnome(std::rand() % 2 + 1);
        } else if (from == 1) {
            // Of the remainders 0, 1 and 2, two lead to place 2 and one to place 0, so the gnome
            // goes to 2 about twice as often.
            if (std::rand() % 3 != 0) {
                _placeGnome(2);
            } else {
                mGnome->setLocalAngle(-0.5f);
                _placeGnome(0);
            }
        } else if (std::rand() % 2 == 1) {
            _placeGnome(1);
        } else {
            mGnome->setLocalAngle(-0.5f);
            _placeGnome(0);
        }
        return;
    }
    if (from == 0) {
        _placeGnome(std::rand() % 2 + 1);
    } else if (from == 1) {
        _placeGnome(std::rand() % 3 != 0 ? 2 : 0);
    } else {
        // Also taken when gnomePlace gave -1, so an unrecognised position leads back to place 0 or
        // 1. From a known place the gnome never stays where it was.
        _placeGnome(std::rand() % 2);
    }
}

void Screen_MainMenu::_balloonAnimCallback(void* params) {
    const auto* event = static_cast<const Quendal::SpriteCallbackParameters*>(params);
    if (event == nullptr || event->event != Quendal::SpriteAnimation::EVENT_STOPPED) return;
    // One callback serves all the balloons, so each is judged by its current animation. A grown
    // balloon goes on to its idle animation, while a popped one waits 1.5 before
    // _updatePopBalloons grows it again.
    for (auto& [id, info] : mPopBalloons) {
        if (info.sprite == nullptr) continue;
        const std::string name = _animationOf(info.sprite);
        if (name == "blowup") {
            info.sprite->playAnimation("regular_idle");
        } else if (name == "pop") {
            info.regrowTimer = kBalloonRegrowLength;
        }
    }
}

void Screen_MainMenu::_bannerLightAnimCallback(void* params) {
    const auto* event = static_cast<const Quendal::SpriteCallbackParameters*>(params);
    if (event == nullptr || event->event != Quendal::SpriteAnimation::EVENT_STOPPED || mBannerLight == nullptr) return;
    // Starting the wait here, at the end of the gleam, makes the interval the dark time between
    // two gleams.
    mGleamTimer = kGleamInterval;
    mBannerLight->mVisible = false;
}

}  // namespace Tovik
