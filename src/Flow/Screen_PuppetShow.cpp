#include "Flow/Screen_PuppetShow.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "World/GameConstants.h"

#include <algorithm>

namespace Tovik {

using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::Widget;

namespace {

const char* const kScreenPuppetShowTag = "SVK";

Quendal::Widget_Label* puppetShowLabelOf(Quendal::WidgetManager* widgets, int id) {
    Widget* widget = widgets->getWidget(id);
    return widget != nullptr && widget->mWidgetType == Quendal::WT_LABEL ? static_cast<Quendal::Widget_Label*>(widget)
                                                                         : nullptr;
}

void puppetShowSetVisible(Quendal::WidgetManager* widgets, int id, bool visible) {
    if (Widget* widget = widgets->getWidget(id)) widget->mVisible = visible;
}

}  // namespace

Screen_PuppetShow::Screen_PuppetShow() : ZQScreen(ST_PuppetShow) {}

Screen_PuppetShow::~Screen_PuppetShow() = default;

void Screen_PuppetShow::loadPropertyList(const PropertyList& properties) {
    const std::string file = properties.keyExists("PuppetShowFile") ? properties["PuppetShowFile"].asString() : "";
    mIsPayoffIntro = properties.keyExists("IsPayoffIntro");
    if (GameSettings::mAtPreoff) {
        mAtPreoff = true;
        mLevelAfterPreoff = GameSettings::mLevelAfterPreoff;
        // A challenge on the story's first level plays after the show as the
        // challenge that was started, by its id.
        mChallengeAfterPreoff = GameSettings::currentLevelIsChallenge ? GameSettings::mCurrentLevelChallengeID : -1;
    }
    if (properties.keyExists("SoundtrackID")) {
        mSoundtrackGroup = properties["SoundtrackID"].asInt();
        Quendal::SoundManager::getInstancePtr()->newSoundFromGroup(
            mSoundtrackGroup, Quendal::makeCallback(this, &Screen_PuppetShow::_gotSoundtrack), PropertyList());
    }
    if (properties.keyExists("TitleText")) {
        mTitleText = properties["TitleText"].asString();
        mTitleDuration = properties.keyExists("TitleDuration") ? properties["TitleDuration"].asFloat()
                                                               : kDefaultTitleDuration;
    }
    // Held before the question: a missing script releases it again at once.
    mPauseTransitions = true;
    Quendal::FileManager::getInstancePtr()->fileExists(
        file, Quendal::makeCallback(this, &Screen_PuppetShow::_fileExists), properties);
}

void Screen_PuppetShow::_fileExists(void* parameters) {
    const auto* answer = static_cast<const Quendal::FileManager::FileExistsCallbackParameters*>(parameters);
    if (!answer->exists) {
        Logger::printf(kScreenPuppetShowTag, Logger::SEV_WARN, "Screen_PuppetShow: no show at [%s]\n",
                       answer->path.c_str());
        _leaveWithoutShow();
        return;
    }
    if (_charactersUnused()) {
        Quendal::CharacterManager::getInstancePtr()->flush();
    } else {
        Logger::printf(kScreenPuppetShowTag, Logger::SEV_DEBUG,
                       "Screen_PuppetShow: screens stay below the show; their characters stay too\n");
    }
    // The requested name, not the candidate found: the read adds the device
    // tags itself.
    std::string path = answer->path;
    if (answer->userData != nullptr && answer->userData->keyExists("PuppetShowFile"))
        path = (*answer->userData)["PuppetShowFile"].asString();
    mShow.init(path);
    if (mShow.mFailed) _leaveWithoutShow();
}

// The navigation pops every screen before it pushes a show, so the actors
// the registry holds are nobody's by then. A screen left beneath the show (a
// developer's push over the title menu) keeps pointers to the actors it
// draws, and the registry cannot say whose an actor is: then none goes. A
// show below (one show swapped for the next) draws only actors of its own.
bool Screen_PuppetShow::_charactersUnused() const {
    for (const Quendal::GameScreen* screen : Quendal::ScreenManager::mScreenStack) {
        if (screen != this && screen->mName != ST_PuppetShow) return false;
    }
    return true;
}

void Screen_PuppetShow::_leaveWithoutShow() {
    if (mFinished) return;
    mFinished = true;
    mTransitionsResumed = true;
    ScreenSettings::goChapterSelect(false, PropertyList());
    // Usually asked from loadPropertyList, inside the flush under the cover
    // of the transition that brought this screen: the rule's own transitions
    // would never reach their covered phase, and with them the flush. The
    // changes go through at the next update instead.
    Quendal::ScreenManager::commitScreenChanges();
}

void Screen_PuppetShow::_gotSoundtrack(void* parameters) {
    auto* loaded = static_cast<Quendal::SoundManager::SoundInstanceLoadedParameters*>(parameters);
    if (loaded == nullptr || !loaded->instance) return;
    mSoundtrack = loaded->instance;
    mShow.mSoundtrack = loaded->instance;
}

void Screen_PuppetShow::enter() {
    if (Quendal::PlatformManager::getInstancePtr()->lowMemory) {
        Quendal::FileManager::getInstancePtr()->setIgnorePlatformTags(true);
        Quendal::TextureManager::getManager()->reloadTextureAtlases();
    }
    _buildUI();
    mShow.start();
    Quendal::SoundManager* sounds = Quendal::SoundManager::getInstancePtr();
    sounds->stopMusic();
    if (GameSettings::musicOn) sounds->setMusicVolume(TK::MUSIC_VOL);
}

void Screen_PuppetShow::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr, Quendal::SharedPtr<Quendal::Callback>());
    if (mTitleDuration <= 0.0f) return;
    if (Quendal::Widget_Label* title = puppetShowLabelOf(mWidgetMgr, W_TITLE)) {
        title->setText(mTitleText);
        title->mVisible = true;
    }
}

