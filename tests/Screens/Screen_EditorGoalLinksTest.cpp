// Goals and the generators that light their doors, through the level
// editor: each goal's door keeps its own generator through save and load,
// and a save of a goal that no generator lights says so.

#include "Screens/Screen_Editor.h"

#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Interactive/Door.h"
#include "Interactive/Generator.h"
#include "Interactive/Portal.h"
#include "Screens/EditorScreenTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Tovik::InteractiveObject;
using Tovik::Screen_Editor;

// Named, not anonymous: the suite's files are compiled together.
namespace EditorGoalLinks {

const char* const kImage = "/Tovik/Levels/stars_and_switches.png";
const char* const kEmpty = "/Tovik/Levels/no_objects.xml";

class EditorGoalLinksTest : public EditorScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFiles.mFiles[kEmpty] = "<Objects/>";
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
    }
    void TearDown() override {
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        Fixture::TearDown();
    }

    Screen_Editor* openLevel(const std::string& image, const std::string& objects) {
        Quendal::ScreenManager::popAllScreens();
        Quendal::ScreenManager::commitScreenChanges();
        mFrames.step();
        open(Tovik::ST_Editor, props({{"Level", image}, {"MetaFile", objects}}));
        mEditor = top<Screen_Editor>();
        return mEditor;
    }

    InteractiveObject* pick(const std::string& file) {
        mEditor->addObject(file);
        return mEditor->mSelectionOrder.size() == 1 ? mEditor->mSelectionOrder.front() : nullptr;
    }

    void select(std::initializer_list<InteractiveObject*> objects) {
        mEditor->selectObject(nullptr, false);
        for (InteractiveObject* object : objects) mEditor->selectObject(object, true);
    }

    void press(int id) { mEditor->handleEvent(id, Quendal::Widget::WidgetActionRet(), mEditor->mWidgetManager->getWidget(id)); }

    std::string save(const std::string& name) {
        const std::string path = mUser / name;
        bool groups = false;
        EXPECT_TRUE(mEditor->saveLevel(path, groups));
        return path;
    }

    static std::string notice() {
        const auto* next = Tovik::NotificationSingleton::getInstancePtr()->getNextQueued();
        return next != nullptr ? next->text : std::string();
    }

    Screen_Editor* mEditor = nullptr;
};

// Two goals of one door each, each lit by a generator of its own: saved and
// opened again (as LOAD does), twice, each door is lit by its own generator
// only. Named alike, both doors were one name to the loader, and every
// generator lit the last goal's door: the first goal was complete at once.
TEST_F(EditorGoalLinksTest, EachGoalsDoorKeepsItsOwnGeneratorThroughSaveAndLoad) {
    ASSERT_NE(openLevel(kImage, kEmpty), nullptr);
    std::vector<std::pair<std::string, std::string>> pairs;  // goal, generator
    for (int i = 0; i < 2; ++i) {
        InteractiveObject* goal = pick("/Tovik/Objects/portal.hs");
        InteractiveObject* generator = pick("/Tovik/Objects/generator.hs");
        ASSERT_NE(goal, nullptr);
        ASSERT_NE(generator, nullptr);
        select({generator, goal});
        press(Screen_Editor::W_LINK);
        pairs.emplace_back(goal->getName(), generator->getName());
    }
    for (const char* round : {"first.xml", "second.xml"}) {
        SCOPED_TRACE(round);
        ASSERT_NE(openLevel(kImage, save(round)), nullptr);
        for (const auto& [goalName, generatorName] : pairs) {
            auto* goal = static_cast<Tovik::Portal*>(mEditor->getObjectByName(goalName));
            ASSERT_NE(goal, nullptr) << goalName;
            ASSERT_EQ(goal->mDoors.size(), 1u);
            std::vector<std::string> lighting;
            for (Tovik::Generator* generator : goal->mDoors[0]->getGenerators()) lighting.push_back(generator->getName());
            EXPECT_EQ(lighting, std::vector<std::string>{generatorName}) << goalName;
        }
    }
}

// first_goal's goal is lit by its generator "gen". Every way of leaving the
// goal unlit makes the save say so, naming the goal; the level as shipped
// saves without a word.
TEST_F(EditorGoalLinksTest, ASaveOfAGoalNoGeneratorLightsIsANotice) {
    struct Case {
        const char* name;
        std::function<void()> edit;
        const char* goal;  // named in the notice; "" for no notice
    };
    std::string copyName;
    const Case cases[] = {
        {"as shipped", [] {}, ""},
        {"its generator deleted",
         [&] {
             select({mEditor->getObjectByName("gen")});
             press(Screen_Editor::W_DELETE);
         },
         "goal"},
        {"its generator unlinked",
         [&] {
             select({mEditor->getObjectByName("gen"), mEditor->getObjectByName("goal")});
             press(Screen_Editor::W_LINK);
         },
         "goal"},
        {"the goal copied and the original deleted",
         [&] {
             select({mEditor->getObjectByName("goal")});
             press(Screen_Editor::W_DUPLICATE);
             mFrames.step();
             ASSERT_EQ(mEditor->mSelectionOrder.size(), 1u);
             copyName = mEditor->mSelectionOrder.front()->getName();
             select({mEditor->getObjectByName("goal")});
             press(Screen_Editor::W_DELETE);
         },
         "copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openLevel("/Tovik/Levels/first_goal.png", ""), nullptr);
        ASSERT_NE(mEditor->getObjectByName("goal"), nullptr);
        c.edit();
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        press(Screen_Editor::W_SAVE);
        const std::string goal = std::string(c.goal) == "copy" ? copyName : std::string(c.goal);
        if (goal.empty()) {
            EXPECT_EQ(notice(), "");
        } else {
            EXPECT_EQ(notice().rfind("No generator lights goal " + goal + ":", 0), 0u) << notice();
        }
    }
}

}  // namespace EditorGoalLinks
