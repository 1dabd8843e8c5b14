#pragma once

#include "ScreenManagement/Transition.h"

#include <vector>

namespace Quendal {

// TT_BLOCK: fills the screen with cells of mColor in random order, then takes
// them away in random order. Cells are drawn with the platform's rand(), so
// a seeded generator repeats a run.
class Transition_Block : public Transition {
public:
    // "blockDimensions" axes outside these are refused (logged) and the grid
    // stays as it was: below one the cells would have no size, and the upper
    // bound keeps the cell list and the float-to-int conversion sane.
    static const int MIN_CELLS_PER_AXIS = 1;
    static const int MAX_CELLS_PER_AXIS = 1024;

    void setup(float duration) override;
    void setup(float duration, const PropertyList& properties) override;
    unsigned update(float dt) override;
    void draw() override;

    float mCellAngle = 0.0f;
    Vector2 mCellSize;
    // One per cell, row-major from the top left; true where a cell shows.
    std::vector<bool> mCells;
    int mCellCount = 0;
    // Cells switched in the current half so far.
    int mChanged = 0;
    int mColumns = 0;
    int mRows = 0;

private:
    void _setGrid(int columns, int rows);
    void _readDimensions(const PropertyList& properties);
    // Switches n cells to show, each drawn until one in the other state comes up.
    void _switchCells(int n, bool show);
};

}  // namespace Quendal
