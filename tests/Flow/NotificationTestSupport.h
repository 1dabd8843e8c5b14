#pragma once

// Notices on the headless frame loop: a FrameStepper (GL context, screen
// manager), layouts served from memory under "/N/", the fixture font
// (tests/fixtures/Fonts/blocks.fnt: "W" a solid 20 x 10 block, lines 10
// apart) as "normal" and "outlined", the game's content folder for curves,
// layouts and pictures, and the notification layer and voice controller back
// at their start.

#include "Flow/HDAssetsNotification.h"
#include "Flow/Notification.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/VoiceController.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/LayoutTestSupport.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "IO/FH_StandardFileSystem.h"
#include "Math/CurveLinear.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "support/FrameStepper.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace NotificationTest {

// A straight rise from 0 to 1 over length seconds.
inline Quendal::SharedPtr<Quendal::Curve> ramp(float length) {
    Quendal::LinearCurve* curve = new Quendal::LinearCurve();
    curve->addCurveKey(Quendal::CurveKey(0.0f, 0.0f));
    curve->addCurveKey(Quendal::CurveKey(length, 1.0f));
    return Quendal::SharedPtr<Quendal::Curve>(curve);
}

class NoticeBench : public ::testing::Test {
protected:
    void SetUp() override {
        mFrames = std::make_unique<TestSupport::FrameStepper>();
        TestSupport::addShippedContent(1);
        Quendal::FileManager::getInstancePtr()->addFileHandler(0, &mFiles);
        if (mFrames->hasGL()) {
            Quendal::FontManager* fonts = Quendal::FontManager::getInstancePtr();
            mSavedFontPath = fonts->mTexturePath;
            fonts->mTexturePath = std::string(TOVIK_TEST_FIXTURES) + "/Fonts/";
            fonts->addFont("normal", std::string(TOVIK_TEST_FIXTURES) + "/Fonts/blocks.fnt");
            fonts->addFont("outlined", std::string(TOVIK_TEST_FIXTURES) + "/Fonts/blocks.fnt");
        }
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        layer()->resetToDefaults();
        Tovik::VoiceController::getInstancePtr()->resetToDefaults();
    }

    void TearDown() override {
        layer()->resetToDefaults();
        Tovik::VoiceController::getInstancePtr()->resetToDefaults();
        Quendal::SoundManager::getInstancePtr()->mSubtitleCallback = Quendal::SharedPtr<Quendal::Callback>();
        Quendal::FileManager::getInstancePtr()->removeFileHandler(&mFiles);
        if (mFrames->hasGL()) {
            Quendal::FontManager::getInstancePtr()->removeAllFonts();
            Quendal::FontManager::getInstancePtr()->mTexturePath = mSavedFontPath;
        }
        Quendal::TextManager::clearTables();
        mFrames.reset();
    }

    static Tovik::NotificationSingleton* layer() { return Tovik::NotificationSingleton::getInstancePtr(); }

    // "/N/<name>.xml" holding body.
    std::string layoutFile(const std::string& name, const std::string& body) {
        const std::string path = "/N/" + name + ".xml";
        mFiles.mFiles[path] = LayoutTest::layout("", body);
        return path;
    }

    // A notice on a layout of body that grows in over one second at speed 2
    // (half a second on screen), with no way out of its own.
    template <typename Kind>
    Kind* configured(Kind* notice, const std::string& layoutPath) {
        notice->mLayoutPath = layoutPath;
        notice->mInBehavior.mScaleX = ramp(1.0f);
        notice->mInBehavior.mScaleY = ramp(1.0f);
        notice->mInBehavior.calcTransitionLength();
        notice->mClockSpeed = 2.0f;
        notice->prepare();
        return notice;
    }

    // Updates the notice in dt steps until its state differs from state, at
    // most limit seconds; returns the seconds it took.
    static float runWhile(Tovik::Notification& notice, int state, float limit, float dt = 0.01f) {
        float t = 0.0f;
        while (notice.getState() == state && t < limit) {
            notice.update(dt);
            t += dt;
        }
        return t;
    }

    std::unique_ptr<TestSupport::FrameStepper> mFrames;
    LayoutTest::MemoryFiles mFiles;
    std::string mSavedFontPath;
};

}  // namespace NotificationTest
