/*
 * Runs the zoom that opens a list out of a pressed button, and the tabbed scrolling list behind
 * it. One class plays both parts: the screen with id ST_ScrollGroup is the zoom, other ids are
 * lists. The zoom gathers its pieces on the button, spreads them to the screen's edges and pushes
 * the list, which borrows those pieces and draws them over itself. mTransitionTimer drives both
 * parts, and closing runs the same phases backwards. For a list, _setupWidgets() must come before
 * _finalizeWidgets(), which looks up the groups it made, and _readyTransition() must come once the
 * colours are final.
 */
#include "Screens/Screen_ScrollGroup.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game.h"
#include "Flow/Screen_Popup.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenJiggle.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "World/GameConstants.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

namespace Tovik {

using Quendal::Color;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Group;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

namespace {

const char* const kScreenScrollGroupTag = "SVK";
const char* const kZoomLayout = "/Tovik/Data/SN_ScrollGroup_Transition.xml";
const char* const kZoomLayoutZorb = "/Tovik/Data/SN_ScrollGroup_Transition_zorb.xml";

// The zoom's pieces.
const int kLowerHalf = 10;
const int kLastLowerPiece = 18;
const int kUpperHalf = 20;
const int kLastUpperPiece = 28;
const int kPanel = 30;
const int kLastOverlayId = 31;
// The panel stretches between these pieces' edges.
const int kPanelRightPiece = 18;
const int kPanelBottomPiece = 16;
const int kPanelLeftPiece = 25;
const int kPanelTopPiece = 26;

// The list.
const int kFirstFadedId = 100;
const int kStripAbove = 100;
const int kStripBehind = 101;
const int kStripBelow = 102;
const int kStripAboveCopy = 105;
const int kStripBelowCopy = 106;
const int kView = 200;
const int kBorderTop = 210;
const int kBorderLeft = 211;
const int kBorderBottom = 212;
const int kBorderRight = 213;
const int kShadeTop = 220;
const int kShadeBottom = 221;
const int kSelectedTabLook = 300;
const int kUnselectedTabLook = 301;
const int kTabTemplate = 700;
const int kIndicatorTemplate = 750;
const int kArrowUpTemplate = 800;
const int kArrowDownTemplate = 850;
const int kGroupTemplate = 900;
const int kRowStepTop = 1500;
const int kRowStepBottom = 5000;
const int kFirstScroller = 7001;
const int kArrowColorLabel = 7100;
const int kSpecialLevel = 40000;
const int kSpecialLevelCopy = 40001;
// Patterns that copies are made from, and rows that are measured for the row step. They have to
// stay in the layout until that is done, so _finalizeWidgets() hides them rather than removing
// them.
const int kHiddenTemplates[] = {900, 750, 700, 1000, 1500, 2000, 3000, 4000, 5000, 6000, 800, 850};

// Half a cosine wave, flat at both ends: 0 gives 0, 0.25 gives about 0.146, 0.5 gives 0.5 and 1
// gives 1.
float ease(float a) { return 0.5f - 0.5f * std::cos(float(M_PI) * a); }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A share of 0 gives from, 1 gives to. The channels are widened to int so a falling one can go
// negative in between: 255 to 0 at share 0.25 gives 191. The share must lie in 0 to 1.
Color blend(const Color& from, const Color& to, float share) {
    return Color(int(from.r + (int(to.r) - int(from.r)) * share), int(from.g + (int(to.g) - int(from.g)) * share),
                 int(from.b + (int(to.b) - int(from.b)) * share), int(from.a + (int(to.a) - int(from.a)) * share));
}

// Positions are centres and Y grows downwards, so the top edge is the smaller value.
float topEdge(Widget* w) { return w->getWorldPosition().Y - 0.5f * w->getSize().Y; }
float bottomEdge(Widget* w) { return w->getWorldPosition().Y + 0.5f * w->getSize().Y; }
float leftEdge(Widget* w) { return w->getWorldPosition().X - 0.5f * w->getSize().X; }

// The base size that gives a widget that world size under its current scale.
void setWorldSize(Widget* w, const Vector2& size) {
    const Vector2 scale = w->getWorldScale();
    // A world size of 200 under a scale of 0.5 needs a base size of 400. With a scale of zero the
    // size is taken as it is, which avoids the division.
    w->setBaseSize(Vector2(scale.X != 0.0f ? size.X / scale.X : size.X, scale.Y != 0.0f ? size.Y / scale.Y : size.Y));
}

// The bounds count as inside. _updateArrows() needs that, since it tests points on the view's side
// edges.
bool contains(const Vector2& min, const Vector2& max, const Vector2& p) {
    return p.X >= min.X && p.X <= max.X && p.Y >= min.Y && p.Y <= max.Y;
}

}  // namespace

Screen_ScrollGroup::ButtonInfo::ButtonInfo(int id_, bool unlocked_, bool isNew_, const std::string& title_,
                                           const std::string& body_, const std::string& image_,
                                           const std::string& levelFile_)
    : id(id_), unlocked(unlocked_), isNew(isNew_), title(title_), body(body_), image(image_), levelFile(levelFile_) {}

// The id alone decides the part this object plays, and it is fixed from here on.
Screen_ScrollGroup::Screen_ScrollGroup(int screenId)
    : ZQScreen(unsigned(screenId)), mIsTransitionScreen(screenId == ST_ScrollGroup) {}

Screen_ScrollGroup::~Screen_ScrollGroup() = default;

Widget* Screen_ScrollGroup::widget(int id) const { return mWidgetMgr->getWidget(id); }

// Keys that are absent leave their members as they were.
void Screen_ScrollGroup::loadPropertyList(const PropertyList& properties) {
    if (const auto* next = properties.getValueForKey("NextScreen")) mNextScreen = next->asInt();
    if (const auto* color = properties.getValueForKey("BackgroundColor")) mBackgroundColor = color->asColor();
    const auto* screen = properties.getValueForKey("CurrentScreen");
    const auto* pressed = properties.getValueForKey("WidgetPressed");
    // Both keys are needed, as widget ids are looked up within one screen. Without a match the
    // zoom starts from the layout places instead of a button.
    if (screen != nullptr && pressed != nullptr) {
        Quendal::GameScreen* below = ScreenManager::getScreenWithName(unsigned(screen->asInt()));
        if (below != nullptr && below->mWidgetManager != nullptr) {
            // This points into another screen's widgets, and exit() still writes to it, so that
            // screen has to outlive the zoom.
            mPressedWidget = below->mWidgetManager->getWidget(pressed->asInt());
        }
    }
    if (const auto* tab = properties.getValueForKey("BonusLevelType")) mCurrentTab = tab->asInt();
    // The key's presence is what counts: a value of 0 sets the flag as well.
    if (properties.getValueForKey("IsChallengeScreen") != nullptr) mIsChallengeScreen = true;
}

void Screen_ScrollGroup::enter() {
    mJiggle.requestCurve();
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    // The screen's centre is the fallback. This must precede _buildUI(), whose callback may put
    // the pressed button's height here.
    mLowerOrigin = mUpperOrigin = screen * 0.5f;
    // On a screen 1000 high the lower half is sent to 975 and the upper half to 7.5, close to the
    // edges.
    mLowerTarget = Vector2(0.5f * screen.X, 0.975f * screen.Y);
    mUpperTarget = Vector2(0.5f * screen.X, 0.0075f * screen.Y);
    mElapsed = 0.0f;
    mFadeColor = Color(0, 0, 0, 0);
    if (mIsTransitionScreen) {
        _buildUI();
        return;
    }
    // A list draws the zoom's pieces but does not own them, so the zoom must stay on the stack
    // beneath it for as long as the list is drawn.
    Quendal::GameScreen* zoom = ScreenManager::getScreenWithName(ST_ScrollGroup);
    if (zoom == nullptr || zoom->mWidgetManager == nullptr) return;
    for (int id = 0; id <= kLastOverlayId; ++id) {
        // The panel is left out because the borrowed pieces are drawn last, and it would cover the
        // list.
        if (id == kPanel) continue;
        if (Widget* piece = zoom->mWidgetManager->getWidget(id)) mOverlayWidgets.push_back(piece);
    }
}

void Screen_ScrollGroup::exit() {
    // _placePiecesOnPressedWidget() hid the button while the zoom stood in for it.
    if (mPressedWidget != nullptr) mPressedWidget->mVisible = true;
}

void Screen_ScrollGroup::_buildUI() {
    const char* path = GameSettings::currentStoryline == 1001 ? kZoomLayoutZorb : kZoomLayout;
    Quendal::WidgetHelper::loadWidgetsXML(path, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_ScrollGroup::_finishedLoadingWidgets));
}

