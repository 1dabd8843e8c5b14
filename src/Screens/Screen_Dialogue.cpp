/*
 * Runs a modal dialogue from its property list to its answer. loadPropertyList must come first,
 * since the flags and texts it stores choose the layout and fill it. A chain of callbacks follows
 * enter: the curve's callback loads the layout, and the loaded layout is filled, adjusted to the
 * dialogue type, measured and set sliding in. From then on update steps mSlide, and _applyLook
 * turns the slide's point into positions, colours and a panel size based on the measured resting
 * places. A press stores a message id and starts the slide out, whose last step queues the pop and
 * broadcasts that id.
 */
#include "Screens/Screen_Dialogue.h"

#include "Data/GameMessages.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Screens/FadeColors.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

#include <algorithm>

namespace Tovik {

using Quendal::Color;
using Quendal::PropertyList;
using Quendal::ScreenCoord;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

namespace {

const char* const kScreenDialogueTag = "SVK";

// Checks the type tag before the downcast and passes null through, so a lookup by id can be handed
// straight in and one null test covers both a missing widget and one of another type.
Widget_Label* asLabel(Widget* widget) {
    return widget != nullptr && widget->mWidgetType == Quendal::WT_LABEL ? static_cast<Widget_Label*>(widget)
                                                                         : nullptr;
}

Widget_PushButton* asButton(Widget* widget) {
    return widget != nullptr && widget->mWidgetType == Quendal::WT_PUSH_BUTTON
               ? static_cast<Widget_PushButton*>(widget)
               : nullptr;
}

void setCaption(Widget* widget, const std::string& caption) {
    Widget_PushButton* button = asButton(widget);
    if (button == nullptr) return;
    button->mCaption = caption;
    button->_resizeFont();
}

void setY(Widget* widget, float y) {
    if (widget != nullptr) widget->setLocalPosition(Vector2(widget->getLocalPosition().X, y));
}

// f is not clamped: 0 gives from, 1 gives to, and a value beyond 1 overshoots the target.
Vector2 lerp(const Vector2& from, const Vector2& to, float f) {
    return from + (to - from) * f;
}

// The header's wrap scale: long words of some languages need a smaller one,
// more so beside a picture.
float headerScale(bool withPicture) {
    const Quendal::Language language = Quendal::TextManager::mCurrentLanguage;
    // Korean keeps its 1.0 beside a picture too, through the default case below; a language not
    // listed there keeps 2.0.
    float scale = language == Quendal::KOREAN ? 1.0f : 2.0f;
    if (!withPicture) return scale;
    switch (language) {
        case Quendal::RUSSIAN: return 1.0f;
        case Quendal::POLISH: return 1.9f;
        case Quendal::CZECH:
        case Quendal::GERMAN:
        case Quendal::CHINESE_SIMPLIFIED: return 1.2f;
        default: return scale;
    }
}

}  // namespace

Screen_Dialogue::Screen_Dialogue() : ZQScreen(ST_Dialogue) {}

Screen_Dialogue::~Screen_Dialogue() = default;

void Screen_Dialogue::loadPropertyList(const PropertyList& props) {
    if (props.keyExists("DialogueType")) mDialogueType = props["DialogueType"].asInt();
    if (props.keyExists("Header")) {
        // Grows to one entry at least, but never shrinks, so a body stored by an earlier call
        // survives.
        mTexts.resize(std::max<size_t>(mTexts.size(), 1));
        mTexts[0] = props["Header"].asString();
    }
    if (props.keyExists("Body")) {
        // The body has to sit at index 1. Given without a header, it leaves an empty string at
        // index 0, and _showTexts then shows an empty header label.
        mTexts.resize(2);
        mTexts[1] = props["Body"].asString();
    }
    if (props.keyExists("Image")) {
        const std::string path = props["Image"].asString();
        // A refused path leaves mPictureGiven false, so the dialogue falls back to a layout
        // without a picture.
        if (Quendal::StringHelper::isSafeVirtualPath(path)) {
            // Given and loaded are kept apart: this flag picks the layout and the header scale,
            // while mPictureLoaded decides whether _showPicture puts the texture in. A picture
            // that fails to load therefore still gets the picture layout.
            mPictureGiven = true;
            mPicture = Quendal::TextureManager::getManager()->getTexture(
                path, Quendal::makeCallback(this, &Screen_Dialogue::_pictureLoaded));
        } else {
            Quendal::Logger::printf(kScreenDialogueTag, Quendal::Logger::SEV_ERROR,
                                    "Dialogue: picture path [%s] refused\n", path.c_str());
        }
    }
    if (props.keyExists("ID")) mDialogueId = props["ID"].asInt();
    if (props.keyExists("NoTwitter")) mShowTweet = false;
    if (props.keyExists("YesText")) mYesText = props["YesText"].asString();
    if (props.keyExists("NoText")) mNoText = props["NoText"].asString();
    // Only the presence of the key counts; its value is not read, so "ZorbUI" set to 0 turns it on
    // as well.
    if (props.keyExists("ZorbUI")) mZorbUI = true;
    if (props.keyExists("ChangeTexture")) mChangeTexture = true;
}

void Screen_Dialogue::_pictureLoaded(void* params) {
    const auto* loaded = static_cast<const Quendal::TextureLoadedParameters*>(params);
    mPictureLoaded = loaded->result == Quendal::TextureLoadedParameters::TLR_SUCCESS;
    if (!mPictureLoaded) {
        Quendal::Logger::printf(kScreenDialogueTag, Quendal::Logger::SEV_ERROR, "Dialogue: picture [%s] not found\n",
                                loaded->path.c_str());
    }
}

void Screen_Dialogue::enter() {
    mSlide.requestCurve(Quendal::makeCallback(this, &Screen_Dialogue::_curveLoaded));
}

void Screen_Dialogue::exit() {}

// The argument is not looked at: whatever the curve request reports, its callback goes on to load
// the layout.
void Screen_Dialogue::_curveLoaded(void*) {
    _buildUI();
}

// The combined case has to be tested first, or either flag alone would catch it.
std::string Screen_Dialogue::_layoutPath() const {
    if (mPictureGiven && mZorbUI) return "/Tovik/Data/SN_Dialogue_Image_zorb.xml";
    if (mPictureGiven) return "/Tovik/Data/SN_Dialogue_Image.xml";
    if (mZorbUI) return "/Tovik/Data/SN_Dialogue_Zorb.xml";
    return "/Tovik/Data/SN_Dialogue.xml";
}

void Screen_Dialogue::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(_layoutPath(), mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Dialogue::_finishedLoadingWidgets));
}

