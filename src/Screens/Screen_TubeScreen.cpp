/*
 * Builds a vertical tube around a page's content with a door at its foot, and leads on once the
 * door has opened. _finalizeWidgets() works on a loaded layout: it measures the content, clones
 * one segment label down its height and sets the door below. Sprites then stand in for the two
 * door widgets, and draw() slips them between the widget layers. _openDoor() starts the opening
 * animation, whose end reaches _spriteAnimationEventCallback() and from there _nextScreen().
 */
#include "Screens/Screen_TubeScreen.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/Texture.h"
#include "Math/AABB.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Tovik {

using Quendal::Logger;
using Quendal::ScreenCoord;
using Quendal::Sprite;
using Quendal::Vector2;
using Quendal::Widget;

namespace {

const char* const kScreenTubeScreenTag = "SVK";
const char* const kEmitterPath = "/Tovik/Emitters/Objects/Particlotrons/holiday_confetti.emitter";
const int kTemplateSegment = 10;
const int kNextSegment = 11;
// Clone i gets id 12 + i and the door holds 30, so the ids stay apart for up to 18 clones.
const int kFirstClone = 12;
const int kDoor = 30;
const int kDoorFrame = 31;
const int kFirstContent = 33;
const int kStoryZorb = 1001;

}  // namespace

Screen_TubeScreen::Screen_TubeScreen(ScreenTypes id) : ZQScreen(id) {}

// "a/b.png" gives "b.png"; a path without a slash comes back whole.
std::string Screen_TubeScreen::_fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The sprites and the emitter are owned here, and deleting a null one does nothing.
// mDoorFrameWidget is borrowed from the widget manager and so is not deleted.
Screen_TubeScreen::~Screen_TubeScreen() {
    delete mDoorSprite;
    delete mDoorFrameSprite;
    delete mHolidayEmitter;
}

void Screen_TubeScreen::loadPropertyList(const Quendal::PropertyList& /*properties*/) {}

void Screen_TubeScreen::enter() {
    if (!isTimebasedEvent("FeskelDay")) return;
    _createHolidayEmitter(Vector2(ScreenCoord::sScreenSize.X * 0.5f, 1.0f), 1.0f);
}

// Replaces an earlier emitter, so it can be called again with another zone or scale. The zone is
// added after loading, on top of what the emitter file brings.
void Screen_TubeScreen::_createHolidayEmitter(const Vector2& zoneRect, float scale) {
    delete mHolidayEmitter;
    // Capacity 0: the emitter file sizes the particle set.
    mHolidayEmitter = new Quendal::ParticleEmitter(0);
    mHolidayEmitter->loadFromXML(kEmitterPath, Quendal::SharedPtr<Quendal::Callback>());
    mHolidayEmitter->setLocalPosition(Vector2(ScreenCoord::sScreenSize.X * 0.5f, 0.0f));
    if (scale != 1.0f) mHolidayEmitter->setLocalScale(Vector2(scale, scale));
    Quendal::ParticleEmitter::EmitterZone zone;
    zone.rect = zoneRect;
    zone.ringParticles = 1;
    mHolidayEmitter->mZones.push_back(zone);
}

void Screen_TubeScreen::update(float dt, bool /*isTop*/) {
    if (mDoorSprite != nullptr) mDoorSprite->update(dt);
    if (mDoorFrameSprite != nullptr) mDoorFrameSprite->update(dt);
    if (mHolidayEmitter != nullptr) mHolidayEmitter->update(dt);
}

