// Edits keep the level's objects whole, on objects_machines (a plank
// running round a track with a rider on it, two pipes, a goal): a copy takes
// its source's path, a goal's door moves and turns with the goal, a deleted
// plank leaves no rider hanging from its name, and the particlotron sprays
// from every direction its emitter file gives.

#include "Screens/Screen_Editor.h"

#include "Flow/ScreenTypes.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/ScreenCoord.h"
#include "Interactive/Door.h"
#include "Interactive/Portal.h"
#include "Interactive/Spout.h"
#include "Screens/EditorScreenTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::Vector2;
using Tovik::InteractiveObject;
using Tovik::Screen_Editor;

// Named, not anonymous: the suite's files are compiled together.
namespace EditorObjectsKeptWhole {

// The "Properties" of each object block of a level file, by object name.
std::map<std::string, std::map<std::string, std::string>> objectProperties(const std::string& text) {
    std::map<std::string, std::map<std::string, std::string>> out;
    const std::string head = "<Object name=\"";
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
        const size_t nameEnd = text.find('"', at + head.size());
        const std::string name = text.substr(at + head.size(), nameEnd - at - head.size());
        const size_t end = text.find("</Object>", at);
        const std::string property = "<Property name=\"";
        for (size_t p = text.find(property, at); p != std::string::npos && p < end; p = text.find(property, p + 1)) {
            const size_t keyEnd = text.find('"', p + property.size());
            const size_t value = text.find("value=\"", keyEnd) + 7;
            out[name][text.substr(p + property.size(), keyEnd - p - property.size())] =
                text.substr(value, text.find('"', value) - value);
        }
    }
    return out;
}

class EditorObjectsKeptWholeTest : public EditorScreenTest::Fixture {
protected:
    Screen_Editor* openLevel() {
        Quendal::ScreenManager::popAllScreens();
        Quendal::ScreenManager::commitScreenChanges();
        mFrames.step();
        open(Tovik::ST_Editor, props({{"Level", "/Tovik/Levels/objects_machines.png"}}));
        mEditor = top<Screen_Editor>();
        return mEditor;
    }

    InteractiveObject* object(const std::string& name) { return mEditor->getObjectByName(name); }

    void select(const std::vector<std::string>& names) {
        mEditor->selectObject(nullptr, false);
        for (const std::string& name : names) mEditor->selectObject(object(name), true);
    }

    void press(int id) { mEditor->handleEvent(id, Quendal::Widget::WidgetActionRet(), mEditor->mWidgetManager->getWidget(id)); }

    std::map<std::string, std::map<std::string, std::string>> saved() {
        const std::string path = mUser / "saved.xml";
        bool groups = false;
        EXPECT_TRUE(mEditor->saveLevel(path, groups));
        return objectProperties(TestSupport::readText(path));
    }

    Vector2 toScreen(Vector2 world) {
        const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
        return Vector2((world.X - mEditor->mCameraPos.X + mEditor->mCameraSize.X / 2.0f) * screen.X / mEditor->mCameraSize.X,
                       (mEditor->mCameraPos.Y + mEditor->mCameraSize.Y / 2.0f - world.Y) * screen.Y / mEditor->mCameraSize.Y);
    }

    Screen_Editor* mEditor = nullptr;
};

// The pipe's points and the plank's track are the record's, out of the
// properties: the copies are saved with the same path as their sources.
TEST_F(EditorObjectsKeptWholeTest, ACopyIsSavedWithItsSourcesPath) {
    ASSERT_NE(openLevel(), nullptr);
    select({"pipe", "plank"});
    press(Screen_Editor::W_DUPLICATE);
    mFrames.step();
    ASSERT_EQ(mEditor->mSelectionOrder.size(), 2u);
    const std::string pipeCopy = mEditor->mSelectionOrder[0]->getName();
    const std::string plankCopy = mEditor->mSelectionOrder[1]->getName();
    auto blocks = saved();
    ASSERT_FALSE(blocks["pipe"]["PathPoints"].empty());
    EXPECT_EQ(blocks[pipeCopy]["PathPoints"], blocks["pipe"]["PathPoints"]);
    for (const char* key : {"PathPos0", "PathPos1", "PathPos2", "PathPos3"}) {
        ASSERT_FALSE(blocks["plank"][key].empty()) << key;
        EXPECT_EQ(blocks[plankCopy][key], blocks["plank"][key]) << key;
    }
}

