#pragma once

namespace Tovik {

// One cell of a Grid by column and row. Cells key ordered maps and sets, and
// the meshing walks those sets row by row, so cells order by row first.
struct GridCell {
    int X = 0;  // column
    int Y = 0;  // row

    constexpr GridCell() = default;
    constexpr GridCell(int x, int y) : X(x), Y(y) {}

    constexpr bool operator<(const GridCell& o) const { return Y < o.Y || (Y == o.Y && X < o.X); }
    constexpr bool operator==(const GridCell& o) const { return X == o.X && Y == o.Y; }
    constexpr bool operator!=(const GridCell& o) const { return !(*this == o); }
};

}  // namespace Tovik
