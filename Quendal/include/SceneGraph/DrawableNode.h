#pragma once

#include "SceneGraph/Node.h"

#include <string>

namespace Quendal {

class SpriteBatch;

// A node that draws itself into a sprite batch on its layer.
class DrawableNode : public Node {
public:
    DrawableNode(const std::string& name, int nodeType) : Node(name, nodeType) {}
    DrawableNode(const DrawableNode& other) = default;
    DrawableNode& operator=(const DrawableNode& other) = default;

    virtual void setLayer(int layer) { mLayer = layer; }
    int getLayer() const { return mLayer; }

    virtual void draw(SpriteBatch* batch) = 0;

protected:
    int mLayer = 0;
};

}  // namespace Quendal