// A goal dragged and then twisted by two fingers takes its door along: the
// door keeps its place and angle on the goal.
TEST_F(EditorObjectsKeptWholeTest, AGoalsDoorMovesAndTurnsWithTheGoal) {
    ASSERT_NE(openLevel(), nullptr);
    auto* goal = static_cast<Tovik::Portal*>(object("goal"));
    ASSERT_NE(goal, nullptr);
    ASSERT_EQ(goal->mDoors.size(), 1u);
    Tovik::Door* door = goal->mDoors[0];
    auto onGoal = [&] {
        return Quendal::Node::rotate(door->getWorldPosition() - goal->getWorldPosition(), -goal->getWorldAngle());
    };
    const Vector2 place = onGoal();
    const float angle = door->getWorldAngle() - goal->getWorldAngle();
    select({"goal"});
    // The fingers in the middle of the view, below the goal.
    mEditor->mCameraPos = goal->getWorldPosition() + Vector2(0, -12);
    const Vector2 finger = toScreen(mEditor->mCameraPos);
    const Vector2 start = goal->getWorldPosition();
    int frame = mFrames.frame() + 1;
    mFrames.touchDown(frame, 1, finger);
    mFrames.touchMoved(frame + 1, 1, finger + Vector2(40, -30), finger);
    mFrames.touchUp(frame + 2, 1, finger + Vector2(40, -30));
    mFrames.run(4);
    ASSERT_GT((goal->getWorldPosition() - start).length(), 1.0f) << "the drag moved the goal";
    EXPECT_NEAR(onGoal().X, place.X, 1e-3f);
    EXPECT_NEAR(onGoal().Y, place.Y, 1e-3f);

    const Vector2 second = finger + Vector2(60, 0);
    const Vector2 turned = finger + Vector2(60 * std::cos(0.5f), -60 * std::sin(0.5f));
    frame = mFrames.frame() + 1;
    mFrames.touchDown(frame, 1, finger);
    mFrames.touchDown(frame + 1, 2, second);
    mFrames.touchMoved(frame + 2, 2, turned, second);
    mFrames.run(3);
    mFrames.touchUp(mFrames.frame() + 1, 2, turned);
    mFrames.touchUp(mFrames.frame() + 2, 1, finger);
    mFrames.run(3);
    ASSERT_GT(std::fabs(goal->getWorldAngle()), 0.1f) << "the twist turned the goal";
    EXPECT_NEAR(onGoal().X, place.X, 1e-3f);
    EXPECT_NEAR(onGoal().Y, place.Y, 1e-3f);
    EXPECT_NEAR(door->getWorldAngle() - goal->getWorldAngle(), angle, 1e-4f);
}

// The rider names the plank as its parent: with the plank deleted the
// rider's record, and so the save, names no parent.
TEST_F(EditorObjectsKeptWholeTest, ADeletedPlankLeavesItsRiderWithoutAParent) {
    ASSERT_NE(openLevel(), nullptr);
    ASSERT_EQ(saved()["rider"]["Parent"], "plank");
    select({"plank"});
    press(Screen_Editor::W_DELETE);
    ASSERT_EQ(object("plank"), nullptr);
    auto blocks = saved();
    ASSERT_EQ(blocks.count("rider"), 1u);
    EXPECT_EQ(blocks["rider"].count("Parent"), 0u);
}

// The particlotron sprays twenty degrees either side of its mouth: both
// direction ranges of its emitter file are taken, none refused.
TEST_F(EditorObjectsKeptWholeTest, AParticlotronFromThePaletteHasEveryDirectionOfItsEmitter) {
    ASSERT_NE(openLevel(), nullptr);
    mEditor->addObject("/Tovik/Objects/particlotron.hs");
    ASSERT_EQ(mEditor->mSelectionOrder.size(), 1u);
    InteractiveObject* made = mEditor->mSelectionOrder.front();
    ASSERT_EQ(made->mObjectType, InteractiveObject::OT_SPOUT);
    auto* spout = static_cast<Tovik::Spout*>(made);
    ASSERT_NE(spout->mEmitter, nullptr);
    const std::string file =
        TestSupport::readText(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Emitters/particlotron.emitter");
    size_t ranges = 0;
    for (size_t at = file.find("<Direction "); at != std::string::npos; at = file.find("<Direction ", at + 1)) ++ranges;
    ASSERT_GE(ranges, 1u);
    EXPECT_EQ(spout->mEmitter->mDirections.size(), ranges);
}

}  // namespace EditorObjectsKeptWhole
