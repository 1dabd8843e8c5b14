#pragma once

namespace Quendal {

// Fixed-capacity ring of the most recent items. head is the position of the
// newest item; the first push into a fresh buffer lands at position 1.
template <typename T>
class RingBuffer {
public:
    explicit RingBuffer(int capacity) : mItems(new T[capacity > 0 ? capacity : 1]()), mCapacity(capacity) {}
    ~RingBuffer() { delete[] mItems; }

    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Empties the buffer, even when the capacity is unchanged.
    void setCapacity(int capacity) {
        delete[] mItems;
        mItems = new T[capacity > 0 ? capacity : 1]();
        mCapacity = capacity;
        mHead = 0;
        mCount = 0;
    }

    void push(const T& item) {
        if (mCapacity <= 0) return;
        mHead = (mHead + 1 < mCapacity) ? mHead + 1 : 0;
        mItems[mHead] = item;
        if (mCount != mCapacity) ++mCount;
    }

    // The item pushed `age` pushes ago (0 = newest); age < count().
    const T& getByAge(int age) const { return mItems[positionOfAge(age)]; }

    int positionOfAge(int age) const {
        int pos = mHead - age;
        while (pos < 0) pos += mCount;
        return pos;
    }

    int count() const { return mCount; }
    int capacity() const { return mCapacity; }
    int head() const { return mHead; }
    const T& at(int position) const { return mItems[position]; }

private:
    T* mItems;
    int mCapacity;
    int mHead = 0;
    int mCount = 0;
};

}  // namespace Quendal
