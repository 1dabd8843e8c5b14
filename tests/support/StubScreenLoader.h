#pragma once

// Header-only: its screens derive ZQScreen, which lives in the game's flow
// library, and the shared test-support library links the engine only.

#include "Flow/ZQScreen.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

// Stands in for screens that are built later, or that a test does not want
// real: a screen loader at priority 40 (asked before the game's ScreenLoader
// at 50) that builds a recording ZQScreen for each id it was given and leaves
// every other id to the loaders after it.
//
// Every stand-in keeps its Record alive (shared with the loader), so a test reads
// what happened to a screen after the screen is gone. Construct the loader
// after the FrameStepper (whose reset drops every loader); the loader takes
// its callback back out of the screen manager when it goes.
//
//   TestSupport::StubScreenLoader standIns({519, 506});
//   ... push 519, run ...
//   EXPECT_EQ(standIns.records(519).size(), 1u);
//   EXPECT_TRUE(standIns.records(519)[0]->has("enter"));
class StubScreenLoader {
public:
    // What happened to one built stand-in: its calls in order ("loadPropertyList",
    // "enter", "beingStacked", "regainedTop", "update", "exit", "destroyed",
    // and "handleEvent <widget id>"), the properties it was pushed with, and
    // how many updates and draws it had.
    struct Record {
        unsigned id = 0;
        Quendal::PropertyList properties;
        std::vector<std::string> calls;
        int updates = 0;
        int draws = 0;
        bool alive = true;

        bool has(const std::string& call) const {
            return std::find(calls.begin(), calls.end(), call) != calls.end();
        }
        int countOf(const std::string& call) const {
            return static_cast<int>(std::count(calls.begin(), calls.end(), call));
        }
    };

    // The stand-in screen itself: updates its widgets every frame, draws them in
    // every layer pass, and records the rest. Its widget manager is reachable
    // for tests that add widgets of their own.
    class Screen : public Tovik::ZQScreen {
    public:
        Screen(unsigned id, std::shared_ptr<Record> record) : ZQScreen(id), mRecord(std::move(record)) {}
        ~Screen() override {
            mRecord->calls.push_back("destroyed");
            mRecord->alive = false;
        }
        void loadPropertyList(const Quendal::PropertyList& properties) override {
            mRecord->properties = properties;
            mRecord->calls.push_back("loadPropertyList");
        }
        void enter() override { mRecord->calls.push_back("enter"); }
        void exit() override { mRecord->calls.push_back("exit"); }
        void beingStacked() override {
            ZQScreen::beingStacked();
            mRecord->calls.push_back("beingStacked");
        }
        void regainedTop() override { mRecord->calls.push_back("regainedTop"); }
        void update(float dt, bool) override {
            ++mRecord->updates;
            mWidgetMgr->update(dt);
        }
        void draw(int) override {
            ++mRecord->draws;
            // Widgets are painted with straight alpha.
            Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
            Quendal::SpriteBatch::setDefaultProjectionMatrix();
            mWidgetMgr->drawAll(mSpriteBatch);
            mSpriteBatch.flush();
        }
        void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet&, Quendal::Widget*) override {
            mRecord->calls.push_back("handleEvent " + std::to_string(widgetId));
        }

        Quendal::WidgetManager* widgets() { return mWidgetMgr; }
        Record& record() { return *mRecord; }

    private:
        std::shared_ptr<Record> mRecord;
    };

    static const unsigned kPriority = 40;

    explicit StubScreenLoader(std::set<unsigned> ids) : mIds(std::move(ids)) {
        mCallback = Quendal::makeCallback(this, &StubScreenLoader::_load);
        Quendal::ScreenManager::addScreenLoader(mCallback, kPriority);
    }
    ~StubScreenLoader() {
        auto& loaders = Quendal::ScreenManager::mLoaderFunctions;
        for (auto it = loaders.begin(); it != loaders.end();) {
            it = it->second.get() == mCallback.get() ? loaders.erase(it) : std::next(it);
        }
    }
    StubScreenLoader(const StubScreenLoader&) = delete;
    StubScreenLoader& operator=(const StubScreenLoader&) = delete;

    // Every stand-in built so far, in order.
    const std::vector<std::shared_ptr<Record>>& records() const { return mRecords; }
    // Those built for one id.
    std::vector<std::shared_ptr<Record>> records(unsigned id) const {
        std::vector<std::shared_ptr<Record>> out;
        for (const auto& r : mRecords) {
            if (r->id == id) out.push_back(r);
        }
        return out;
    }
    // The living stand-in of that id on the stack, from the bottom; null if none.
    static Screen* stacked(unsigned id) {
        return dynamic_cast<Screen*>(Quendal::ScreenManager::getScreenWithName(id));
    }

private:
    void _load(void* data) {
        auto* parameters = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (mIds.count(parameters->name) == 0) return;
        if (parameters->probe) {
            parameters->known = true;
            return;
        }
        auto record = std::make_shared<Record>();
        record->id = parameters->name;
        mRecords.push_back(record);
        parameters->screen = new Screen(parameters->name, record);
    }

    std::set<unsigned> mIds;
    Quendal::SharedPtr<Quendal::Callback> mCallback;
    std::vector<std::shared_ptr<Record>> mRecords;
};

}  // namespace TestSupport