void Screen_ScrollGroup::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Logger::printf(kScreenScrollGroupTag, Logger::SEV_ERROR, "Screen_ScrollGroup: the zoom layout did not load\n");
        return;
    }
    if (mIsChallengeScreen) {
        _setupWidgets();
    } else {
        // A count of -1 fits the borders, shades and strips but makes no tabs, as the loop over
        // them never starts. The row step it hands back is not used here.
        Vector2 none;
        _setupWidgets(-1, none);
    }
    // Takes ids 10 to 18 as the lower half, 20 to 28 as the upper half and 30 as the panel; 19 and
    // 29 are passed over.
    for (int id = kLowerHalf; id <= kPanel; ++id) {
        Widget* piece = mWidgetMgr->getWidget(id);
        if (piece == nullptr || (id > kLastLowerPiece && id < kUpperHalf) || (id > kLastUpperPiece && id < kPanel))
            continue;
        TransitionInfo info;
        info.kind = id == kPanel ? TransitionInfo::KIND_PANEL
                    : id < kUpperHalf ? TransitionInfo::KIND_LOWER
                                      : TransitionInfo::KIND_UPPER;
        // With start and end alike, the fan phase moves nothing. They differ once the pieces have
        // been gathered onto a button.
        info.start = info.end = piece->getLocalPosition();
        mTransitionWidgets[piece] = info;
    }
    // The type test is what allows the static_cast to a push button inside the call.
    if (mPressedWidget != nullptr && mPressedWidget->mWidgetType == Quendal::WT_PUSH_BUTTON) {
        _placePiecesOnPressedWidget();
    }
    _readyTransition();
    if (auto* panel = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kPanel))) {
        panel->mBGBlendColor = mBackgroundColor;
    }
}