void Screen_PuppetShow::exit() {
    if (Quendal::PlatformManager::getInstancePtr()->lowMemory) {
        Quendal::FileManager::getInstancePtr()->setIgnorePlatformTags(false);
        Quendal::TextureManager::getManager()->reloadTextureAtlases();
    }
    if (mSoundtrack) {
        mSoundtrack->stop();
        mSoundtrack = Quendal::SharedPtr<Quendal::SoundEffectInstance>();
        mShow.mSoundtrack = Quendal::SharedPtr<Quendal::SoundEffectInstance>();
        Quendal::SoundManager::getInstancePtr()->freeGroup(mSoundtrackGroup, true);
    }
}

void Screen_PuppetShow::beingStacked() {
    ZQScreen::beingStacked();
    mShow.pause();
}

void Screen_PuppetShow::regainedTop() { mShow.resume(); }

void Screen_PuppetShow::recreateGraphicsContext() { mShow.recreateGraphicsContext(); }

void Screen_PuppetShow::update(float dt, bool) {
    mWidgetMgr->update(dt);
    if (Quendal::ScreenManager::isTransitioning()) {
        mShow.update(dt * kCoveredTimeScale);
        if (mShow.mLoaded) mTransitionsResumed = true;
        if (mShow.mFailed) _leaveWithoutShow();
        return;
    }
    if (mShow.update(dt) == 0 && !mFinished) {
        if (mShow.mFailed) {
            _leaveWithoutShow();
            return;
        }
        _nextScreen(false);
    }
    _updateTitle();
    if (mSkipTimer > 0.0f) {
        mSkipTimer -= dt;
        if (mSkipTimer <= 0.0f) puppetShowSetVisible(mWidgetMgr, W_SKIP_HINT, false);
    }
}

void Screen_PuppetShow::_updateTitle() {
    const float d = mTitleDuration;
    if (d <= 0.0f) return;
    Quendal::Widget_Label* title = puppetShowLabelOf(mWidgetMgr, W_TITLE);
    if (title == nullptr) return;
    const float t = mShow.mTime;
    if (t >= d) {
        title->mVisible = false;
        return;
    }
    float a = 1.0f;
    if (t > d - 0.5f) a = std::min(1.0f, (d - t) * 2.0f);
    else if (t < 0.5f) a = std::min(1.0f, t * 2.0f);
    const auto channel = static_cast<unsigned char>(a * 255.0f);
    const Quendal::Color color(channel, channel, channel, channel);
    title->mTextColor = color;
    title->mBGBlendColor = color;
}

void Screen_PuppetShow::draw(int layer) {
    // Leaving without a show: nothing of it shows, its button included.
    if (layer == 0 || (mFinished && !mShow.mLoaded)) return;
    Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mShow.draw();
    // The title, the skip hint and the intro button are interface textures and
    // font pages with straight alpha, which premultiplied blending shows as
    // filled boxes.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_IMMEDIATE_LAYERED);
    Quendal::SpriteBatch::setDefaultProjectionMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_PuppetShow::backKeyPressed() {
    if (mBackKeyUsed) return;
    mBackKeyUsed = true;
    NotificationSingleton::getInstancePtr()->hideSubtitle();
    ScreenSettings::goLevelSelect(false, PropertyList());
}

void Screen_PuppetShow::handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget*) {
    if (widgetId == W_CANVAS && ret.valInt1 == Quendal::Widget_Canvas::CE_TAP) {
        if (mSkipTimer >= 0.0f) {
            NotificationSingleton::getInstancePtr()->hideSubtitle();
            _nextScreen(true);
        } else {
            mSkipTimer = kSkipHintDuration;
            puppetShowSetVisible(mWidgetMgr, W_SKIP_HINT, true);
        }
    } else if (widgetId == W_INTRO) {
        PropertyList props;
        props.setValueForKey("PuppetShowFile", kIntroShow);
        ScreenSettings::refreshStack(props, 0, true);
    }
}

void Screen_PuppetShow::_nextScreen(bool skipped) {
    // Navigation is asked for once, whether the show ended or was skipped.
    if (mFinished) return;
    mFinished = true;
    if (mAtPreoff) {
        GameSettings::goPlayLevel(mLevelAfterPreoff, false, mChallengeAfterPreoff);
    } else if (mIsPayoffIntro && !skipped) {
        ScreenSettings::goPayoffAfterIntro(0);
    } else if (GameSettings::currentStoryline == 1002 && GameSettings::currentLevelPackIndex == 2) {
        GameSettings::currentLevelPackIndex = 3;
        ScreenSettings::goPayoffAfterPayoff(3);
    } else {
        if (GameSettings::onLastPackInStory() && GameSettings::onLastLevelInPack()) {
            Quendal::BroadcastManager::getInstancePtr()->messageTx(
                Quendal::Message(Quendal::MC_GENERAL, MID_ShowLevelInterstitial));
        }
        ScreenSettings::goChapterSelect(false, PropertyList());
    }
}

}  // namespace Tovik
