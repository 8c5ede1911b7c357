// The local services: one cloud write (open and commit of a 1.4 KB game with its flushes),
// one cloud read (open and read), and the services' per-frame cost when nothing is due.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "alloc_counter.h"
#include "platform/core/Time.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/LocalSavedGames.h"
#include "platform/services/ServiceQueue.h"

using namespace vm;

namespace {

// Member order matters: the queue is declared before the two services that are given it, so it is
// built first and destroyed last.
struct Cloud {
    std::string root;
    ServiceQueue queue;
    std::unique_ptr<LocalGameServices> games;
    std::unique_ptr<LocalSavedGames> saved;
    Cloud() {
        // mkdtemp replaces the six X characters in place, so this has to be a writable string
        // ending in them.
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        games = std::make_unique<LocalGameServices>(root + "/services", ServicesMode::Default,
                                                    queue, 0);
        saved = std::make_unique<LocalSavedGames>(root + "/cloud", *games, queue, 0);
        games->Authenticate(false, nullptr);
        Pump();
    }
    // This body runs before the members are destroyed, so the directory goes while the services
    // still exist. The error_code overload keeps a failed removal from throwing out of a
    // destructor.
    ~Cloud() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Loops because a callback may post further work, as the commit in Write does. Time does not
    // advance here, so whatever is posted must already be due.
    void Pump() {
        while (queue.pending()) queue.Pump(Time::time);
    }
    void Write(const std::vector<uint8_t>& data) {
        saved->OpenWithAutomaticConflictResolution(
            "gamedata", DataSource::ReadCacheOrNetwork,
            ConflictResolutionStrategy::UseLongestPlaytime,
            [&](SavedGameRequestStatus, const SavedGameMetadata& m) {
                // The commit needs the metadata that the open hands over, so it starts inside that
                // callback. Each write adds one minute to the play time, so the newest is also the
                // longest.
                saved->CommitUpdate(m, {m.totalTimePlayed + std::chrono::minutes(1), "bench"}, data,
                                    nullptr);
            });
        // The callback holds data by reference, so the queue must be drained before this function
        // returns.
        Pump();
    }
};

void BM_CloudWrite(benchmark::State& state) {
    Cloud c;
    const std::vector<uint8_t> data(1418, 7);
    for (auto _ : state) c.Write(data);
}
BENCHMARK(BM_CloudWrite)->Unit(benchmark::kMicrosecond);

void BM_CloudRead(benchmark::State& state) {
    Cloud c;
    // Puts one game in place before timing starts, so the loop has something to read.
    c.Write(std::vector<uint8_t>(1418, 7));
    size_t got = 0;
    for (auto _ : state) {
        c.saved->OpenWithAutomaticConflictResolution(
            "gamedata", DataSource::ReadCacheOrNetwork,
            ConflictResolutionStrategy::UseLongestPlaytime,
            [&](SavedGameRequestStatus, const SavedGameMetadata& m) {
                c.saved->ReadBinaryData(
                    m, [&](SavedGameRequestStatus, const std::vector<uint8_t>& b) { got = b.size(); });
            });
        // Drained in every pass, so each iteration pays for its own open and read.
        c.Pump();
    }
    // Shows 1418 when the whole payload came back, and stays 0 if the read callback never ran.
    state.counters["bytes"] = double(got);
}
BENCHMARK(BM_CloudRead)->Unit(benchmark::kMicrosecond);

// A frame with nothing due: the queue is looked at and left alone.
void BM_IdlePump(benchmark::State& state) {
    ServiceQueue q;
    // Due so far ahead that it does not run during the benchmark, yet the queue is not empty.
    q.Post(1e9f, [] {});
    const long before = bench::Allocations();
    for (auto _ : state) q.Pump(Time::time);
    state.counters["allocs_per_op"] = benchmark::Counter(double(bench::Allocations() - before),
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdlePump);

}  // namespace

BENCHMARK_MAIN();
