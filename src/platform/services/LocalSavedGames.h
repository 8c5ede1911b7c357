#pragma once
// Saved games kept in a folder: one folder per player (the signed-in player's name), one
// file per stored version of a game holding its metadata and its bytes. Point two
// installations at one folder and they share a "cloud" as two phones share an account.
//
// A commit is a new version file, created atomically under a name no other writer can
// take. It names the version it was opened from; two versions made from the same one (two
// devices, or two writes in flight) are a conflict, which the next open resolves by its
// strategy, removing the losers. Superseded versions are removed one commit later, so a
// read of a version opened just before a commit still finds it.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "GameServicesClient.h"
#include "SavedGamesClient.h"
#include "ServiceQueue.h"

namespace vm {

class LocalSavedGames final : public SavedGamesClient {
  public:
    static constexpr size_t kMaxDataBytes = 3 * 1024 * 1024;

    LocalSavedGames(std::string root, const GameServicesClient& account, ServiceQueue& queue,
                    float delay);

    void OpenWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                             ConflictResolutionStrategy strategy,
                                             OpenDone done) override;
    void ReadBinaryData(const SavedGameMetadata& game, ReadDone done) override;
    void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      const std::vector<uint8_t>& data, CommitDone done) override;

    // The signed-in player's folder (empty when signed out).
    std::string PlayerFolder() const;
    const std::string& root() const { return root_; }

    struct Version {
        uint64_t revision = 0;
        uint64_t base = 0;
        SavedGameMetadata meta;
        std::string path;
    };
    // The stored versions of `name` in the player's folder, oldest first.
    std::vector<Version> Versions(const std::string& name) const;
    // The versions no later one was made from: more than one is a conflict.
    std::vector<Version> Heads(const std::string& name) const;

  private:
    std::string VersionPath(const std::string& folder, const std::string& name,
                            uint64_t revision) const;

    std::string root_;
    const GameServicesClient& account_;
    ServiceQueue& queue_;
    float delay_;
    std::set<uint64_t> open_;
    uint64_t nextOpen_ = 1;
};

}  // namespace vm
