// Seeded random runs of the level editor, as a designer's fingers might go:
// toolbar buttons, taps and drags on the level, test plays of a few seconds
// left by back, LOAD, SAVE and back, and whatever each of those brings up
// (the unsaved-edits question, the palette, the object editor) answered at
// random too. Every screen is the game's own, on the stepped clock, the
// characters and the database real: a run that touches freed memory ends the
// test program under the sanitizers. After each run the editor is reached
// again and its level still saves.
//
// The seeds are split into blocks, each a suite of its own, so CTest runs the
// blocks side by side. A failing seed is named; run it alone with
// --gtest_filter='*EditorRandomRunsTest*' and TOVIK_EDITOR_SEED=<seed>.

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/ScreenCoord.h"
#include "Interactive/InteractiveObject.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/EditorScreenTestSupport.h"
#include "Screens/Screen_Dialogue.h"
#include "Screens/Screen_Editor.h"
#include "Screens/Screen_EditorObjectEditor.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/DatabaseManager.h"
#include "World/SkeletonCharacters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Tovik::Screen_Editor;

namespace {

// Levels of each storyline with their characters (the agents' twice: a
// character met again after a test play is where a listener left behind
// shows), soft bodies, and a goal's door with its generators.
const char* const kLevels[] = {"agents_valve",   "agents_two_valves", "zorb_two_doors", "first_goal",
                               "soft_bodies",    "objects_portal",    "agents_hot_ball"};

const int kSeedsPerBlock = 25;
const int kActionsPerRun = 14;

// The buttons of the editor's toolbar a finger may press (when shown and on).
const int kToolbar[] = {Screen_Editor::W_NEXT_PAGE, Screen_Editor::W_PREVIOUS_PAGE, Screen_Editor::W_PALETTE,
                        Screen_Editor::W_DELETE,    Screen_Editor::W_TO_FRONT,      Screen_Editor::W_TO_BACK,
                        Screen_Editor::W_LINK,      Screen_Editor::W_DUPLICATE,     Screen_Editor::W_SNAP,
                        Screen_Editor::W_GHOST,     Screen_Editor::W_GROUP,         Screen_Editor::W_SELECT_ALL,
                        Screen_Editor::W_PATH_PIECES, Screen_Editor::W_EDIT_OBJECT};

class EditorRandomRunsTest : public EditorScreenTest::Fixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Tovik::CustomTransitionLoader::init();
        ScreenManager::mLayerCount = 2;
        mShell.swallow(1005);  // the copy of a save to the remote folder
        const std::string database = mUser / "tovik.db";
        std::filesystem::copy_file(TOVIK_BUILT_DATABASE, database);
        ASSERT_TRUE(Quendal::DatabaseManager::openDatabase(database, Quendal::MAIN_DATABASE_ID));
        mSavedSource = Tovik::WorldCharacterSource::sSource;
        Tovik::WorldCharacterSource::sSource = &mSource;
    }

    void TearDown() override {
        Fixture::TearDown();
        Quendal::CharacterManager::getInstancePtr()->flush();
        Tovik::WorldCharacterSource::sSource = mSavedSource;
        Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }
    float between(float low, float high) { return std::uniform_real_distribution<float>(low, high)(mRandom); }
    bool chance(float p) { return between(0.0f, 1.0f) < p; }

    static int topId() {
        Quendal::GameScreen* top = ScreenManager::peekTop();
        return top != nullptr ? int(top->mName) : -1;
    }
    template <class T>
    static T* screen(unsigned id) {
        return dynamic_cast<T*>(ScreenManager::getScreenWithName(id));
    }
    static bool pressable(Quendal::WidgetManager* widgets, int id) {
        Quendal::Widget* widget = widgets->getWidget(id);
        return widget != nullptr && widget->mVisible && widget->mEnabled;
    }
    void frames(float seconds, float dt = 1.0f / 60.0f) { mFrames.run(std::max(1, int(seconds / dt)), dt); }

    // A fresh editor on a level picked at random, with nothing beneath but the opener.
    void openEditor() {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        frames(0.05f);
        mLevel = kLevels[below(int(std::size(kLevels)))];
        open(Tovik::ST_Editor, props({{"Level", "/Tovik/Levels/" + mLevel + ".png"},
                                      {"CameraSize", Vector2(64.0f, 96.0f)},
                                      {"CameraPos", Vector2(0.0f, 0.0f)}}));
        frames(0.1f);
    }

    // A finger down, maybe along a path, and up, in screen points.
    void touch(Vector2 from, Vector2 to, int moves) {
        const int frame = mFrames.frame() + 1;
        mFrames.touchDown(frame, 1, from);
        Vector2 last = from;
        for (int i = 1; i <= moves; ++i) {
            const Vector2 at = from + (to - from) * (float(i) / float(moves));
            mFrames.touchMoved(frame + i, 1, at, last);
            last = at;
        }
        // Held a refresh at least, as a finger is.
        mFrames.touchUp(frame + moves + 2, 1, to);
        mFrames.run(moves + 4);
    }
    Vector2 anywhere(float top, float bottom) {
        const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
        return Vector2(between(0.02f, 0.98f) * screen.X, between(top, bottom) * screen.Y);
    }

    // A tap on one of the level's objects, most of the time, else anywhere.
    Vector2 target(Screen_Editor* editor) {
        if (editor->mObjectData.empty() || chance(0.25f)) return anywhere(0.12f, 0.72f);
        const size_t pick = size_t(below(int(editor->mObjectData.size())));
        const Vector2 world = editor->mObjectData[pick].mObject->getWorldPosition();
        const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
        const Vector2 camera = editor->mCameraPos, size = editor->mCameraSize;
        return Vector2((world.X - camera.X + size.X / 2.0f) * screen.X / size.X,
                       (camera.Y + size.Y / 2.0f - world.Y) * screen.Y / size.Y);
    }

    void inEditor(Screen_Editor* editor) {
        Quendal::WidgetManager* widgets = editor->mWidgetManager;
        auto press = [&](int id) {
            if (pressable(widgets, id)) editor->handleEvent(id, {}, widgets->getWidget(id));
        };
        const int action = below(20);
        if (action < 6) {
            press(kToolbar[below(int(std::size(kToolbar)))]);
        } else if (action < 9) {
            press(Screen_Editor::W_TEST_PLAY);
        } else if (action < 12) {
            press(Screen_Editor::W_RELOAD);
        } else if (action < 13) {
            press(Screen_Editor::W_SAVE);
        } else if (action < 14) {
            backKey();
        } else if (action < 18) {
            const Vector2 at = target(editor);
            touch(at, at, 0);
        } else {
            const Vector2 from = target(editor);
            touch(from, from + Vector2(between(-40.0f, 40.0f), between(-40.0f, 40.0f)), 1 + below(6));
        }
        frames(between(0.02f, 0.2f));
    }

    // A few seconds of play, a dig or two, and mostly back to the editor.
    void inGame() {
        const float dt = 1.0f / 30.0f;
        frames(between(0.1f, 3.0f), dt);
        if (chance(0.3f)) touch(anywhere(0.1f, 0.9f), anywhere(0.1f, 0.9f), 2 + below(8));
        if (chance(0.8f)) backKey();
        frames(0.1f, dt);
    }

    void inObjectEditor(Tovik::Screen_EditorObjectEditor* objectEditor) {
        if (chance(0.35f)) {
            backKey();
        } else if (chance(0.5f)) {
            const int id = 2 + below(Tovik::Screen_EditorObjectEditor::W_SAVE - 1);
            if (pressable(objectEditor->mWidgetManager, id)) objectEditor->handleEvent(id, {}, nullptr);
        } else {
            touch(anywhere(0.12f, 0.8f), anywhere(0.12f, 0.8f), below(4));
        }
        frames(0.05f);
    }

    // One step of the run, by what is on top.
    void step() {
        const int top = topId();
        ++mMet[top];
        if (top == Tovik::ST_Editor) {
            inEditor(screen<Screen_Editor>(Tovik::ST_Editor));
        } else if (top == Tovik::ST_Game) {
            inGame();
        } else if (top == Tovik::ST_Dialogue) {
            auto* dialogue = screen<Tovik::Screen_Dialogue>(Tovik::ST_Dialogue);
            const int button = chance(0.5f) ? Tovik::Screen_Dialogue::BTN_YES : Tovik::Screen_Dialogue::BTN_NO;
            dialogue->handleEvent(button, {}, dialogue->mWidgetManager->getWidget(button));
            frames(0.5f);
        } else if (top == Tovik::ST_EditorObjectEditor) {
            inObjectEditor(screen<Tovik::Screen_EditorObjectEditor>(Tovik::ST_EditorObjectEditor));
        } else if (top == Tovik::ST_EditorObjectSelect) {
            if (chance(0.3f)) {
                backKey();
            } else {
                const Vector2 at = anywhere(0.05f, 0.95f);
                touch(at, at, 0);
            }
            frames(0.1f);
        } else {
            // The level browser (back from the editor), the results of a test
            // play, or anything else: as the designer would, open a level again.
            openEditor();
        }
    }

    void runSeed(int seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        mRandom.seed(unsigned(seed));
        std::srand(unsigned(seed));
        mShell.clear();
        openEditor();
        ASSERT_EQ(topId(), int(Tovik::ST_Editor)) << mLevel;
        for (int i = 0; i < kActionsPerRun; ++i) step();
        // Whatever the run left, back to the editor, whose level still saves.
        for (int tries = 0; tries < 6 && topId() != Tovik::ST_Editor; ++tries) {
            if (topId() == Tovik::ST_Dialogue || topId() == Tovik::ST_Game || topId() == Tovik::ST_EditorObjectEditor ||
                topId() == Tovik::ST_EditorObjectSelect) {
                backKey();
                frames(0.5f);
            } else {
                openEditor();
            }
        }
        Screen_Editor* editor = screen<Screen_Editor>(Tovik::ST_Editor);
        ASSERT_EQ(topId(), int(Tovik::ST_Editor)) << mLevel;
        ASSERT_NE(editor, nullptr);
        bool groups = false;
        const std::string saved = mUser / "after_run.xml";
        EXPECT_TRUE(editor->saveLevel(saved, groups)) << mLevel;
        EXPECT_NE(TestSupport::readText(saved).find("<Objects"), std::string::npos) << mLevel;
    }

    // The characters are the shipped rigs in the character manager, as the
    // program's own source makes them.
    Tovik::SkeletonCharacterSource mSource;
    Tovik::WorldCharacterSource* mSavedSource = nullptr;
    std::mt19937 mRandom;
    std::string mLevel;
    std::map<int, int> mMet;  // steps taken with each screen on top
};

