/*
 * Runs the layer drawn over the screens: notices, a busy indicator, subtitles and a voice-over
 * download panel. notify queues notices and update shows them one at a time, with mCurrent
 * pointing at the kind on show inside mKinds. update moves all four parts on, and draw paints them
 * from the state it left. Messages, subtitle events and the voice-over calls mostly set texts,
 * fields and clocks that the next update acts on. A kind must be registered before a notice naming
 * it leaves the queue, and resetToDefaults removes the kinds again.
 */
#include "Flow/NotificationSingleton.h"

#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/Notification.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Tovik {

using Quendal::Color;
using Quendal::Logger;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Quendal::Widget_Label;

namespace {

const char* const kNotificationSingletonTag = "SVK";
const float kPi = 3.14159265358979f;

// The layer's clocks never jump by more than this in one frame.
const float kMaxClockStep = 0.05f;
// Applied once per update and not scaled by dt, so the slide is faster at a higher frame rate:
// after 10 updates 0.8^10, about 11% of the distance, is left.
const float kBusyFollow = 0.2f;        // of the way to its target per frame
const float kBusyHideAfter = 0.5f;     // seconds of the clock before the indicator leaves
const float kBusyDrawnFor = 2.0f;      // seconds of the clock it is still drawn
const float kBusyGiveUpAfter = 60.0f;  // a busy flag nobody cleared
const float kVOPanelLinger = 1.0f;

const float kSubtitleBackgroundAlpha = 0.4f;
const float kSubtitleFadeOut = 0.25f;  // seconds before the end the fade starts
// The two rates are the full alphas divided by the fade time, 0.4 / 0.25 = 1.6 and 1.0 / 0.25 = 4.
// The fade therefore starts exactly at full strength and reaches 0 with the remaining time; change
// one of these values and the others must follow.
const float kSubtitleBackgroundRate = 1.6f;
const float kSubtitleTextRate = 4.0f;
const float kSubtitleHideFade = 0.1f;
// A subtitle's line is this many points high per point of screen width, in
// every language (22 on a 320-point phone): the faces are baked at their own
// sizes (the Western outlined ones with a 55-pixel line, the Asian ones with
// 34), so the scale comes from the face's own line, not from one factor for all.
const float kSubtitleLinePerWidth = 0.06875f;
// The text keeps this share of the screen's width clear at either edge.
const float kSubtitleMargin = 0.05f;

enum VOWidget { VO_LABEL = 0, VO_BAR = 1, VO_FRAME = 10 };

// Gives 0 for an exact match, which lets a subtitle at its full alpha hold still.
int signOf(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

}  // namespace

// The instance is built on the first call, and its constructor lays everything out from
// ScreenCoord::sScreenSize, so the screen size has to be known by then.
NotificationSingleton* NotificationSingleton::getInstancePtr() {
    static NotificationSingleton instance;
    return &instance;
}

NotificationSingleton::NotificationSingleton() : Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    resetToDefaults();
}

NotificationSingleton::~NotificationSingleton() {
    clearNotifications();
    // Widget managers go before the texture handles their widgets hold.
    mSubtitleWidgets.reset();
    mVOWidgets.reset();
}

// Also deletes the registered kinds and drops the busy texture, so both must be set again
// afterwards. Positions are worked out from the screen size once, here, and do not follow a later
// change of it.
void NotificationSingleton::resetToDefaults() {
    clearNotifications();
    mReloadTopScreen = false;
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;

    mBusyTexture = Quendal::SharedPtr<Quendal::Texture>();
    mBusySize = 0.05f * screen.X;
    // On a screen 1000 wide the indicator is 50 across and the margin 30: it rests at x = 970 and
    // hides at x = 1070, where its left edge at 1045 is clear of the screen.
    const float margin = mBusySize * 0.5f + 5.0f;
    mBusyShownPosition = Vector2(screen.X - margin, margin);
    mBusyHiddenPosition = Vector2(screen.X - margin + 2.0f * mBusySize, margin);
    mBusyPosition = mBusyHiddenPosition;
    mBusyAngle = 0.0f;
    mBusy = false;
    // Starts past kBusyHideAfter, so the idle indicator is not held in place as if it had just
    // been shown.
    mBusyClock = 1.0f;

    mSubtitleRemaining = 0.0f;
    mSubtitleTotal = 0.0f;
    mSubtitleColor = Color(0, 0, 0, 255);
    mSubtitleBackgroundAlpha = 0.0f;
    mSubtitleTextAlpha = 0.0f;
    mSubtitleMinTime = 1.5f;
    mSubtitleHidden = false;
    mSubtitleHeld = false;
    // A 4 second clip gives a 3.8 second line; a 1 second clip gives 0.95, which showSubtitle
    // raises to the minimum of 1.5.
    mSubtitleDurationFactor = 0.95f;
    mBannerHeight = 0;
    mLastSubtitleText.clear();
    _buildSubtitleWidgets();

    mVODownloading = false;
    mVOClock = 0.0f;
    mVOProgress = 0.0f;
    _buildVOPanel();

    mSpeakerColors = {
        {"Zorbanov", Color(116, 34, 179, 255)}, {"Major Kessick", Color(6, 125, 84, 255)},
        {"Ferrik", Color(40, 98, 119, 255)},    {"Klunder", Color(58, 93, 128, 255)},
        {"Velsha", Color(131, 40, 85, 255)},
    };
}

