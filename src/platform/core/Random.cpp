/*
 * Steps a 64-bit linear congruential state and permutes the old state into 32-bit outputs.
 */
#include "Random.h"

namespace vm {

void Random::Seed(uint64_t seed) {
    seed_ = seed;
    state_ = 0;
    // The increment must be odd for the state to run through its full period.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    NextU32();
}

uint32_t Random::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The mask keeps the left shift at 0 when rot is 0, as a shift by 32 is undefined.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

float Random::Value() {
    // 24 bits mapped onto [0, 1] with both ends reachable.
    return static_cast<float>(NextU32() >> 8) / static_cast<float>(0xffffff);
}

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

int Random::Range(int a, int b) {
    if (b <= a) return a;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    return static_cast<int>(a + static_cast<int64_t>(NextU32() % span));
}

}  // namespace vm
