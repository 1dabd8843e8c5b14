/*
 * Flies a pop-up's widgets in and out and holds helpers for its logo, drawing, messages and
 * closing. build records a layout position and an away position for each widget and puts it in the
 * away state; step then runs update each frame, which turns the time left into a fraction r that
 * _apply maps to colour, position and scale. flyOut restarts the same entries in the other
 * direction, and a finished closing flight clears them and pops the screen. The entries hold plain
 * widget pointers, so they have to be cleared or rebuilt before the widgets go.
 */
#include "Screens/PopupFlight.h"

#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Callback.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <cmath>

namespace Tovik {

using Quendal::Color;
using Quendal::Vector2;
using Quendal::Widget;

const float PopupFlight::kDuration = 0.5f;

namespace {

const float kHalfPi = 1.57079633f;
const float kPi = 3.14159265f;

Color faded(const Color& c, float keep) {
    auto scale = [keep](uint8_t v) { return static_cast<int>(static_cast<float>(v) * keep); };
    return Color(scale(c.r), scale(c.g), scale(c.b), scale(c.a));
}

}  // namespace

void PopupFlight::build(Quendal::WidgetManager* widgets, const Vector2& screenSize) {
    mTransitions.clear();
    if (widgets == nullptr) return;
    // Ids may have gaps; those without a widget get no entry.
    for (int id = 0; id <= widgets->getHighestWidgetId(); ++id) {
        Widget* widget = widgets->getWidget(id);
        if (widget == nullptr) continue;
        TransitionInfo info;
        info.startPosition = widget->getLocalPosition();
        info.endPosition = info.startPosition;
        if (id == 0 || id == 2 || id == 7) {
            info.types.push_back(TT_Fade);
            if (id == 7) info.types.push_back(TT_Shrink);
            if (auto* label = dynamic_cast<Quendal::Widget_Label*>(widget)) {
                // Only a colour the label really shows is recorded; otherwise the entry keeps its
                // default opaque black.
                if (label->mBGTexture) info.backColor = label->mBGBlendColor;
                if (!label->getText().empty()) info.textColor = label->mTextColor;
            }
        } else {
            info.types.push_back(TT_Slide);
            const Vector2 size = widget->getSize();
            const Vector2 at = info.startPosition;
            // Just one axis changes, so the path is straight. On a 1000 x 600 screen a widget at X
            // 300 leaves to the left and one at 700 to the right; between 450 and 550 it goes
            // vertically, downwards from Y 300 on.
            if (at.X < 0.45f * screenSize.X) {
                info.endPosition.X = -size.X;
            } else if (at.X > 0.55f * screenSize.X) {
                info.endPosition.X = screenSize.X + size.X;
            } else if (at.Y >= 0.5f * screenSize.Y) {
                info.endPosition.Y = screenSize.Y + size.Y;
            } else {
                info.endPosition.Y = -size.Y;
            }
        }
        mTransitions[widget] = info;
        // Puts the widget in its away state at once, so that a frame drawn before the first update
        // does not show the finished layout.
        _apply(widget, info, 1.0f);
    }
}

// Restarts from the layout, wherever a fly-in had got to: a widget still on its way jumps to its
// place on the next update.
void PopupFlight::flyOut() {
    for (auto& [widget, info] : mTransitions) {
        info.time = info.duration;
        info.entering = false;
    }
}

bool PopupFlight::update(float dt) {
    bool running = false;
    for (auto& [widget, info] : mTransitions) {
        if (info.time <= 0.0f) continue;
        info.time -= dt;
        // r is the share of time left, 0.5 with 0.25 of 0.5 seconds to go. On the last step it is
        // exactly 0, so the widget lands on its end state however long the frame was.
        float r = info.time > 0.0f && info.duration > 0.0f ? std::min(1.0f, info.time / info.duration) : 0.0f;
        // Flying out runs the same range backwards, from 0 at the layout to 1 away.
        if (!info.entering) r = 1.0f - r;
        _apply(widget, info, r);
        if (info.time > 0.0f) running = true;
    }
    return !running;
}

// r is 1 fully away (faded, off screen, half size) and 0 at the layout.
void PopupFlight::_apply(Widget* widget, const TransitionInfo& info, float r) {
    // A widget can carry several types, such as fade and shrink together; each sets a different
    // property, so their order does not matter.
    for (TransitionType type : info.types) {
        switch (type) {
            case TT_Fade: {
                const Color back = faded(info.backColor, 1.0f - r);
                const Color text = faded(info.textColor, 1.0f - r);
                if (auto* button = dynamic_cast<Quendal::Widget_PushButton*>(widget)) {
                    button->mTextColor = back;
                    button->mColor = text;
                } else if (auto* label = dynamic_cast<Quendal::Widget_Label*>(widget)) {
                    label->mTextColor = text;
                    if (label->mBGTexture) label->mBGBlendColor = back;
                }
                break;
            }
            case TT_Slide: {
                // Gentle near the layout and fastest at the far end: halfway through, at r = 0.5,
                // the widget is only 0.29 of the way out.
                const float k = 1.0f - std::cos(r * kHalfPi);
                widget->setLocalPosition(info.startPosition + (info.endPosition - info.startPosition) * k);
                break;
            }
            case TT_Shrink: {
                // The inner cosine term eases from 0 to 1, so the scale is 1 at r = 0, 0.75 at r =
                // 0.5 and 0.5 at r = 1.
                const float s = 1.0f - 0.5f * (0.5f - 0.5f * std::cos(r * kPi));
                widget->setLocalScale(Vector2(s, s));
                break;
            }
        }
    }
}

void PopupFlight::setShown(Quendal::WidgetManager* widgets, int id, bool shown) {
    if (Widget* widget = widgets->getWidget(id)) widget->mVisible = shown;
}

void PopupFlight::askForLogo(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done) {
    Quendal::PropertyList userData;
    // The key marks the answer as a logo request. applyLogo looks only for its presence, not its
    // value, so the two spellings must stay the same.
    userData.setValueForKey("loc_texture", 1);
    Quendal::FileManager::getInstancePtr()->fileExists(path, done, userData, Quendal::FileManager::PP_PLATFORM_TAGS);
}

void PopupFlight::applyLogo(Quendal::WidgetManager* widgets, int id, void* fileExistsParams) {
    const auto* found = static_cast<const Quendal::FileManager::FileExistsCallbackParameters*>(fileExistsParams);
    // Answers without the file or without the logo key change nothing, so the label keeps the
    // background it has.
    if (found == nullptr || !found->exists || found->userData == nullptr ||
        !found->userData->keyExists("loc_texture")) {
        return;
    }
    if (auto* logo = dynamic_cast<Quendal::Widget_Label*>(widgets->getWidget(id))) {
        // Loads from the path in the answer, not from the one that was asked for.
        logo->setBGTexture(Quendal::TextureManager::getManager()->getTexture(found->path));
    }
}

void PopupFlight::drawWidgets(Quendal::WidgetManager* widgets, Quendal::SpriteBatch& batch) {
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Quendal::SpriteBatch::setDefaultProjectionMatrix();
    batch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    widgets->drawLayerRange(batch, 0, 3);
    // Flushed before the second pass starts, so that layers 4 and above land on top of the lower
    // ones.
    batch.flush();
    batch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    widgets->drawLayerRange(batch, 4, -1);
    batch.flush();
}

// bodyKey is printed with %s and looked up as a text key, so it must not be null.
void PopupFlight::pushErrorDialogue(const char* bodyKey) {
    // The key, not its text, so that a run's log says which message the player got in any language.
    Quendal::Logger::printf("PopupFlight", Quendal::Logger::SEV_INFO, "error dialogue: %s\n", bodyKey);
    Quendal::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", 0);
    dialogue.setValueForKey("Header", Quendal::TextManager::getString("WHOOPS"));
    dialogue.setValueForKey("Body", Quendal::TextManager::getString(bodyKey));
    Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(12, 1.0f, 1.0f);
    Quendal::ScreenManager::pushScreen(ST_Dialogue, dialogue);
    Quendal::ScreenManager::commitScreenChanges();
}

void PopupFlight::broadcast(int id) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

void PopupFlight::commitFade() {
    Quendal::PropertyList fade;
    fade.setValueForKey(Quendal::Transition::tk_pauseLength, TK::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
    Quendal::ScreenManager::commitScreenChanges(Quendal::TT_FADE, TK::DEFAULT_TRANSITION_FADE_LENGTH, fade);
}

void PopupFlight::step(float dt, bool closing, Quendal::GameScreen* screen, bool& removalQueued) {
    if (mTransitions.empty()) return;
    // closing tells the end of a fly-out from that of a fly-in. Set it together with flyOut: with
    // the fly-in's entries already finished, update returns true at once and the pop-up would go
    // without flying out.
    if (update(dt) && closing) {
        // Emptied before the pop, so a later step returns at its first line.
        clear();
        popAtEndOfFlight(screen, removalQueued);
    }
}

void PopupFlight::popAtEndOfFlight(Quendal::GameScreen* screen, bool& removalQueued) {
    if (removalQueued || Quendal::ScreenManager::peekTop() != screen) return;
    // Set before the pop, so that a further call, even one made while the screens change, returns
    // early.
    removalQueued = true;
    Quendal::ScreenManager::popScreen(false);
    Quendal::ScreenManager::commitScreenChanges();
}

}  // namespace Tovik
