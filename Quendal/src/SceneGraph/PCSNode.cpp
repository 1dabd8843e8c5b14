/*
 * Keeps a tree in which a node knows its parent, its first child and its next sibling, so the
 * children of a node form a singly linked list. Adding and removing keep those links in step, and
 * the static functions walk them to search, delete, count and print. The destructor does not free
 * children, so a whole branch has to be deleted through deleteNodeAndChildrenFromTree.
 */
#include "SceneGraph/PCSNode.h"

#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace Quendal {

PCSNode::PCSNode() {}

PCSNode::PCSNode(const std::string& name, int nodeType) : mNodeType(nodeType) {
    setName(name);
}

PCSNode::~PCSNode() {}

PCSNode::PCSNode(const PCSNode& other)
    : mParent(other.mParent), mFirstChild(other.mFirstChild), mNextSibling(other.mNextSibling),
      mNodeType(other.mNodeType) {}

PCSNode& PCSNode::operator=(const PCSNode& other) {
    mParent = other.mParent;
    mFirstChild = other.mFirstChild;
    mNextSibling = other.mNextSibling;
    mNodeType = other.mNodeType;
    return *this;
}

void PCSNode::setName(const std::string& name) {
    // One byte is kept back for the closing zero, and the cut falls between characters so that a
    // multi-byte one is not split.
    const std::string kept = UTF8Helper::cutBetweenCharacters(name, size_t(NODE_NAME_LENGTH - 1));
    if (kept.size() != name.size()) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Node name [%s] is longer than %d bytes; cut\n", name.c_str(),
                       NODE_NAME_LENGTH - 1);
    }
    std::memset(mName, 0, sizeof(mName));
    std::memcpy(mName, kept.data(), kept.size());
}

// Inserts at the front, so children are listed in reverse order of adding: A, B, C gives C, B, A.
// The child must not be null or still sit in another list, because its sibling link is
// overwritten.
void PCSNode::addChild(PCSNode* child) {
    child->mNextSibling = mFirstChild;
    child->mParent = this;
    mFirstChild = child;
}

// Only unlinks; the node and its own children live on and are the caller's to delete. Returns null
// when the node is not a direct child of this one.
PCSNode* PCSNode::removeChild(PCSNode* child) {
    if (child == nullptr || child->mParent != this) return nullptr;
    if (mFirstChild == child) {
        mFirstChild = child->mNextSibling;
    } else {
        PCSNode* previous = mFirstChild;
        while (previous != nullptr && previous->mNextSibling != child) previous = previous->mNextSibling;
        if (previous != nullptr) previous->mNextSibling = child->mNextSibling;
    }
    child->mNextSibling = nullptr;
    child->mParent = nullptr;
    return child;
}

PCSNode* PCSNode::getNodeFromTree(PCSNode* start, const std::string& name) {
    return _depthFirstNameSearch(start, name);
}

PCSNode* PCSNode::_depthFirstNameSearch(PCSNode* start, const std::string& name) {
    if (start == nullptr) return nullptr;
    std::vector<PCSNode*> stack;
    stack.push_back(start);
    while (!stack.empty()) {
        PCSNode* node = stack.back();
        stack.pop_back();
        // Taking the longer length makes this a full match, not a prefix match: "Arm" against
        // "Armour" compares six bytes and fails at the fourth. The cap is the longest name a node
        // can store.
        size_t compared = std::min<size_t>(std::max(std::strlen(node->mName), name.size()), NODE_NAME_LENGTH - 1);
        if (std::strncmp(node->mName, name.c_str(), compared) == 0) return node;
        if (node->mNextSibling != nullptr) stack.push_back(node->mNextSibling);
        // Pushed last and so popped first: children are visited before siblings. The siblings
        // after the start node are searched as well.
        if (node->mFirstChild != nullptr) stack.push_back(node->mFirstChild);
    }
    return nullptr;
}

void PCSNode::deleteNodeAndChildrenFromTree(PCSNode* node) {
    if (node == nullptr) return;
    // Unlinking first clears the node's sibling link and closes the gap in the parent's list, so
    // the siblings survive.
    if (node->mParent != nullptr) node->mParent->removeChild(node);
    if (node->mFirstChild != nullptr) _recursiveDelete(node->mFirstChild);
    delete node;
}

void PCSNode::_recursiveDelete(PCSNode* node) {
    if (node->mFirstChild != nullptr) _recursiveDelete(node->mFirstChild);
    // Siblings are deleted too, which is why the caller starts at the first child and never at the
    // node itself.
    if (node->mNextSibling != nullptr) _recursiveDelete(node->mNextSibling);
    delete node;
}

int PCSNode::getTreeSize(PCSNode* node) {
    if (node == nullptr) return 0;
    int count = 0;
    std::deque<PCSNode*> queue(1, node);
    while (!queue.empty()) {
        PCSNode* current = queue.front();
        queue.pop_front();
        ++count;
        for (PCSNode* child = current->mFirstChild; child != nullptr; child = child->mNextSibling) {
            queue.push_back(child);
        }
    }
    return count;
}

void PCSNode::printTree(PCSNode* node) {
    if (node == nullptr) return;
    std::deque<PCSNode*> queue(1, node);
    while (!queue.empty()) {
        PCSNode* current = queue.front();
        queue.pop_front();
        std::string line = std::string("Node: [") + current->mName + "] Children: ";
        for (PCSNode* child = current->mFirstChild; child != nullptr; child = child->mNextSibling) {
            line += std::string("Node: [") + child->mName + "], ";
            queue.push_back(child);
        }
        Logger::printf("Quendal", Logger::SEV_INFO, "%s\n", line.c_str());
    }
}

}  // namespace Quendal
