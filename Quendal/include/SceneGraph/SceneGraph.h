#pragma once

#include "SceneGraph/Node.h"

#include <string>

namespace Quendal {

// A named root that owns a whole tree: destroying the graph deletes every
// node below its root.
class SceneGraph {
public:
    static const int SCENE_GRAPH_NAME_LENGTH = 28;  // the terminator included

    SceneGraph();
    ~SceneGraph();

    Node* getRoot() const { return mRoot; }
    PCSNode* getNodeByName(const std::string& name) const;

    // Longer names are logged and cut to the 27 characters that fit.
    void setName(const std::string& name);
    const char* getName() const { return mName; }

private:
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    Node* mRoot;
    char mName[SCENE_GRAPH_NAME_LENGTH] = {};
};

}  // namespace Quendal
