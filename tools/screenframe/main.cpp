// screenframe: shows the game's screens and transitions working on a headless
// OpenGL ES context (320 x 480 points) and writes the last frame as a PNG.
//
//   screenframe --transition <id> [--duration <s>] [--t <s>] [--prop key=value]... --out <file.png>
//       Two test pictures (warm bands, cool checks) change under the transition of that id (the
//       engine's 0..5 or the game's 6, the gadget); the frame at t seconds
//       into it is written. Each frame's phase is printed.
//
//   screenframe --screen <id> [--prop key=value]... [--frames <n>] [--tap x,y@frame]... --out <file.png>
//       Pushes the screen through the game's screen loader with the
//       properties ("x,y" values become vectors), runs n frames (60 a second)
//       with the taps (points, or fractions of the screen when both lie in
//       0..1; down in that frame, up in the next), prints every broadcast message and the
//       stack of screen ids after each frame, and writes the last frame.
//
//   With --screen, the game state: [--storyline N] [--pack NAME] [--now "YYYY-MM-DD HH:MM:SS"]
//   [--pack-state N] (the current story's pack state in the database copy)
//   [--send ID[:key=value[,key=value]]@frame]... run the screen on a copy of the shipped
//   database with that story, current pack and clock, broadcasting each message on its
//   frame; level select (517) then prints each tile's number, stars, state and gift.
//   --records prints every animation record and character of the results popup (523) after each frame.
//   A story show (524) also prints its clock after each frame.
//
//   screenframe --boot --user <dir> [--age <n>] [--frames <n>] --out <file.png>
//       The game's start as the shell runs it: the title menu with "FirstLoad"
//       and a stand-in for the shell's database handshake that copies the
//       built database into the user folder; --age stores that age in the
//       copy first. Prints each frame's messages and stack.
//
//   screenframe [--notify <text>] [--subtitle <key>] [--frames <n>] --out <file.png>
//       Over a test screen, with the notices set up as the boot sets them:
//       the subtitle of that voice line (its key in /Tovik/Script/VO.txt)
//       in frame 1, then the text as an achievement notice; runs n frames
//       and prints the notice's state and the subtitle's time left per frame.
//
// Content ("/Tovik/...") is read from the source tree's content folder.

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Flow/Notification.h"
#include "Flow/NotificationSetup.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Popup.h"
#include "Flow/Screen_PuppetShow.h"
#include "Graphics/FrameCapture.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Messaging/MessageReceiver.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "common/HeadlessGL.h"
#include "common/PictureScreens.h"
#include "common/ShellSetUp.h"
#include "screenframe/BootMode.h"
#include "screenframe/GameStateOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

const int kWidth = 320;
const int kHeight = 480;
const float kFrameTime = 1.0f / 60.0f;
const int kMaxFrames = 36000;

// Prints every message on the bus; registered first, as the shell's forwarder is.
class MessagePrinter : public MessageReceiver {
public:
    MessagePrinter() : MessageReceiver(MC_ALL) {}
    bool messageRx(const Message& message) override {
        std::printf("frame %d: message %d", mFrame, message.mID);
        for (const auto& entry : message.mProperties) {
            std::printf(" %s=%s", entry.first.c_str(), entry.second.asString().c_str());
        }
        std::printf("\n");
        return false;
    }
    int mFrame = 0;
};

struct Tap {
    Vector2 position;
    int frame;
};

struct Options {
    int transition = -1;
    long screen = -1;
    float duration = 1.0f;
    float t = 0.5f;
    int frames = 30;
    PropertyList properties;
    std::vector<Tap> taps;
    std::string notify;
    std::string subtitle;
    std::string out;
    ScreenFrameGame::GameOptions game;
    ScreenFrameBoot::BootOptions boot;
    bool records = false;  // --records: the results popup's animation records each frame
};

