/*
 * Tests the modal dialogue from the outside: which layout it loads, which buttons and texts it
 * shows, and which message it answers with. A dialogue is opened over kOpener, slides in, gets a
 * tap, a back key or a direct handleEvent(), and sends its answer when the slide out ends, with
 * its own removal following at the next flush. Time moves in fixed steps of kStep, so the tests
 * can count frames exactly. Most tests walk a table of cases and call clearAll() after each row,
 * because the stack, the shell's messages and the list of requested files are shared between rows.
 */
#include "Screens/Screen_Dialogue.h"

#include "Data/GameMessages.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/Texture.h"
#include "Messaging/MessageReceiver.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Quendal::Widget;
using MenuScreenTest::kOpener;
using MenuScreenTest::props;
using Tovik::Screen_Dialogue;
using Tovik::ST_Dialogue;

namespace {

// Steps of an eighth of a second: the half-second slides take exactly four.
const float kStep = 0.125f;
const int kSlideSteps = 4;

// The messages replies() counts as answers. MID_DialogueThirdButtonPressed is left out on purpose
// of the list, since it goes out at the press and not at the end of the slide.
const int kReplies[] = {Tovik::MID_DialogueYes, Tovik::MID_DialogueNo, Tovik::MID_DialogueThirdButton,
                        Tovik::MID_Tweet};
// The push buttons a type may show. 410 sends the tweet and is shown by none of the types tested
// here, so listing it makes sure it stays hidden.
const int kButtons[] = {300, 310, 320, 400, 410};

// A layout with round numbers, in place of the shipped one where a test
// checks where things end up. Screen 320 x 480.
const char* const kPlainGeometry = R"(<?xml version="1.0"?>
<Widgets>
  <Widget type="WT_LABEL" id="10" pos="0 0 160 240" size="0 0 320 480" visible="false"/>
  <Widget type="WT_LABEL" id="20" pos="0 0 160 240" size="0 0 300 200" visible="false"/>
  <Widget type="WT_LABEL" id="100" pos="0 0 160 170" size="0 0 200 40" visible="false"/>
  <Widget type="WT_LABEL" id="110" pos="0 0 160 220" size="0 0 200 80" visible="false"/>
  <Widget type="WT_LABEL" id="120" pos="0 0 60 220" size="0 0 60 60" visible="false"/>
  <Widget type="WT_PUSH_BUTTON" id="300" pos="0 0 100 300" size="0 0 80 40" visible="false"/>
  <Widget type="WT_PUSH_BUTTON" id="310" pos="0 0 220 300" size="0 0 80 40" visible="false"/>
  <Widget type="WT_PUSH_BUTTON" id="320" pos="0 0 160 300" size="0 0 80 40" visible="false"/>
  <Widget type="WT_PUSH_BUTTON" id="400" pos="0 0 200 300" size="0 0 40 40" visible="false"/>
  <Widget type="WT_PUSH_BUTTON" id="410" pos="0 0 240 300" size="0 0 80 40" visible="false"/>
</Widgets>
)";

// A picture that loads, for the cases that expect the label to have a background.
const char* const kPicture = "/Tovik/Textures/UI/menu_tile.png";

class DialogueTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Makes the screen ids open the real screens, so the tests work on a real Screen_Dialogue.
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }

    // The opener, then the dialogue slid fully in.
    Screen_Dialogue* openIn(const PropertyList& properties) {
        // The frame inside open() puts the dialogue on the stack without moving it. The four steps
        // after it make up the half second: 4 x 0.125 = 0.5.
        open(ST_Dialogue, properties, kStep);
        mFrames.run(kSlideSteps, kStep);
        return top<Screen_Dialogue>();
    }

    // Back to an empty stack and a quiet shell, for the next row of a table.
    void clearAll() {
        // The pop is queued and the commit carries it out, so pointers to the dialogue or its
        // widgets must not be used after this call.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step(kStep);
        // Cleared after the frame, so messages sent during it are dropped too. The asked paths are
        // emptied as well, because the layout test takes the first match in that list; replacement
        // files in mFiles.mFiles stay for the following rows.
        mShell.clear();
        mFiles.mAsked.clear();
    }

    // Gives null for an id the loaded layout doesn't have, as with 120 in the layouts without a
    // picture.
    static Widget* widget(Screen_Dialogue* dialogue, int id) { return dialogue->mWidgetManager->getWidget(id); }
    // A null widget stays null through the cast, so the result can be tested. For other ids the
    // widget must really be a label.
    static Quendal::Widget_Label* label(Screen_Dialogue* dialogue, int id) {
        return static_cast<Quendal::Widget_Label*>(widget(dialogue, id));
    }

    // Every answer the shell heard, as (id, "ID").
    std::vector<std::pair<int, int>> replies() const {
        // Keeps the order in which the messages arrived, so comparing with an expected list checks
        // the order and the number of answers as well as their ids.
        std::vector<std::pair<int, int>> out;
        for (const auto& message : mShell.received()) {
            for (int reply : kReplies) {
                if (message.id == reply) out.push_back({message.id, message.properties["ID"].asInt()});
            }
        }
        return out;
    }

    Tovik::ScreenLoader mLoader;
};

