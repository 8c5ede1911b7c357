#pragma once
// The persisted records: the rocket list, the wallet, the career record and their root.
// Plain data with no engine dependency, so the stream codec and the tools can use them.
// The parts are shared: the wallet and the career screen keep the parts of the loaded
// record and change them in place, and take them again whenever the store replaces one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run/RocketData.h"
#include "scoring/PerGameData.h"

namespace vm {

int32_t WrappingAdd(int32_t a, int32_t b);

struct RocketSaveData {
    std::string name;
    std::string description;
    int32_t price = 0;
    bool ifBought = false;

    RocketSaveData() = default;
    explicit RocketSaveData(const RocketData& d)
        : name(d.name), description(d.description), price(d.price), ifBought(d.ifBought) {}
    bool operator==(const RocketSaveData&) const = default;
};

// An ordered list that keeps a spare capacity and a change counter the way the stored
// list does, so that a written save carries the same "_items" length and "_version".
struct RocketList {
    std::vector<std::optional<RocketSaveData>> items;  // absent entries read from a stream
    int32_t capacity = 0;                              // length of the stored "_items"
    int32_t version = 0;

    void Add(RocketSaveData r);  // capacity 4 on the first add, then doubles when full
    size_t size() const { return items.size(); }
    bool operator==(const RocketList&) const = default;
};

struct ShopData {
    int32_t selectedRocket = 0;
    int32_t selectedAnyRocket = 0;
    int32_t totalAura = 0;

    void AddAura(int32_t value) { totalAura = WrappingAdd(totalAura, value); }
    bool DeductAura(int32_t value);
    void Increment() { selectedAnyRocket += 1; }
    void Decrement() { selectedAnyRocket -= 1; }
    void SelectCurrentRocket() { selectedRocket = selectedAnyRocket; }
    bool IfRocketAlreadySelected() const { return selectedRocket == selectedAnyRocket; }
    bool operator==(const ShopData&) const = default;
};

struct ProgressData {
    int32_t bestScore = 0;
    int32_t bestDistanceTravelled = 0;
    int32_t gamesPlayed = 0;
    int32_t totalScore = 0;
    int32_t totalDistance = 0;
    int32_t missileDodged = 0;
    int32_t auraCollected = 0;
    int32_t rockSmashed = 0;
    int32_t nearDeath = 0;

    // Folds one run in; true when its final score equals or beats the best held before.
    bool UpdateData(const PerGameData& data);
    const char* GetRank() const;
    bool operator==(const ProgressData&) const = default;
};

struct GameData {
    std::shared_ptr<RocketList> rocketsData = std::make_shared<RocketList>();
    std::shared_ptr<ShopData> shopData = std::make_shared<ShopData>();
    std::shared_ptr<ProgressData> progressData = std::make_shared<ProgressData>();

    // Member by member (an absent part equals only an absent part).
    bool operator==(const GameData& o) const;
};

}  // namespace vm
