#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

#include <benchmark/benchmark.h>

using namespace Quendal;

// A tweakables-sized line: the split that every ';'-separated content row goes through.
static void BM_SplitLine(benchmark::State& state) {
    const std::string line = "FluidViscosity;float;0.35;fluid;water;steam;ooze;1;2;3";
    std::vector<std::string> pieces;
    for (auto _ : state) {
        pieces.clear();
        StringHelper::split(line, ';', pieces);
        benchmark::DoNotOptimize(pieces.data());
    }
}
BENCHMARK(BM_SplitLine);

// Object properties are read by key many times while a level loads.
static void BM_PropertyListLookup(benchmark::State& state) {
    PropertyList list;
    for (int i = 0; i < state.range(0); ++i) list.setValueForKey("key" + std::to_string(i), Property(i));
    const std::string key = "key" + std::to_string(state.range(0) / 2);
    for (auto _ : state) {
        const Property* p = list.getValueForKey(key);
        benchmark::DoNotOptimize(p->asInt());
    }
}
BENCHMARK(BM_PropertyListLookup)->Arg(8)->Arg(64);