// The zoom starts as the pressed button itself: the lower half wears its
// look, and every piece is gathered onto it, keeping its layout place as the
// start it fans back out to.
void Screen_ScrollGroup::_placePiecesOnPressedWidget() {
    auto* button = static_cast<Widget_PushButton*>(mPressedWidget);
    auto* lower = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kLowerHalf));
    Widget* upper = mWidgetMgr->getWidget(kUpperHalf);
    button->mVisible = false;
    const Vector2 at = button->getWorldPosition();
    if (lower != nullptr) {
        lower->setBaseSize(button->mBaseSize);
        if (upper != nullptr && upper->mBaseSize.X != 0.0f) {
            const Vector2 own = upper->mBaseSize;
            // Takes the button's width and half the height that would keep the proportions: a 400
            // by 100 piece on a button 200 wide becomes 200 by 25.
            upper->setBaseSize(Vector2(button->mBaseSize.X, 0.5f * own.Y * button->mBaseSize.X / own.X));
            // Needs both new sizes, as it lines up the top edges of the two halves.
            upper->setLocalPosition(
                Vector2(lower->getLocalPosition().X, topEdge(lower) + 0.5f * upper->getSize().Y));
            if (auto* upperLabel = dynamic_cast<Widget_Label*>(upper)) upperLabel->_setTextTopLeft();
        }
        lower->setBGTexture(button->mNormalTexture);
        lower->mFontName = button->mFontName;
        lower->mFont = button->mFont;
        lower->setText(button->mCaption);
        lower->mTextColor = button->mTextColor;
        lower->mBaseTextScale = button->mTextScale;
        lower->mTextScale = button->mTextScale;
        lower->_setTextTopLeft();
    }
    const Vector2 lowerAt = lower != nullptr ? lower->getLocalPosition() : at;
    // The column comes from the layout and the height from the button, because the split to the
    // edges starts only after the fan has brought the pieces back to their columns.
    mLowerOrigin = mUpperOrigin = Vector2(lowerAt.X, at.Y);
    // First all pieces move by the same height, the distance from the lower half's layout place to
    // the button.
    for (auto& [piece, info] : mTransitionWidgets) piece->applyPositionOffset(Vector2(0.0f, at.Y - lowerAt.Y));
    for (auto& [piece, info] : mTransitionWidgets) {
        // Only X differs between start and end, so the fan is purely sideways. With the button at
        // 100 and a piece at 300, the piece moves by -200 here and gets those 200 back during the
        // fan.
        info.end.X = at.X;
        piece->applyPositionOffset(Vector2(at.X - info.start.X, info.end.Y - info.start.Y));
    }
}

void Screen_ScrollGroup::_readyTransition() {
    mTransitionTimer = mIsTransitionScreen ? kZoomDuration : kListFadeDuration;
    const Color clear(0, 0, 0, 0);
    // By id, as a walk from 100 to the highest id would visit them; one walk
    // of the tree instead of a search per id, since galleries number their
    // copies up to 40000.
    std::vector<std::pair<int, Widget*>> widgets;
    for (Widget* w : mWidgetMgr->widgetsDepthFirst()) {
        // Ids below 100 stay out of the fade, which keeps the zoom's pieces at full colour while
        // the list's widgets appear.
        if (w->getWidgetNameAsInt() >= kFirstFadedId) widgets.emplace_back(w->getWidgetNameAsInt(), w);
    }
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, w] : widgets) {
        if (w->mWidgetType == Quendal::WT_PUSH_BUTTON) {
            auto* button = static_cast<Widget_PushButton*>(w);
            // The present colours become the fade's targets before they are cleared. A second call
            // would store the cleared colours, and the widgets would then stay invisible.
            mFadeColors[w] = {button->mColor, button->mTextColor};
            button->mColor = clear;
            button->mTextColor = clear;
        } else if (w->mWidgetType == Quendal::WT_LABEL) {
            auto* label = static_cast<Widget_Label*>(w);
            mFadeColors[w] = {label->mBGBlendColor, label->mTextColor};
            label->mBGBlendColor = clear;
            label->mTextColor = clear;
        } else {
            mFadeColors[w] = {Color(0, 0, 0, 255), Color(0, 0, 0, 255)};
        }
    }
}

// ---------------------------------------------------------------------------
// The list's widgets