// Each caller tests the result for null, directly or through a helper, so a layout may leave out
// widgets.
Widget* Screen_Dialogue::_widget(int id) const {
    return mWidgetMgr->getWidget(id);
}

void Screen_Dialogue::_finishedLoadingWidgets(void* result) {
    // The result points to an int, and 1 means success. On failure mLayoutLoaded stays false,
    // which is what lets backKeyPressed close the types that otherwise ignore the key.
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf(kScreenDialogueTag, Quendal::Logger::SEV_ERROR,
                                "Dialogue: layout %s did not load; only the back key answers\n", _layoutPath().c_str());
        return;
    }
    mLayoutLoaded = true;
    _showButtons();
    if (mDialogueType == DT_RATING) _adjustForRating();
    if (mDialogueType == DT_SHARE) _adjustForShare();
    // A share dialogue shows its picture from _adjustForShare instead.
    if (mDialogueType == DT_MESSAGE && mPictureGiven) _showPicture();
    // Comes after the adjustments, so the body label has its final size when its text is wrapped.
    _showTexts();
    // Has to follow every adjustment and precede _applyLook: the slide ends at what is recorded
    // here, and _applyLook moves the buttons, resizes the panel and recolours the header.
    _recordRestingPlaces();
    mSlide.startIn();
    // Puts everything at the fully-out point at once, rather than leaving it at rest until the
    // first step.
    _applyLook(0.0f);
}

