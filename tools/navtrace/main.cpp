// navtrace: walks the game's navigation rules from a script and prints what
// each call asks of the screen manager.
//
//   navtrace <script.txt> [--png <folder>]
//
// One call per line ('#' starts a comment):
//   goMainMenu first|back
//   goHub|goChapterSelect|goLevelSelect|goSettings forward|back [deep]
//   goPlayLevel <level file>          e.g. /Tovik/Levels/goal_basin
//   goGame                            the current level again
//   goLevelResults | goDialogue | goAchievements <w> | goCollectibles <w> | goChallenges <w>
//   goPayoff <pack> | goPreoff <pack> | refreshStack <drop count>
//   storyline <1000|1001|1002>        sets GameSettings::currentStoryline
//   changeStoryline                   sets GameSettings::changeStoryline
//   frames <n>                        runs n more frames
//
// For each call it prints the queued operations with their properties, the
// transitions with their duration and properties, then runs frames (60 a
// second) until the change is done and prints the stack. With --png it writes
// the middle frame of each call's transitions as <folder>/NN_<call>.png.
//
// The game's screen loader builds the screens that exist (the menu backdrop,
// the dialogue, the alert, the loading screen); every other id is a stand-in
// that shows its id on a panel. Content is read from the source tree, the
// catalogue from the database the build makes.

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ZQScreen.h"
#include "Graphics/FrameCapture.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/ScreenLoader.h"
#include "Text/TextManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "common/GameContent.h"
#include "common/HeadlessGL.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

const int kWidth = 320;
const int kHeight = 480;
const float kFrameTime = 1.0f / 60.0f;
const int kMaxFramesPerCall = 600;

// The game's loader is asked first; only ids it does not build yet (the
// editor and developer screens) get a stand-in.

// A screen not built yet: a panel with its id, in the interface pass, so
// the backdrop shows around it and the widget slide has a widget to move.
class StandIn : public Tovik::ZQScreen {
public:
    explicit StandIn(unsigned id) : ZQScreen(id) {}
    void enter() override {
        SharedPtr<Texture> panel = TextureManager::getManager()->getTexture("/Tovik/Textures/UI/label_panel.png");
        auto* label = new Widget_Label(1, Vector2(kWidth * 0.5f, kHeight * 0.5f), Vector2(200, 120), panel,
                                       "screen " + std::to_string(mName), "normal", 0.1f, Widget_Label::VA_CENTER,
                                       Widget_Label::HA_CENTER);
        label->mBGBlendColor = Color(int(mName * 53 % 200) + 55, int(mName * 97 % 200) + 55, int(mName * 31 % 200) + 55, 255);
        mWidgetMgr->addWidget(label, 0);
    }
    void exit() override {}
    void update(float dt, bool) override { mWidgetMgr->update(dt); }
    void draw(int layer) override {
        if (layer == 1) _drawWidgets();
    }
};

void loadStandIn(void* data) {
    auto* request = static_cast<ScreenLoaderParameters*>(data);
    if (!Tovik::ScreenLoader::canBuildScreen(request->name)) request->screen = new StandIn(request->name);
}

std::string describe(const PropertyList& list) {
    std::string text;
    for (const auto& entry : list) text += " " + entry.first + "=" + entry.second.asString();
    return text.empty() ? " (none)" : text;
}

// How each transition of the current call was set up, printed after its queue.
std::vector<std::string> sSetups;

// Stands in front of the real transition and notes how it is set up.
class TracedTransition : public Transition {
public:
    TracedTransition(unsigned id, Transition* inner) : mId(id), mInner(inner) {}
    ~TracedTransition() override { delete mInner; }
    void setup(float duration) override { setup(duration, PropertyList()); }
    void setup(float duration, const PropertyList& properties) override {
        char head[64];
        std::snprintf(head, sizeof head, "  transition %u over %.2f s:", mId, duration);
        sSetups.push_back(head + describe(properties));
        mDuration = duration;
        mInner->setup(duration, properties);
    }
    unsigned update(float dt) override { return mInner->update(dt); }
    void draw() override { mInner->draw(); }

private:
    unsigned mId;
    Transition* mInner;
};

bool sBuildingInner = false;

void traceTransition(void* data) {
    if (sBuildingInner) return;
    auto* request = static_cast<TransitionLoaderParameters*>(data);
    sBuildingInner = true;
    Transition* inner = TransitionLoader::createTransition(request->id);
    sBuildingInner = false;
    if (inner != nullptr) request->transition = new TracedTransition(request->id, inner);
}

const char* operationName(int operation) {
    switch (operation) {
        case ScreenOperationDetails::OP_PUSH: return "push";
        case ScreenOperationDetails::OP_SWAP: return "swap";
        case ScreenOperationDetails::OP_POP: return "pop";
        default: return "forced pop";
    }
}

void printQueue() {
    for (const ScreenOperationDetails& details : ScreenManager::mPrepList) {
        if (details.operation == ScreenOperationDetails::OP_PUSH || details.operation == ScreenOperationDetails::OP_SWAP) {
            std::printf("  %s %u:%s\n", operationName(details.operation), details.name, describe(details.properties).c_str());
        } else {
            std::printf("  %s x%d\n", operationName(details.operation), details.count);
        }
    }
}

void printStack() {
    std::printf("  stack [");
    for (size_t i = 0; i < ScreenManager::mScreenStack.size(); ++i) {
        std::printf(i == 0 ? "%u" : " %u", ScreenManager::mScreenStack[i]->mName);
    }
    std::printf("]\n");
}

void drawFrame() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ScreenManager::draw(DM_ALL);
}

