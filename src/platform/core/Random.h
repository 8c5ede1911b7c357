#pragma once
// The game's one seeded random source (PCG32, so a seed gives the same run everywhere).
// Range(float a, float b) includes both a and b; Range(int a, int b) includes a and
// excludes b; Value() is in [0, 1].
#include <cstdint>

namespace vm {

class Random {
public:
    static void Seed(uint64_t seed);
    static uint64_t CurrentSeed() { return seed_; }
    static float Range(float a, float b);
    static int Range(int a, int b);
    static float Value();
    static uint32_t NextU32();
    // The generator's position, to put it back after work that must not shift the game's
    // sequence (the background's pools).
    static uint64_t Position() { return state_; }
    static void SetPosition(uint64_t state) { state_ = state; }

private:
    static inline uint64_t state_ = 0x853c49e6748fea9bULL;
    static inline uint64_t inc_ = 0xda3e39cb94b95bdbULL;
    static inline uint64_t seed_ = 0;
};

}  // namespace vm
