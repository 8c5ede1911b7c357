#include "cave/RandomSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cave/Patterns.h"
#include "platform/core/Random.h"

using namespace vm;

namespace {
enum class K { A, B, C, D };

std::string AsText(const std::vector<K>& s) {
    std::string out;
    for (K k : s) out += static_cast<char>('A' + static_cast<int>(k));
    return out;
}

RandomSelection<K> Make(const std::vector<std::pair<K, int>>& units) {
    RandomSelection<K> r;
    for (auto [k, w] : units) r.Add(k, w);
    r.GenerateSequence();
    return r;
}

// Every arrangement seen over many seeds.
std::set<std::string> Arrangements(const std::vector<std::pair<K, int>>& units) {
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        Random::Seed(seed);
        seen.insert(AsText(Make(units).sequence));
    }
    return seen;
}
}  // namespace

TEST(RandomSelection, WorkedExamplesGiveExactlyTheAllowedArrangements) {
    struct Case {
        std::vector<std::pair<K, int>> units;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases = {
        // A fills the cycle; B lands in the middle half of its one stride (position 1 or 2).
        {{{K::A, 3}, {K::B, 1}}, {"ABAA", "AABA"}},
        // Equal weights keep A first (it fills); B (step 2, lo 0) lands at 0 or 1.
        {{{K::A, 1}, {K::B, 1}}, {"BA", "AB"}},
        // A single unit: w copies of its value.
        {{{K::C, 4}}, {"CCCC"}},
        // A weight-0 unit places nothing.
        {{{K::A, 3}, {K::D, 0}}, {"AAA"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Arrangements(c.units), c.expected);
}

TEST(RandomSelection, SortOrdersDecideWhichValueFillsTheBackground) {
    // Three units use the fixed network: (2, 2, 3) added A, B, C sorts to C, B, A.
    auto three = Make({{K::A, 2}, {K::B, 2}, {K::C, 3}});
    ASSERT_EQ(three.units.size(), 3u);
    EXPECT_EQ(three.units[0].type, K::C);
    EXPECT_EQ(three.units[1].type, K::B);
    EXPECT_EQ(three.units[2].type, K::A);
    // Two units swap only when the first is strictly lighter.
    auto two = Make({{K::A, 1}, {K::B, 2}});
    EXPECT_EQ(two.units[0].type, K::B);
    // Four or more: insertion sort, equal weights keep their order of Add.
    auto four = Make({{K::D, 1}, {K::B, 1}, {K::C, 1}, {K::A, 1}});
    EXPECT_EQ(four.units[0].type, K::D);
    EXPECT_EQ(four.units[1].type, K::B);
    EXPECT_EQ(four.units[2].type, K::C);
    EXPECT_EQ(four.units[3].type, K::A);
    auto mixed = Make({{K::A, 1}, {K::B, 3}, {K::C, 1}, {K::D, 3}});
    EXPECT_EQ(mixed.units[0].type, K::B);
    EXPECT_EQ(mixed.units[1].type, K::D);
    EXPECT_EQ(mixed.units[2].type, K::A);
    EXPECT_EQ(mixed.units[3].type, K::C);
}

TEST(RandomSelection, ThreeUnitStridesAndOverwrites) {
    // C fills 7 slots; B and A (step 3, lo 0, hi 3) land in positions 0-2 and 3-5; A is
    // placed last and may overwrite B. Position 6 is always C.
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        Random::Seed(seed);
        auto r = Make({{K::A, 2}, {K::B, 2}, {K::C, 3}});
        const auto& s = r.sequence;
        ASSERT_EQ(s.size(), 7u);
        EXPECT_EQ(s[6], K::C);
        for (int stride = 0; stride < 2; ++stride) {
            auto first = s.begin() + stride * 3;
            EXPECT_EQ(std::count(first, first + 3, K::A), 1) << AsText(s);
            EXPECT_LE(std::count(first, first + 3, K::B), 1) << AsText(s);
        }
    }
}

// One integer per unit of weight of the lighter values, and no more: the contract that
// keeps every later draw of the game in place.
TEST(RandomSelection, DrawsOneIntegerPerLighterWeightUnit) {
    Random::Seed(9);
    Make({{K::A, 5}, {K::B, 2}, {K::C, 1}});
    const uint32_t after = Random::NextU32();
    Random::Seed(9);
    for (int i = 0; i < 3; ++i) Random::Range(0, 2);  // 2 + 1 draws
    EXPECT_EQ(Random::NextU32(), after);
}

TEST(RandomSelection, GetRandomValueCyclesAndWraps) {
    Random::Seed(3);
    auto r = Make({{K::A, 3}, {K::B, 1}});
    std::vector<K> got;
    for (int i = 0; i < 5; ++i) got.push_back(r.GetRandomValue());
    EXPECT_EQ(std::vector<K>(got.begin(), got.begin() + 4), r.sequence);
    EXPECT_EQ(got[4], r.sequence[0]);  // total + 1 calls: the first value again
}

TEST(RandomSelection, AllWeightsZeroGiveAnEmptySequence) {
    auto r = Make({{K::A, 0}, {K::B, 0}});
    EXPECT_TRUE(r.hasSequence());
    EXPECT_TRUE(r.sequence.empty());
    EXPECT_EQ(r.GetRandomValue(), K{});  // no crash, the default value
}

TEST(RandomSelection, AddAfterGenerateDoesNotChangeTheSequence) {
    auto r = Make({{K::A, 2}});
    r.Add(K::B, 5);
    EXPECT_EQ(AsText(r.sequence), "AA");
}

TEST(Patterns, CircularSixAtRadiusFive) {
    const auto p = Patterns::Circular(6, 5);
    const std::vector<Vec2> expected = {{0, 0},
                                        {5, 0},
                                        {2.5f, 4.330127f},
                                        {-2.5f, 4.330127f},
                                        {-5, 0},
                                        {-2.5f, -4.330127f},
                                        {2.5f, -4.330127f}};
    ASSERT_EQ(p.size(), expected.size());
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(p[i].y, expected[i].y, 1e-5f) << i;
    }
    EXPECT_EQ(Patterns::Circular(0, 5).size(), 1u);
    EXPECT_EQ(Patterns::Circular(-3, 5).size(), 1u);
}
