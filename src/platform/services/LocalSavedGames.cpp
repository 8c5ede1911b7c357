/*
 * Stores saved games as numbered version files in the signed-in player's folder and rebuilds their
 * history from those files on demand. An open picks one head, a version that no stored version
 * names as its base, and hands out metadata with an open handle; reads and a single commit are
 * accepted against that handle. A commit writes a new file whose header names the opened revision,
 * which is how a later open notices that two writers started from the same version. The handles
 * live in memory only, and results are posted to the queue.
 */
#include "LocalSavedGames.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "../core/Log.h"
#include "LocalFiles.h"

namespace fs = std::filesystem;

namespace vm {

const char* SavedGameRequestStatusName(SavedGameRequestStatus status) {
    switch (status) {
        case SavedGameRequestStatus::Success:
            return "Success";
        case SavedGameRequestStatus::TimeoutError:
            return "TimeoutError";
        case SavedGameRequestStatus::InternalError:
            return "InternalError";
        case SavedGameRequestStatus::AuthenticationError:
            return "AuthenticationError";
        case SavedGameRequestStatus::BadInputError:
            return "BadInputError";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "InternalError";
}

namespace {
// Limits how far DecodeHeader looks for the end of the metadata line, and is added to the data
// limit when a whole version file is read.
constexpr size_t kHeaderCap = 4096;
constexpr const char* kSuffix = ".save";

// Accepts 1 to 100 ASCII letters, digits, '-' and '_'. Leaving out '.' and '/' matters: the name
// becomes part of a file name in which a '.' ends it, and it must not lead into another folder.
bool ValidGameName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A version file: one line of JSON metadata, then the game's bytes.
std::vector<uint8_t> EncodeVersion(uint64_t base, const SavedGameMetadataUpdate& u,
                                   int64_t modified, const std::vector<uint8_t>& data) {
    nlohmann::json h;
    h["base"] = base;
    h["playedTimeMillis"] = u.playedTime.count();
    h["description"] = u.description;
    h["modified"] = modified;
    // The JSON dump escapes line breaks inside the description, so the first raw newline in the
    // file is the end of the header, whatever bytes the game's data holds.
    std::string line = h.dump() + "\n";
    std::vector<uint8_t> out(line.begin(), line.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The header of a version file, and where its bytes start; false when it is not one.
bool DecodeHeader(const std::vector<uint8_t>& file, uint64_t& base, SavedGameMetadata& meta,
                  size_t& dataStart) {
    auto nl = std::find(file.begin(), file.begin() + std::min(file.size(), kHeaderCap), '\n');
    // The end check has to come first: in a short file without a newline the search stops at the
    // end, which must not be dereferenced.
    if (nl == file.end() || *nl != '\n') return false;
    auto h = nlohmann::json::parse(file.begin(), nl, nullptr, false);
    if (!h.is_object()) return false;
    auto b = h.find("base");
    auto p = h.find("playedTimeMillis");
    auto d = h.find("description");
    auto m = h.find("modified");
    // The parser stores non-negative integers as unsigned, so a negative base is refused here. A
    // negative played time passes this test and is raised to 0 below.
    if (b == h.end() || !b->is_number_unsigned() || p == h.end() || !p->is_number_integer() ||
        d == h.end() || !d->is_string() || m == h.end() || !m->is_number_integer())
        return false;
    base = b->get<uint64_t>();
    meta.totalTimePlayed = std::chrono::milliseconds(std::max<int64_t>(0, p->get<int64_t>()));
    meta.description = d->get<std::string>();
    meta.lastModifiedTimestamp = m->get<int64_t>();
    // The data starts just after the newline: with a 90-byte header line the newline is at index
    // 90 and the data at 91.
    dataStart = static_cast<size_t>(nl - file.begin()) + 1;
    return true;
}
}  // namespace

LocalSavedGames::LocalSavedGames(std::string root, const GameServicesClient& account,
                                 ServiceQueue& queue, float delay)
    : root_(std::move(root)), account_(account), queue_(queue), delay_(delay) {}

std::string LocalSavedGames::PlayerFolder() const {
    if (!account_.IsAuthenticated()) return {};
    return root_ + "/" + localfiles::SafeName(account_.PlayerName());
}

std::string LocalSavedGames::VersionPath(const std::string& folder, const std::string& name,
                                         uint64_t revision) const {
    char num[24];
    // Revision 7 of "slot" becomes "slot.0000000007.save". The padding keeps names in revision
    // order when listed; larger revisions simply take more digits, and the buffer holds the 20
    // digits of the largest 64-bit value.
    std::snprintf(num, sizeof num, "%010llu", static_cast<unsigned long long>(revision));
    return folder + "/" + name + "." + num + kSuffix;
}

std::vector<LocalSavedGames::Version> LocalSavedGames::Versions(const std::string& name) const {
    std::vector<Version> out;
    const std::string folder = PlayerFolder();
    if (folder.empty() || !ValidGameName(name)) return out;
    std::error_code ec;
    // With the error code overload a missing folder gives an empty range and no exception, so a
    // player without saves has no versions.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string file = e.path().filename().string();
        const std::string prefix = name + ".";
        // The 5 is the length of the suffix, and at least one character must remain between prefix
        // and suffix. The dot in the prefix keeps "slot" from matching files of "slot2".
        if (file.size() <= prefix.size() + 5 || file.rfind(prefix, 0) != 0 ||
            file.substr(file.size() - 5) != kSuffix)
            continue;
        const std::string digits = file.substr(prefix.size(), file.size() - prefix.size() - 5);
        // Nineteen digits always fit in 64 unsigned bits, so the conversion below cannot overflow
        // or throw.
        if (digits.empty() || digits.size() > 19 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        auto bytes = localfiles::ReadCapped(e.path().string(), kMaxDataBytes + kHeaderCap);
        Version v;
        size_t start = 0;
        if (!bytes || !DecodeHeader(*bytes, v.base, v.meta, start)) {
            Log::Warning("Saved games: ignoring unreadable version " + e.path().string());
            continue;
        }
        // The revision comes from the file name alone; the header records only the base.
        v.revision = std::stoull(digits);
        v.meta.filename = name;
        v.meta.revision = v.revision;
        v.path = e.path().string();
        out.push_back(std::move(v));
    }
    std::sort(out.begin(), out.end(),
              [](const Version& a, const Version& b) { return a.revision < b.revision; });
    return out;
}

namespace {
// Collects the bases that are named and keeps the versions whose revision is not among them. With
// 1 (base 0), 2 (base 1) and 3 (base 1) the bases are 0 and 1, so 2 and 3 are heads. The pointers
// refer into `all`, which must outlive the result and stay unchanged.
std::vector<const LocalSavedGames::Version*> HeadsOf(
    const std::vector<LocalSavedGames::Version>& all) {
    std::set<uint64_t> bases;
    for (const auto& v : all) bases.insert(v.base);
    std::vector<const LocalSavedGames::Version*> out;
    for (const auto& v : all)
        if (!bases.count(v.revision)) out.push_back(&v);
    return out;
}
}  // namespace

std::vector<LocalSavedGames::Version> LocalSavedGames::Heads(const std::string& name) const {
    const std::vector<Version> all = Versions(name);
    std::vector<Version> out;
    for (const Version* v : HeadsOf(all)) out.push_back(*v);
    return out;
}

void LocalSavedGames::OpenWithAutomaticConflictResolution(const std::string& name, DataSource,
                                                          ConflictResolutionStrategy strategy,
                                                          OpenDone done) {
    // One folder stands for both the cache and the network, so the data source changes
    // nothing here.
    auto answer = [this, &done](SavedGameRequestStatus s, SavedGameMetadata m) {
        queue_.Post(delay_, [done = std::move(done), s, m] {
            if (done) done(s, m);
        });
    };
    if (!account_.IsAuthenticated()) return answer(SavedGameRequestStatus::AuthenticationError, {});
    if (!ValidGameName(name)) return answer(SavedGameRequestStatus::BadInputError, {});
    if (!localfiles::EnsureFolder(PlayerFolder()))
        return answer(SavedGameRequestStatus::InternalError, {});

    const std::vector<Version> all = Versions(name);
    const std::vector<const Version*> leaves = HeadsOf(all);

    SavedGameMetadata meta;
    meta.filename = name;
    if (!leaves.empty()) {
        // Orders two heads by the strategy. Played times of 90000 and 60000 ms pick the first
        // under UseLongestPlaytime; equal values fall through to the higher revision, so the
        // choice does not depend on directory order. UseOriginal takes the lowest revision.
        auto better = [strategy](const Version* a, const Version* b) {
            switch (strategy) {
                case ConflictResolutionStrategy::UseLongestPlaytime:
                    if (a->meta.totalTimePlayed != b->meta.totalTimePlayed)
                        return a->meta.totalTimePlayed > b->meta.totalTimePlayed;
                    break;
                case ConflictResolutionStrategy::UseMostRecentlySaved:
                    if (a->meta.lastModifiedTimestamp != b->meta.lastModifiedTimestamp)
                        return a->meta.lastModifiedTimestamp > b->meta.lastModifiedTimestamp;
                    break;
                case ConflictResolutionStrategy::UseOriginal:
                    return a->revision < b->revision;
            }
            return a->revision > b->revision;  // equal: the later commit
        };
        const Version* winner = leaves.front();
        for (const Version* v : leaves)
            if (better(v, winner)) winner = v;
        if (leaves.size() > 1) {
            Log::Debug("Saved games: resolved a conflict of " + std::to_string(leaves.size()) +
                       " versions of " + name + " to revision " + std::to_string(winner->revision));
            for (const Version* v : leaves) {
                std::error_code ec;
                if (v != winner) fs::remove(v->path, ec);
            }
        }
        // Without a stored version this is skipped and the revision stays 0, which marks a new
        // game for ReadBinaryData and becomes the base of its first commit.
        meta = winner->meta;
    }
    meta.isOpen = true;
    // The handle belongs to this open and not to the version: opening the same revision twice
    // gives two handles, and each can be committed once. Two such commits share a base and so
    // become a conflict.
    meta.openId = nextOpen_++;
    open_.insert(meta.openId);
    answer(SavedGameRequestStatus::Success, meta);
}

void LocalSavedGames::ReadBinaryData(const SavedGameMetadata& game, ReadDone done) {
    auto answer = [this, &done](SavedGameRequestStatus s, std::vector<uint8_t> bytes) {
        queue_.Post(delay_, [done = std::move(done), s, bytes = std::move(bytes)] {
            if (done) done(s, bytes);
        });
    };
    if (!account_.IsAuthenticated()) return answer(SavedGameRequestStatus::AuthenticationError, {});
    // The handle is only looked up here, not used up, so an opened game can be read repeatedly and
    // still be committed.
    if (!game.isOpen || !open_.count(game.openId) || !ValidGameName(game.filename))
        return answer(SavedGameRequestStatus::BadInputError, {});
    // A new game has no file yet; it reads as empty data with success.
    if (game.revision == 0) return answer(SavedGameRequestStatus::Success, {});
    auto file = localfiles::ReadCapped(VersionPath(PlayerFolder(), game.filename, game.revision),
                                       kMaxDataBytes + kHeaderCap);
    uint64_t base = 0;
    SavedGameMetadata m;
    size_t start = 0;
    if (!file || !DecodeHeader(*file, base, m, start))
        return answer(SavedGameRequestStatus::InternalError, {});
    answer(SavedGameRequestStatus::Success,
           std::vector<uint8_t>(file->begin() + start, file->end()));
}

void LocalSavedGames::CommitUpdate(const SavedGameMetadata& game,
                                   const SavedGameMetadataUpdate& update,
                                   const std::vector<uint8_t>& data, CommitDone done) {
    auto answer = [this, &done](SavedGameRequestStatus s, SavedGameMetadata m) {
        queue_.Post(delay_, [done = std::move(done), s, m] {
            if (done) done(s, m);
        });
    };
    if (!account_.IsAuthenticated()) return answer(SavedGameRequestStatus::AuthenticationError, {});
    // Erasing the handle is both the check and the closing, so a second commit with the same
    // metadata is refused. It comes before the name and size tests, so a commit refused for too
    // much data has closed the game too.
    if (!game.isOpen || !open_.erase(game.openId) || !ValidGameName(game.filename) ||
        data.size() > kMaxDataBytes)
        return answer(SavedGameRequestStatus::BadInputError, {});
    const std::string folder = PlayerFolder();
    if (!localfiles::EnsureFolder(folder)) return answer(SavedGameRequestStatus::InternalError, {});

    // Numbering starts at 1, which leaves 0 free to mean no version. With 3 and 5 stored the next
    // is 6.
    uint64_t next = 1;
    for (const Version& v : Versions(game.filename)) next = std::max(next, v.revision + 1);
    const int64_t modified = NowMillis();
    // Encoded once before the loop: the bytes hold the base but not the new revision, so they suit
    // whichever number is finally taken.
    const std::vector<uint8_t> file = EncodeVersion(game.revision, update, modified, data);
    // If another writer takes the number first, CreateAtomic reports that it exists and the next
    // one is tried. Other failures end the commit at once.
    for (int attempt = 0; attempt < 1000; ++attempt, ++next) {
        bool exists = false;
        std::string error;
        if (localfiles::CreateAtomic(VersionPath(folder, game.filename, next), file, &exists,
                                     &error)) {
            // Versions older than the one this commit was made from are superseded twice
            // over; conflicting heads among them were resolved by the open before it.
            const std::vector<Version> all = Versions(game.filename);
            const std::vector<const Version*> heads = HeadsOf(all);
            for (const Version& v : all) {
                const bool head = std::find(heads.begin(), heads.end(), &v) != heads.end();
                std::error_code ec;
                // When revision 3 was opened and 4 is now written, 2 is removed and 3 stays. Heads
                // are spared even when older, since they may hold another writer's unmerged state.
                if (v.revision < game.revision && !head) fs::remove(v.path, ec);
            }
            // The returned metadata has no open handle, so the game must be opened again before
            // another read or commit.
            SavedGameMetadata m;
            m.filename = game.filename;
            m.description = update.description;
            m.totalTimePlayed = update.playedTime;
            m.lastModifiedTimestamp = modified;
            m.revision = next;
            return answer(SavedGameRequestStatus::Success, m);
        }
        if (!exists) {
            Log::Warning("Saved games: commit of " + game.filename + " failed: " + error);
            return answer(SavedGameRequestStatus::InternalError, {});
        }
    }
    answer(SavedGameRequestStatus::InternalError, {});
}

}  // namespace vm