void Screen_Dialogue::_showButtons() {
    // captionKey holds the finished caption, already looked up or given by the opener, not a key.
    // An empty one leaves the caption from the layout.
    auto show = [this](int id, const std::string& captionKey) {
        Widget* button = _widget(id);
        if (button == nullptr) return;
        button->mVisible = true;
        if (!captionKey.empty()) setCaption(button, captionKey);
    };
    auto text = [](const char* key) { return Quendal::TextManager::getString(key); };
    switch (mDialogueType) {
        case DT_MESSAGE: show(BTN_THIRD, text("OK")); break;
        case DT_QUESTION:
            show(BTN_YES, mYesText.empty() ? text("YES") : mYesText);
            show(BTN_NO, mNoText.empty() ? text("NO") : mNoText);
            break;
        case DT_RATING:
            show(BTN_YES, text("YES"));
            show(BTN_NO, text("NO"));
            show(BTN_THIRD, text("RATE_LATER"));
            break;
        case DT_SHARE:
            show(BTN_THIRD, text("OK"));
            show(BTN_CLOSE, "");
            if (mShowTweet) show(BTN_TWEET, "");
            break;
        // Reuses the yes and no buttons under other captions, so OK answers as MID_DialogueYes and
        // SETTINGS as MID_DialogueNo.
        case DT_POST_PROMPT:
            show(BTN_YES, text("OK"));
            show(BTN_NO, text("SETTINGS"));
            break;
        default: break;
    }
}

// Three buttons: yes and no rise above the third, everything below the
// texts comes down a little, and the body gives up the room they take.
void Screen_Dialogue::_adjustForRating() {
    Widget* yes = _widget(BTN_YES);
    if (yes == nullptr) return;
    const float h = yes->getSize().Y;
    // With a button height of 100 and yes at 800, both buttons go to 695; on a screen 1000 high
    // the drop below then adds 15, leaving them at 710.
    const float raised = yes->getLocalPosition().Y - 1.05f * h;
    setY(yes, raised);
    setY(_widget(BTN_NO), raised);
    const float drop = 0.015f * ScreenCoord::sScreenSize.Y;
    // Walks every id from 300 to 410 and skips the gaps as null, so a widget added to the layout
    // in that range would come down too.
    for (int id = BTN_YES; id <= BTN_TWEET; ++id) {
        if (Widget* widget = _widget(id)) widget->applyPositionOffset(Vector2(0.0f, drop));
    }
    if (Widget* body = _widget(W_BODY)) {
        // For a button height of 100 the body moves up by 26.25 and becomes 105 shorter.
        body->applyPositionOffset(Vector2(0.0f, -0.2625f * h));
        const Vector2 size = body->getSize();
        body->setBaseSize(Vector2(size.X, size.Y - 1.05f * h));
    }
}

// The close button takes the tweet button's place when there is no tweet,
// and the buttons are centred as a pair on where OK stood.
void Screen_Dialogue::_adjustForShare() {
    Widget* ok = _widget(BTN_THIRD);
    Widget* close = _widget(BTN_CLOSE);
    Widget* tweet = _widget(BTN_TWEET);
    if (!mShowTweet) {
        if (close != nullptr && tweet != nullptr) close->setLocalPosition(tweet->getWorldPosition());
    } else if (tweet != nullptr) {
        tweet->mVisible = true;
    }
    if (ok != nullptr && close != nullptr) {
        // Positions count as widget centres here. With OK at 500 and 200 wide, and close at 800
        // and 100 wide, the row runs from 400 to 850 with its middle at 625. The shift is -125,
        // and the row then runs from 275 to 725, centred on 500.
        const float left = ok->getWorldPosition().X - ok->getSize().X * 0.5f;
        const float right = close->getWorldPosition().X + close->getSize().X * 0.5f;
        const Vector2 dx(ok->getWorldPosition().X - (left + right) * 0.5f, 0.0f);
        for (Widget* widget : {ok, tweet, close}) {
            if (widget != nullptr) widget->applyPositionOffset(dx);
        }
    }
    if (!mPictureGiven) return;
    _showPicture();
    if (Widget* body = _widget(W_BODY)) {
        // Makes room beside the picture: on a screen 1000 wide, a body 800 wide moves right by 100
        // and narrows to 580.
        body->applyPositionOffset(Vector2(0.1f * ScreenCoord::sScreenSize.X, 0.0f));
        const Vector2 size = body->getSize();
        body->setBaseSize(Vector2(0.725f * size.X, size.Y));
    }
}

