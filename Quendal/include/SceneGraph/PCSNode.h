#pragma once

#include <string>

namespace Quendal {

// The bare link of the engine's node tree: parent, first child, next sibling,
// a type and a fixed-length name. Children form a singly linked list from the
// first child; new children are prepended, so the most recently added child
// is visited first by every walk. Nodes do not own their children: a tree is
// torn down by deleteNodeAndChildrenFromTree or by whoever owns each node.
class PCSNode {
public:
    static const int NODE_NAME_LENGTH = 48;  // the terminator included

    enum NodeType {
        NT_PLAIN = -1,  // plain node, and the root of a scene graph
        NT_SPRITE = 0,
        NT_SKELETON = 1,
        NT_BONE = 2,
    };

    PCSNode();
    PCSNode(const std::string& name, int nodeType);
    // Leaves the links alone: the caller detaches the node first.
    virtual ~PCSNode();

    // Names come from content (bone and sprite names); one of 48 or more
    // characters is logged and cut to the 47 that fit.
    void setName(const std::string& name);
    const char* getName() const { return mName; }
    int getNodeType() const { return mNodeType; }

    PCSNode* getParent() const { return mParent; }
    PCSNode* getFirstChild() const { return mFirstChild; }
    PCSNode* getNextSibling() const { return mNextSibling; }

    // Prepends child to the children. Touches no dirty flag.
    void addChild(PCSNode* child);
    // Unlinks child, which keeps its own children, and returns it; null, and
    // no change, when child is not a child of this node.
    PCSNode* removeChild(PCSNode* child);

    // Pre-order, depth first, from start through its children and then its
    // following siblings; the first node whose name matches over the longer
    // of the two lengths (at most 47 characters). Null when none does.
    static PCSNode* getNodeFromTree(PCSNode* start, const std::string& name);
    static PCSNode* _depthFirstNameSearch(PCSNode* start, const std::string& name);

    // Detaches node from its parent and deletes it with all its descendants.
    // Invalidates every pointer into that subtree.
    static void deleteNodeAndChildrenFromTree(PCSNode* node);
    // Deletes node, its first-child subtree and its following siblings, in post-order.
    static void _recursiveDelete(PCSNode* node);

    // Nodes in the subtree of node, node included (its siblings are not).
    static int getTreeSize(PCSNode* node);
    // Logs the subtree breadth first, one line per node with its children.
    static void printTree(PCSNode* node);

protected:
    // Copies the links and the type, not the name.
    PCSNode(const PCSNode& other);
    PCSNode& operator=(const PCSNode& other);

    PCSNode* mParent = nullptr;
    PCSNode* mFirstChild = nullptr;
    PCSNode* mNextSibling = nullptr;
    int mNodeType = NT_PLAIN;
    char mName[NODE_NAME_LENGTH] = {};
};

}  // namespace Quendal