TEST_F(DialogueTest, EachTypeShowsItsButtonsWithTheirCaptions) {
    struct Case {
        const char* name;
        int type;
        PropertyList extra;
        std::map<int, std::string> shown;  // button -> caption
    };
    // A button missing from a row's map must be hidden. Captions passed in the properties replace
    // the usual ones and appear unchanged, even one like TRY_NOW that looks like a text key. Type
    // 7 stands for a value outside the known types and shows no buttons.
    const Case cases[] = {
        {.name = "message", .type = 0, .extra = {}, .shown = {{320, "OK"}}},
        {.name = "question", .type = 1, .extra = {}, .shown = {{300, "Yes"}, {310, "No"}}},
        {.name = "question with its own captions",
         .type = 1,
         .extra = props({{"YesText", "TRY_NOW"}, {"NoText", "Not now"}}),
         .shown = {{300, "TRY_NOW"}, {310, "Not now"}}},
        {.name = "rating", .type = 2, .extra = {}, .shown = {{300, "Yes"}, {310, "No"}, {320, "Later"}}},
        {.name = "share", .type = 3, .extra = {}, .shown = {{320, "OK"}, {400, "X"}}},
        {.name = "post prompt", .type = 4, .extra = {}, .shown = {{300, "OK"}, {310, "Settings"}}},
        {.name = "unknown type", .type = 7, .extra = {}, .shown = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyList properties = c.extra;
        // Written into a copy, because the table is const.
        properties.setValueForKey("DialogueType", c.type);
        Screen_Dialogue* dialogue = openIn(properties);
        ASSERT_NE(dialogue, nullptr);
        for (int id : kButtons) {
            auto* button = static_cast<Quendal::Widget_PushButton*>(widget(dialogue, id));
            ASSERT_NE(button, nullptr) << id;
            const auto shown = c.shown.find(id);
            EXPECT_EQ(button->mVisible, shown != c.shown.end()) << id;
            if (shown != c.shown.end()) {
                EXPECT_EQ(button->mCaption, shown->second) << id;
            }
        }
        // These two belong to every type, including the unknown one that has no buttons.
        EXPECT_TRUE(widget(dialogue, 10)->mVisible);
        EXPECT_TRUE(widget(dialogue, 20)->mVisible);
        clearAll();
    }
}

TEST_F(DialogueTest, EachButtonAnswersWithTheDialoguesIdAfterSlidingOut) {
    struct Case {
        int type;
        int button;
        int reply;  // 0: none
    };
    // The "Yes" side answers with MID_DialogueYes, the "No" side with MID_DialogueNo and 320 with
    // MID_DialogueThirdButton, whatever caption the type puts on them.
    const Case cases[] = {
        {.type = 0, .button = 320, .reply = Tovik::MID_DialogueThirdButton},
        {.type = 1, .button = 300, .reply = Tovik::MID_DialogueYes},
        {.type = 1, .button = 310, .reply = Tovik::MID_DialogueNo},
        {.type = 2, .button = 300, .reply = Tovik::MID_DialogueYes},
        {.type = 2, .button = 310, .reply = Tovik::MID_DialogueNo},
        {.type = 2, .button = 320, .reply = Tovik::MID_DialogueThirdButton},
        {.type = 3, .button = 320, .reply = Tovik::MID_DialogueThirdButton},
        {.type = 3, .button = 400, .reply = 0},  // closing first has nothing to send
        {.type = 4, .button = 300, .reply = Tovik::MID_DialogueYes},
        {.type = 4, .button = 310, .reply = Tovik::MID_DialogueNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " button " << c.button);
        Screen_Dialogue* dialogue = openIn(props({{"DialogueType", c.type}, {"ID", 42}, {"Body", "Sure?"}}));
        ASSERT_NE(dialogue, nullptr);
        // Read after the slide in, when the button has reached its final place; a position taken
        // earlier would make the tap miss.
        const Vector2 at = widget(dialogue, c.button)->getWorldPosition();
        mFrames.tap(mFrames.frame() + 1, at);
        mFrames.run(2, kStep);  // down, then up: the press
        EXPECT_TRUE(replies().empty());
        // Four steps finish the slide out and send the answer, and one more lets the queued pop
        // take the dialogue off the stack.
        mFrames.run(kSlideSteps + 1, kStep);

        std::vector<std::pair<int, int>> expected;
        if (c.reply != 0) expected.push_back({c.reply, 42});
        EXPECT_EQ(replies(), expected);
        // The dialogue must be gone in each row, also after button 400, which closes it without an
        // answer.
        EXPECT_EQ(TestSupport::FrameStepper::stackIds(), std::vector<unsigned>{kOpener});
        clearAll();
    }
}

// A message or rating dialogue treats the back key as its third button and a question treats it as
// No. The share and post prompt types have no cancel button and stay open.
TEST_F(DialogueTest, TheBackKeyActsOnceAsTheTypesCancelButton) {
    struct Case {
        int type;
        int reply;  // 0: ignored, the dialogue stays
    };
    const Case cases[] = {
        {.type = 0, .reply = Tovik::MID_DialogueThirdButton}, {.type = 1, .reply = Tovik::MID_DialogueNo},
        {.type = 2, .reply = Tovik::MID_DialogueThirdButton}, {.type = 3, .reply = 0},
        {.type = 4, .reply = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        Screen_Dialogue* dialogue = openIn(props({{"DialogueType", c.type}, {"ID", 3}}));
        ASSERT_NE(dialogue, nullptr);
        backKey();
        mFrames.run(2, kStep);
        backKey();  // a second press, halfway out: neither restarts nor answers again
        // Leaves time for a full slide and the pop, so a second answer caused by the second press
        // would show up in the exact comparison below.
        mFrames.run(kSlideSteps + 2, kStep);

        if (c.reply != 0) {
            EXPECT_EQ(replies(), (std::vector<std::pair<int, int>>{{c.reply, 3}}));
            EXPECT_EQ(TestSupport::FrameStepper::stackIds(), std::vector<unsigned>{kOpener});
        } else {
            // The first press sets mClosing even though nothing leaves, so the dialogue stays on
            // the stack and sends no answer.
            EXPECT_TRUE(replies().empty());
            EXPECT_EQ(TestSupport::FrameStepper::stackIds(), (std::vector<unsigned>{kOpener, ST_Dialogue}));
            EXPECT_TRUE(dialogue->mClosing) << "the back key is used up";
            EXPECT_FALSE(dialogue->mSlide.mLeaving);
        }
        clearAll();
    }
}

// The opener's side of the protocol: the answer comes once, while the
// dialogue is still the top screen with its own pop queued.
class Opener : public Quendal::MessageReceiver {
public:
    Opener() : MessageReceiver(Quendal::MC_GENERAL) {}
    // Returns false on both paths, and the shell still records the answer that this receiver
    // counts.
    bool messageRx(const Quendal::Message& message) override {
        if (message.mID != Tovik::MID_DialogueThirdButton) return false;
        ++answers;
        // Looks at the stack from inside the answer, the moment an opener would react. peekTop()
        // needs a screen on the stack, and the dialogue is still there.
        topWhenAnswered = ScreenManager::peekTop()->mName;
        // Operation code 2 is counted as a pop, and each match adds one. The test expects exactly
        // 1, so a pop queued twice or only after the answer would fail.
        for (const auto& operation : ScreenManager::mPrepList) popsQueued += operation.operation == 2;
        return false;
    }
    int answers = 0;
    unsigned topWhenAnswered = 0;
    int popsQueued = 0;
};

// Calls handleEvent() directly, so no frames go to a tap and the slide out takes exactly the four
// steps run below.
TEST_F(DialogueTest, TheAnswerComesOnceAfterThePopIsQueuedAndTheDialogueLeavesAtTheNextFlush) {
    Opener opener;
    Screen_Dialogue* dialogue = openIn(props({{"DialogueType", 0}}));
    ASSERT_NE(dialogue, nullptr);
    dialogue->handleEvent(320, {}, nullptr);
    mFrames.run(kSlideSteps, kStep);
    EXPECT_EQ(opener.answers, 1);
    EXPECT_EQ(opener.topWhenAnswered, unsigned(ST_Dialogue));
    EXPECT_EQ(opener.popsQueued, 1);
    // The answer is out but the dialogue is still on the stack. An opener that changes screens in
    // its handler does so with the dialogue's pop already queued ahead of it.
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), (std::vector<unsigned>{kOpener, ST_Dialogue}));

    // Far more frames than needed, to show that the dialogue goes away and that the answer is not
    // repeated.
    mFrames.run(20, kStep);
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), std::vector<unsigned>{kOpener});
    EXPECT_EQ(opener.answers, 1);
    EXPECT_EQ(replies(), (std::vector<std::pair<int, int>>{{Tovik::MID_DialogueThirdButton, -1}}))
        << "no \"ID\" answers -1";
}

