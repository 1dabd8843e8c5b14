#pragma once

#include <cassert>
#include <vector>

namespace Quendal {

// The free slots of a particle pool, handed out front first; a freed slot goes
// to the front, so the most recently freed slot is reused first (it is likely
// still in cache). Kept as a stack in one array reserved to the pool's
// capacity: the front of the list is the back of the array, so adding and
// removing particles never allocates, unlike a linked list's node per call.
class ParticleFreeList {
public:
    // Room for capacity indices; the only allocation the list makes.
    void reserve(int capacity) { mStack.reserve(capacity > 0 ? capacity : 0); }

    bool empty() const { return mStack.empty(); }
    int size() const { return static_cast<int>(mStack.size()); }
    int front() const { return mStack.back(); }

    int popFront() {
        int index = mStack.back();
        mStack.pop_back();
        return index;
    }

    void pushFront(int index) {
        assert(mStack.size() < mStack.capacity() && "a slot was freed twice");
        mStack.push_back(index);
    }

    // Appends first, first + 1, ... first + count - 1 at the back of the list.
    void appendRange(int first, int count) {
        if (count <= 0) return;
        std::vector<int> grown;
        grown.reserve(mStack.size() + count);
        for (int i = first + count - 1; i >= first; --i) grown.push_back(i);
        grown.insert(grown.end(), mStack.begin(), mStack.end());
        mStack.swap(grown);
    }

    void clear() { mStack.clear(); }

private:
    std::vector<int> mStack;
};

}  // namespace Quendal
