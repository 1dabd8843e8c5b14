/*
 * Owns the root of a node tree and a short name for the graph; lookups and deletion are handed to
 * PCSNode, starting at the root.
 */
#include "SceneGraph/SceneGraph.h"

#include "Utilities/Logger.h"

#include <cstring>

namespace Quendal {

SceneGraph::SceneGraph() : mRoot(new Node("Root", PCSNode::NT_PLAIN)) {
    setName("Scene_Graph");
}

SceneGraph::~SceneGraph() {
    PCSNode::deleteNodeAndChildrenFromTree(mRoot);
}

PCSNode* SceneGraph::getNodeByName(const std::string& name) const {
    return PCSNode::getNodeFromTree(mRoot, name);
}

void SceneGraph::setName(const std::string& name) {
    // A name of exactly SCENE_GRAPH_NAME_LENGTH bytes is already too long, since the last byte
    // holds the closing zero.
    size_t length = name.size();
    if (length >= static_cast<size_t>(SCENE_GRAPH_NAME_LENGTH)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Scene graph name [%s] is longer than %d characters; cut\n",
                       name.c_str(), SCENE_GRAPH_NAME_LENGTH - 1);
        length = SCENE_GRAPH_NAME_LENGTH - 1;
    }
    std::memset(mName, 0, sizeof(mName));
    std::memcpy(mName, name.data(), length);
}

}  // namespace Quendal