void Screen_Dialogue::_showPicture() {
    Widget_Label* picture = asLabel(_widget(W_PICTURE));
    if (picture == nullptr) return;
    picture->mVisible = true;
    if (mPictureLoaded) picture->setBGTexture(mPicture);
}

void Screen_Dialogue::_showTexts() {
    // A label whose text was not given is not made visible here.
    if (mTexts.empty()) return;
    if (Widget_Label* header = asLabel(_widget(W_HEADER))) {
        header->setText(mTexts[0]);
        ScreenSettings::wrapTextInLabel(header, headerScale(mPictureGiven));
        header->mVisible = true;
    }
    if (mTexts.size() < 2) return;
    if (Widget_Label* body = asLabel(_widget(W_BODY))) {
        body->setText(mTexts[1]);
        ScreenSettings::wrapTextInLabel(body, 1.0f);
        body->mVisible = true;
    }
}

void Screen_Dialogue::_recordRestingPlaces() {
    // The slide knows only a left, a right and a third button; a share dialogue fills left and
    // right with tweet and close, the others with yes and no. _applyLook must make the same
    // choice.
    const bool share = mDialogueType == DT_SHARE;
    if (Widget* third = _widget(BTN_THIRD)) mRestingThird = third->getLocalPosition();
    if (Widget* left = _widget(share ? BTN_TWEET : BTN_YES)) mRestingLeft = left->getLocalPosition();
    if (Widget* right = _widget(share ? BTN_CLOSE : BTN_NO)) mRestingRight = right->getLocalPosition();
    if (Widget* panel = _widget(W_PANEL)) {
        panel->mVisible = true;
        mPanelFullSize = panel->getSize();
    }
    if (Widget* background = _widget(W_BACKGROUND)) background->mVisible = true;
    // The layout's own colour has to be taken before _applyLook overwrites it; every later fade
    // starts from this copy, so the fades do not add up.
    if (Widget_Label* header = asLabel(_widget(W_HEADER))) mHeaderBaseColor = header->mTextColor;
}

void Screen_Dialogue::update(float dt, bool isTop) {
    if (!isTop) return;
    // The slide steps before the buttons are looked at, so a press made now
    // is answered a full slide later.
    if (mSlide.isRunning()) _animate(dt);
    // Answered and leaving at the next flush: no button may start it again.
    if (mSlide.mLeaving && !mSlide.isRunning()) return;
    mWidgetMgr->update(dt);
}

void Screen_Dialogue::_animate(float dt) {
    if (mSlide.step(dt)) {
        // The pop is queued before the reply, so a screen that a reply handler pushes is queued
        // after it. The dialogue itself must stay alive until the next flush, because _applyLook
        // below still uses its widgets.
        Quendal::ScreenManager::popScreen(false);
        Quendal::ScreenManager::commitScreenChanges();
        _sendReply();
    }
    _applyLook(mSlide.shown());
}