void Screen_ScrollGroup::_setupWidgets(int tabCount, Vector2& step) {
    Widget* view = mWidgetMgr->getWidget(kView);
    Widget* left = mWidgetMgr->getWidget(kBorderLeft);
    Widget* top = mWidgetMgr->getWidget(kBorderTop);
    Widget* bottom = mWidgetMgr->getWidget(kBorderBottom);
    Widget* right = mWidgetMgr->getWidget(kBorderRight);
    const bool zorb = GameSettings::currentStoryline == 1001;
    const float screenH = Quendal::ScreenCoord::sScreenSize.Y;

    // The borders are fitted to the view only when all five widgets exist; a partial layout keeps
    // its own sizes.
    if (view != nullptr && left != nullptr && top != nullptr && bottom != nullptr && right != nullptr) {
        const Vector2 v = view->getSize();
        // Storyline 1001 keeps its own thicknesses and its top border, and its sides overshoot a
        // little: for a view 600 high the left one is 603 and the right one 606. Elsewhere the
        // left border's width sets the thickness of all four.
        const float t = left->mBaseSize.X;
        if (zorb) {
            left->setBaseSize(Vector2(t, 1.005f * v.Y));
            right->setBaseSize(Vector2(right->mBaseSize.X, 1.01f * v.Y));
            bottom->setBaseSize(Vector2(v.X, bottom->mBaseSize.Y));
        } else {
            left->setBaseSize(Vector2(t, v.Y));
            top->setBaseSize(Vector2(v.X, t));
            right->setBaseSize(Vector2(t, v.Y));
            bottom->setBaseSize(Vector2(v.X, t));
        }
    }
    Widget* shadeTop = mWidgetMgr->getWidget(kShadeTop);
    if (shadeTop != nullptr && top != nullptr) {
        const float half = 0.5f * shadeTop->getSize().Y;
        // The shade hangs below a visible border and starts at the top edge of a hidden one. For a
        // border from 90 to 110 and a shade 40 high, its centre is at 130 or 110.
        float y = top->mVisible ? bottomEdge(top) + half : topEdge(top) + half;
        if (zorb) y *= 0.98f;
        shadeTop->setLocalPosition(Vector2(top->getWorldPosition().X, y));
    }
    Widget* shadeBottom = mWidgetMgr->getWidget(kShadeBottom);
    if (shadeBottom != nullptr && bottom != nullptr) {
        // A share of 0.5 makes the shade just touch the border, while 0.4 lets them overlap: with
        // heights of 20 and 40 the centres are 30 or 24 apart. This uses the shade's height and so
        // has to come before the height is negated below.
        const float share = zorb ? 0.4f : 0.5f;
        shadeBottom->setLocalPosition(Vector2(bottom->getWorldPosition().X,
                                              bottom->getWorldPosition().Y -
                                                  share * (bottom->getSize().Y + shadeBottom->getSize().Y)));
        // A negative height draws it mirrored: the same shade, facing up.
        shadeBottom->setBaseSize(Vector2(shadeBottom->mBaseSize.X, -shadeBottom->mBaseSize.Y));
    }
    Widget* tab = mWidgetMgr->getWidget(kTabTemplate);
    if (tab != nullptr && view != nullptr) {
        // The tab starts at the view's left edge and dips slightly into it: one 80 high has its
        // centre 38 above the view's top, so 2 units overlap and no gap shows.
        const Vector2 to(leftEdge(view) + 0.5f * tab->getSize().X, topEdge(view) - 0.475f * tab->getSize().Y);
        const Vector2 moved = to - tab->getLocalPosition();
        tab->applyPositionOffset(moved);
        // Moved by the same distance, the indicator keeps its place on the tab, and the copies
        // made below start from there.
        if (Widget* indicator = mWidgetMgr->getWidget(kIndicatorTemplate)) indicator->applyPositionOffset(moved);
    }
    if (auto* arrowLook = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kArrowColorLabel))) {
        mArrowColor = arrowLook->mBGBlendColor;
    }
    Widget* above = mWidgetMgr->getWidget(kStripAbove);
    Widget* behind = mWidgetMgr->getWidget(kStripBehind);
    Widget* below = mWidgetMgr->getWidget(kStripBelow);
    if (view != nullptr && above != nullptr && behind != nullptr && below != nullptr) {
        // The three strips cover the screen's height without a gap. With a screen 800 high and a
        // view from 200 to 600, their heights are 200, 400 and 200 and their centres 100, 400 and
        // 700.
        const float width = above->getSize().X;
        const float viewTop = topEdge(view);
        const float viewBottom = bottomEdge(view);
        setWorldSize(above, Vector2(width, viewTop));
        above->setLocalPosition(Vector2(above->getLocalPosition().X, 0.5f * viewTop));
        setWorldSize(behind, Vector2(width, view->getSize().Y));
        behind->setLocalPosition(Vector2(behind->getLocalPosition().X, view->getWorldPosition().Y));
        setWorldSize(below, Vector2(width, screenH - viewBottom));
        below->setLocalPosition(Vector2(below->getLocalPosition().X, 0.5f * (viewBottom + screenH)));
    }
    // Must follow the resizing, because the texture offsets are worked out from the strips' sizes.
    _tileStrips();

    Widget* groupTemplate = mWidgetMgr->getWidget(kGroupTemplate);
    auto* tabTemplate = dynamic_cast<Widget_PushButton*>(tab);
    auto* indicatorTemplate = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kIndicatorTemplate));
    auto* upTemplate = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kArrowUpTemplate));
    auto* downTemplate = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kArrowDownTemplate));
    const Vector2 tabStep(tabTemplate != nullptr ? tabTemplate->mBaseSize.X : 0.0f, 0.0f);
    // Ids are the template's plus one plus the index: tab 2 has group 903, button 703, indicator
    // 753 and arrows 803 and 853. The other methods find these widgets by the same sum, so the
    // numbering must change everywhere at once.
    for (int i = 0; i < tabCount; ++i) {
        if (groupTemplate != nullptr) {
            auto* group = new Widget_Group(kGroupTemplate + 1 + i, groupTemplate->getLocalPosition(),
                                           groupTemplate->mBaseSize);
            group->setLayer(groupTemplate->getLayer());
            mWidgetMgr->addWidget(group, 0);
        }
        // Tabs beyond the list of names get an empty caption.
        const std::string caption = i < int(mTabNames.size()) ? mTabNames[i] : "";
        if (Widget_PushButton* button = ScreenSettings::copyAndFormatButton(tabTemplate, kTabTemplate + 1 + i, i,
                                                                            tabStep, caption, "", "", false, true)) {
            mWidgetMgr->addWidget(button, 0);
        }
        if (Widget_Label* indicator = ScreenSettings::copyAndFormatLabel(indicatorTemplate, kIndicatorTemplate + 1 + i,
                                                                         i, tabStep, "", "", false, false, false)) {
            indicator->mVisible = false;
            mWidgetMgr->addWidget(indicator, 1);
        }
        const Vector2 none;
        // The arrows get index 0 and no step, so those of all tabs share one place; _updateTabs()
        // and _updateArrows() see to it that just the current tab's can show.
        if (Widget_Label* up = ScreenSettings::copyAndFormatLabel(upTemplate, kArrowUpTemplate + 1 + i, 0, none, "",
                                                                  "", false, false, false)) {
            mWidgetMgr->addWidget(up, 1);
        }
        if (Widget_Label* down = ScreenSettings::copyAndFormatLabel(downTemplate, kArrowDownTemplate + 1 + i, 0, none,
                                                                    "", "", false, false, false)) {
            mWidgetMgr->addWidget(down, 1);
        }
    }
    Widget* rowTop = mWidgetMgr->getWidget(kRowStepTop);
    Widget* rowBottom = mWidgetMgr->getWidget(kRowStepBottom);
    if (rowTop != nullptr && rowBottom != nullptr) {
        const int storyline = GameSettings::currentStoryline;
        // The step is the height from the top of widget 1500 to the bottom of widget 5000 plus
        // some room: 200 becomes 220, or 260 in storylines 1001 and 1002. If either widget is
        // missing, the caller's value stays as it was.
        const float k = storyline == 1001 || storyline == 1002 ? 1.3f : 1.1f;
        step = Vector2(0.0f, (bottomEdge(rowBottom) - topEdge(rowTop)) * k);
    }
}

