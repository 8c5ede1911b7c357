// Encode and decode of a current save with 5 rockets, and the stream reader alone.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "progress/SaveCodec.h"

using namespace vm;

namespace {

GameData FiveRocketSave() {
    const RocketData rockets[] = {
        {"Ember", "A steady first rocket: unhurried, forgiving.", 0, 24, 0.45f, true},
        {"Swift", "Quicker through the cave.", 400, 28, 0.5f, false},
        {"Kestrel", "Climbs and dives hard.", 1200, 30, 0.65f, false},
        {"Nova", "Built for distance.", 3000, 36, 0.55f, false},
        {"Zephyr", "Light as air.", 5000, 40, 0.7f, false},
    };
    GameData g;
    // The data is fixed, so the three benchmarks all work on the same record. The writes below go
    // through pointers that a default GameData must already have set.
    for (const RocketData& r : rockets) g.rocketsData->Add(RocketSaveData(r));
    *g.shopData = ShopData{1, 2, 12345};
    *g.progressData = ProgressData{52000, 4100, 310, 2100000, 900000, 120, 8000, 64, 410};
    return g;
}

void BM_EncodeSave5(benchmark::State& state) {
    const GameData g = FiveRocketSave();
    size_t bytes = 0;
    // Read after the save is built, so only what happens from the loop onwards is counted.
    const long before = bench::Allocations();
    for (auto _ : state) {
        auto b = EncodeGameData(g);
        // Kept outside the loop because the counters below need the size once the buffer is gone.
        bytes = b.size();
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["bytes"] = double(bytes);
    // kAvgIterations divides the total by the iteration count: 500 allocations over 100 iterations
    // are reported as 5.
    state.counters["allocs_per_op"] = benchmark::Counter(double(bench::Allocations() - before),
                                                         benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_EncodeSave5);

void BM_DecodeSave5(benchmark::State& state) {
    // Encoded once, before the count and the loop, so encoding adds nothing to the decode figures.
    const auto bytes = EncodeGameData(FiveRocketSave());
    const long before = bench::Allocations();
    for (auto _ : state) {
        // The result is destroyed at the end of each pass, so freeing the decoded save is part of
        // the measured time.
        SaveResult r = DecodeSave(bytes);
        benchmark::DoNotOptimize(r.value);
    }
    state.counters["allocs_per_op"] = benchmark::Counter(double(bench::Allocations() - before),
                                                         benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeSave5);

// Takes the same bytes as BM_DecodeSave5, so the two times can be set side by side.
void BM_ReadStream5(benchmark::State& state) {
    const auto bytes = EncodeGameData(FiveRocketSave());
    for (auto _ : state) {
        auto g = nrbf::Read(bytes);
        benchmark::DoNotOptimize(g.value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadStream5);

}  // namespace

BENCHMARK_MAIN();
