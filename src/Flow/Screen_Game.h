#pragma once

namespace Tovik {

// The play screen. So far only the flag the world leaves it: set when a
// star seed dies during play; the screen reads and clears it. Kept inline so
// that the world, which sets it, needs no link to the screen's library.
class Screen_Game {
public:
    static inline bool mStarseedDead = false;
};

}  // namespace Tovik
