#pragma once

#include "Math/Vector2.h"
#include "SceneGraph/PCSNode.h"

#include <string>

namespace Quendal {

// A placeable node: local position, scale and angle (radians), and the world
// values composed from the parent's, cached behind one dirty flag each.
//
// Setters only mark; getters recompute what is marked, asking the parent for
// its own values on the way, so a bone moved several times in a frame costs
// one composition when something is finally drawn. A new node reports the
// identity until one of its local values is set, and adding it to a parent
// marks nothing: re-parented nodes are marked by the caller (the setters do).
//
// World composition: angle = parent angle + local angle; scale = parent scale
// x local scale (component-wise; rotation does not enter, so a non-uniform
// scale of a rotated parent acts along the child's own axes); position =
// parent position + R(parent angle)(local position x parent scale).
class Node : public PCSNode {
public:
    Node();
    Node(const std::string& name, int nodeType);
    // Copies links, type and every transform value including the cache and
    // its flags; the name stays the target's own ("defaultNode" for a copy).
    Node(const Node& other);
    Node& operator=(const Node& other);
    ~Node() override;

    virtual void setLocalPosition(const Vector2& position);
    virtual void setLocalScale(const Vector2& scale);
    virtual void setLocalAngle(const float& angle);
    // Add to the local value (scale too is added, not multiplied), marking
    // what the matching setter marks.
    virtual void applyPositionOffset(const Vector2& offset);
    virtual void applyScaleOffset(const Vector2& offset);
    virtual void applyAngleOffset(const float& offset);

    const Vector2& getLocalPosition() const { return mLocalPosition; }
    const Vector2& getLocalScale() const { return mLocalScale; }
    float getLocalAngle() const { return mLocalAngle; }

    const Vector2& getWorldPosition();
    const Vector2& getWorldScale();
    float getWorldAngle();

    // Set the flag on this node and every descendant.
    void setWorldPosDirty(bool dirty);
    void setWorldScaleDirty(bool dirty);
    void setWorldAngleDirty(bool dirty);

    // Local to world without translation: scaled, then rotated.
    Vector2 transformVector(const Vector2& v);
    // Local to world: scaled, rotated, moved.
    Vector2 transformPoint(const Vector2& p);
    // World to local. The scale is undone before the rotation, so this is the
    // exact inverse of transformPoint only for a uniform world scale or a
    // zero world angle; a (nearly) zero scale component gives (0, 0).
    Vector2 inverseTransformPoint(const Vector2& p);

    // (x cos a - y sin a, x sin a + y cos a), sine and cosine in double.
    static Vector2 rotate(const Vector2& v, float angle);

protected:
    Node* _parentNode() const;
    // The flag on every child and its descendants, not on this node.
    void _markChildrenPosDirty();

    Vector2 mLocalPosition;
    Vector2 mLocalScale{1.0f, 1.0f};
    Vector2 mWorldPosition;
    Vector2 mWorldScale{1.0f, 1.0f};
    float mLocalAngle = 0.0f;
    float mWorldAngle = 0.0f;
    bool mWorldPosDirty = false;
    bool mWorldScaleDirty = false;
    bool mWorldAngleDirty = false;
};

}  // namespace Quendal
