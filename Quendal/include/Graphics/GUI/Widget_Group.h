#pragma once

#include "Graphics/GUI/Widget.h"
#include "Math/Color.h"

#include <set>

namespace Quendal {

// Ties widgets of one manager together so a screen can move, scale, show,
// hide and recolour them as one. A group draws nothing, takes no finger and
// never fires; it does not own its members, which stay top-level widgets of
// the manager, and forgets them when it is destroyed.
//
// Two ways to move a group, on purpose: the virtual slot, reached through a
// plain Widget* (a layout override does that), moves the group alone; the
// by-value setLocalPosition below carries the members along.
class Widget_Group : public Widget {
public:
    struct WidgetInfo {
        Widget* widget;
        Vector2 offset;  // member minus group local position when it was added
        bool operator<(const WidgetInfo& other) const { return widget < other.widget; }
    };

    Widget_Group(int id, Vector2 position, Vector2 size);

    // A widget added twice keeps its first offset.
    void addWidget(Widget* widget);
    // The member with that id; null when none has it.
    Widget* getWidget(int id) const;

// Deliberately hides the virtual slot of the same name for callers that hold
// a Widget_Group; see the class comment.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    // Members keep where they are relative to the group now (world positions);
    // nested groups carry their own members. The stored offsets stay.
    void setLocalPosition(Vector2 position);
#pragma GCC diagnostic pop
    void applyPositionOffset(const Vector2& offset) override;
    // Members are placed at the stored offset times the group's scale.
    void setLocalScale(const Vector2& scale) override;
    void applyScaleOffset(const Vector2& offset) override;
    // Sets the flag of each member and of the group; members of a nested
    // group keep theirs.
    void setVisible(bool visible);
    // Passes the colour to the member kinds that take one; the group itself
    // has none.
    void setColor(const Color& color);

    const std::set<WidgetInfo>& getMembers() const { return mMembers; }

private:
    Vector2 _scaledPlace(const WidgetInfo& member) const;

    std::set<WidgetInfo> mMembers;
};

}  // namespace Quendal
