#pragma once

#include <cassert>

namespace Quendal {

// Reference-counted owning handle. The count is a separately allocated plain
// int: everything runs on the main thread, so no atomics and no control block.
// Deletion order on the last release is the object first, then the count.
template <typename T>
class SharedPtr {
public:
    SharedPtr() = default;

    explicit SharedPtr(T* resource) : mResource(resource) {
        if (mResource != nullptr) mCount = new int(1);
    }

    SharedPtr(const SharedPtr& other) : mResource(other.mResource), mCount(other.mCount) { retain(); }

    ~SharedPtr() { release(); }

    SharedPtr& operator=(const SharedPtr& other) {
        // Same object (self-assignment, two empty handles): nothing at all happens.
        if (other.mResource == mResource) return *this;
        release();
        mResource = other.mResource;
        mCount = other.mCount;
        retain();
        return *this;
    }

    T* operator->() const {
        assert(mResource != 0);
        return mResource;
    }

    T& operator*() const {
        assert(mResource != 0);
        return *mResource;
    }

    T* get() const { return mResource; }
    bool isNull() const { return mResource == nullptr; }
    explicit operator bool() const { return mResource != nullptr; }

    // Number of handles sharing the object; 0 for an empty handle.
    int useCount() const { return mCount != nullptr ? *mCount : 0; }

    bool operator==(const SharedPtr& other) const { return mResource == other.mResource; }
    bool operator!=(const SharedPtr& other) const { return mResource != other.mResource; }

private:
    template <typename U>
    friend class SharedPtr;
    template <typename To, typename From>
    friend SharedPtr<To> static_pointer_cast(const SharedPtr<From>& source);

    SharedPtr(T* resource, int* count) : mResource(resource), mCount(resource != nullptr ? count : nullptr) {
        retain();
    }

    void retain() {
        if (mResource != nullptr) ++*mCount;
    }

    // Lets go of the members before deleting, so a destructor that reaches
    // back into this pointer finds it already empty.
    void release() {
        T* resource = mResource;
        int* count = mCount;
        mResource = nullptr;
        mCount = nullptr;
        if (resource == nullptr) return;
        // GCC 12 at -O2 cannot tell two pointers' counts apart after inlining a
        // destructor that releases others, and warns of a use after free here.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
        if (--*count == 0) {
            delete resource;
            delete count;
        }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    }

    T* mResource = nullptr;
    int* mCount = nullptr;
};

// Converts along a class hierarchy (either direction) while sharing the count.
template <typename To, typename From>
SharedPtr<To> static_pointer_cast(const SharedPtr<From>& source) {
    return SharedPtr<To>(static_cast<To*>(source.mResource), source.mCount);
}

}  // namespace Quendal