TEST_P(EditorRandomRunsTest, RunsOfToolbarPlayBackLoadAndSaveEndWithALevelThatSaves) {
    if (const char* one = std::getenv("TOVIK_EDITOR_SEED")) {
        if (GetParam() == 0) runSeed(std::atoi(one));
        return;
    }
    const int first = 1 + GetParam() * kSeedsPerBlock;
    for (int seed = first; seed < first + kSeedsPerBlock && !HasFatalFailure(); ++seed) runSeed(seed);
    // The block went where its actions lead: test plays, the question before
    // dropping edits, the palette and the object editor all had their turns.
    for (int screen : {Tovik::ST_Editor, Tovik::ST_Game, Tovik::ST_Dialogue, Tovik::ST_EditorObjectSelect,
                       Tovik::ST_EditorObjectEditor}) {
        EXPECT_GT(mMet[screen], 0) << "no step with screen " << screen << " on top";
    }
}

// Four blocks of 25 seeds: 1 to 100.
INSTANTIATE_TEST_SUITE_P(Seeds1, EditorRandomRunsTest, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(Seeds26, EditorRandomRunsTest, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(Seeds51, EditorRandomRunsTest, ::testing::Values(2));
INSTANTIATE_TEST_SUITE_P(Seeds76, EditorRandomRunsTest, ::testing::Values(3));

}  // namespace
