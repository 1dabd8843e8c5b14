#pragma once

#include "Containers/SharedPtr.h"
#include "Flow/ZQScreen.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Screens/ModalSlide.h"

#include <string>
#include <vector>

namespace Quendal {
class Texture;
}

namespace Tovik {

// The game's one modal dialogue (506). An opener pushes it with a property
// list: the type (which buttons), header and body (shown as given: openers
// localise them), an optional picture and an "ID". It slides in, waits for a
// button or the back key, slides out, queues its own pop and commits it, and
// then broadcasts the answer with the "ID", so each opener can tell its own
// dialogues apart:
//
//   300  MID_DialogueYes (1014)
//   310  MID_DialogueNo (1015)
//   320  MID_DialogueThirdButton (1016); with "ChangeTexture" also
//        MID_DialogueThirdButtonPressed (1151) at the press itself
//   410  MID_Tweet (1071) with "message"
//   400  closes; sends whatever an earlier button stored, nothing otherwise
//
// The answer goes out in the update that queues the pop, so the opener hears
// it while the dialogue is still the top screen; the dialogue leaves at the
// next flush. A reply handler must not look for itself with peekTop.
//
// The back key acts once: types 0 and 2 answer as 320, type 1 as 310, types
// 3 and 4 ignore it. A dialogue whose layout (or curve) did not load takes
// the back key in every type, so it can never trap the player; types 3 and
// 4 then leave without an answer.
class Screen_Dialogue : public ZQScreen {
public:
    enum DialogueType {
        DT_MESSAGE = 0,      // OK (320)
        DT_QUESTION = 1,     // yes (300), no (310)
        DT_RATING = 2,       // yes, no, later (320)
        DT_SHARE = 3,        // OK, close (400), tweet (410)
        DT_POST_PROMPT = 4,  // OK (300), settings (310)
    };

    enum ButtonId {
        BTN_YES = 300,
        BTN_NO = 310,
        BTN_THIRD = 320,
        BTN_CLOSE = 400,
        BTN_TWEET = 410,
    };

    enum WidgetId {
        W_BACKGROUND = 10,
        W_PANEL = 20,
        W_HEADER = 100,
        W_BODY = 110,
        W_PICTURE = 120,
    };

    Screen_Dialogue();
    ~Screen_Dialogue() override;

    // Asks for the ease curve; the layout is built once the curve is there.
    void enter() override;
    void exit() override;
    // Widgets and the slide, only while the dialogue is the top screen.
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    // "DialogueType", "Header", "Body", "Image", "ID", "NoTwitter",
    // "YesText", "NoText", "ZorbUI", "ChangeTexture"; each only when present.
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;

    std::string _layoutPath() const;
    void _curveLoaded(void* params);
    void _pictureLoaded(void* params);
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    // A button (or the back key standing in for one): stores its answer, if
    // it has one, and starts the slide out from the beginning.
    void _pressButton(int buttonId);
    void _showButtons();
    void _adjustForRating();
    void _adjustForShare();
    void _showPicture();
    void _showTexts();
    void _recordRestingPlaces();
    // One step of the slide: dt off the timer, then the look at that point.
    void _animate(float dt);
    // f: 0 fully out, 1 fully in.
    void _applyLook(float f);
    void _sendReply();
    Quendal::Widget* _widget(int id) const;

    int mDialogueType = 0;
    int mReplyMessageId = 0;  // 0: nothing to send
    int mDialogueId = -1;
    // [0] header, [1] body; as long as the texts given need.
    std::vector<std::string> mTexts;
    std::string mYesText;
    std::string mNoText;
    Quendal::SharedPtr<Quendal::Texture> mPicture;
    bool mPictureGiven = false;
    bool mPictureLoaded = false;
    bool mShowTweet = false;
    bool mZorbUI = false;
    bool mChangeTexture = false;
    bool mLayoutLoaded = false;
    // The slide in and out; its mLeaving is the leaving flag.
    ModalSlide mSlide;
    Quendal::Color mHeaderBaseColor = Quendal::Color(0, 0, 0, 255);
    Quendal::Vector2 mRestingThird;
    Quendal::Vector2 mRestingLeft;
    Quendal::Vector2 mRestingRight;
    Quendal::Vector2 mPanelFullSize;
};

}  // namespace Tovik
