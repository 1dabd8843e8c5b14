#pragma once

#include "SceneGraph/Node.h"

#include <string>

namespace Quendal {

class Skeleton;

// A joint of a skeleton: a plain node whose children (bones and sprites) move
// with it.
class Bone : public Node {
public:
    Bone(const std::string& name, int nodeType) : Node(name, nodeType) {}

    void setSkeleton(Skeleton* skeleton) { mSkeleton = skeleton; }
    Skeleton* getSkeleton() const { return mSkeleton; }

private:
    Skeleton* mSkeleton = nullptr;
};

}  // namespace Quendal