// "x,y" and longer lists of numbers become the engine's text form of a
// vector, the numbers separated by blanks; any other value stays as written.
std::string propertyValue(const std::string& value) {
    if (value.find(',') == std::string::npos) return value;
    std::string spaced = value;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    const char* at = spaced.c_str();
    char* end = nullptr;
    do {
        std::strtof(at, &end);
        if (end == at) return value;
        at = end;
    } while (*at == ' ');
    return *at == '\0' ? spaced : value;
}

bool readProperty(const char* text, PropertyList& properties) {
    const char* equals = std::strchr(text, '=');
    if (equals == nullptr || equals == text) return false;
    properties.setValueForKey(std::string(text, equals), Property(propertyValue(equals + 1)));
    return true;
}

bool readTap(const char* text, std::vector<Tap>& taps) {
    float x = 0, y = 0;
    int frame = 0;
    char tail = 0;
    if (std::sscanf(text, "%f,%f@%d%c", &x, &y, &frame, &tail) != 3 || frame < 1) return false;
    // Both within 0..1: a fraction of the screen, as the shell hands touches over.
    if (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f) {
        x *= kWidth;
        y *= kHeight;
    }
    taps.push_back({Vector2(x, y), frame});
    return true;
}

bool readOptions(int argc, char** argv, Options& o) {
    // The one option without a value is taken out first; the rest come in pairs.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--records") == 0) {
            o.records = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    argc = int(rest.size());
    argv = rest.data();
    if (argc % 2 != 1) return false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* key = argv[i];
        const char* value = argv[i + 1];
        if (std::strcmp(key, "--transition") == 0) o.transition = std::atoi(value);
        else if (std::strcmp(key, "--screen") == 0) o.screen = std::atol(value);
        else if (std::strcmp(key, "--duration") == 0) o.duration = float(std::atof(value));
        else if (std::strcmp(key, "--t") == 0) o.t = float(std::atof(value));
        else if (std::strcmp(key, "--frames") == 0) o.frames = std::atoi(value);
        else if (std::strcmp(key, "--out") == 0) o.out = value;
        else if (std::strcmp(key, "--notify") == 0) o.notify = value;
        else if (std::strcmp(key, "--subtitle") == 0) o.subtitle = value;
        else if (std::strcmp(key, "--prop") == 0) {
            if (!readProperty(value, o.properties)) return false;
        } else if (std::strcmp(key, "--tap") == 0) {
            if (!readTap(value, o.taps)) return false;
        } else if (bool ok = true; ScreenFrameGame::readGameOption(key, value, o.game, ok)) {
            if (!ok) return false;
        } else if (bool bootOk = true; ScreenFrameBoot::readBootOption(key, value, o.boot, bootOk)) {
            if (!bootOk) return false;
        } else {
            return false;
        }
    }
    const bool notices = !o.notify.empty() || !o.subtitle.empty();
    const bool oneMode = int(o.transition >= 0) + int(o.screen >= 0) + int(notices) + int(o.boot.boot) == 1;
    return oneMode && !o.out.empty() && o.duration > 0.0f && o.duration <= 60.0f && o.t >= 0.0f &&
           o.t * 60.0f < kMaxFrames && o.frames >= 1 && o.frames <= kMaxFrames;
}

void drawFrame() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ScreenManager::draw(DM_ALL);
}

void printStack(int frame) {
    std::printf("frame %d: stack [", frame);
    for (size_t i = 0; i < ScreenManager::mScreenStack.size(); ++i) {
        std::printf(i == 0 ? "%u" : " %u", ScreenManager::mScreenStack[i]->mName);
    }
    std::printf("]\n");
}

