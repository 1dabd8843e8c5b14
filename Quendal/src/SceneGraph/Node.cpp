/*
 * Gives tree nodes a place in the world, computed from local position, scale and angle and cached
 * until something changes. A setter stores the local value and marks the matching world value as
 * stale through the subtree; a getter then climbs the parents, recomputes what is stale and clears
 * that one mark. Changes of scale and angle also mark the children's positions, which depend on
 * both. The transform functions call the same getters, so they may refresh the cache too.
 */
#include "SceneGraph/Node.h"

#include <cmath>

namespace Quendal {

namespace {

const char* const DEFAULT_NAME = "defaultNode";

}  // namespace

Node::Node() : PCSNode(DEFAULT_NAME, NT_PLAIN) {}

Node::Node(const std::string& name, int nodeType) : PCSNode(name, nodeType) {}

// The base copy leaves the name out, so it is set here. The tree links are copied as plain
// pointers: the copy names the same parent, first child and sibling, but no child list is changed
// to include it.
Node::Node(const Node& other)
    : PCSNode(other), mLocalPosition(other.mLocalPosition), mLocalScale(other.mLocalScale),
      mWorldPosition(other.mWorldPosition), mWorldScale(other.mWorldScale), mLocalAngle(other.mLocalAngle),
      mWorldAngle(other.mWorldAngle), mWorldPosDirty(other.mWorldPosDirty), mWorldScaleDirty(other.mWorldScaleDirty),
      mWorldAngleDirty(other.mWorldAngleDirty) {
    setName(DEFAULT_NAME);
}

Node& Node::operator=(const Node& other) {
    // Copies links and type but not the name, so the assigned node keeps its own.
    PCSNode::operator=(other);
    mLocalPosition = other.mLocalPosition;
    mLocalScale = other.mLocalScale;
    mWorldPosition = other.mWorldPosition;
    mWorldScale = other.mWorldScale;
    mLocalAngle = other.mLocalAngle;
    mWorldAngle = other.mWorldAngle;
    mWorldPosDirty = other.mWorldPosDirty;
    mWorldScaleDirty = other.mWorldScaleDirty;
    mWorldAngleDirty = other.mWorldAngleDirty;
    return *this;
}

Node::~Node() {}

void Node::setLocalPosition(const Vector2& position) {
    mLocalPosition = position;
    setWorldPosDirty(true);
}

void Node::setLocalScale(const Vector2& scale) {
    mLocalScale = scale;
    setWorldScaleDirty(true);
    // A node's scale moves its children but not the node itself, so only positions below it become
    // stale.
    _markChildrenPosDirty();
}

void Node::setLocalAngle(const float& angle) {
    mLocalAngle = angle;
    setWorldAngleDirty(true);
    _markChildrenPosDirty();
}

void Node::applyPositionOffset(const Vector2& offset) {
    setLocalPosition(mLocalPosition + offset);
}

void Node::applyScaleOffset(const Vector2& offset) {
    setLocalScale(mLocalScale + offset);
}

void Node::applyAngleOffset(const float& offset) {
    setLocalAngle(mLocalAngle + offset);
}

const Vector2& Node::getWorldPosition() {
    if (!mWorldPosDirty) return mWorldPosition;
    Node* parent = _parentNode();
    if (parent == nullptr) {
        mWorldPosition = mLocalPosition;
    } else {
        // The local offset is scaled, then turned, then added to the parent's place. Under a
        // parent at (10, 0) with scale (2, 2) and angle 0, a local (3, 4) lands on (16, 8).
        Vector2 scaled = mLocalPosition * parent->getWorldScale();
        mWorldPosition = parent->getWorldPosition() + rotate(scaled, parent->getWorldAngle());
    }
    mWorldPosDirty = false;
    return mWorldPosition;
}

const Vector2& Node::getWorldScale() {
    if (!mWorldScaleDirty) return mWorldScale;
    Node* parent = _parentNode();
    mWorldScale = parent == nullptr ? mLocalScale : parent->getWorldScale() * mLocalScale;
    mWorldScaleDirty = false;
    return mWorldScale;
}

float Node::getWorldAngle() {
    if (!mWorldAngleDirty) return mWorldAngle;
    Node* parent = _parentNode();
    mWorldAngle = parent == nullptr ? mLocalAngle : parent->getWorldAngle() + mLocalAngle;
    mWorldAngleDirty = false;
    return mWorldAngle;
}

// Reaches the whole subtree of Nodes. A child that is not a Node is skipped with all that hangs
// below it, which fits _parentNode: nodes under such a link do not depend on anything above it.
void Node::setWorldPosDirty(bool dirty) {
    mWorldPosDirty = dirty;
    for (PCSNode* child = mFirstChild; child != nullptr; child = child->getNextSibling()) {
        if (Node* node = dynamic_cast<Node*>(child)) node->setWorldPosDirty(dirty);
    }
}

void Node::setWorldScaleDirty(bool dirty) {
    mWorldScaleDirty = dirty;
    for (PCSNode* child = mFirstChild; child != nullptr; child = child->getNextSibling()) {
        if (Node* node = dynamic_cast<Node*>(child)) node->setWorldScaleDirty(dirty);
    }
}

void Node::setWorldAngleDirty(bool dirty) {
    mWorldAngleDirty = dirty;
    for (PCSNode* child = mFirstChild; child != nullptr; child = child->getNextSibling()) {
        if (Node* node = dynamic_cast<Node*>(child)) node->setWorldAngleDirty(dirty);
    }
}

void Node::_markChildrenPosDirty() {
    for (PCSNode* child = mFirstChild; child != nullptr; child = child->getNextSibling()) {
        if (Node* node = dynamic_cast<Node*>(child)) node->setWorldPosDirty(true);
    }
}

Vector2 Node::transformVector(const Vector2& v) {
    // Scale comes before rotation, as in getWorldPosition. No translation is added, so this suits
    // offsets and directions; transformPoint adds the position.
    return rotate(v * getWorldScale(), getWorldAngle());
}

Vector2 Node::transformPoint(const Vector2& p) {
    return transformVector(p) + getWorldPosition();
}

Vector2 Node::inverseTransformPoint(const Vector2& p) {
    Vector2 d = p - getWorldPosition();
    const Vector2& scale = getWorldScale();
    Vector2 inverse;
    if (std::fabs(scale.X) > 0.00001f && std::fabs(scale.Y) >= 0.00001f) inverse = Vector2(1.0f / scale.X, 1.0f / scale.Y);
    return rotate(d * inverse, -getWorldAngle());
}

Vector2 Node::rotate(const Vector2& v, float angle) {
    // The angle is in radians: a quarter turn takes (1, 0) to (0, 1). The sums are done in double
    // and narrowed once at the end.
    double c = std::cos(static_cast<double>(angle));
    double s = std::sin(static_cast<double>(angle));
    return Vector2(static_cast<float>(v.X * c - v.Y * s), static_cast<float>(v.X * s + v.Y * c));
}

// A parent that is a bare link (not a Node) places nothing: it counts as the identity.
Node* Node::_parentNode() const {
    return dynamic_cast<Node*>(mParent);
}

}  // namespace Quendal
