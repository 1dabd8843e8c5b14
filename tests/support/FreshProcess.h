#pragma once

namespace TestSupport {

// What the game keeps for the life of its process on purpose (the curves it
// has read, the values of the tweak file) would otherwise carry one test's
// leftovers into the next, and a test would pass or fail by which tests ran
// before it in the same process: CTest's shards, --gtest_shuffle and
// --gtest_repeat each give another order. The test programs' own main
// (TestMain.cpp) puts that state back to a fresh process's before every test.
//
// The engine's part is reset by the kit itself. A test program whose game
// state needs the same (state of the game's libraries, which the kit does not
// link) adds its reset with one static registration in one of its sources:
//
//   const TestSupport::FreshProcessReset kFluidSlots(&emptyFluidTextureSlots);
struct FreshProcessReset {
    explicit FreshProcessReset(void (*reset)());
};

// Runs the engine's resets, then every registered one, in registration order.
void resetToFreshProcess();

}  // namespace TestSupport
