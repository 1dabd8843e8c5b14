#pragma once

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace Quendal {

// Growable array of plain records (curve keys, durations, function pointers).
// Elements are moved bytewise, so only trivially copyable types are allowed;
// a curve's keys can then be read from and written to binary files as they
// lie in memory.
template <typename T>
class DynamicArray {
    static_assert(std::is_trivially_copyable<T>::value, "DynamicArray copies its elements bytewise");

public:
    DynamicArray() : mSize(0), mCapacity(4), mData(_allocate(4)) {}

    DynamicArray(const DynamicArray& other)
        : mSize(other.mSize), mCapacity(other.mCapacity), mData(_allocate(other.mCapacity)) {
        if (mSize > 0) std::memcpy(mData, other.mData, sizeof(T) * mSize);
    }

    DynamicArray& operator=(const DynamicArray& other) {
        if (this == &other) return *this;
        DynamicArray copy(other);
        _swap(copy);
        return *this;
    }

    ~DynamicArray() { std::free(mData); }

    unsigned size() const { return mSize; }
    unsigned capacity() const { return mCapacity; }
    bool empty() const { return mSize == 0; }

    T& operator[](unsigned n) {
        assert(mData);
        assert(n < mSize);
        return mData[n];
    }

    const T& operator[](unsigned n) const {
        assert(mData);
        assert(n < mSize);
        return mData[n];
    }

    void push_back(const T& element) {
        if (mSize == mCapacity) _grow(mCapacity * 2);
        mData[mSize++] = element;
    }

    // New elements are value-initialised (zero for plain records).
    void resize(unsigned count) {
        if (count > mCapacity) _grow(count);
        for (unsigned i = mSize; i < count; ++i) mData[i] = T();
        mSize = count;
    }

    // Room for count elements without further growth; the caller checks
    // that count is sane before asking (counts read from files are).
    void reserve(unsigned count) {
        if (count > mCapacity) _grow(count);
    }

    void clear() { mSize = 0; }

    T* data() { return mData; }
    const T* data() const { return mData; }

private:
    static T* _allocate(unsigned count) {
        T* data = static_cast<T*>(std::malloc(sizeof(T) * (count > 0 ? count : 1)));
        assert(data != nullptr);
        return data;
    }

    void _grow(unsigned capacity) {
        T* data = _allocate(capacity);
        if (mSize > 0) std::memcpy(data, mData, sizeof(T) * mSize);
        std::free(mData);
        mData = data;
        mCapacity = capacity;
    }

    void _swap(DynamicArray& other) {
        unsigned size = mSize;
        unsigned capacity = mCapacity;
        T* data = mData;
        mSize = other.mSize;
        mCapacity = other.mCapacity;
        mData = other.mData;
        other.mSize = size;
        other.mCapacity = capacity;
        other.mData = data;
    }

    unsigned mSize;
    unsigned mCapacity;
    T* mData;
};

}  // namespace Quendal