void Screen_TubeScreen::draw(int layer, bool /*unused*/) {
    if (layer == 0) return;
    // Drawn first, so the confetti lies behind the tube, the door and the widgets.
    if (mHolidayEmitter != nullptr) {
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        mHolidayEmitter->draw(&mSpriteBatch);
        mSpriteBatch.flush();
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top is 0 and bottom the screen height, so y grows downwards. The shift of -0.11 below puts
    // the drawing plane just beyond the near plane at 0.1; at 0 it would be clipped away.
    glOrthof(0.0f, ScreenCoord::sScreenSize.X, ScreenCoord::sScreenSize.Y, 0.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
    // Widgets and door sprites are painted with straight alpha.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Each part gets its own batch and flush, which fixes the painting order: widgets up to layer
    // 5, door, widgets 6 to 15, door frame, then the rest. Both sprites sit on layer 0, so their
    // own layer could not place them there.
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, -1, 5);
    mSpriteBatch.flush();
    if (mDoorSprite != nullptr && mDoorFrameWidget != nullptr) {
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        // Read anew at each draw, so the sprite follows the frame widget wherever it has been
        // moved.
        mDoorSprite->setLocalPosition(mDoorFrameWidget->getLocalPosition() + mDoorOffset);
        mDoorSprite->draw(&mSpriteBatch);
        mSpriteBatch.flush();
    }
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 6, 15);
    mSpriteBatch.flush();
    if (mDoorFrameSprite != nullptr && mDoorFrameWidget != nullptr) {
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        mDoorFrameSprite->setLocalPosition(mDoorFrameWidget->getLocalPosition());
        mDoorFrameSprite->draw(&mSpriteBatch);
        mSpriteBatch.flush();
    }
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 16, -1);
    mSpriteBatch.flush();
}

void Screen_TubeScreen::_finalizeWidgets(Quendal::Widget_Group* group) {
    // Starts as the whole screen, so short content still gets a tube of screen height. Widgets
    // from id 33 up can only enlarge it: on a screen 480 high, a widget reaching down to 1300
    // moves the bottom to 1300.
    Quendal::AABB content(Vector2(0.0f, 0.0f), ScreenCoord::sScreenSize);
    for (int id = kFirstContent; id <= mWidgetMgr->getHighestWidgetId(); ++id) {
        Widget* widget = mWidgetMgr->getWidget(id);
        if (widget == nullptr) continue;
        widget->_updateAABB();
        content.expandToInclude(widget->mAABB);
    }
    _buildSegments(content.Max - content.Min, group);
    _placeDoor(content.Max.Y, group);
    // Hidden last, once the clones are made and the door is measured. They only served as
    // patterns, and the sprites are drawn in place of the door widgets.
    for (int id : {kTemplateSegment, kNextSegment, kDoor, kDoorFrame}) {
        Widget* widget = mWidgetMgr->getWidget(id);
        if (widget != nullptr) widget->mVisible = false;
    }
    mDoorFrameWidget = mWidgetMgr->getWidget(kDoorFrame);
}

void Screen_TubeScreen::_buildSegments(const Vector2& contentSize, Quendal::Widget_Group* group) {
    auto* templ = dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(kTemplateSegment));
    Widget* next = mWidgetMgr->getWidget(kNextSegment);
    if (templ == nullptr || next == nullptr) {
        Logger::printf(kScreenTubeScreenTag, Logger::SEV_ERROR,
                       "Screen_TubeScreen: the layout lacks segment label 10 or widget 11; no tube segments\n");
        return;
    }
    const Vector2 step = next->getWorldPosition() - templ->getWorldPosition();
    // Written as a negation so that a step that is not a number is turned away too.
    if (!(step.Y > 0.0f)) {
        // A step that does not go down would divide by zero or never cover the content.
        Logger::printf(kScreenTubeScreenTag, Logger::SEV_ERROR,
                       "Screen_TubeScreen: segment 11 is not below 10 (step y %.2f); no tube segments\n", step.Y);
        return;
    }
    const float steps = contentSize.Y / step.Y;
    // Compared as floats before the cast, so a huge quotient from a tiny step cannot overflow the
    // int. Otherwise the fraction is dropped: 1300 / 200 = 6.5 gives 6 segments.
    const int count = steps >= float(kMaxSegments) ? kMaxSegments : int(steps);
    const std::string texture = templ->mBGTexture.isNull() ? "" : _fileNameOf(templ->mBGTexture->getFileName());
    for (int i = 0; i < count; ++i) {
        Quendal::Widget_Label* clone =
            ScreenSettings::copyAndFormatLabel(templ, kFirstClone + i, i, step, "", texture, false, false, true);
        if (clone == nullptr) continue;
        mWidgetMgr->addWidget(clone, 5);
        if (group != nullptr) group->addWidget(clone);
        // The first half is turned upside down: of 6 clones 0 to 2 are turned, and of 7 also 0 to
        // 2, as the division rounds down.
        clone->setLocalAngle(i < count / 2 ? float(M_PI) : 0.0f);
    }
}