// A body without a header still shows the header label, with empty text, while a header without a
// body leaves the body hidden. With no texts at all, both are hidden.
TEST_F(DialogueTest, HeaderAndBodyAreShownAsGiven) {
    struct Case {
        const char* name = "";
        PropertyList texts = {};
        bool headerShown = false;
        std::string header = "";
        bool bodyShown = false;
        std::string body = "";
    };
    // In the last row the texts must come through character for character. Used as a printf
    // format, "%%" would shrink to "%" and "%n" would write through an argument that isn't there.
    const Case cases[] = {
        {.name = "both",
         .texts = props({{"Header", "Hello"}, {"Body", "Ready?"}}),
         .headerShown = true,
         .header = "Hello",
         .bodyShown = true,
         .body = "Ready?"},
        {.name = "body only: an empty header",
         .texts = props({{"Body", "Ready?"}}),
         .headerShown = true,
         .header = "",
         .bodyShown = true,
         .body = "Ready?"},
        {.name = "header only", .texts = props({{"Header", "Hello"}}), .headerShown = true, .header = "Hello"},
        {.name = "no texts"},
        {.name = "format signs are text",
         .texts = props({{"Header", "100% %s"}, {"Body", "%d %n %%"}}),
         .headerShown = true,
         .header = "100% %s",
         .bodyShown = true,
         .body = "%d %n %%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen_Dialogue* dialogue = openIn(c.texts);
        ASSERT_NE(dialogue, nullptr);
        EXPECT_EQ(label(dialogue, 100)->mVisible, c.headerShown);
        EXPECT_EQ(label(dialogue, 100)->getText(), c.header);
        EXPECT_EQ(label(dialogue, 110)->mVisible, c.bodyShown);
        // The body's text is compared only when it is shown, whereas the header's text must be
        // empty even when it is hidden.
        if (c.bodyShown) {
            EXPECT_EQ(label(dialogue, 110)->getText(), c.body);
        }
        clearAll();
    }
}

TEST_F(DialogueTest, ChangeTextureSendsThePressAtOnceAndTheAnswerHalfASecondLater) {
    Screen_Dialogue* dialogue = openIn(props({{"DialogueType", 0}, {"ChangeTexture", 1}, {"ID", -1}}));
    ASSERT_NE(dialogue, nullptr);
    mFrames.tap(mFrames.frame() + 1, widget(dialogue, 320)->getWorldPosition());
    // Two frames for the tap, four for the slide out and two to spare.
    mFrames.run(2 + kSlideSteps + 2, kStep);

    const auto pressed = mShell.received(Tovik::MID_DialogueThirdButtonPressed);
    const auto answered = mShell.received(Tovik::MID_DialogueThirdButton);
    ASSERT_EQ(pressed.size(), 1u);
    ASSERT_EQ(answered.size(), 1u);
    // The press message comes in the frame the slide out starts and the answer in the frame it
    // ends, four steps of 0.125 seconds later.
    EXPECT_EQ(answered[0].frame - pressed[0].frame, kSlideSteps);
    EXPECT_EQ(answered[0].properties["ID"].asInt(), -1);
}

// The slide out always starts at its full length, even if the dialogue was only a quarter of the
// way in, and each press starts it again. Only the last button pressed is answered.
TEST_F(DialogueTest, APressWhileSlidingRestartsTheSlideOutAndALaterPressReplacesTheAnswer) {
    Opener opener;
    open(ST_Dialogue, props({{"DialogueType", 1}, {"ID", 9}}), kStep);
    Screen_Dialogue* dialogue = top<Screen_Dialogue>();
    ASSERT_NE(dialogue, nullptr);
    mFrames.step(kStep);  // a quarter of the way in
    dialogue->handleEvent(300, {}, nullptr);
    mFrames.run(2, kStep);  // halfway out
    dialogue->handleEvent(310, {}, nullptr);
    // After the second press three of the four steps have passed, so 0.125 seconds remain. Without
    // the restart the slide would have ended after two of them and sent its answer.
    mFrames.run(kSlideSteps - 1, kStep);
    EXPECT_TRUE(replies().empty()) << "the slide out started again";
    mFrames.run(3, kStep);
    // Exactly one answer, from button 310; the Yes chosen first is never sent.
    EXPECT_EQ(replies(), (std::vector<std::pair<int, int>>{{Tovik::MID_DialogueNo, 9}}));
}

TEST_F(DialogueTest, ACoveredDialogueStandsStill) {
    Screen_Dialogue* dialogue = openIn(props({{"DialogueType", 0}, {"ID", 1}}));
    ASSERT_NE(dialogue, nullptr);
    dialogue->handleEvent(320, {}, nullptr);
    // Puts another screen on top just after the slide out has begun.
    push(kOpener);
    mFrames.run(10, kStep);
    EXPECT_TRUE(replies().empty());
    // The timer starts at kLength and counts down, so the full value after ten steps shows that no
    // time has passed for the covered dialogue.
    EXPECT_FLOAT_EQ(dialogue->mSlide.mTimer, Tovik::ModalSlide::kLength);

    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    // Once uncovered, the dialogue runs its whole slide out and then answers; the stop delays the
    // answer but doesn't lose it.
    mFrames.run(1 + kSlideSteps, kStep);
    EXPECT_EQ(replies(), (std::vector<std::pair<int, int>>{{Tovik::MID_DialogueThirdButton, 1}}));
}

TEST_F(DialogueTest, RatingAndShareDialoguesRearrangeTheirButtonsAndBody) {
    // Dialogues with a picture load the _Image file and the others the plain one, so both are
    // replaced to give the table the same starting positions.
    mFiles.mFiles["/Tovik/Data/SN_Dialogue.xml"] = kPlainGeometry;
    mFiles.mFiles["/Tovik/Data/SN_Dialogue_Image.xml"] = kPlainGeometry;
    struct Case {
        const char* name;
        PropertyList properties;
        std::map<int, Vector2> places;
        Vector2 bodySize;
        bool picture;
    };
    // Rating: button height h = 40; yes and no rise to 300 - 1.05 h, then the
    // buttons drop by 0.015 of 480; the body rises 0.2625 h and loses 1.05 h.
    // Share: the close button takes the tweet button's place (240), then the
    // pair 120..260 is centred on 160.
    const Case cases[] = {
        {.name = "rating",
         .properties = props({{"DialogueType", 2}}),
         .places = {{300, {100, 265.2f}}, {310, {220, 265.2f}}, {320, {160, 307.2f}}, {110, {160, 209.5f}}},
         .bodySize = {200, 38},
         .picture = false},
        {.name = "share",
         .properties = props({{"DialogueType", 3}}),
         .places = {{320, {130, 300}}, {400, {210, 300}}, {110, {160, 220}}},
         .bodySize = {200, 80},
         .picture = false},
        {.name = "share with a picture: the body makes room",
         .properties = props({{"DialogueType", 3}, {"Image", kPicture}}),
         .places = {{320, {130, 300}}, {400, {210, 300}}, {110, {192, 220}}},
         .bodySize = {145, 80},
         .picture = true},
        {.name = "message with a picture",
         .properties = props({{"DialogueType", 0}, {"Image", kPicture}}),
         .places = {{320, {160, 300}}, {110, {160, 220}}},
         .bodySize = {200, 80},
         .picture = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen_Dialogue* dialogue = openIn(c.properties);
        ASSERT_NE(dialogue, nullptr);
        for (const auto& [id, place] : c.places) {
            // World positions are compared, which works because openIn() has finished the slide.
            // The tolerance covers values such as 265.2 that a float can't hold exactly.
            const Vector2 at = widget(dialogue, id)->getWorldPosition();
            EXPECT_NEAR(at.X, place.X, 1e-3) << id;
            EXPECT_NEAR(at.Y, place.Y, 1e-3) << id;
        }
        EXPECT_NEAR(widget(dialogue, 110)->mBaseSize.X, c.bodySize.X, 1e-3);
        EXPECT_NEAR(widget(dialogue, 110)->mBaseSize.Y, c.bodySize.Y, 1e-3);
        Quendal::Widget_Label* picture = label(dialogue, 120);
        EXPECT_EQ(picture->mVisible, c.picture);
        if (c.picture) {
            ASSERT_TRUE(picture->mBGTexture);
            // The label must show the very texture the dialogue holds in mPicture, not a second
            // copy of it.
            EXPECT_EQ(picture->mBGTexture.get(), dialogue->mPicture.get());
        }
        clearAll();
    }
}

TEST_F(DialogueTest, PictureAndLookChooseTheLayout) {
    struct Case {
        const char* name;
        PropertyList properties;
        std::string layout;
        bool pictureLabel = false;  // the layout has 120 and shows it
        bool pictureShown = false;  // with the picture as its background
    };
    // A picture file that can't be found still selects the picture layout and shows label 120
    // without a background. A path with ".." in it is treated as if no picture had been given, so
    // the plain layout is used and there is no label 120. Paths are compared with case, and the
    // villain picture layout ends in a small "_zorb".
    const Case cases[] = {
        {.name = "plain", .properties = {}, .layout = "/Tovik/Data/SN_Dialogue.xml"},
        {.name = "villain look", .properties = props({{"ZorbUI", 1}}), .layout = "/Tovik/Data/SN_Dialogue_Zorb.xml"},
        {.name = "picture",
         .properties = props({{"Image", kPicture}}),
         .layout = "/Tovik/Data/SN_Dialogue_Image.xml",
         .pictureLabel = true,
         .pictureShown = true},
        {.name = "picture, villain look",
         .properties = props({{"Image", kPicture}, {"ZorbUI", 1}}),
         .layout = "/Tovik/Data/SN_Dialogue_Image_zorb.xml",
         .pictureLabel = true,
         .pictureShown = true},
        {.name = "missing picture file: the label without background",
         .properties = props({{"Image", "/Tovik/Textures/UI/no_such_picture.png"}}),
         .layout = "/Tovik/Data/SN_Dialogue_Image.xml",
         .pictureLabel = true,
         .pictureShown = false},
        {.name = "a picture path that climbs out is refused",
         .properties = props({{"Image", "/Tovik/Textures/../../secret.png"}}),
         .layout = "/Tovik/Data/SN_Dialogue.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyList properties = c.properties;
        properties.setValueForKey("DialogueType", 0);
        Screen_Dialogue* dialogue = openIn(properties);
        ASSERT_NE(dialogue, nullptr);
        // Other files may be asked for too, so the first path that names a dialogue layout is
        // taken as the dialogue's choice.
        const auto first = std::find_if(mFiles.mAsked.begin(), mFiles.mAsked.end(), [](const std::string& path) {
            return path.find("SN_Dialogue") != std::string::npos;
        });
        ASSERT_NE(first, mFiles.mAsked.end());
        EXPECT_EQ(*first, c.layout);
        EXPECT_TRUE(dialogue->mLayoutLoaded);
        Quendal::Widget_Label* picture = label(dialogue, 120);
        // Null is the expected result for the layouts without a picture.
        EXPECT_EQ(picture != nullptr, c.pictureLabel);
        if (picture != nullptr) {
            EXPECT_TRUE(picture->mVisible);
            EXPECT_EQ(bool(picture->mBGTexture), c.pictureShown);
        }
        clearAll();
    }
}

// Without a layout there are no buttons to press, so the back key is the only way out. Types 3 and
// 4, which ignore it when their layout has loaded, must close here too, without sending an answer.
TEST_F(DialogueTest, WithoutItsLayoutTheBackKeyStillClosesTheDialogueInEveryType) {
    // Text that is not XML makes loading fail, which leaves mLayoutLoaded false while the dialogue
    // itself still opens.
    mFiles.mFiles["/Tovik/Data/SN_Dialogue.xml"] = "this is not a layout";
    struct Case {
        int type;
        int reply;
    };
    const Case cases[] = {
        {.type = 0, .reply = Tovik::MID_DialogueThirdButton},
        {.type = 1, .reply = Tovik::MID_DialogueNo},
        {.type = 3, .reply = 0},
        {.type = 4, .reply = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        Screen_Dialogue* dialogue = openIn(props({{"DialogueType", c.type}, {"ID", 5}}));
        ASSERT_NE(dialogue, nullptr);
        EXPECT_FALSE(dialogue->mLayoutLoaded);
        backKey();
        // One step more than the slide on each side, so the pop has been carried out when the
        // stack is checked.
        mFrames.run(1 + kSlideSteps + 1, kStep);
        std::vector<std::pair<int, int>> expected;
        if (c.reply != 0) expected.push_back({c.reply, 5});
        EXPECT_EQ(replies(), expected);
        EXPECT_EQ(TestSupport::FrameStepper::stackIds(), std::vector<unsigned>{kOpener});
        clearAll();
    }
}

TEST_F(DialogueTest, TheTweetButtonSendsHeaderAndBodyAsItsMessage) {
    Screen_Dialogue* dialogue = openIn(props({{"DialogueType", 3}, {"Header", "Won"}, {"Body", "3 stars"}}));
    ASSERT_NE(dialogue, nullptr);
    EXPECT_FALSE(widget(dialogue, 410)->mVisible) << "nothing asks for the tweet button";
    // Called directly, since a hidden button can't be tapped.
    dialogue->handleEvent(410, {}, nullptr);
    mFrames.run(kSlideSteps, kStep);
    const auto tweets = mShell.received(Tovik::MID_Tweet);
    ASSERT_EQ(tweets.size(), 1u);
    // The message is the header, a hyphen, the body and the tag: "Won" and "3 stars" become "Won-3
    // stars #JDQ". It goes out when the slide out ends, like the other answers.
    EXPECT_EQ(tweets[0].properties["message"].asString(), "Won-3 stars #JDQ");
}

}  // namespace
