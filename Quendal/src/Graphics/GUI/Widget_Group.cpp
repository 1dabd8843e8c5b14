/*
 * Moves, scales, shows and colours a set of widgets as one. Each member is stored with its offset
 * from the group at the time it was added; scaling places members from that offset, while moving
 * keeps their current world distance to the group. Members that are groups themselves are cast to
 * Widget_Group for moves and colours, so that their own members follow.
 */
#include "Graphics/GUI/Widget_Group.h"

#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"

#include "Utilities/StringHelper.h"

#include <cstring>

namespace Quendal {

Widget_Group::Widget_Group(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_GROUP, position, size, WO_PORTRAIT, 1) {}

void Widget_Group::addWidget(Widget* widget) {
    // _scaledPlace multiplies this offset by the group's scale, so it has to be taken while the
    // group is at scale 1.
    mMembers.insert(WidgetInfo{widget, widget->getLocalPosition() - getLocalPosition()});
}

Widget* Widget_Group::getWidget(int id) const {
    // The id becomes text because members are compared by name; no match gives null.
    const std::string name = StringHelper::intToStr(id);
    for (const WidgetInfo& member : mMembers) {
        if (name == member.widget->getName()) return member.widget;
    }
    return nullptr;
}

void Widget_Group::setLocalPosition(Vector2 position) {
    // Read once, before anything moves. With the group at world X 100, a member at 130 and a new
    // position of 200, the member goes to 230.
    const Vector2 groupWorld = getWorldPosition();
    for (const WidgetInfo& member : mMembers) {
        const Vector2 target = position + (member.widget->getWorldPosition() - groupWorld);
        if (member.widget->mWidgetType == WT_GROUP) {
            static_cast<Widget_Group*>(member.widget)->setLocalPosition(target);
        } else {
            member.widget->setLocalPosition(target);
        }
    }
    Widget::setLocalPosition(position);
}

void Widget_Group::applyPositionOffset(const Vector2& offset) {
    for (const WidgetInfo& member : mMembers) member.widget->applyPositionOffset(offset);
    Widget::applyPositionOffset(offset);
}

void Widget_Group::setLocalScale(const Vector2& scale) {
    // The group's own scale comes first, because _scaledPlace reads it for each member.
    Widget::setLocalScale(scale);
    for (const WidgetInfo& member : mMembers) {
        member.widget->setLocalPosition(_scaledPlace(member));
        member.widget->setLocalScale(scale);
    }
}

void Widget_Group::applyScaleOffset(const Vector2& offset) {
    // As in setLocalScale, the members' places depend on the group's new scale.
    Widget::applyScaleOffset(offset);
    for (const WidgetInfo& member : mMembers) {
        member.widget->setLocalPosition(_scaledPlace(member));
        member.widget->applyScaleOffset(offset);
    }
}

Vector2 Widget_Group::_scaledPlace(const WidgetInfo& member) const {
    // An offset of (30, 10) at scale 2 puts the member (60, 20) from the group.
    return getLocalPosition() + member.offset * getLocalScale();
}

void Widget_Group::setVisible(bool visible) {
    for (const WidgetInfo& member : mMembers) member.widget->mVisible = visible;
    mVisible = visible;
}

void Widget_Group::setColor(const Color& color) {
    for (const WidgetInfo& member : mMembers) {
        switch (member.widget->mWidgetType) {
            case WT_GROUP: static_cast<Widget_Group*>(member.widget)->setColor(color); break;
            case WT_PUSH_BUTTON: {
                auto* button = static_cast<Widget_PushButton*>(member.widget);
                button->mColor = color;
                button->mTextColor = color;
                break;
            }
            case WT_LABEL: {
                auto* label = static_cast<Widget_Label*>(member.widget);
                label->mTextColor = color;
                // The blend colour is changed only on a label that has a background texture.
                if (label->mBGTexture) label->mBGBlendColor = color;
                break;
            }
            // Other widget types keep their colours.
            default: break;
        }
    }
}

}  // namespace Quendal
