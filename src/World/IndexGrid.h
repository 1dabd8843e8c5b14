#pragma once

#include <cassert>

namespace Tovik {

// One T per cell of a grid, row-major: element (x, y) is mData[x + y * mWidth].
// Indexing is direct and unchecked on purpose (the fluid and meshing loops hit
// it per particle and per cell); callers clamp or test coordinates first.
//
// The grid owns its array, so it cannot be copied: a copy would free the same
// array twice.
template <typename T>
class IndexGrid {
public:
    IndexGrid(int width = 0, int height = 0) : mWidth(0), mHeight(0), mData(nullptr) { resize(width, height); }
    ~IndexGrid() { delete[] mData; }

    IndexGrid(const IndexGrid&) = delete;
    IndexGrid& operator=(const IndexGrid&) = delete;

    // New sizes and a fresh array of value-initialised elements; the old
    // contents are dropped, and every pointer into the old array dangles.
    void resize(int width, int height) {
        assert(width >= 0 && height >= 0);
        mWidth = width;
        mHeight = height;
        delete[] mData;
        mData = nullptr;
        if (width > 0 && height > 0) mData = new T[static_cast<unsigned long>(width) * height]();
    }

    int mWidth;
    int mHeight;
    T* mData;
};

}  // namespace Tovik
