/*
 * Shows icons in a scrolling grid, where one finger both scrolls and picks, and draws them cut to
 * the frame beside a scroll bar. The sizes must be set before icons are added, because adding an
 * icon works out the scroll range from them. mScrollOffset is 0 at the top and goes down to
 * mMinScroll, which is zero or negative; a held finger moves it, and after release update lets it
 * coast and pulls it back into range. A press is remembered on touch, dropped at the first move,
 * and otherwise fired by the lift and reported by the next update.
 */
#include "Graphics/GUI/Widget_IconList.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/VectorTools.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {

const char* kWidgetIconListTag = "Quendal";
const Color kIconListShade(0, 0, 0, 153);
const float kBarWidth = 12.0f;
const float kBarReach = 14.0f;  // how far the background reaches under the bar

}  // namespace

Widget_IconList::Widget_IconList(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_ICON_LIST, position, size, WO_PORTRAIT, 1) {}

// The width follows from the icons: 4 icons of 64 with icon padding 8 and edge padding 10 give 8 *
// 3 + 2 * 10 + 4 * 64 = 300. Only the height is given directly.
void Widget_IconList::setIconListSizes(Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding,
                                       int iconPadding) {
    // _addIcon and _drawIcon divide by this count, so it must not be 0.
    if (iconsPerRow < 1) {
        Logger::printf(kWidgetIconListTag, Logger::SEV_ERROR, "Icon list %d: %d icons per row; 1 is used\n",
                       getWidgetNameAsInt(), iconsPerRow);
        iconsPerRow = 1;
    }
    // In floats: layout values can be large enough to overflow an int sum.
    setBaseSize(Vector2(float(iconPadding) * float(iconsPerRow - 1) + 2.0f * float(edgePadding) +
                            float(iconsPerRow) * iconSize.X,
                        float(listHeight)));
    mIconSize = iconSize;
    mIconsPerRow = iconsPerRow;
    mEdgePadding = edgePadding;
    mIconPadding = iconPadding;
}

void Widget_IconList::addIcon(SharedPtr<Texture> texture, int id) {
    _addIcon(Icon{.texture = texture, .textureName = "", .id = id});
}

// Only the name is stored; _drawIcon fetches the texture once the icon comes into view.
void Widget_IconList::addIcon(const std::string& textureName, int id) {
    _addIcon(Icon{.texture = SharedPtr<Texture>(), .textureName = textureName, .id = id});
}

void Widget_IconList::_addIcon(const Icon& icon) {
    mIcons.push_back(icon);
    // Adding 0.999 before the cut rounds up: 9 icons at 4 per row give 2.25 and so 3 rows, while 8
    // icons give 2.999 and stay at 2.
    const int rows = int(float(mIcons.size()) / float(mIconsPerRow) + 0.999f);
    const float content = (float(mIconPadding) + mIconSize.Y) * float(rows);
    const float inner = getSize().Y - 2.0f * float(mEdgePadding);
    // Content 360 high in an inner height of 300 gives -60; content that fits gives 0, so there is
    // nothing to scroll.
    mMinScroll = content > inner ? inner - content : 0.0f;
}

void Widget_IconList::setBGTexture(SharedPtr<Texture> texture) {
    mBGTexture = texture;
    if (mBGTexture) mBGUV = mBGTexture->getUVRect();
}

void Widget_IconList::setScrollBarTexture(SharedPtr<Texture> texture) {
    mScrollBarTexture = texture;
    if (mScrollBarTexture) mScrollBarUV = mScrollBarTexture->getUVRect();
}

void Widget_IconList::setIconHilightTexture(SharedPtr<Texture> texture) {
    mHilightTexture = texture;
    if (mHilightTexture) mHilightUV = mHilightTexture->getUVRect();
}

// Cells are counted in floats and cut to whole numbers only once they are
// known to be small: a grid of no size or a finger far outside gives no icon.
int Widget_IconList::_iconFromPos(Vector2 p) {
    const Vector2 size = getSize();
    const Vector2 q = p - (size * -0.5f + Vector2(0.0f, mScrollOffset) + Vector2(mEdgePadding, mEdgePadding));
    // A cell includes the padding after its icon: with icons 64 wide and padding 8, q.X = 150
    // gives 150 / 72, so column 2.
    const float column = std::trunc(q.X / (mIconSize.X + float(mIconPadding)));
    const float row = std::trunc(q.Y / (mIconSize.Y + float(mIconPadding)));
    const float index = column + float(mIconsPerRow) * row;
    // The negated test also refuses NaN, which fails every comparison.
    if (!(index >= 0.0f) || index >= float(mIcons.size())) return -1;
    return int(index);
}

