#pragma once

// Layout files served from memory, a widget manager to build them into, and
// the fixture font "normal" (tests/fixtures/Fonts/blocks.fnt: "W" is a solid
// 20 x 10 block, lines are 10 apart) on a current GL context.

#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "support/GLTestContext.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LayoutTest {

using namespace Quendal;

// Answers reads of the paths it holds (asked before the file system) and
// logs every one it answered, in order; mAsked logs every candidate it was
// asked for, answered or passed on.
class MemoryFiles : public FileManager::FileHandler {
public:
    void fileExists(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override {
        FileManager::getInstancePtr()->_existFail(path, this, done, userData);
    }

    void readFile(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) override {
        mAsked.push_back(path);
        auto file = mFiles.find(path);
        if (file == mFiles.end()) {
            FileManager::getInstancePtr()->_readFail(path, this, done, userData);
            return;
        }
        mReads.push_back(path);
        FileManager::getInstancePtr()->_readSuccess(path, this);
        char* buffer = new char[file->second.size()];
        file->second.copy(buffer, file->second.size());
        FileManager::ReadFileCallbackParameters params(path, buffer, file->second.size(), path, "memory", &userData);
        if (done.isNull()) {
            delete[] buffer;
            return;
        }
        done->invoke(&params);
    }

    std::string getName() const override { return "memory"; }

    std::map<std::string, std::string> mFiles;
    std::vector<std::string> mReads;
    std::vector<std::string> mAsked;
};

// Every done callback a load made, in order.
struct Results {
    std::vector<int> codes;
    std::function<void()> onDone;
    void hear(void* data) {
        codes.push_back(*static_cast<int*>(data));
        if (onDone) onDone();
    }
    SharedPtr<Callback> callback() { return makeCallback(this, &Results::hear); }
};

// Fired events and focus changes of a manager, as the screen would get them.
struct Screen : WidgetManagerEventHandler {
    std::vector<bool> events;
    std::vector<FocusEvent> focus;
    void handleEvent(int, const Widget::WidgetActionRet& ret, Widget*) override { events.push_back(ret.valBool); }
    void handleFocus(Widget*, FocusEvent event) override { focus.push_back(event); }
};

inline std::string layout(const std::string& rootAttributes, const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<Widgets " + rootAttributes + ">\n" + body + "\n</Widgets>\n";
}

class LayoutFixture : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        if (HasFatalFailure()) return;
        GraphicsGL::getState();
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::setActiveTexture(0);
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
        mSavedScreen = ScreenCoord::sScreenSize;
        mSavedRealConvert = ScreenCoord::sRealScreenConvert;
        ScreenCoord::sScreenSize = Vector2(320, 480);
        FontManager* fonts = FontManager::getInstancePtr();
        mSavedFontPath = fonts->mTexturePath;
        fonts->mTexturePath = std::string(TOVIK_TEST_FIXTURES) + "/Fonts/";
        fonts->addFont("normal", std::string(TOVIK_TEST_FIXTURES) + "/Fonts/blocks.fnt");
        FileManager::getInstancePtr()->addFileHandler(0, &mFiles);
        WidgetHelper::resetToDefaults();
    }

    void TearDown() override {
        mManager.reset();
        WidgetHelper::resetToDefaults();
        FileManager::getInstancePtr()->removeFileHandler(&mFiles);
        FontManager::getInstancePtr()->removeAllFonts();
        FontManager::getInstancePtr()->mTexturePath = mSavedFontPath;
        ScreenCoord::sScreenSize = mSavedScreen;
        ScreenCoord::sRealScreenConvert = mSavedRealConvert;
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Loads path into the fixture's manager; the result codes go to mResults.
    void load(const std::string& path) { WidgetHelper::loadWidgetsXML(path, mManager.get(), mResults.callback()); }

    // One file holding body, loaded into a fresh manager.
    void loadOne(const std::string& body, const std::string& rootAttributes = "") {
        mManager = std::make_unique<WidgetManager>(&mScreen, ScreenCoord::sScreenSize);
        mFiles.mFiles["/L/one.xml"] = layout(rootAttributes, body);
        load("/L/one.xml");
    }

    // Draws into the cleared 256 x 256 framebuffer of the test context.
    void draw(const std::function<void(SpriteBatch&)>& drawCall) {
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch::setDefaultProjectionMatrix();
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        drawCall(mBatch);
        mBatch.flush();
    }

    // Screen points, y down, to the framebuffer's bottom-up rows.
    static uint32_t pixelAt(Vector2 p) { return TestSupport::GLTestContext::readPixel(int(p.X), 255 - int(p.Y)); }

    // Top-level widgets of the manager, newest first.
    int widgetCount() const {
        int count = 0;
        for (PCSNode* node = mManager->getRoot()->getFirstChild(); node != nullptr; node = node->getNextSibling())
            ++count;
        return count;
    }

    SpriteBatch mBatch;
    MemoryFiles mFiles;
    Results mResults;
    Screen mScreen;
    std::unique_ptr<WidgetManager> mManager = std::make_unique<WidgetManager>(&mScreen, Vector2(320, 480));
    int mSavedSeverity = Logger::SEV_FATAL;
    Vector2 mSavedScreen;
    Vector2 mSavedRealConvert;
    std::string mSavedFontPath;
};

}  // namespace LayoutTest
