/*
 * Five fixed rocket descriptions and a filled-in game record built from them, giving tests known
 * figures to compare against.
 */
#pragma once
// Records and rocket descriptions shared by the save tests.
#include <string>
#include <vector>

#include "progress/GameData.h"
#include "run/RocketData.h"

namespace vm::test {

inline std::vector<RocketData> FiveRockets() {
    return {
        {"Ember", "A steady first rocket.", 0, 24, 0.45f, true},
        {"Swift", "Quick.", 400, 28, 0.5f, false},
        {"Kestrel", "Quick.", 1200, 30, 0.65f, false},  // same text as Swift's
        {"Nova", "Fast.", 3000, 36, 0.55f, false},
        {"Zephyr", "Light as air.", 5000, 40, 0.7f, false},
    };
}

inline GameData SampleGame(size_t rockets = 5) {
    GameData g;
    auto all = FiveRockets();
    // Counts above five reuse the descriptions in order, so entry 5 is Ember again; with 0 or 1
    // rockets there is no second entry to mark as bought.
    for (size_t i = 0; i < rockets; ++i) g.rocketsData->Add(RocketSaveData(all[i % all.size()]));
    if (rockets > 1) (*g.rocketsData->items[1]).ifBought = true;
    *g.shopData = ShopData{1, 3, 777};
    *g.progressData = ProgressData{5000, 4200, 12, 30000, 25000, 7, 320, 9, 14};
    return g;
}

}  // namespace vm::test