int runTransition(const Options& o) {
    ScreenManager::addScreenLoader(makeCallback(&ToolScreens::loadPictureScreen), 40);
    ScreenManager::pushScreen(1);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    ScreenManager::swapScreen(2, PropertyList());
    ScreenManager::commitScreenChanges(unsigned(o.transition), o.duration, o.properties);
    if (!ScreenManager::isTransitioning()) {
        std::fprintf(stderr, "screenframe: no transition has the id %d\n", o.transition);
        return 1;
    }
    float elapsed = 0.0f;
    int frame = 0;
    while (elapsed + kFrameTime * 0.5f < o.t && ScreenManager::isTransitioning()) {
        ScreenManager::update(kFrameTime);
        elapsed += kFrameTime;
        std::printf("frame %d: t %.3f phase %u\n", ++frame, elapsed, ScreenManager::mCurrentTransitionPhase);
    }
    drawFrame();
    return 0;
}

// Each animated widget of the results popup: id, timer, direction of motion,
// kinds, place and scale.
void printPopupRecords(int frame) {
    auto* popup = dynamic_cast<Tovik::Screen_Popup*>(ScreenManager::getScreenWithName(Tovik::ST_Popup));
    if (popup == nullptr) return;
    for (const auto& [widget, info] : popup->mWidgetAnimations) {
        std::string kinds;
        for (Tovik::Screen_Popup::AnimationType type : info.types) {
            kinds += type == Tovik::Screen_Popup::ANIM_SLIDE ? "slide "
                     : type == Tovik::Screen_Popup::ANIM_POP ? "pop "
                     : type == Tovik::Screen_Popup::ANIM_COUNT ? "count "
                                                               : "bob ";
        }
        const Vector2 at = widget->getLocalPosition();
        std::printf("frame %d: record %d timer %.3f %s %sat (%.1f, %.1f) scale %.2f\n", frame,
                    widget->getWidgetNameAsInt(), info.timer, info.in ? "in" : "out", kinds.c_str(), at.X, at.Y,
                    widget->getLocalScale().X);
    }
    // Then each character the popup shows: where it is and what it plays.
    const std::pair<const char*, const Quendal::SkeletonActor*> characters[] = {
        {"hero", popup->mTovikActor},       {"results agent", popup->mEvilAgentActor},
        {"bird", popup->mBirdActor},        {"results hero", popup->mResultsActor},
        {"agent", popup->mAgentActor},      {"radio", popup->mRadioActor},
        {"villain", popup->mZorbPopupActor.get()}, {"balloon", popup->mPuffneyActor.get()}};
    for (const auto& [name, actor] : characters) {
        if (actor == nullptr) continue;
        const Vector2 at = actor->getPosition();
        std::printf("frame %d: character %s at (%.1f, %.1f) playing %s\n", frame, name, at.X, at.Y,
                    actor->getCurrentAnimationName().c_str());
    }
}

// The story show's clock, and whether it has loaded, while one is stacked.
void printShowClock(int frame) {
    auto* show = dynamic_cast<Tovik::Screen_PuppetShow*>(ScreenManager::getScreenWithName(Tovik::ST_PuppetShow));
    if (show == nullptr) return;
    std::printf("frame %d: show %s clock %.3f\n", frame, show->mShow.mLoaded ? "loaded" : "loading",
                show->mShow.mTime);
}

int runScreen(const Options& o, MessagePrinter& printer) {
    static Tovik::ScreenLoader loader;
    if (!ScreenFrameGame::setUpGame(o.game)) return 1;
    ScreenManager::addScreenLoader(makeCallback(&loader, &Tovik::ScreenLoader::screenFromName), 50);
    ScreenManager::pushScreen(unsigned(o.screen), o.properties);
    ScreenManager::commitScreenChanges();
    for (int frame = 1; frame <= o.frames; ++frame) {
        printer.mFrame = frame;
        for (const Tap& tap : o.taps) {
            const Vector2 at(tap.position.X / kWidth, tap.position.Y / kHeight);
            if (tap.frame == frame) ScreenManager::touchDown(1, at);
            if (tap.frame + 1 == frame) ScreenManager::touchUp(1, at);
        }
        ScreenFrameGame::sendDue(o.game, frame);
        ScreenManager::update(kFrameTime);
        drawFrame();
        printStack(frame);
        if (o.records) printPopupRecords(frame);
        printShowClock(frame);
        ScreenFrameGame::printPackState(frame);
    }
    ScreenFrameGame::printLevelSelect();
    return 0;
}

