#pragma once
// A weighted cyclic sequence: each value occurs about as often as its weight, and the
// lighter values are spread evenly through the cycle (one per stride, in the stride's
// middle half) instead of clumping. The heaviest value fills whatever is left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Random.h"

namespace vm {

template <typename T>
class RandomSelection {
  public:
    struct Unit {
        T type{};
        int32_t weight = 0;
    };

    // Appends a unit; a sequence already generated is not affected.
    void Add(T type, int32_t weight) { units.push_back(Unit{type, weight}); }

    // Builds the sequence from the units (which end up sorted heaviest first).
    void GenerateSequence() {
        int32_t total = 0;
        for (const Unit& u : units) total += std::max<int32_t>(u.weight, 0);
        sequence.assign(static_cast<size_t>(total), T{});
        generated = true;
        index = 0;
        if (total == 0) return;
        SortUnits();
        std::fill(sequence.begin(), sequence.end(), units.front().type);
        for (size_t k = 1; k < units.size(); ++k) {
            const int32_t w = units[k].weight;
            if (w <= 0) continue;
            const int32_t step = total / w;
            const int32_t lo = step / 4;
            const int32_t hi = step - lo;
            for (int32_t j = 0; j < w; ++j) {
                const int p = Random::Range(j * step + lo, j * step + hi);
                sequence[static_cast<size_t>(p)] = units[k].type;
            }
        }
    }

    // The value at `index`, then `index` moves on cyclically. An empty sequence has no
    // value: the default T comes back (tables are validated so that this cannot happen).
    T GetRandomValue() {
        if (sequence.empty()) return T{};
        T v = sequence[static_cast<size_t>(index)];
        index = (index + 1) % static_cast<int32_t>(sequence.size());
        return v;
    }

    // Back to a fresh, empty selection, keeping the storage (a new cycle without
    // allocating).
    void Clear() {
        units.clear();
        sequence.clear();
        generated = false;
        index = 0;
    }

    bool hasSequence() const { return generated; }

    std::vector<Unit> units;
    std::vector<T> sequence;
    int32_t index = 0;

  private:
    // Positive when a is strictly lighter than b (a must move behind b), 0 when equal.
    static int Compare(const Unit& a, const Unit& b) {
        return a.weight < b.weight ? 1 : (a.weight == b.weight ? 0 : -1);
    }
    void SwapIfLighter(size_t i, size_t j) {
        if (Compare(units[i], units[j]) > 0) std::swap(units[i], units[j]);
    }
    void SortUnits() {
        const size_t n = units.size();
        if (n == 2) {
            SwapIfLighter(0, 1);
        } else if (n == 3) {
            // A fixed network; not stable, which decides the order of equal weights.
            SwapIfLighter(0, 1);
            SwapIfLighter(0, 2);
            SwapIfLighter(1, 2);
        } else if (n <= 16) {
            for (size_t i = 1; i < n; ++i) {
                Unit u = units[i];
                size_t j = i;
                while (j > 0 && Compare(units[j - 1], u) > 0) {
                    units[j] = units[j - 1];
                    --j;
                }
                units[j] = u;
            }
        } else {
            std::stable_sort(units.begin(), units.end(),
                             [](const Unit& a, const Unit& b) { return a.weight > b.weight; });
        }
    }

    bool generated = false;
};

}  // namespace vm
