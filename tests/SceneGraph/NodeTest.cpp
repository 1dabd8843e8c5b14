/*
 * Checks how nodes derive world position, scale and angle from their parents, and how the tree is
 * linked, searched, copied and deleted. World values are worked out when read, so the tests read a
 * value, change an ancestor and read again to see whether the change got through. Most trees here
 * link nodes on the stack, which must not be deleted through the tree. A SceneGraph deletes its
 * nodes, so those handed to it come from new.
 */
#include "SceneGraph/DrawableNode.h"
#include "SceneGraph/Node.h"
#include "SceneGraph/SceneGraph.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

// A quarter turn takes (x, y) to (-y, x), which keeps the expected positions easy to work out.
const float kHalfPi = 1.5707963f;

// The sine and cosine of a rounded angle are not exact, so rotated positions are compared with a
// small tolerance.
void expectNear(const Vector2& actual, const Vector2& expected, const char* what) {
    EXPECT_NEAR(actual.X, expected.X, 1e-5f) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-5f) << what;
}

// Records its deletion so tree teardown can be checked.
class CountedNode : public Node {
public:
    CountedNode(const std::string& name, std::vector<std::string>& deleted) : Node(name, -1), mDeleted(deleted) {}
    // The name can still be read here because the Node part is destroyed after this body has run.
    ~CountedNode() override { mDeleted.push_back(getName()); }

private:
    std::vector<std::string>& mDeleted;
};

}  // namespace