void Screen_ScrollGroup::_setupWidgets() { _tileStrips(); }

// The strips continue one texture across their three boxes and drift slowly.
void Screen_ScrollGroup::_tileStrips() {
    auto* above = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kStripAbove));
    auto* behind = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kStripBehind));
    auto* below = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kStripBelow));
    if (above == nullptr || behind == nullptr || below == nullptr) return;
    // The copies, where the layout has them, follow the place and size of their strips.
    const std::pair<int, Widget*> copies[] = {{kStripAboveCopy, above}, {kStripBelowCopy, below}};
    for (const auto& [id, strip] : copies) {
        if (Widget* copy = mWidgetMgr->getWidget(id)) {
            copy->setLocalPosition(strip->getLocalPosition());
            copy->setBaseSize(strip->mBaseSize);
        }
    }
    for (Widget_Label* strip : {above, behind, below}) strip->setTile(Vector2(1.5f, 0.0f), 1.0f);
    // Read after setTile(), since the tiling decides how much texture a strip spans. If the first
    // spans 0.5 and the second 1.25, they start at 0 and 0.5 and the third at 1.75.
    const float aboveY = above->getTileOffsetBySize().Y;
    const float behindY = behind->getTileOffsetBySize().Y;
    above->setTileOffset(Vector2(0.0f, 0.0f));
    behind->setTileOffset(Vector2(0.0f, aboveY));
    below->setTileOffset(Vector2(0.0f, aboveY + behindY));
    // One speed for all three keeps the seams closed while the texture drifts.
    for (Widget_Label* strip : {above, behind, below}) strip->setTileAnimation(mTileSpeed);
}