int runNotices(const Options& o) {
    ScreenManager::addScreenLoader(makeCallback(&ToolScreens::loadPictureScreen), 40);
    ScreenManager::pushScreen(2);
    ScreenManager::commitScreenChanges();
    TextManager::loadSubtitlesFromTSV("/Tovik/Script/VO.txt", {ENGLISH_NTSC});
    Tovik::setUpNotificationsAndVoice();
    Tovik::NotificationSingleton* layer = Tovik::NotificationSingleton::getInstancePtr();
    layer->setBusyTexture("/Tovik/Textures/BUSY_INDICATOR.webp");
    for (int frame = 1; frame <= o.frames; ++frame) {
        // The subtitle first: a notice on screen keeps new subtitles away.
        if (frame == 1 && !o.subtitle.empty()) {
            if (!TextManager::subtitleExists(o.subtitle)) {
                std::fprintf(stderr, "screenframe: no subtitle has the key %s\n", o.subtitle.c_str());
                return 1;
            }
            SoundManager::getInstancePtr()->subtitlePlayed(o.subtitle, 3.0f);
        }
        if (frame == 1 && !o.notify.empty()) layer->notify(o.notify, "standard", 3.0f, 0);
        ScreenManager::update(kFrameTime);
        drawFrame();
        const Tovik::Notification* notice = layer->getCurrent();
        std::printf("frame %d: notice %s state %d, subtitle %.2f s left\n", frame,
                    notice != nullptr ? layer->getCurrentKind().c_str() : "none", notice != nullptr ? notice->getState() : -1,
                    layer->isSubtitleHidden() ? 0.0f : layer->getSubtitleRemaining());
    }
    layer->clearNotifications();
    SoundManager::teardown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    Options options;
    options.boot.boot = ScreenFrameBoot::takeBootFlag(argc, argv);
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: screenframe --transition <id> [--duration <s>] [--t <s>] [--prop key=value]... --out <png>\n"
                     "       screenframe --screen <id> [--prop key=value]... [--frames <n>] [--tap x,y@frame]... "
                     "--out <png>\n"
                     "       (with --screen) [--storyline N] [--pack NAME] [--now \"YYYY-MM-DD HH:MM:SS\"] [--pack-state N] "
                     "[--send ID[:key=value,...]@frame]... [--records]\n"
                     "       screenframe --boot --user <dir> [--age <n>] [--frames <n>] --out <png>\n"
                     "       screenframe [--notify <text>] [--subtitle <key>] [--frames <n>] --out <png>\n");
        return 2;
    }
    if (!Headless::makeHeadlessContext(kHeight)) {
        std::fprintf(stderr, "screenframe: no headless OpenGL ES context\n");
        return 1;
    }
    MessagePrinter printer;
    ShellSetUp::setUpGame(kWidth, kHeight);

    int result = options.transition >= 0 ? runTransition(options)
                 : options.screen >= 0    ? runScreen(options, printer)
                 : options.boot.boot      ? ScreenFrameBoot::runBoot(options.boot, options.frames, &printer.mFrame)
                                          : runNotices(options);
    if (result == 0 && !Quendal::FrameCapture::writeFramebufferPng(options.out, kWidth, kHeight)) {
        std::fprintf(stderr, "screenframe: cannot write %s\n", options.out.c_str());
        result = 1;
    }
    if (result == 0) std::printf("wrote %s\n", options.out.c_str());
    ScreenManager::_resetForTesting();
    ScreenFrameGame::tearDownGame();
    return result;
}