// Runs one call; false for a line it does not know.
bool call(const std::string& name, std::istringstream& args) {
    using Tovik::GameSettings;
    using Tovik::ScreenSettings;
    std::string word;
    args >> word;
    const bool forward = word == "forward";
    std::string more;
    args >> more;
    PropertyList deep;
    if (more == "deep") deep.setValueForKey("deepPush", 1);
    const int number = std::atoi(word.c_str());

    if (name == "goMainMenu") ScreenSettings::goMainMenu(word == "first", PropertyList());
    else if (name == "goHub") ScreenSettings::goHub(forward, deep);
    else if (name == "goChapterSelect") ScreenSettings::goChapterSelect(forward, deep);
    else if (name == "goLevelSelect") ScreenSettings::goLevelSelect(forward, deep);
    else if (name == "goSettings") ScreenSettings::goSettings(forward, deep);
    else if (name == "goPlayLevel") GameSettings::goPlayLevel(word, true, -1);
    else if (name == "goGame") {
        PropertyList level;
        level.setValueForKey("Level", GameSettings::mCurrentLevelFileName + ".png");
        ScreenSettings::goGame(level);
    } else if (name == "goLevelResults") ScreenSettings::goLevelResults(PropertyList());
    else if (name == "goDialogue") ScreenSettings::goDialogue(PropertyList());
    else if (name == "goAchievements") ScreenSettings::goAchievements(number);
    else if (name == "goCollectibles") ScreenSettings::goCollectibles(number);
    else if (name == "goChallenges") ScreenSettings::goChallenges(number);
    else if (name == "goPayoff") ScreenSettings::goPayoff(number);
    else if (name == "goPreoff") ScreenSettings::goPreoff(number);
    else if (name == "refreshStack") ScreenSettings::refreshStack(PropertyList(), number, true);
    else if (name == "storyline") GameSettings::currentStoryline = number;
    else if (name == "changeStoryline") GameSettings::changeStoryline = true;
    else return false;
    return true;
}

// Frames until the queue is flushed and the transitions are over; the
// middle frame of the first transition is written when a folder is given.
void settle(const std::string& png, int& frameNumber) {
    const bool transitions = !ScreenManager::mTransitions.empty();
    const int middle = transitions ? int(ScreenManager::mTransitions[0]->mDuration * 0.5f / kFrameTime + 0.5f) : -1;
    for (int frame = 1; frame <= kMaxFramesPerCall; ++frame) {
        if (ScreenManager::mPrepList.empty() && ScreenManager::mTransitions.empty() && frame > 1) break;
        ScreenManager::update(kFrameTime);
        drawFrame();
        ++frameNumber;
        if (frame == middle && !png.empty()) {
            if (Quendal::FrameCapture::writeFramebufferPng(png, kWidth, kHeight)) std::printf("  wrote %s\n", png.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--png")) {
        std::fprintf(stderr, "usage: navtrace <script.txt> [--png <folder>]\n");
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::fprintf(stderr, "navtrace: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argc == 4 ? argv[3] : "";
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    if (!Headless::makeHeadlessContext(kHeight)) {
        std::fprintf(stderr, "navtrace: no headless OpenGL ES context\n");
        return 1;
    }
    if (!DatabaseManager::openDatabase(TOVIK_BUILT_DATABASE, MAIN_DATABASE_ID)) {
        std::fprintf(stderr, "navtrace: cannot open %s\n", TOVIK_BUILT_DATABASE);
        return 1;
    }
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(std::string(TOVIK_SOURCE_DIR) + "/content", 1);
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(tovik_path_built_content, 1);  // the baked fonts
    ScreenCoord::sScreenSize = Vector2(kWidth, kHeight);
    ScreenCoord::sDesignRes = Vector2(320, 480);
    GraphicsGL::getState();
    GraphicsGL::setViewport(0, 0, kWidth, kHeight);
    Tovik::CustomTransitionLoader::init();
    TransitionLoader::mTransitionFunctions.insert(TransitionLoader::mTransitionFunctions.begin(),
                                                  makeCallback(&traceTransition));
    TextureManager::getManager()->loadTextureSettings("/Tovik/Data/textureSettings.xml");
    ScreenManager::mLayerCount = 2;
    Tovik::GameSettings::reloadGameFonts();
    TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {ENGLISH_NTSC});
    static Tovik::ScreenLoader loader;
    ScreenManager::addScreenLoader(makeCallback(&loadStandIn), 40);
    ScreenManager::addScreenLoader(makeCallback(&loader, &Tovik::ScreenLoader::screenFromName), 50);

    int result = 0;
    int frameNumber = 0;
    int callNumber = 0;
    std::string line;
    while (std::getline(script, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string name;
        if (!(words >> name)) continue;
        if (name == "frames") {
            int count = 0;
            words >> count;
            for (int i = 0; i < count && i < kMaxFramesPerCall; ++i, ++frameNumber) {
                ScreenManager::update(kFrameTime);
                drawFrame();
            }
            continue;
        }
        std::printf("%s\n", line.c_str());
        if (!call(name, words)) {
            std::fprintf(stderr, "navtrace: unknown call '%s'\n", name.c_str());
            result = 1;
            break;
        }
        printQueue();
        for (const std::string& setup : sSetups) std::printf("%s\n", setup.c_str());
        sSetups.clear();
        char png[64] = "";
        if (!folder.empty()) std::snprintf(png, sizeof png, "/%02d_%s.png", ++callNumber, name.c_str());
        settle(folder.empty() ? "" : folder + png, frameNumber);
        printStack();
    }
    ScreenManager::_resetForTesting();
    TransitionLoader::_resetForTesting();
    DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    return result;
}