void Screen_ScrollGroup::_finalizeWidgets(int tabCount, std::map<Widget*, int> widgetToTab) {
    for (int id : kHiddenTemplates) {
        if (Widget* templ = mWidgetMgr->getWidget(id)) templ->mVisible = false;
    }
    Widget* view = mWidgetMgr->getWidget(kView);
    if (view == nullptr) {
        Logger::printf(kScreenScrollGroupTag, Logger::SEV_ERROR, "Screen_ScrollGroup: the layout has no list view %d\n",
                       kView);
        // Without a view there is nothing to scroll in, but the rows still reach the widget
        // manager.
        for (const auto& [w, tab] : widgetToTab) mWidgetMgr->addWidget(w, 2);
        return;
    }
    const Vector2 viewSize = view->getSize();
    for (int g = 0; g < tabCount; ++g) {
        float top = 10000.0f;
        // Starting from the view's height means that rows ending higher up do not shorten the
        // group.
        float bottom = viewSize.Y;
        for (const auto& [w, tab] : widgetToTab) {
            const int id = w->getWidgetNameAsInt();
            // The special level and its copy do not count towards the height, though they join the
            // group below like other rows.
            if (tab != g || id == kSpecialLevel || id == kSpecialLevelCopy) continue;
            top = std::min(top, topEdge(w));
            bottom = std::max(bottom, bottomEdge(w));
        }
        // The view's height, not its bottom edge: rows reaching below that
        // height make the tab scroll, and a little room is left after them.
        const bool scrolls = bottom > viewSize.Y;
        auto* group = dynamic_cast<Widget_Group*>(mWidgetMgr->getWidget(kGroupTemplate + 1 + g));
        if (group != nullptr) {
            group->setLocalPosition(Vector2(view->getWorldPosition().X, 0.5f * (top + bottom)));
            // With a view 600 high and rows from 150 to 900, the tab scrolls and the group is 750
            // times 1.1, or 825, high. Rows from 150 to 500 give a height of 450, counted down to
            // 600, and no scrolling.
            group->setBaseSize(Vector2(viewSize.X, (bottom - top) * (scrolls ? 1.1f : 1.0f)));
        }
        for (const auto& [w, tab] : widgetToTab) {
            if (tab != g) continue;
            if (group != nullptr) group->addWidget(w);
            mWidgetMgr->addWidget(w, 2);
        }
        // As wide as the screen but only as high as the view, so the area reaches past the sides
        // of the rows.
        auto* scroller = new Quendal::Widget_ScrollableGroup(
            kFirstScroller + g, view->getLocalPosition(), Vector2(Quendal::ScreenCoord::sScreenSize.X, viewSize.Y));
        scroller->setGroup(group);
        scroller->setDirectionMask(Vector2(0.0f, 1.0f));
        scroller->snapTo(Vector2(0.0f, -1.0f));
        mWidgetMgr->addWidget(scroller, 0);
        // Locked only after the snap, which is made while the vertical direction is still open.
        if (!scrolls) scroller->setDirectionMask(Vector2(0.0f, 0.0f));
    }
    // Rows of tabs that do not exist are placed all the same, outside any group.
    for (const auto& [w, tab] : widgetToTab) {
        if (tab < 0 || tab >= tabCount) mWidgetMgr->addWidget(w, 2);
    }
    // The tab captions share one scale and the labels 1001 to 1499 another. The range stops at 749
    // to leave out the indicators, which start at 750.
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, 701, 749, -1);
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, 1001, 1499, -1);
}

void Screen_ScrollGroup::_updateTabs() {
    if (mTabCount == -1) return;
    auto* selected = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kSelectedTabLook));
    auto* unselected = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kUnselectedTabLook));
    for (int i = 0; i < mTabCount; ++i) {
        const bool current = i == mCurrentTab;
        // If the layout lacks the look for a state, the button keeps the one it has.
        Widget_PushButton* look = current ? selected : unselected;
        auto* button = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kTabTemplate + 1 + i));
        if (button != nullptr && look != nullptr) {
            button->mNormalTexture = look->mNormalTexture;
            button->mTextColor = look->mTextColor;
            button->mTextHilightColor = look->mTextHilightColor;
            button->_applyTile();
        }
        if (auto* group = dynamic_cast<Widget_Group*>(mWidgetMgr->getWidget(kGroupTemplate + 1 + i))) {
            group->setVisible(current);
        }
        // The tabs' scrollers all lie over the same view, so the others are switched off and
        // cannot take the drag.
        if (Widget* scroller = mWidgetMgr->getWidget(kFirstScroller + i)) scroller->setEnabled(current);
        // Hidden for every tab, because _updateArrows() touches the current tab's arrows alone and
        // would leave the previous tab's showing. It brings back the right ones once no transition
        // is running.
        if (Widget* up = mWidgetMgr->getWidget(kArrowUpTemplate + 1 + i)) up->mVisible = false;
        if (Widget* down = mWidgetMgr->getWidget(kArrowDownTemplate + 1 + i)) down->mVisible = false;
    }
}

// ---------------------------------------------------------------------------
// Per frame

void Screen_ScrollGroup::update(float dt, bool /*isTop*/) {
    mElapsed += dt;
    mWidgetMgr->update(dt);
    _updateJiggles(dt);
    // The arrows wait for the transition to end, since the fade and the pulse both write a label's
    // blend colour.
    if (mTransitionTimer <= 0.0f) {
        _updateArrows();
        return;
    }
    _stepTransition(dt);
}

// A list sets a button's seconds to TK::JIGGLE_DURATION when it is tapped;
// the full time is the sign to start its bounce.
void Screen_ScrollGroup::_updateJiggles(float dt) {
    for (auto& [id, t] : mJiggleTimers) {
        if (t <= 0.0f) continue;
        if (t >= TK::JIGGLE_DURATION) mJiggle.start(mWidgetMgr->getWidget(id));
        // Taking the time off right away brings it below the full mark, so the bounce is started
        // on one frame and not restarted on the next.
        t = std::max(0.0f, t - dt);
    }
    mJiggle.update(dt);
}