// Moving further out of range goes at half the finger's pace.
void Widget_IconList::_updateFinger() {
    if (mFinger == nullptr) return;
    const float base = _getAngle() - getWorldAngle();
    // The finger's movement is projected on the list's own vertical axis. At base 0 that axis is
    // (0, 1) and delta is the plain Y movement; a quarter turn makes it (-1, 0).
    const float delta = Vector2(-std::sin(base), std::cos(base)).dot(mFinger->position - mFinger->lastPosition);
    mLastDelta = delta;
    const float next = mScrollOffset + delta;
    // Each half also asks for outward movement, so a finger that brings the list back moves it at
    // full pace. From offset 10, a delta of 6 gives 13, but a delta of -6 gives 4.
    if ((next > 0.0f && next > mScrollOffset) || (next < mMinScroll && next < mScrollOffset)) {
        mScrollOffset += delta / 2.0f;
    } else {
        mScrollOffset = next;
    }
}

void Widget_IconList::reset() {
    mFinger = nullptr;
}

bool Widget_IconList::update(float dt, WidgetActionRet& ret) {
    // A step of no time moves nothing.
    const bool moves = dt > 0.0f;
    if (moves && mFinger != nullptr) {
        // While a finger is held its callbacks move the list, and only the speed is taken here, to
        // coast with after the release. A tiny dt can make the quotient infinite, hence the check.
        mVelocity = _finiteOrZero(mLastDelta / dt);
    } else if (moves) {
        mScrollOffset += mVelocity * dt;
        mVelocity *= mFriction;
        float limit = mScrollOffset;
        // Past the top the list returns to 1, not 0; offsets between 0 and 1 are left alone.
        if (mScrollOffset > 1.0f) limit = 1.0f;
        if (mScrollOffset < mMinScroll) limit = mMinScroll;
        // A correction whose whole part exceeds 3 goes by halves.
        const float correction = limit - mScrollOffset;
        // With no speed left, an offset of 21 goes to 11, 6 and 3.5, and then straight to the
        // limit of 1.
        if (std::fabs(correction) >= 4.0f) {
            mScrollOffset += correction / 2.0f;
        } else {
            mScrollOffset = limit;
        }
        mScrollOffset = _finiteOrZero(mScrollOffset);
    }
    if (!mFirePending) return false;
    // Cleared before the range test, so a fire without a valid icon is dropped instead of waiting
    // for a later press.
    mFirePending = false;
    // Another touch may have changed mPressedIcon between the lift and this update.
    if (mPressedIcon < 0 || mPressedIcon >= int(mIcons.size())) return false;
    ret.valBool = true;
    ret.valInt1 = mIcons[mPressedIcon].id;
    mSelectedIcon = mPressedIcon;
    mPressedIcon = -1;
    return true;
}

bool Widget_IconList::acceptNewFingerDown(int, FingerInfo* info) {
    // A second finger is refused until the first is gone.
    if (mFinger != nullptr || info == nullptr) return false;
    mFinger = info;
    mPressedIcon = _iconFromPos(_toWidgetFrame(info->position));
    // Replaces the mLastDelta of an earlier drag, which update would otherwise turn into a speed.
    _updateFinger();
    return true;
}

bool Widget_IconList::acceptNewFingerEntered(int, FingerInfo*) {
    return false;
}

bool Widget_IconList::releaseFingerMoved(int, FingerInfo*) {
    // Any move makes the touch a scroll, so lifting the finger afterwards picks nothing.
    mPressedIcon = -1;
    _updateFinger();
    return false;
}

bool Widget_IconList::releaseFingerStayed(int, FingerInfo*) {
    // The press survives a resting finger, while mLastDelta is brought up to date so that update
    // measures its present speed.
    _updateFinger();
    return false;
}

void Widget_IconList::releaseFingerUp(int, FingerInfo*) {
    if (mPressedIcon != -1) mFirePending = true;
    mFinger = nullptr;
}

bool Widget_IconList::releaseFingerLeft(int, FingerInfo*) {
    // Leaving the widget does not fire the press; only a lift does.
    mFinger = nullptr;
    return true;
}

void Widget_IconList::notifyFingerLost(int, FingerInfo*) {
    mFinger = nullptr;
}

void Widget_IconList::draw(SpriteBatch* batch) {
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    const Vector2 half = getSize() * 0.5f;
    const float angle = _getAngle();
    const Vector2 e(mEdgePadding, mEdgePadding);
    const AABB frame(centre - half, centre + half);
    const AABB inner(frame.Min + e, frame.Max - e);
    if (mBGTexture) {
        // The background extends past the frame by the edge padding on each side, and further on
        // the right to lie under the scroll bar.
        const AABB back(frame.Min - e, frame.Max + e + Vector2(kBarReach, 0.0f));
        // The background's middle is off the widget's centre because of that extra width, so it
        // has to be turned about the centre.
        const Vector2 middle = centre + VectorTools::rotate(back.getCenter() - centre, angle);
        batch->drawQuad(getLayer(), mBGTexture, middle, angle, back.Max - back.Min, mBGUV, Color::White);
    } else {
        batch->drawQuadColored(getLayer(), centre, angle, half * 2.0f, kIconListShade);
    }
    for (int i = 0; i < int(mIcons.size()); ++i) _drawIcon(batch, i, inner, angle);
    _drawScrollBar(batch, frame, angle);
}