void NotificationSingleton::_buildSubtitleWidgets() {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    // Replaces the manager, so mSubtitleLabel has to be pointed at a new label in the same call.
    mSubtitleWidgets.reset(new Quendal::WidgetManager(this, screen));
    mSubtitleLabel = new Widget_Label(0, Vector2(0.5f * screen.X, 0.9f * screen.Y), Vector2(screen.X, 0.2f * screen.Y),
                                      Quendal::SharedPtr<Quendal::Texture>(), "TEST TEXT", "outlined", 0.05f, 0.05f,
                                      0.05f, 0.05f, Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
    mSubtitleLabel->mBGBlendColor = Color(0, 0, 0, 191);
    mSubtitleLabel->mVisible = false;
    mSubtitleWidgets->addWidget(mSubtitleLabel, 0);
}

// Textures are fetched when the panel is first drawn, where a GL context is
// certain; the panel's widgets exist from the start so the shell can talk to it.
void NotificationSingleton::_buildVOPanel() {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    mVOWidgets.reset(new Quendal::WidgetManager(this, screen));
    mVOLabel = new Widget_Label(0, Vector2(0.5f * screen.X, 0.9f * screen.Y), Vector2(screen.X, 0.2f * screen.Y));
    mVOLabel->setFont("normal");
    mVOLabel->mTextColor = Color::White;
    mVOBar = new Quendal::Widget_ProgressBar(VO_BAR, Vector2(0.5f * screen.X, 0.95f * screen.Y),
                                             Vector2(0.3f * screen.X, 0.01f * screen.Y));
    mVOBar->setPadding(0.0f, 0.0f, 0.0f, 0.0f);
    mVOFrame = new Widget_Label(VO_FRAME, Vector2(0.5f * screen.X, 0.9f * screen.Y),
                                Vector2(0.98f * screen.X, 0.2f * screen.Y));
    // Added frame first: the manager keeps the newest first, so the label ends on top.
    for (Quendal::Widget* widget : std::initializer_list<Quendal::Widget*>{mVOFrame, mVOBar, mVOLabel}) {
        widget->mVisible = false;
        mVOWidgets->addWidget(widget, 0);
    }
    mVOFrame->setLayer(1);
    mVOBar->setLayer(3);
    mVOLabel->setLayer(5);
}

// ---------------------------------------------------------------- kinds and queue

bool NotificationSingleton::addNotification(const std::string& kind, Notification* notification) {
    // On a refusal the object is not stored and stays with the caller; on success the map owns it.
    if (mKinds.count(kind) != 0) {
        Logger::printf(kNotificationSingletonTag, Logger::SEV_ERROR,
                       "NotificationSingleton: kind \"%s\" is already registered\n", kind.c_str());
        return false;
    }
    mKinds[kind] = notification;
    return true;
}

// mCurrent points at one of the objects deleted here, so it is reset along with its kind name and
// priority. Queued notices go too, even those that had not been shown.
void NotificationSingleton::clearNotifications() {
    for (auto& entry : mKinds) delete entry.second;
    mKinds.clear();
    while (!mQueue.empty()) mQueue.pop();
    mCurrent = nullptr;
    mCurrentPriority = kNoPriority;
    mCurrentKind.clear();
}

// Uses find because operator[] would insert a null entry for an unknown name, and the reload loops
// call through every entry without a check.
Notification* NotificationSingleton::getKind(const std::string& kind) const {
    auto it = mKinds.find(kind);
    return it == mKinds.end() ? nullptr : it->second;
}

std::string NotificationSingleton::pathForNotice(const std::string& path) {
    // Counted in characters and cut between them: half a UTF-8 sequence is
    // no character the font can draw, and a folder's name may be any.
    std::vector<size_t> starts;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so skipping them leaves the byte
    // offset of each character's first byte.
    for (size_t i = 0; i < path.size(); ++i)
        if ((static_cast<unsigned char>(path[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (starts.size() <= kNoticePathLength) return path;
    // The end names the file, so it keeps the larger part.
    const std::string gap = "...";
    // If the limit were 33, the gap would take 3, the head 30 / 3 = 10 and the tail the other 20.
    // Giving the tail the remainder makes the result exactly as long as the limit, whatever the
    // division rounds off.
    const size_t head = (kNoticePathLength - gap.size()) / 3;
    const size_t tail = kNoticePathLength - gap.size() - head;
    // starts[head] is the offset of the first character left out, so the cut falls just before it.
    return path.substr(0, starts[head]) + gap + path.substr(starts[starts.size() - tail]);
}

void NotificationSingleton::notify(const std::string& text, const std::string& kind, float duration, int priority) {
    // A lower number is more urgent, and an equal one does not interrupt: an achievement at 0
    // sends the download offer at 1 away, but not another achievement. The new entry still waits
    // in the queue until update finds the old notice idle.
    if (priority < mCurrentPriority && mCurrent != nullptr) mCurrent->leaveNow();
    NotificationData entry;
    entry.text = text;
    entry.duration = duration;
    entry.priority = priority;
    entry.kind = kind;
    mQueue.push(entry);
}

void NotificationSingleton::notifyAchievement(void* data) {
    // data must point at the achievement manager's parameter struct; it is read without a null
    // check.
    auto* notice = static_cast<Quendal::AchievementManager::AchievementNotificationParameters*>(data);
    notify(notice->text, "standard", notice->duration, 0);
}


// ---------------------------------------------------------------- frame

void NotificationSingleton::update(void* data) {
    // A call without data counts as a step of 0: clocks stand still, but states are still checked
    // and the queue can still move.
    const float dt = data != nullptr ? *static_cast<float*>(data) : 0.0f;
    // The finished notice is released before the queue is looked at, so the next one can start in
    // the same update. It gets its first time step one update later.
    if (mCurrent != nullptr && mCurrent->update(dt) == Notification::NS_IDLE) {
        mCurrent->cleanup();
        mCurrent = nullptr;
        mCurrentKind.clear();
        mCurrentPriority = kNoPriority;
    }
    // An age gate only holds back new notices; one already on show keeps running.
    if (mCurrent == nullptr && !_ageGateOnTop() && !mQueue.empty()) _startNextNotice();
    _updateBusy(dt);
    _updateVOPanel(dt);
    VoiceController::getInstancePtr()->update(dt);
    _updateSubtitle(dt);
    mSubtitleWidgets->update(dt);
    mVOWidgets->update(dt);
}

// An empty stack counts as no age gate: nothing there can be covered.
bool NotificationSingleton::_ageGateOnTop() const {
    Quendal::GameScreen* top = ScreenManager::peekTop();
    return top != nullptr && top->mName == ST_AgeGate;
}

void NotificationSingleton::_startNextNotice() {
    // Copied, because top() returns a reference to the element that pop() destroys.
    const NotificationData entry = mQueue.top();
    mQueue.pop();
    Notification* kind = getKind(entry.kind);
    if (kind == nullptr) {
        // Kinds are cleared between storylines and registered by the boot;
        // a notice raised outside those times has nothing to show it.
        Logger::printf(kNotificationSingletonTag, Logger::SEV_ERROR,
                       "NotificationSingleton: no kind \"%s\" for notice \"%s\"; dropped\n", entry.kind.c_str(),
                       entry.text.c_str());
        // mCurrent stays null, so the next update goes on with the following entry.
        return;
    }
    mCurrent = kind;
    mCurrent->prepare();
    mCurrentKind = entry.kind;
    mCurrentPriority = entry.priority;
    mCurrent->goNotify(entry.text, entry.duration);
}

void NotificationSingleton::_updateBusy(float dt) {
    // The clock runs from the moment the flag was raised, busy or not, and is not restarted when
    // setBusy clears it.
    if (dt > 0.0f) mBusyClock += std::min(dt, kMaxClockStep);
    if (!mBusy) {
        // A short busy spell of 0.1 seconds therefore stays in place until the clock passes 0.5
        // and only then slides out, which keeps the indicator from flickering.
        if (mBusyClock > kBusyHideAfter) mBusyPosition += (mBusyHiddenPosition - mBusyPosition) * kBusyFollow;
        return;
    }
    mBusyPosition += (mBusyShownPosition - mBusyPosition) * kBusyFollow;
    // One full turn per second, brought back into the range above -pi up to pi so that the angle
    // does not grow without end.
    mBusyAngle += dt * 2.0f * kPi;
    while (mBusyAngle > kPi) mBusyAngle -= 2.0f * kPi;
    while (mBusyAngle <= -kPi) mBusyAngle += 2.0f * kPi;
    if (mBusyClock > kBusyGiveUpAfter) {
        mBusy = false;
        // Restarted so that the indicator is still drawn while it slides out; at 60 seconds
        // _drawBusy would drop it at once.
        mBusyClock = 0.0f;
    }
}

void NotificationSingleton::setBusy(bool busy) {
    // Only the change from idle to busy restarts the clock. Repeated calls with true do not push
    // back the 60 second limit.
    if (busy && !mBusy) mBusyClock = 0.0f;
    mBusy = busy;
}

void NotificationSingleton::_updateVOPanel(float dt) {
    // With steps capped at 0.05 the one second of linger takes at least 20 updates, so a long
    // stall cannot swallow the closing message.
    mVOClock += dt > 0.0f ? std::min(dt, kMaxClockStep) : 0.0f;
    if (mVODownloading) {
        mVOBar->updateValue(mVOProgress);
        _setVOPanelVisible(true);
    } else if (mVOClock > kVOPanelLinger) {
        _setVOPanelVisible(false);
    }
}

// The three widgets change together, which is why isVOPanelVisible can ask the label alone.
void NotificationSingleton::_setVOPanelVisible(bool visible) {
    mVOLabel->mVisible = visible;
    mVOBar->mVisible = visible;
    mVOFrame->mVisible = visible;
}

bool NotificationSingleton::isVOPanelVisible() const { return mVOLabel->mVisible; }

void NotificationSingleton::_updateSubtitle(float dt) {
    // A held line keeps its remaining time and its alphas. The negated test also stops on a
    // remaining time that is not a number.
    if (mSubtitleHidden || mSubtitleHeld || !(mSubtitleRemaining > 0.0f)) return;
    mSubtitleRemaining -= dt;
    float backgroundTarget = kSubtitleBackgroundAlpha;
    float textTarget = 1.0f;
    if (mSubtitleRemaining <= kSubtitleFadeOut) {
        // With 0.1 seconds left the targets are 0.16 for the background and 0.4 for the text.
        backgroundTarget = mSubtitleRemaining * kSubtitleBackgroundRate;
        textTarget = mSubtitleRemaining * kSubtitleTextRate;
    }
    // The background alone decides the direction for both alphas. That works because each needs
    // the same 0.25 seconds from nothing to full, so they rise and fall together.
    const int s = signOf(backgroundTarget - mSubtitleBackgroundAlpha);
    mSubtitleBackgroundAlpha += dt * kSubtitleBackgroundRate * float(s);
    mSubtitleTextAlpha += dt * kSubtitleTextRate * float(s);
    // The cap stops a large step from overshooting on the way in, and on the way out pulls the
    // alphas down to targets that shrink with the remaining time.
    mSubtitleBackgroundAlpha = std::min(mSubtitleBackgroundAlpha, backgroundTarget);
    mSubtitleTextAlpha = std::min(mSubtitleTextAlpha, textTarget);
    // The last frame can take both below 0; the int constructor clamps.
    mSubtitleLabel->mTextColor = Color(int(mSubtitleColor.r), int(mSubtitleColor.g), int(mSubtitleColor.b),
                                       int(mSubtitleTextAlpha * 255.0f));
    mSubtitleLabel->mBGBlendColor = Color(0, 0, 0, int(mSubtitleBackgroundAlpha * 255.0f));
    if (mSubtitleRemaining <= 0.0f) {
        mSubtitleLabel->mVisible = false;
        // Makes draw skip the subtitle batch, and this method return early, until showSubtitle
        // clears it.
        mSubtitleHidden = true;
    }
}

void NotificationSingleton::draw(void* data) {
    (void)data;
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped so that y grows downwards from the top left corner, in the units
    // of the screen size.
    glOrthof(0.0f, screen.X, screen.Y, 0.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Sprites at z = 0 would lie in front of the near plane at 0.1 and be clipped; moved to -0.11
    // they fall just behind it.
    glTranslatef(0.0f, 0.0f, -0.11f);
    // Notices and subtitles are interface textures and font pages with
    // straight alpha; blended as premultiplied their glyphs fill their boxes.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (mCurrent != nullptr) mCurrent->draw(mSpriteBatch);
    _drawBusy();
    mSpriteBatch.flush();
    if (!mSubtitleHidden) {
        // A batch of its own, started after the first is flushed, puts subtitles over the notice
        // and the busy indicator whatever their layers.
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        mSubtitleWidgets->drawAll(mSpriteBatch);
        mSpriteBatch.flush();
    }
    if (isVOPanelVisible() && !_ageGateOnTop()) _drawVOPanel();
    // Last, because it may replace the whole screen stack.
    _reloadTopScreenIfDue();
}

void NotificationSingleton::_drawBusy() {
    // Once the flag is cleared, drawing goes on only while the clock is below 2 seconds. A busy
    // spell longer than that ends with the indicator gone at once, without a visible slide.
    if (!mBusy && !(mBusyClock < kBusyDrawnFor)) return;
    // Null until setBusyTexture is called, and again after resetToDefaults.
    if (mBusyTexture.isNull()) return;
    mSpriteBatch.drawQuad(99, mBusyTexture, mBusyPosition, mBusyAngle, Vector2(mBusySize, mBusySize), Color::White);
}

void NotificationSingleton::_drawVOPanel() {
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    // The missing background stands for both bar textures, as they are fetched together; later
    // draws skip the lookup.
    if (!mVOBar->mBGTexture) {
        mVOBar->setBGTexture(textures->getTexture("/Tovik/Textures/vo_download_bar.webp"));
        mVOBar->setFillTexture(textures->getTexture("/Tovik/Textures/vo_download_bar_full.webp"));
    }
    if (!mVOFrame->mBGTexture) mVOFrame->setBGTexture(textures->getTexture("/Tovik/Textures/ui_popup_frame.webp"));
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mVOWidgets->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void NotificationSingleton::_reloadTopScreenIfDue() {
    // The request stays pending while the stack is empty or another kind of screen is on top, and
    // is carried out when one of the four menus below comes up. The settings screen drops it
    // without a reload.
    if (!mReloadTopScreen) return;
    Quendal::GameScreen* top = ScreenManager::peekTop();
    if (top == nullptr) return;
    // Read before the stack is emptied, since top may not outlive that and the name is needed to
    // push the same screen again.
    const unsigned name = top->mName;
    if (name == ST_LevelSelect || name == ST_MainMenu || name == ST_Achievements || name == ST_WorldSelect) {
        ScreenManager::popAllScreens();
        ScreenManager::pushScreen(name, Quendal::PropertyList());
        ScreenManager::commitScreenChanges();
        mReloadTopScreen = false;
    } else if (name == ST_Settings) {
        mReloadTopScreen = false;
    }
}

void NotificationSingleton::touchFirstResponder(void* data) {
    auto* touch = static_cast<Quendal::TouchFirstResponderParameters*>(data);
    if (mCurrent == nullptr) return;
    switch (touch->type) {
        case Quendal::TouchFirstResponderParameters::TOUCH_UP:
            // consumed is only ever raised here, so a touch the notice does not want keeps the
            // value it came with.
            if (mCurrent->touchUp(touch->touchId, touch->position)) touch->consumed = true;
            break;
        case Quendal::TouchFirstResponderParameters::TOUCH_MOVED:
            if (mCurrent->touchMoved(touch->touchId, touch->position, touch->lastPosition)) touch->consumed = true;
            break;
        default:
            // A press inside the notice's area is consumed whatever touchDown returns, so it does
            // not reach what lies beneath. Releases and moves are consumed only when the notice
            // accepts them.
            if (mCurrent->getWidgetManager().getBoundingArea().contains(touch->position)) {
                mCurrent->touchDown(touch->touchId, touch->position);
                touch->consumed = true;
            }
            break;
    }
}

// ---------------------------------------------------------------- messages

bool NotificationSingleton::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx("NotificationSingleton", message);
    switch (message.mID) {
        case MID_NotifyBannerHeight:
            // This is the answer to the request in showSubtitle; without the key the last known
            // height stays.
            if (message.mProperties.keyExists("height")) mBannerHeight = message.mProperties["height"].asInt();
            return false;
        case MID_NotifyDownloadAvailable:
            // mCurrentKind is empty when no notice is on show, so the offer is then queued. Its
            // duration of -1 keeps it up until dismissed, and its priority of 1 lets achievements
            // at 0 interrupt it.
            if (message.mProperties.keyExists("isDownloadAvailable") &&
                message.mProperties["isDownloadAvailable"].asInt() != 0 && mCurrentKind != "hd_assets")
                notify(Quendal::TextManager::getString("HD_ASSETS"), "hd_assets", -1.0f, 1);
            return true;
        case MID_HideNotifications:
            mVOLabel->setText("");
            return false;
        default: return false;
    }
}

// ---------------------------------------------------------------- subtitles

void NotificationSingleton::registerForSubtitles() {
    Quendal::SoundManager::getInstancePtr()->mSubtitleCallback =
        Quendal::makeCallback(this, &NotificationSingleton::subtitleCallback);
}

Color NotificationSingleton::speakerColor(const std::string& speaker) const {
    auto it = mSpeakerColors.find(speaker);
    // An unknown or empty speaker name gives white.
    return it == mSpeakerColors.end() ? Color::White : it->second;
}

void NotificationSingleton::subtitleCallback(void* data) {
    auto* played = static_cast<Quendal::SoundManager::SubtitlePlayedParameters*>(data);
    Logger::printf(kNotificationSingletonTag, Logger::SEV_DEBUG, "SUBTITLE! Text[%s] Duration[%f]\n",
                   played->subtitleKey.c_str(), played->duration);
    const Quendal::TextManager::SubtitleInfo info = Quendal::TextManager::getSubtitle(played->subtitleKey);
    // Kept even when showSubtitle turns the line down.
    mLastSubtitleText = info.text;
    showSubtitle(info.text, mSubtitleDurationFactor * played->duration, speakerColor(info.speaker));
}

void NotificationSingleton::showSubtitle(const std::string& text, float duration, const Color& color) {
    // A line that arrives while a notice is up is dropped, not saved for later. The alphas are not
    // reset below, so a line replacing a visible one carries on at its brightness.
    if (!GameSettings::subtitlesOn || mCurrent != nullptr) return;
    mSubtitleHidden = false;
    mSubtitleColor = color;
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;

    // Asked every time: the banner can come and go between lines.
    Quendal::Message ask(Quendal::MC_GENERAL, MID_RequestBannerHeight);
    // Sent before any placing, because an answer that comes during this call sets mBannerHeight in
    // messageRx and so already counts for this line.
    Quendal::BroadcastManager::getInstancePtr()->messageTx(ask);

    Quendal::BitmapFont* font = Quendal::FontManager::getInstancePtr()->getFont("outlined");
    // Also guards the division by the line height below.
    if (font == nullptr || !(font->getLineHeight() > 0.0f)) {
        Logger::printf(kNotificationSingletonTag, Logger::SEV_ERROR,
                       "NotificationSingleton: no \"outlined\" font; subtitle left unfitted\n");
        const float height = mSubtitleLabel->mBaseSize.Y;
        mSubtitleLabel->setLocalPosition(Vector2(0.5f * screen.X, screen.Y - 0.5f * height - float(mBannerHeight)));
        mSubtitleLabel->setText(text);
    } else {
        // On a 320-point screen the line is 22 points high, so a face with a 55-pixel line gets a
        // scale of 0.4 and one with 34 about 0.65.
        const float scale = screen.X * kSubtitleLinePerWidth / font->getLineHeight();
        const std::string wrapped = font->wrapString(text, scale, (1.0f - 2.0f * kSubtitleMargin) * screen.X);
        const Vector2 measured = font->measureString(wrapped, 1.0f);
        // Measured at scale 1 and scaled here: text measuring 110 high at 0.4 gives 44, plus 20 of
        // padding, 64 in all. The centre then sits 32 above the bottom edge or the banner.
        const float height = scale * measured.Y + 20.0f;
        mSubtitleLabel->setBaseSize(Vector2(screen.X, height));
        mSubtitleLabel->setLocalPosition(Vector2(0.5f * screen.X, screen.Y - 0.5f * height - float(mBannerHeight)));
        mSubtitleLabel->reloadFont();
        mSubtitleLabel->setText(wrapped);
        mSubtitleLabel->mBaseTextScale = scale;
        mSubtitleLabel->mTextScale = scale;
        mSubtitleLabel->_setTextTopLeft();
    }
    mSubtitleRemaining = std::max(mSubtitleMinTime, duration);
    mSubtitleTotal = mSubtitleRemaining;
    mSubtitleLabel->mVisible = true;
}

void NotificationSingleton::hideSubtitle() { mSubtitleRemaining = kSubtitleHideFade; }

// ---------------------------------------------------------------- voice-over download panel

void NotificationSingleton::showVODownloadProgress() {
    mVODownloading = true;
    mVOClock = 0.0f;
    mVOProgress = 0.0f;
    Quendal::PropertyList values;
    // The language's own name fills the placeholder "s" in the translated text.
    values.setValueForKey("s", Quendal::TextManager::getString("LANGUAGE_NAME"));
    mVOLabel->setText(Quendal::StringHelper::formatString(Quendal::TextManager::getString("DOWNLOADING_VO"), values));
    _setVOPanelVisible(true);
}

void NotificationSingleton::notifyVODownloadProgress(float progress) {
    mVOProgress = progress;
    // Only the text changes at full progress; the panel counts as downloading until one of the
    // calls below ends it.
    if (progress == 1.0f) mVOLabel->setText(Quendal::TextManager::getString("DOWNLOADING_SUCCEEDED"));
    adjustVONotificationTextSize();
}

void NotificationSingleton::notifyVODownloadSucceeded() {
    mVOLabel->setText(Quendal::TextManager::getString("DOWNLOADING_SUCCEEDED"));
    // Restarting the clock as the download flag falls gives the result message its full linger
    // before _updateVOPanel hides the panel.
    mVOClock = 0.0f;
    mVODownloading = false;
    adjustVONotificationTextSize();
}

void NotificationSingleton::notifyVODownloadFailed() {
    mVOLabel->setText(Quendal::TextManager::getString("DOWNLOADING_FAILED"));
    mVOClock = 0.0f;
    mVODownloading = false;
    adjustVONotificationTextSize();
}

void NotificationSingleton::hideVODownloadProgress() {
    // The panel does not vanish at once: it lingers for kVOPanelLinger with the text it has.
    mVODownloading = false;
    mVOClock = 0.0f;
}

void NotificationSingleton::adjustVONotificationTextSize() {
    // Languages not listed below keep this size.
    float size = 1.0f;
    switch (Quendal::TextManager::mCurrentLanguage) {
        case Quendal::FRENCH_NTSC:
        case Quendal::ITALIAN:
        case Quendal::SPANISH_NTSC:
        case Quendal::CASTILIANSPANISH: size = 1.7f; break;
        case Quendal::GERMAN:
        case Quendal::RUSSIAN:
        case Quendal::DUTCH:
        case Quendal::PORTUGUESE_BRAZILIAN: size = 1.4f; break;
        case Quendal::JAPANESE:
        case Quendal::CHINESE_SIMPLIFIED:
        case Quendal::CHINESE_TRADITIONAL: size = 0.85f; break;
        default: break;
    }
    ScreenSettings::wrapTextInLabel(mVOLabel, size);
}

// ---------------------------------------------------------------- fonts and textures

void NotificationSingleton::reloadFont() {
    // Covers all registered kinds, not just the one on show.
    for (auto& entry : mKinds) entry.second->reloadFonts();
    mVOWidgets->reloadFonts();
    // The subtitle too: a language switch frees the fonts it was drawn with.
    if (mSubtitleWidgets) mSubtitleWidgets->reloadFonts();
}

void NotificationSingleton::reloadWidgets() {
    for (auto& entry : mKinds) entry.second->reloadWidgets();
}

void NotificationSingleton::setBusyTexture(const std::string& name) {
    mBusyTexture = Quendal::TextureManager::getManager()->getTexture(name);
}

}  // namespace Tovik
