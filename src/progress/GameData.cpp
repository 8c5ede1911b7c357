/*
 * Does the arithmetic on the saved records: growing the rocket list, spending from the wallet,
 * folding a run into the career totals and comparing two saves by content. The methods change the
 * records in place and leave writing them out to the caller.
 */
#include "GameData.h"

namespace vm {

// Totals are not capped; past the 32-bit range they wrap as the stored integers do,
// without the undefined behaviour of a signed overflow.
int32_t WrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void RocketList::Add(RocketSaveData r) {
    // Only the count is kept here, apart from the vector's own storage: it goes 0, 4, 8, so the
    // fifth add makes it 8.
    if (items.size() >= size_t(capacity)) capacity = capacity == 0 ? 4 : capacity * 2;
    items.emplace_back(std::move(r));
    ++version;
}

bool ShopData::DeductAura(int32_t value) {
    // A price equal to the balance passes and leaves 0; a refusal changes nothing.
    if (totalAura < value) return false;
    totalAura =
        static_cast<int32_t>(static_cast<uint32_t>(totalAura) - static_cast<uint32_t>(value));
    return true;
}

bool ProgressData::UpdateData(const PerGameData& data) {
    // A tie counts, so a first run with score 0 returns true.
    const bool result = data.finalScore >= bestScore;
    if (data.finalScore > bestScore) bestScore = data.finalScore;
    if (data.distanceTravelled > bestDistanceTravelled)
        bestDistanceTravelled = data.distanceTravelled;
    gamesPlayed = WrappingAdd(gamesPlayed, 1);
    totalScore = WrappingAdd(totalScore, data.finalScore);
    totalDistance = WrappingAdd(totalDistance, data.distanceTravelled);
    missileDodged = WrappingAdd(missileDodged, data.missilesDodged);
    auraCollected = WrappingAdd(auraCollected, data.auraCollected);
    rockSmashed = WrappingAdd(rockSmashed, data.rockSmashed);
    nearDeath = WrappingAdd(nearDeath, data.nearDeath);
    return result;
}

const char* ProgressData::GetRank() const {
    // Each bound belongs to the higher rank: 19999 is Trainee, 20000 is Recruit.
    if (totalDistance < 20000) return "Trainee";
    if (totalDistance < 60000) return "Recruit";
    if (totalDistance < 1200000) return "Engineer";
    return "Commander";
}

namespace {
template <typename T>
bool SameOrBothAbsent(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    // Settles the null cases before either pointer is dereferenced.
    if (!a || !b) return !a && !b;
    return *a == *b;
}
}  // namespace

bool GameData::operator==(const GameData& o) const {
    return SameOrBothAbsent(rocketsData, o.rocketsData) && SameOrBothAbsent(shopData, o.shopData) &&
           SameOrBothAbsent(progressData, o.progressData);
}

}  // namespace vm
