/*
 * Steps a cursor around the manager's achievement map and shows the entry under it. The map is
 * held by reference, so the iterator walks the manager's own data and relies on its entries
 * staying put. The buttons move the cursor and then refresh the labels, which are looked up once
 * when the layout loads. enter() and exit() form a pair: the longer notice time set by one is put
 * back by the other.
 */
#include "Screens/Screen_AchievementsTest.h"

#include "Achievements/AchievementManager.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/StringHelper.h"

namespace Tovik {

using Quendal::Widget_Label;

// The initialisers depend on each other: the map comes from the manager and the cursor from the
// map, so the members must stay declared in this order.
Screen_AchievementsTest::Screen_AchievementsTest()
    : ZQScreen(ST_AchievementsTest),
      mAchievementManager(Quendal::AchievementManager::getInstancePtr()),
      mAchievements(mAchievementManager->getAchievementMap()),
      mCurrent(mAchievements.begin()) {}

Screen_AchievementsTest::~Screen_AchievementsTest() = default;

void Screen_AchievementsTest::loadPropertyList(const Quendal::PropertyList&) {}

void Screen_AchievementsTest::enter() {
    _buildUI();
    mAchievementManager->setNoticeDuration(kTestNoticeSeconds);
}

void Screen_AchievementsTest::exit() {
    // So that the next visit can fire the same achievements again.
    mAchievementManager->resetAchievementProgress();
    mAchievementManager->setNoticeDuration(kNoticeSeconds);
}

void Screen_AchievementsTest::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Quendal::makeCallback(this, &Screen_AchievementsTest::_finishedLoadingWidgets));
}

void Screen_AchievementsTest::_finishedLoadingWidgets(void* result) {
    // After a failed load the four label pointers stay null, which the refresh takes as nothing to
    // fill.
    if (*static_cast<int*>(result) != 1) return;
    mNameLabel = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(W_NAME));
    mImageLabel = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(W_IMAGE));
    mPreEarnedLabel = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(W_PRE_EARNED));
    mEarnedLabel = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(W_EARNED));
    _updateUIForCurrentAchievement();
}

void Screen_AchievementsTest::update(float dt, bool) { mWidgetMgr->update(dt); }

void Screen_AchievementsTest::draw(int layer) {
    if (layer == 0) return;
    _drawWidgets();
}

void Screen_AchievementsTest::backKeyPressed() {
    // A second press before the screen is gone would pop the screen beneath it as well.
    if (mClosing) return;
    mClosing = true;
    Quendal::ScreenManager::popScreen(false);
    Quendal::ScreenManager::commitScreenChanges();
}

void Screen_AchievementsTest::handleEvent(int id, const Quendal::Widget::WidgetActionRet&, Quendal::Widget*) {
    switch (id) {
        case W_NEXT:
            _next();
            _updateUIForCurrentAchievement();
            break;
        case W_PREVIOUS:
            _previous();
            _updateUIForCurrentAchievement();
            break;
        case W_BACK: backKeyPressed(); break;
        case W_FIRE:
            // With an empty table the cursor is at the end and must not be dereferenced.
            if (mCurrent != mAchievements.end()) {
                mAchievementManager->reportAchievement(mCurrent->first, 100.0f, true);
                // The reset has to follow the report; the other way round the achievement would
                // stay complete and could not be fired afresh.
                mAchievementManager->resetAchievementProgress();
            }
            break;
        default: break;
    }
}

// An empty table leaves the cursor at its end, where both steps stay.
void Screen_AchievementsTest::_next() {
    if (mAchievements.empty()) return;
    // The end position is never left as the current one. With entries a, b, c, a step from c
    // reaches the end and wraps to a, setting mAtFirst again.
    ++mCurrent;
    if (mCurrent == mAchievements.end()) {
        mCurrent = mAchievements.begin();
        mAtFirst = true;
    } else {
        mAtFirst = false;
    }
}

void Screen_AchievementsTest::_previous() {
    if (mAchievements.empty()) return;
    // Stepping back from the first entry is undefined for a map iterator, so the flag sends that
    // case to the last entry instead. From a in a, b, c this gives c.
    if (mAtFirst) {
        mCurrent = std::prev(mAchievements.end());
    } else {
        --mCurrent;
    }
    // Compared afresh because both branches can land on the first entry: the second by stepping
    // from b to a, the first when the table holds a single entry.
    mAtFirst = mCurrent == mAchievements.begin();
}

std::string Screen_AchievementsTest::currentId() const {
    return mCurrent != mAchievements.end() ? mCurrent->first : std::string();
}

namespace {

// The text wrapped to the label's width with a font (the first description's
// for both), then shown at the fixed scale from the label's top left.
void setDescription(Widget_Label* label, Quendal::BitmapFont* font, const std::string& text, float scale) {
    if (label == nullptr) return;
    // The width on screen, not the laid-out one: a label 400 wide at world scale 0.5 wraps at 200.
    const float width = label->mBaseSize.X * label->getWorldScale().X;
    // Without a font nothing can be measured, so the text is set unwrapped.
    label->setText(font != nullptr ? font->wrapString(text, scale, width) : text);
    label->mTextScale = scale;
    label->_setTextTopLeft();
}

}  // namespace

void Screen_AchievementsTest::_updateUIForCurrentAchievement() {
    if (mNameLabel == nullptr && mImageLabel == nullptr && mPreEarnedLabel == nullptr && mEarnedLabel == nullptr) {
        return;
    }
    if (mCurrent == mAchievements.end()) {
        // Nothing to show: every label empty, the picture left as laid out.
        for (Widget_Label* label : {mNameLabel, mPreEarnedLabel, mEarnedLabel}) {
            if (label != nullptr) label->setText("");
        }
        return;
    }
    // The map holds pointers, and the one under the cursor must not be null.
    const Quendal::Achievement& achievement = *mCurrent->second;
    // The achievement's id doubles as the text key of its name.
    if (mNameLabel != nullptr) mNameLabel->setText(Quendal::TextManager::getString(achievement.mID));
    // An achievement without an image leaves the picture of the one shown before.
    if (mImageLabel != nullptr && !achievement.mImage.empty()) {
        // The pictures ship beside the other interface textures, where the
        // achievements list also finds them, not under the manager's folder.
        mImageLabel->setBGTexture(Quendal::TextureManager::getManager()->getTexture(
            kImageFolder + Quendal::StringHelper::removePath(achievement.mImage)));
    }
    // Taken from the label for the unearned text; if that label is missing, the earned text is
    // shown unwrapped.
    Quendal::BitmapFont* font = mPreEarnedLabel != nullptr ? mPreEarnedLabel->mFont : nullptr;
    setDescription(mPreEarnedLabel, font, Quendal::TextManager::getString(achievement.mPreEarnedDescription),
                   kDescriptionScale);
    setDescription(mEarnedLabel, font, Quendal::TextManager::getString(achievement.mEarnedDescription),
                   kDescriptionScale);
}

}  // namespace Tovik