void Screen_TubeScreen::_placeDoor(float contentBottom, Quendal::Widget_Group* group) {
    Widget* door = mWidgetMgr->getWidget(kDoor);
    Widget* frame = mWidgetMgr->getWidget(kDoorFrame);
    if (door == nullptr || frame == nullptr) {
        Logger::printf(kScreenTubeScreenTag, Logger::SEV_ERROR,
                       "Screen_TubeScreen: the layout lacks door widget 30 or 31; no door\n");
        return;
    }
    // Taken before the frame moves, so that the door keeps its place within it. With a content
    // bottom of 1300 and a frame 200 high at scale 1, the frame goes to y = 1350.
    mDoorOffset = door->getLocalPosition() - frame->getLocalPosition();
    const Vector2 framePosition(ScreenCoord::sScreenSize.X * 0.5f,
                                contentBottom + 0.25f * frame->mBaseSize.Y * frame->getWorldScale().Y);
    frame->setLocalPosition(framePosition);
    door->setLocalPosition(framePosition + mDoorOffset);
    if (group != nullptr) {
        group->addWidget(frame);
        group->addWidget(door);
    }
    const bool feskel = isTimebasedEvent("FeskelDay");
    mDoorSprite = _loadDoorSprite(
        "door", feskel ? "/Tovik/Sprites/ui_door_feskel.sprite" : "/Tovik/Sprites/ui_door.sprite", frame);
    mDoorFrameSprite = _loadDoorSprite(
        "door_frame", feskel ? "/Tovik/Sprites/ui_door_frame_feskel.sprite" : "/Tovik/Sprites/ui_door_frame.sprite",
        frame);
    if (GameSettings::currentStoryline == kStoryZorb) {
        // The villain's tube has no door; the animation still runs, unseen, and still leads on.
        mDoorSprite->mVisible = false;
        mDoorFrameSprite->mVisible = false;
    }
}

// Returns a sprite the caller owns, even when it has no frames. It is stretched to the frame
// widget's size, for the door as well as the frame: a widget 200 wide at scale 1.5 and a sprite
// 100 wide give a scale of 3. Without a size the scale stays 1, which avoids dividing by zero.
Sprite* Screen_TubeScreen::_loadDoorSprite(const char* name, const std::string& path, Widget* frame) {
    auto* sprite = new Sprite(name, Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), 0);
    sprite->setLayer(0);
    sprite->loadFromXML(path, Quendal::SharedPtr<Quendal::Callback>());
    sprite->setCallback(Quendal::makeCallback(this, &Screen_TubeScreen::_spriteAnimationEventCallback));
    const Vector2 size = sprite->getCurrentSize();
    if (size.X > 0.0f && size.Y > 0.0f) {
        const Vector2 scale = frame->getWorldScale();
        sprite->setLocalScale(Vector2(frame->mBaseSize.X * scale.X / size.X, frame->mBaseSize.Y * scale.Y / size.Y));
    } else {
        Logger::printf(kScreenTubeScreenTag, Logger::SEV_ERROR, "Screen_TubeScreen: door sprite '%s' has no frames\n",
                       path.c_str());
    }
    return sprite;
}

void Screen_TubeScreen::_openDoor() {
    mOpeningDoor = true;
    // With no animation to play, no end of it would ever be reported and the screen would stay, so
    // it goes on directly.
    if (mDoorSprite == nullptr || mDoorSprite->getAnimation("OPEN").isNull()) {
        Logger::printf(kScreenTubeScreenTag, Logger::SEV_ERROR,
                       "Screen_TubeScreen: the door cannot open; going on at once\n");
        _nextScreen();
        return;
    }
    mDoorSprite->playAnimation("OPEN");
}

// Both sprites report here. Only the end of "OPEN" leads on; other events, and other animations
// that stop, are ignored.
void Screen_TubeScreen::_spriteAnimationEventCallback(void* params) {
    const auto* event = static_cast<const Quendal::SpriteCallbackParameters*>(params);
    if (event == nullptr || event->event != Quendal::SpriteAnimation::EVENT_STOPPED) return;
    if (event->animation.isNull() || event->animation->getName() != "OPEN") return;
    _nextScreen();
}

}  // namespace Tovik
