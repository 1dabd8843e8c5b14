/*
 * Checks how a group passes its own changes on to its members. Joining stores a member's offset
 * from the group; later moves shift members by the group's own displacement, while scaling places
 * them anew from the stored offset. The two paths give different results once a member has moved
 * on its own. Moves also reach the members of a nested group, whereas hiding stops at the direct
 * members.
 */
#include "Graphics/GUI/Widget_Group.h"

#include <gtest/gtest.h>

using namespace Quendal;

namespace {

// Members are plain widgets; the group neither owns nor deletes them.
struct GroupFixture : ::testing::Test {
    Widget_Group group{1, Vector2(100, 100), Vector2(50, 50)};
    Widget member{2, WT_CLASSIC_CONTROLS, Vector2(120, 90), Vector2(10, 10), WO_PORTRAIT, 1};
};

}  // namespace

TEST_F(GroupFixture, MovingTheGroupByValueCarriesTheMembers) {
    group.addWidget(&member);
    // The group moves by (100, -50), and the member at (120, 90) moves by the same amount; its box
    // follows.
    group.setLocalPosition(Vector2(200, 50));
    EXPECT_EQ(group.getLocalPosition(), Vector2(200, 50));
    EXPECT_EQ(member.getLocalPosition(), Vector2(220, 40));
    EXPECT_EQ(member.mAABB.Min, Vector2(215, 35));
}

TEST_F(GroupFixture, MovingThroughAPlainWidgetPointerMovesOnlyTheGroup) {
    group.addWidget(&member);
    Widget* asWidget = &group;
    // The setter is chosen by the static type of the pointer, not by the object, so this call runs
    // the plain widget's version. Code that wants to carry members along has to hold the group as
    // a Widget_Group.
    asWidget->setLocalPosition(Vector2(200, 50));
    EXPECT_EQ(group.getLocalPosition(), Vector2(200, 50));
    EXPECT_EQ(member.getLocalPosition(), Vector2(120, 90));
}

TEST_F(GroupFixture, MembersFollowTheirCurrentPlaceNotTheStoredOffset) {
    group.addWidget(&member);
    member.setLocalPosition(Vector2(130, 130));  // moved on its own after joining
    group.setLocalPosition(Vector2(0, 0));
    EXPECT_EQ(member.getLocalPosition(), Vector2(30, 30));
    // Scaling places members by the offset stored when they joined.
    group.setLocalScale(Vector2(1, 1));
    EXPECT_EQ(member.getLocalPosition(), Vector2(20, -10));
}

TEST_F(GroupFixture, NestedGroupsCarryTheirOwnMembers) {
    Widget_Group inner(3, Vector2(150, 150), Vector2(20, 20));
    Widget innerMember(4, WT_CLASSIC_CONTROLS, Vector2(160, 170), Vector2(10, 10), WO_PORTRAIT, 1);
    inner.addWidget(&innerMember);
    group.addWidget(&inner);
    // Both inner widgets move by (-100, -100), so the nested group's own way of moving must be
    // used here and not the plain widget's.
    group.setLocalPosition(Vector2(0, 0));
    EXPECT_EQ(inner.getLocalPosition(), Vector2(50, 50));
    EXPECT_EQ(innerMember.getLocalPosition(), Vector2(60, 70));
}

TEST_F(GroupFixture, ScalingPlacesMembersByTheirOffsetTimesTheScale) {
    group.addWidget(&member);  // offset (20, -10)
    // The member lands at (100 + 20 * 2, 100 - 10 * 2); its own scale changes as well, so 10 x 10
    // becomes 20 x 20.
    group.setLocalScale(Vector2(2, 2));
    EXPECT_EQ(member.getLocalPosition(), Vector2(140, 80));
    EXPECT_EQ(member.getLocalScale(), Vector2(2, 2));
    EXPECT_EQ(member.getSize(), Vector2(20, 20));
    // An added scale offset places them by the new scale and adds to theirs.
    group.applyScaleOffset(Vector2(1, 1));
    EXPECT_EQ(member.getLocalPosition(), Vector2(160, 70));
    EXPECT_EQ(member.getLocalScale(), Vector2(3, 3));
}

TEST_F(GroupFixture, PositionOffsetsMoveGroupAndMembers) {
    group.addWidget(&member);
    group.applyPositionOffset(Vector2(5, -5));
    EXPECT_EQ(group.getLocalPosition(), Vector2(105, 95));
    EXPECT_EQ(member.getLocalPosition(), Vector2(125, 85));
    EXPECT_EQ(group.mAABB.Min, Vector2(80, 70));
}

TEST_F(GroupFixture, HidingReachesMembersButNotTheMembersOfANestedGroup) {
    Widget_Group inner(3, Vector2(150, 150), Vector2(20, 20));
    Widget innerMember(4, WT_CLASSIC_CONTROLS, Vector2(160, 170), Vector2(10, 10), WO_PORTRAIT, 1);
    inner.addWidget(&innerMember);
    group.addWidget(&inner);
    group.addWidget(&member);
    group.setVisible(false);
    EXPECT_FALSE(group.mVisible);
    EXPECT_FALSE(member.mVisible);
    EXPECT_FALSE(inner.mVisible);
    // The nested group is hidden like a plain widget, so its own members keep their flag.
    EXPECT_TRUE(innerMember.mVisible);
}

TEST_F(GroupFixture, MembersAreFoundByIdAndAddedOnce) {
    group.addWidget(&member);
    member.setLocalPosition(Vector2(0, 0));
    // The member now stands at offset (-100, -100), so a second entry or an updated offset would
    // show in the checks below.
    group.addWidget(&member);  // keeps the first offset
    EXPECT_EQ(group.getMembers().size(), 1u);
    EXPECT_EQ(group.getMembers().begin()->offset, Vector2(20, -10));
    EXPECT_EQ(group.getWidget(2), &member);
    EXPECT_EQ(group.getWidget(3), nullptr);
    EXPECT_EQ(group.mWidgetType, unsigned(WT_GROUP));
}
