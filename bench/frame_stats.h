#pragma once
// What the frame benchmarks share: a scratch data folder, and per-frame time and heap
// allocations of the frames they step. Include after alloc_counter.h.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vm::bench {

// A fresh folder under the system's temporary one, or "" when none can be made.
inline std::string TempDir() {
    std::string dir = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    return mkdtemp(dir.data()) ? dir : std::string();
}

inline double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times each step given to it (the first 65,536 are kept) and counts what it allocates.
struct FrameStats {
    std::vector<double> us;
    long allocs = 0, frames = 0;

    FrameStats() { us.reserve(1 << 16); }
    template <typename Step>
    void Time(Step&& step) {
        const long a = Allocations();
        const auto t0 = std::chrono::steady_clock::now();
        step();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += Allocations() - a;
        ++frames;
        if (us.size() < us.capacity())
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    double MedianUs() { return Median(us); }
    double AllocsPerFrame() const { return frames ? double(allocs) / double(frames) : 0; }
};

}  // namespace vm::bench
