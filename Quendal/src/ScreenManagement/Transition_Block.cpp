/*
 * Covers the screen with a grid of coloured cells that appear in random order, then removes them
 * in random order. update turns the progress from _stepCover into a number of cells that should
 * have switched, and _switchCells flips the shortfall; draw paints whichever cells are set.
 */
#include "ScreenManagement/Transition_Block.h"

#include "Graphics/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <cstdlib>

namespace Quendal {

void Transition_Block::setup(float duration) {
    _resetCover(duration);
    _setGrid(10, 15);
    mColor = Color(0, 0, 0, 255);
}

// Replaces the whole grid and hides every cell, so it belongs in setup and not in the middle of a
// run.
void Transition_Block::_setGrid(int columns, int rows) {
    mColumns = columns;
    mRows = rows;
    mCellCount = columns * rows;
    mCells.assign(size_t(mCellCount), false);
    mChanged = 0;
    mCellSize = Vector2(ScreenCoord::sScreenSize.X / float(columns), ScreenCoord::sScreenSize.Y / float(rows));
}

void Transition_Block::setup(float duration, const PropertyList& properties) {
    // Must precede _readDimensions, since the plain setup puts back the 10 by 15 grid.
    Transition::setup(duration, properties);
    _readDimensions(properties);
    _readFlag(properties, tk_blockIn, mTransitionIn);
    _readFlag(properties, tk_blockOut, mTransitionOut);
}

void Transition_Block::_readDimensions(const PropertyList& properties) {
    const Property* dimensions = properties.getValueForKey(tk_blockDimensions);
    if (dimensions == nullptr) return;
    const Vector2 value = dimensions->asVector2();
    // Written so that NaN fails too.
    auto usable = [](float axis) { return axis >= float(MIN_CELLS_PER_AXIS) && axis < float(MAX_CELLS_PER_AXIS + 1); };
    if (!usable(value.X) || !usable(value.Y)) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "Transition_Block: blockDimensions (%f, %f) needs 1 to %d cells per axis; keeping %d x %d\n",
                       double(value.X), double(value.Y), MAX_CELLS_PER_AXIS, mColumns, mRows);
        return;
    }
    _setGrid(int(value.X), int(value.Y));
}

unsigned Transition_Block::update(float dt) {
    const CoverStep step = _stepCover(dt);
    switch (step.stage) {
        case CS_COVERING:
        case CS_UNCOVERING: {
            // The target stays below the cell count in both halves, so a cell
            // in the other state always exists.
            const int target = int(float(mCellCount) * step.progress);
            // Only the difference is switched. With 150 cells and progress 0.5 the target is 75;
            // if 60 have changed already, 15 more follow.
            const int n = target - mChanged;
            if (n > 0) {
                mChanged = target;
                _switchCells(n, step.stage == CS_COVERING);
            }
            break;
        }
        case CS_COVERED:
            // Fills the cells that truncation left open, and restarts the count for the uncovering
            // half.
            mCells.assign(mCells.size(), true);
            mChanged = 0;
            break;
        case CS_PAUSED: break;
        case CS_DONE: mCells.assign(mCells.size(), false); break;
    }
    return step.phase;
}

// Draws random cells until one in the other state turns up. It would never return if fewer than n
// such cells were left.
void Transition_Block::_switchCells(int n, bool show) {
    for (int i = 0; i < n; ++i) {
        int cell = rand() % mCellCount;
        while (mCells[size_t(cell)] == show) cell = rand() % mCellCount;
        mCells[size_t(cell)] = show;
    }
}

void Transition_Block::draw() {
    _beginCoverDraw(true);
    for (int i = 0; i < mCellCount; ++i) {
        if (!mCells[size_t(i)]) continue;
        // Cells are stored row by row: with 10 columns, cell 23 is column 3, row 2, centred at
        // 0.35 of the width.
        const int column = i % mColumns;
        const int row = i / mColumns;
        const Vector2 centre =
            ScreenCoord(Vector2((float(column) + 0.5f) / float(mColumns), (float(row) + 0.5f) / float(mRows)),
                        Vector2::Zero)
                .toScreen();
        mSpriteBatch.drawQuadColored(centre, mCellAngle, mCellSize, mColor);
    }
    _endCoverDraw();
}

}  // namespace Quendal