void Widget_IconList::_drawIcon(SpriteBatch* batch, int index, const AABB& inner, float angle) {
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    // With 4 icons per row, index 9 is column 1, row 2.
    const int column = index % mIconsPerRow;
    const int row = index / mIconsPerRow;
    const Vector2 offset = getSize() * -0.5f + Vector2(0.0f, mScrollOffset) + Vector2(mEdgePadding, mEdgePadding) +
                           mIconSize * 0.5f +
                           Vector2(float(column) * (mIconSize.X + float(mIconPadding)),
                                   float(row) * (mIconSize.Y + float(mIconPadding)));
    const Vector2 at = centre + VectorTools::rotate(offset, angle);
    AABB box(at - mIconSize * 0.5f, at + mIconSize * 0.5f);
    if (!box.intersects(inner)) return;
    Icon& icon = mIcons[index];
    if (!icon.texture && !icon.textureName.empty()) {
        icon.texture = TextureManager::getManager()->getTexture(icon.textureName);
    }
    if (!icon.texture) return;
    Rect uv = icon.texture->getUVRect();
    if (box.Min.Y < inner.Min.Y) {
        // An icon 64 high with 16 above the inner edge has cut = 0.25: its UV starts a quarter
        // further down and keeps three quarters of the height, so the picture is cropped, not
        // squeezed.
        const float cut = (inner.Min.Y - box.Min.Y) / (box.Max.Y - box.Min.Y);
        uv.UpperLeft.Y += cut * uv.Size.Y;
        uv.Size.Y *= 1.0f - cut;
        box.Min.Y = inner.Min.Y;
    }
    if (box.Max.Y > inner.Max.Y) {
        // Measured on the box as the top cut left it, with the UV height already matching, so an
        // icon taller than the inner area is cropped at both ends.
        uv.Size.Y *= (inner.Max.Y - box.Min.Y) / (box.Max.Y - box.Min.Y);
        box.Max.Y = inner.Max.Y;
    }
    const Vector2 middle = box.getCenter();
    const Vector2 size = box.Max - box.Min;
    if (index == mSelectedIcon) {
        // The ring extends past the icon by the icon padding on each side and lies one layer below
        // it.
        const Vector2 ring = size + Vector2(2.0f * float(mIconPadding), 2.0f * float(mIconPadding));
        if (mHilightTexture) {
            batch->drawQuad(getLayer(), mHilightTexture, middle, angle, ring, mHilightUV, Color::Red);
        } else {
            batch->drawQuadColored(getLayer(), middle, angle, ring, Color::Red);
        }
    }
    batch->drawQuad(getLayer() + 1, icon.texture, middle, angle, size, uv, Color::White);
}

// The thumb's share of the track is the share of the content that shows.
void Widget_IconList::_drawScrollBar(SpriteBatch* batch, const AABB& frame, float angle) {
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    const AABB bar(Vector2(frame.Max.X, frame.Min.Y), Vector2(frame.Max.X + kBarWidth, frame.Max.Y));
    const Vector2 barCentre = centre + VectorTools::rotate(bar.getCenter() - centre, angle);
    // A background texture already reaches under the bar, so the shade is needed only without one.
    if (!mBGTexture) batch->drawQuadColored(getLayer(), barCentre, angle, bar.Max - bar.Min, kIconListShade);
    const float inner = getSize().Y - 2.0f * float(mEdgePadding);
    // An inner height of 300 with mMinScroll -60 gives 300 * 300 / 360 = 250, which leaves a
    // travel of 50.
    const float thumb = inner * inner / (inner + std::fabs(std::trunc(mMinScroll)));
    const float travel = inner - thumb;
    float y = 0.0f;
    // With that travel of 50, offset 0 puts the thumb at -25 and offset -60 at 25; the clamp holds
    // it in the track when the list is pulled past an end. Without a scroll range the division is
    // skipped and the thumb stays centred.
    if (mMinScroll != 0.0f) y = std::clamp((mScrollOffset / mMinScroll - 0.5f) * travel, -travel / 2.0f, travel / 2.0f);
    const Vector2 at = barCentre + VectorTools::rotate(Vector2(0.0f, y), angle);
    const Vector2 size(kBarWidth - 6.0f, std::trunc(thumb));
    if (mScrollBarTexture) {
        batch->drawQuad(getLayer(), mScrollBarTexture, at, angle, size, mScrollBarUV, Color::White);
    } else {
        batch->drawQuadColored(getLayer(), at, angle, size, Color::White);
    }
}

}  // namespace Quendal