// Works from the recorded places and not from the current ones, so it can be called with any f in
// any order. The null tests also let it run without a layout, which a slide out started by the
// back key relies on.
void Screen_Dialogue::_applyLook(float f) {
    const Color fade = FadeColors::fade(f);
    // Clamped to 0..1; the comparison also turns a NaN into 0.
    const Color header = FadeColors::scaled(mHeaderBaseColor, f > 0.0f ? std::min(1.0f, f) : 0.0f);
    // Covers ids 10 to 120 only, skipping gaps and widgets that are not labels. The buttons start
    // at 300 and are moved instead of faded.
    for (int id = W_BACKGROUND; id <= W_PICTURE; ++id) {
        Widget_Label* label = asLabel(_widget(id));
        if (label == nullptr) continue;
        if (label->mBGTexture) label->mBGBlendColor = fade;
        label->mTextColor = id == W_HEADER ? header : fade;
    }

    const Vector2 screen = ScreenCoord::sScreenSize;
    const bool share = mDialogueType == DT_SHARE;
    // Each button travels along one axis. On a 1920 by 1080 screen, f = 0 puts the third at Y
    // 1620, the left at X -960 and the right at X 2880. A left button resting at X 700 is at -130
    // when f is 0.5.
    if (Widget* third = _widget(BTN_THIRD)) {
        third->setLocalPosition(lerp(Vector2(mRestingThird.X, 1.5f * screen.Y), mRestingThird, f));
    }
    if (Widget* left = _widget(share ? BTN_TWEET : BTN_YES)) {
        left->setLocalPosition(lerp(Vector2(-0.5f * screen.X, mRestingLeft.Y), mRestingLeft, f));
    }
    if (Widget* right = _widget(share ? BTN_CLOSE : BTN_NO)) {
        right->setLocalPosition(lerp(Vector2(1.5f * screen.X, mRestingRight.Y), mRestingRight, f));
    }
    if (Widget* panel = _widget(W_PANEL)) {
        // The panel grows from half size to full: 800 by 600 starts at 400 by 300 and is 600 by
        // 450 where the ease gives 0.5.
        const Vector2 half = mPanelFullSize * 0.5f;
        panel->setBaseSize(half + (mPanelFullSize - half) * mSlide.ease(f));
    }
}

void Screen_Dialogue::handleEvent(int widgetId, const Widget::WidgetActionRet&, Widget*) {
    switch (widgetId) {
        case BTN_YES:
        case BTN_NO:
        case BTN_THIRD:
        case BTN_CLOSE:
        case BTN_TWEET: _pressButton(widgetId); break;
        default: break;
    }
}

void Screen_Dialogue::_pressButton(int buttonId) {
    switch (buttonId) {
        case BTN_YES: mReplyMessageId = MID_DialogueYes; break;
        case BTN_NO: mReplyMessageId = MID_DialogueNo; break;
        case BTN_THIRD:
            mReplyMessageId = MID_DialogueThirdButton;
            if (mChangeTexture) {
                // Sent at each press of the third button, also when the back key stands in for it,
                // and without the "ID" that the final reply carries.
                Quendal::BroadcastManager::getInstancePtr()->messageTx(
                    Quendal::Message(Quendal::MC_GENERAL, MID_DialogueThirdButtonPressed));
            }
            break;
        case BTN_TWEET: mReplyMessageId = MID_Tweet; break;
        default: break;  // the close button keeps whatever answer was stored
    }
    // Buttons are still read while the slide out runs, so a second press can replace the stored
    // answer and start the slide again. Close, in that case, leaves the first answer to be sent.
    mSlide.startOut();
}

void Screen_Dialogue::backKeyPressed() {
    if (mClosing) return;
    // Set by the back key alone, not by the buttons: one back press can still replace the answer
    // of a button pressed just before. It is also set when the type ignores the key.
    mClosing = true;
    switch (mDialogueType) {
        case DT_MESSAGE:
        case DT_RATING: _pressButton(BTN_THIRD); return;
        case DT_QUESTION: _pressButton(BTN_NO); return;
        default: break;
    }
    // Without a layout there is no button to answer with: leave, silently.
    if (!mLayoutLoaded) _pressButton(BTN_CLOSE);
}

void Screen_Dialogue::_sendReply() {
    if (mReplyMessageId == 0) return;
    Quendal::Message reply(Quendal::MC_GENERAL, mReplyMessageId);
    // An opener that gave no "ID" gets -1 back.
    reply.mProperties.setValueForKey("ID", Quendal::Property(mDialogueId));
    if (mReplyMessageId == MID_Tweet) {
        const std::string header = mTexts.empty() ? "" : mTexts[0];
        const std::string body = mTexts.size() < 2 ? "" : mTexts[1];
        // Header "Hi" and body "There" give "Hi-There #JDQ"; the dash and the tag stay even when
        // both texts are missing.
        reply.mProperties.setValueForKey("message", Quendal::Property(header + "-" + body + " #JDQ"));
    }
    Quendal::BroadcastManager::getInstancePtr()->messageTx(reply);
}

void Screen_Dialogue::draw(int layer) {
    // The widgets are drawn on every layer except 0.
    if (layer == 0) return;
    _drawWidgets();
}

}  // namespace Tovik