void Screen_ScrollGroup::_updateArrows() {
    Widget* view = mWidgetMgr->getWidget(kView);
    Widget* group = mWidgetMgr->getWidget(kGroupTemplate + 1 + mCurrentTab);
    if (view == nullptr || group == nullptr) return;
    const Vector2 viewHalf = view->getSize() * 0.5f;
    const Vector2 viewMin = view->getWorldPosition() - viewHalf;
    const Vector2 viewMax = view->getWorldPosition() + viewHalf;
    const Vector2 groupHalf = group->getSize() * 0.5f;
    const Vector2 groupMin = group->getWorldPosition() - groupHalf;
    const Vector2 groupMax = group->getWorldPosition() + groupHalf;
    const float margin = 0.1f * Quendal::ScreenCoord::sScreenSize.Y;
    // Maps the sine to 0 to 1, which gives one pulse about every 1.57 seconds.
    const float s = clamp01((std::sin(4.0f * mElapsed) + 1.0f) * 0.5f);
    const Color pulse = blend(mArrowColor, Color::White, s);
    auto* up = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kArrowUpTemplate + 1 + mCurrentTab));
    auto* down = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kArrowDownTemplate + 1 + mCurrentTab));
    if (up != nullptr) {
        // An arrow shows when a point a tenth of the screen's height inside the group's end lies
        // outside the view. With a view from 200 to 600 and a margin of 80, a group top at 200
        // tests 280 and hides the arrow; scrolled to 100, it tests 180 and shows it.
        up->mVisible = !contains(viewMin, viewMax, Vector2(groupMin.X, groupMin.Y + margin));
        up->mBGBlendColor = pulse;
    }
    if (down != nullptr) {
        down->mVisible = !contains(viewMin, viewMax, Vector2(groupMax.X, groupMax.Y - margin));
        down->mBGBlendColor = pulse;
    }
}

// Phases of the progress p (0 .. 0.5 s, the zoom's time or the reverse):
// A, the fan between the button and the layout columns, over the last
// 0.125 s; B, the split to the edges, over the middle 0.25 s; C, the list's
// fade, over the first 0.125 s.
void Screen_ScrollGroup::_stepTransition(float dt) {
    const float before = mTransitionTimer;
    mTransitionTimer -= dt;
    const float after = mTransitionTimer;
    // Opening runs the progress from 0.5 down to 0 and closing from 0 up to 0.5, so one set of
    // phases serves both directions.
    auto progress = [this](float timer) { return mIsClosing ? kZoomDuration - timer : timer; };
    // Opening, A falls from 1 to 0 while the timer goes from 0.5 to 0.375, B from 0.375 to 0.125,
    // and C from 0.125 to 0. The clamps let a frame that overshoots land exactly on a phase's end.
    auto phaseA = [](float p) { return clamp01((p - 0.375f) * 8.0f); };
    auto phaseB = [](float p) { return clamp01((p - 0.125f) * 4.0f); };
    auto phaseC = [](float p) { return clamp01(p * 8.0f); };
    const float pOld = progress(before);
    const float pNew = progress(after);

    if (!mIsClosing && mIsTransitionScreen && (before <= kHandOverTime || after <= 0.0f)) {
        // Whatever the frame length, the frame that starts in the last
        // 0.125 s hands over, also when it ends past zero: a long frame
        // must not leave the zoom open with no list.
        _handOver();
    } else if (after <= 0.0f) {
        mTransitionTimer = 0.0f;
        if (mIsClosing) {
            // With no other screen on the stack a pop would leave nothing to show, so the chapter
            // select is opened instead.
            if (ScreenManager::mScreenStack.size() == 1) {
                ScreenSettings::goChapterSelect(false, PropertyList());
            } else {
                ScreenManager::popScreen(false);
                ScreenManager::commitScreenChanges();
            }
        }
    } else if (mIsClosing && !mIsTransitionScreen && before < kListCloseTime && !mPopQueued) {
        // The list leaves before its timer runs out, and the zoom beneath finishes the closing.
        // The flag keeps later frames from popping again, and the screens below are switched on
        // first so that they are there to be seen.
        mPopQueued = true;
        _switchScreensBelow(true);
        ScreenManager::popScreen(false);
        ScreenManager::commitScreenChanges();
    }
    // Uses the progress taken before _handOver() zeroed the timer, so the frame that hands over
    // still completes its movement.
    _movePieces(phaseA(pOld), phaseA(pNew), phaseB(pOld), phaseB(pNew));
    if (phaseC(pOld) != phaseC(pNew)) _fade(phaseC(pNew));
}

void Screen_ScrollGroup::_handOver() {
    // A timer at zero makes update() skip the transition, so the list is pushed once.
    mTransitionTimer = 0.0f;
    _switchScreensBelow(false);
    PropertyList props;
    props.setValueForKey("CurrentTabValue", mCurrentTab);
    // The zoom is not popped: the list looks it up by id in enter() to borrow its pieces, and
    // again when it closes.
    ScreenManager::pushScreen(unsigned(mNextScreen), props);
    ScreenManager::commitScreenChanges();
}

