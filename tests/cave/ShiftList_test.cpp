#include "platform/core/ShiftList.h"

#include <gtest/gtest.h>

#include <deque>

using namespace vm;

namespace {

// Cuts at the front and pushes at the back in batches, as the treadmill does, against a
// deque doing the same: the contents always agree, and once room for the live size is
// reserved the items never leave that storage.
TEST(ShiftList, MatchesADequeAcrossCutsAndKeepsToItsStorage) {
    struct Case {
        size_t reserve, start, drop, add, rounds;
    };
    for (const Case& c :
         {Case{30, 30, 10, 10, 40}, Case{30, 30, 1, 1, 200}, Case{12, 12, 12, 12, 9},
          Case{20, 20, 7, 5, 3}, Case{0, 0, 0, 3, 30}, Case{25, 25, 40, 0, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "reserve " << c.reserve << " drop " << c.drop << " add " << c.add);
        ShiftList<int> list;
        std::deque<int> model;
        list.reserve(c.reserve);
        int next = 0;
        for (size_t i = 0; i < c.start; ++i) {
            list.push_back(next);
            model.push_back(next++);
        }
        const int* storage = c.reserve ? list.data() : nullptr;
        for (size_t r = 0; r < c.rounds; ++r) {
            list.DropFront(c.drop);
            model.erase(model.begin(), model.begin() + std::min(c.drop, model.size()));
            for (size_t i = 0; i < c.add; ++i) {
                list.push_back(next);
                model.push_back(next++);
            }
            ASSERT_EQ(list.size(), model.size()) << r;
            ASSERT_EQ(list.empty(), model.empty());
            for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list[i], model[i]) << r;
            if (!model.empty()) {
                EXPECT_EQ(list.front(), model.front());
                EXPECT_EQ(list.back(), model.back());
                EXPECT_EQ(list.end() - list.begin(), static_cast<long>(model.size()));
            }
            if (storage && c.add <= c.drop) {
                EXPECT_GE(list.data(), storage);
                EXPECT_LE(list.data() + list.size(), storage + 2 * c.reserve);
            }
        }
        list.clear();
        EXPECT_TRUE(list.empty());
    }
}

}  // namespace