TEST(NodeTest, ARootNodeReportsItsLocalValues) {
    Node node;
    EXPECT_STREQ(node.getName(), "defaultNode");
    EXPECT_EQ(node.getWorldPosition(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(node.getWorldScale(), Vector2(1.0f, 1.0f));
    node.setLocalPosition(Vector2(3.0f, -2.0f));
    node.setLocalScale(Vector2(2.0f, 0.5f));
    node.setLocalAngle(0.7f);
    EXPECT_EQ(node.getWorldPosition(), Vector2(3.0f, -2.0f));
    EXPECT_EQ(node.getWorldScale(), Vector2(2.0f, 0.5f));
    EXPECT_FLOAT_EQ(node.getWorldAngle(), 0.7f);
    // The offset is added to the scale, not multiplied: 2 + 0.5 and 0.5 + 0.5.
    node.applyScaleOffset(Vector2(0.5f, 0.5f));
    EXPECT_EQ(node.getWorldScale(), Vector2(2.5f, 1.0f));
    node.applyPositionOffset(Vector2(1.0f, 1.0f));
    node.applyAngleOffset(0.3f);
    EXPECT_EQ(node.getWorldPosition(), Vector2(4.0f, -1.0f));
    EXPECT_FLOAT_EQ(node.getWorldAngle(), 1.0f);
}

TEST(NodeTest, WorldValuesComposeThroughTheTreeAndFollowLaterChanges) {
    Node parent("parent", -1);
    Node child("child", -1);
    Node grandchild("grandchild", -1);
    parent.addChild(&child);
    child.addChild(&grandchild);
    parent.setLocalPosition(Vector2(10.0f, 0.0f));
    parent.setLocalScale(Vector2(2.0f, 2.0f));
    parent.setLocalAngle(kHalfPi);
    child.setLocalPosition(Vector2(1.0f, 0.0f));
    child.setLocalAngle(0.25f);
    grandchild.setLocalPosition(Vector2(0.0f, 1.0f));

    // The parent scales (1, 0) to (2, 0), turns it to (0, 2) and adds its own position (10, 0).
    expectNear(child.getWorldPosition(), Vector2(10.0f, 2.0f), "child");
    EXPECT_FLOAT_EQ(child.getWorldAngle(), kHalfPi + 0.25f);
    // The grandchild: child's world (10, 2) + R(pi/2 + 0.25)((0, 1) x (2, 2)).
    float a = kHalfPi + 0.25f;
    expectNear(grandchild.getWorldPosition(), Vector2(10.0f - 2.0f * std::sin(a), 2.0f + 2.0f * std::cos(a)),
               "grandchild");

    // Values read once are cached; a later parent change marks the descendants.
    parent.setLocalScale(Vector2(3.0f, 3.0f));
    expectNear(child.getWorldPosition(), Vector2(10.0f, 3.0f), "child after scale");
    EXPECT_EQ(grandchild.getWorldScale(), Vector2(3.0f, 3.0f));
    parent.setLocalAngle(0.0f);
    // Without the parent's turn, (1, 0) scaled by 3 stays on the X axis: 10 + 3 = 13.
    expectNear(child.getWorldPosition(), Vector2(13.0f, 0.0f), "child after angle");
    expectNear(grandchild.getWorldPosition(), Vector2(13.0f - 3.0f * std::sin(0.25f), 3.0f * std::cos(0.25f)),
               "grandchild after angle");
    parent.setLocalPosition(Vector2(0.0f, 0.0f));
    expectNear(grandchild.getWorldPosition(), Vector2(3.0f - 3.0f * std::sin(0.25f), 3.0f * std::cos(0.25f)),
               "grandchild after move");
}

TEST(NodeTest, ANodesOwnScaleAndAngleDoNotMoveIt) {
    Node parent("parent", -1);
    Node child("child", -1);
    parent.addChild(&child);
    parent.setLocalScale(Vector2(2.0f, 1.0f));
    parent.setLocalAngle(kHalfPi);
    // The parent scales (1, 1) to (2, 1), and the quarter turn makes that (-1, 2). The child's own
    // scale and angle, set below, affect its children's positions but not its own.
    child.setLocalPosition(Vector2(1.0f, 1.0f));
    child.setLocalScale(Vector2(5.0f, 5.0f));
    child.setLocalAngle(1.0f);
    // Non-uniform parent scale acts along the child's own axes.
    expectNear(child.getWorldPosition(), Vector2(-1.0f, 2.0f), "position");
    // World scale is the product per axis: 5 x 2 and 5 x 1.
    EXPECT_EQ(child.getWorldScale(), Vector2(10.0f, 5.0f));
}

TEST(NodeTest, AddingToAParentMarksNothing) {
    Node parent("parent", -1);
    parent.setLocalPosition(Vector2(5.0f, 5.0f));
    Node child("child", -1);
    // This read caches (0, 0) before there is a parent. Linking does not invalidate it, so whoever
    // attaches a node that has already been read must mark it dirty to see the parent's position.
    child.getWorldPosition();
    parent.addChild(&child);
    EXPECT_EQ(child.getWorldPosition(), Vector2(0.0f, 0.0f));
    child.setWorldPosDirty(true);
    EXPECT_EQ(child.getWorldPosition(), Vector2(5.0f, 5.0f));
}

TEST(NodeTest, TransformsMapLocalAndWorldPoints) {
    Node node("n", -1);
    node.setLocalPosition(Vector2(4.0f, 1.0f));
    node.setLocalScale(Vector2(2.0f, 2.0f));
    node.setLocalAngle(kHalfPi);
    // A vector is scaled and turned but not moved: (1, 0) becomes (2, 0), then (0, 2). A point
    // also gets the node's position (4, 1), which gives (4, 3), and the inverse undoes these
    // steps.
    expectNear(node.transformVector(Vector2(1.0f, 0.0f)), Vector2(0.0f, 2.0f), "vector");
    expectNear(node.transformPoint(Vector2(1.0f, 0.0f)), Vector2(4.0f, 3.0f), "point");
    expectNear(node.inverseTransformPoint(Vector2(4.0f, 3.0f)), Vector2(1.0f, 0.0f), "inverse");
    // A scale of zero on one axis cannot be undone, so the inverse returns the origin instead of
    // dividing by zero.
    node.setLocalScale(Vector2(0.0f, 2.0f));
    EXPECT_EQ(node.inverseTransformPoint(Vector2(9.0f, 9.0f)), Vector2(0.0f, 0.0f));
}

TEST(NodeTest, ChildrenArePrependedAndRemovedCleanly) {
    Node parent("parent", -1);
    Node a("A", -1);
    Node b("B", -1);
    Node c("C", -1);
    Node stranger("stranger", -1);
    parent.addChild(&a);
    parent.addChild(&b);
    parent.addChild(&c);
    // Each new child goes to the front, so the list now reads C, B, A.
    EXPECT_EQ(parent.getFirstChild(), &c);
    EXPECT_EQ(c.getNextSibling(), &b);
    EXPECT_EQ(parent.removeChild(&stranger), nullptr);
    // B sits in the middle, so C has to be linked on to A; removing C next covers the head of the
    // list.
    EXPECT_EQ(parent.removeChild(&b), &b);
    EXPECT_EQ(c.getNextSibling(), &a);
    EXPECT_EQ(parent.removeChild(&c), &c);
    EXPECT_EQ(parent.getFirstChild(), &a);
    // A removed node gives up both links, so it does not drag its old siblings along when it is
    // added elsewhere.
    EXPECT_EQ(c.getParent(), nullptr);
    EXPECT_EQ(c.getNextSibling(), nullptr);
    EXPECT_EQ(parent.removeChild(&c), nullptr);
}

TEST(NodeTest, NameSearchIsPreOrderAndComparesOverTheLongerName) {
    Node parent("parent", -1);
    Node a("A", -1);
    Node b("B", -1);
    Node bChild("A", -1);  // same name as A, but in B's subtree, which is visited first
    Node sibling("sibling", -1);
    parent.addChild(&a);
    parent.addChild(&b);
    b.addChild(&bChild);
    Node root("root", -1);
    root.addChild(&sibling);
    // Added after the sibling, so the parent comes first in the list and its next sibling is the
    // node searched for below.
    root.addChild(&parent);
    EXPECT_EQ(PCSNode::getNodeFromTree(&parent, "A"), &bChild);
    EXPECT_EQ(PCSNode::getNodeFromTree(&parent, "parent"), &parent);
    EXPECT_EQ(PCSNode::getNodeFromTree(&parent, "sibling"), &sibling);  // the start's siblings are searched
    // Neither a shortened nor a lengthened name may match, so the comparison must not stop at the
    // end of the shorter one.
    EXPECT_EQ(PCSNode::getNodeFromTree(&parent, "paren"), nullptr);
    EXPECT_EQ(PCSNode::getNodeFromTree(&parent, "parents"), nullptr);
    EXPECT_EQ(PCSNode::getNodeFromTree(&parent, "missing"), nullptr);
    // The parent, B, B's child and A.
    EXPECT_EQ(PCSNode::getTreeSize(&parent), 4);  // siblings are not counted
    EXPECT_EQ(PCSNode::getTreeSize(&a), 1);

    testing::internal::CaptureStderr();
    PCSNode::printTree(&parent);
    std::string log = testing::internal::GetCapturedStderr();
    // Children are printed in list order, so B, added last, comes before A.
    EXPECT_NE(log.find("Node: [parent] Children: Node: [B], Node: [A], \n"), std::string::npos) << log;
    EXPECT_NE(log.find("Node: [B] Children: Node: [A], \n"), std::string::npos) << log;
}

TEST(NodeTest, LongNamesAreCutToWhatFits) {
    // One character more than a node's name can hold.
    std::string long48(48, 'x');
    testing::internal::CaptureStderr();
    Node node(long48, -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("longer than 47"), std::string::npos);
    EXPECT_EQ(std::string(node.getName()), std::string(47, 'x'));
    // The search compares at most 47 characters, so the full name still finds it.
    EXPECT_EQ(PCSNode::getNodeFromTree(&node, long48), &node);
    // Exactly at the limit, so nothing is cut.
    node.setName(std::string(47, 'y'));
    EXPECT_EQ(std::string(node.getName()), std::string(47, 'y'));
}

// The name's 47 bytes end between characters: half a UTF-8 sequence is no
// text, and a level file holding a name cut so does not parse.
TEST(NodeTest, ALongNameIsCutBetweenCharacters) {
    struct Case {
        const char* name;
        std::string given;
        std::string kept;
    };
    // 46 + 2 bytes is one too many, so the whole letter goes and 46 bytes remain; 45 + 2 just
    // fits; 45 + 4 would be cut inside the character, so 45 remain.
    const Case cases[] = {
        {.name = "a two-byte letter across the cut", .given = std::string(46, 'x') + "\xC3\xA9", .kept = std::string(46, 'x')},
        {.name = "a two-byte letter that fits", .given = std::string(45, 'x') + "\xC3\xA9",
         .kept = std::string(45, 'x') + "\xC3\xA9"},
        {.name = "a four-byte character across the cut", .given = std::string(45, 'x') + "\xF0\x9F\x99\x82",
         .kept = std::string(45, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        Node node(c.given, -1);
        // Ends the capture and discards the text, which keeps warnings about cut names out of the
        // test output.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(node.getName()), c.kept);
    }
}

TEST(NodeTest, CopiesTakeTransformsButNotTheName) {
    Node parent("parent", -1);
    Node source("source", 2);
    parent.addChild(&source);
    source.setLocalPosition(Vector2(1.0f, 2.0f));
    Node copy(source);
    EXPECT_STREQ(copy.getName(), "defaultNode");
    EXPECT_EQ(copy.getNodeType(), 2);
    EXPECT_EQ(copy.getParent(), &parent);
    EXPECT_EQ(copy.getLocalPosition(), Vector2(1.0f, 2.0f));
    Node target("target", -1);
    target = source;
    EXPECT_STREQ(target.getName(), "target");
    // The parent is still at its default position, scale and angle, so world and local position
    // agree.
    EXPECT_EQ(target.getWorldPosition(), Vector2(1.0f, 2.0f));
}

TEST(NodeTest, SceneGraphOwnsAndDeletesItsTree) {
    std::vector<std::string> deleted;
    {
        // The graph lives in an inner block so that its destructor runs before the final check,
        // while the list of deleted names still exists.
        SceneGraph graph;
        EXPECT_STREQ(graph.getName(), "Scene_Graph");
        EXPECT_EQ(graph.getNodeByName("Root"), graph.getRoot());
        EXPECT_EQ(graph.getRoot()->getNodeType(), -1);
        auto* a = new CountedNode("a", deleted);
        auto* b = new CountedNode("b", deleted);
        auto* a1 = new CountedNode("a1", deleted);
        graph.getRoot()->addChild(a);
        graph.getRoot()->addChild(b);
        a->addChild(a1);
        EXPECT_EQ(graph.getNodeByName("a1"), a1);
        EXPECT_EQ(PCSNode::getTreeSize(graph.getRoot()), 4);

        // Deleting a subtree detaches it from its parent first.
        PCSNode::deleteNodeAndChildrenFromTree(a);
        // Children go before their parent, so no node is deleted while others still hang below it.
        EXPECT_EQ(deleted, (std::vector<std::string>{"a1", "a"}));
        // Had the subtree not been unlinked, b would still point to the deleted a, and the graph's
        // destructor would reach it again.
        EXPECT_EQ(graph.getRoot()->getFirstChild(), b);
        EXPECT_EQ(b->getNextSibling(), nullptr);
        graph.setName(std::string(30, 'g'));
        // A graph's name holds 27 characters, fewer than the 47 of a node.
        EXPECT_EQ(std::string(graph.getName()), std::string(27, 'g'));
    }
    // The graph's destructor adds just b. The names a1 and a appear once, so the subtree removed
    // earlier was not deleted twice.
    EXPECT_EQ(deleted, (std::vector<std::string>{"a1", "a", "b"}));
}