// The results popup and the play screen lie under the list and would only
// spend the frame drawing what the list covers.
void Screen_ScrollGroup::_switchScreensBelow(bool on) {
    if (auto* popup = dynamic_cast<Screen_Popup*>(ScreenManager::getScreenWithName(ST_Popup))) {
        popup->setDrawEnabled(on);
        popup->setUpdateEnabled(on);
    }
    if (auto* game = dynamic_cast<Screen_Game*>(ScreenManager::getScreenWithName(ST_Game))) {
        // The value is inverted because this switch says paused, not enabled.
        game->setIsDrawPause(!on);
    }
}

void Screen_ScrollGroup::_movePieces(float aOld, float aNew, float bOld, float bNew) {
    const bool aChanged = aOld != aNew;
    const bool bChanged = bOld != bNew;
    // Pieces are moved by the change in the eased value, not set to a place. Over a whole phase
    // the changes add up to 1 or -1, so the frame lengths do not alter where a piece ends.
    const float da = ease(aNew) - ease(aOld);
    const float db = ease(bNew) - ease(bOld);
    for (auto& [piece, info] : mTransitionWidgets) {
        if (info.kind == TransitionInfo::KIND_PANEL) continue;
        if (aChanged) piece->applyPositionOffset((info.end - info.start) * da);
        if (bChanged) {
            // Opening, the changes of B add up to -1, which turns origin minus target into the way
            // to the target: from 500 to 975 the split is -475 and the piece moves down by 475.
            // Closing adds it back with the other sign.
            const Vector2 split = info.kind == TransitionInfo::KIND_LOWER ? mLowerOrigin - mLowerTarget
                                                                          : mUpperOrigin - mUpperTarget;
            piece->applyPositionOffset(split * db);
        }
    }
    Widget* panel = mWidgetMgr->getWidget(kPanel);
    if (panel == nullptr || mTransitionWidgets.count(panel) == 0) return;
    // The panel is measured from four pieces, so this has to follow the loop that moves them.
    if (bChanged) {
        Widget* right = mWidgetMgr->getWidget(kPanelRightPiece);
        Widget* bottom = mWidgetMgr->getWidget(kPanelBottomPiece);
        Widget* left = mWidgetMgr->getWidget(kPanelLeftPiece);
        Widget* top = mWidgetMgr->getWidget(kPanelTopPiece);
        if (right == nullptr || bottom == nullptr || left == nullptr || top == nullptr) return;
        // Sideways the panel reaches the outer edges of its pieces, but up and down just their
        // centres. Edges at 100 and 900 with centres at 50 and 700 give 800 by 650, centred on 500
        // and 375.
        const float rightEdge = right->getLocalPosition().X + 0.5f * right->getSize().X;
        const float leftEdgeX = left->getLocalPosition().X - 0.5f * left->getSize().X;
        const float lowY = bottom->getLocalPosition().Y;
        const float highY = top->getLocalPosition().Y;
        panel->setBaseSize(Vector2(rightEdge - leftEdgeX, lowY - highY));
        panel->setLocalPosition(Vector2(0.5f * (rightEdge + leftEdgeX), 0.5f * (lowY + highY)));
    } else if (aChanged) {
        // During the fan the halves are still together, so the panel has no height.
        panel->setBaseSize(Vector2(panel->mBaseSize.X, 0.0f));
    }
}

// A share of 0 gives the stored colours and 1 the clear fade colour, so an opening list counts
// down to its real look. Widgets other than buttons and labels have an entry but are left alone.
void Screen_ScrollGroup::_fade(float c) {
    for (const auto& [w, colors] : mFadeColors) {
        const Color look = blend(colors.first, mFadeColor, c);
        const Color text = blend(colors.second, mFadeColor, c);
        if (w->mWidgetType == Quendal::WT_PUSH_BUTTON) {
            auto* button = static_cast<Widget_PushButton*>(w);
            button->mColor = look;
            button->mTextColor = text;
        } else if (w->mWidgetType == Quendal::WT_LABEL) {
            auto* label = static_cast<Widget_Label*>(w);
            label->mTextColor = text;
            if (!label->mBGTexture.isNull()) label->mBGBlendColor = look;
        }
    }
}

void Screen_ScrollGroup::draw(int layer) {
    if (layer == 0) return;
    _setScreenProjection();
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
    if (mOverlayWidgets.empty()) return;
    // The first batch is flushed before this one starts, which puts the pieces over all of the
    // list whatever their layers.
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    for (Widget* piece : mOverlayWidgets) {
        // The pieces are drawn directly and not through their manager, so their visibility is
        // tested here.
        if (piece->mVisible) piece->draw(&mSpriteBatch);
    }
    mSpriteBatch.flush();
}

void Screen_ScrollGroup::backKeyPressed() {
    if (mClosing) return;
    mClosing = true;
    // A full timer means a progress of 0 when closing, which is where opening ended. The list and
    // the zoom both start from this value and so run in step.
    mTransitionTimer = kZoomDuration;
    mIsClosing = true;
    if (mIsTransitionScreen) return;
    // The zoom has to close along with its list. It returns at the test above, so the call does
    // not come round again.
    if (Quendal::GameScreen* zoom = ScreenManager::getScreenWithName(ST_ScrollGroup)) zoom->backKeyPressed();
}

}  // namespace Tovik
