#pragma once
// The platform's saved games: named blobs with metadata, opened (resolving conflicts
// between versions stored by different devices), read, and committed. Every callback
// arrives on the main thread, never from inside the call that started the request.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vm {

enum class SavedGameRequestStatus : int32_t {
    Success = 1,
    TimeoutError = -1,
    InternalError = -2,
    AuthenticationError = -3,
    BadInputError = -4,
};
// The status's name as the client spells it ("Success", "TimeoutError", ...).
const char* SavedGameRequestStatusName(SavedGameRequestStatus status);

enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };
enum class ConflictResolutionStrategy { UseLongestPlaytime, UseMostRecentlySaved, UseOriginal };

struct SavedGameMetadata {
    std::string filename;
    std::string description;
    std::chrono::milliseconds totalTimePlayed{0};
    int64_t lastModifiedTimestamp = 0;  // milliseconds since the epoch; 0 for a new game
    bool isOpen = false;
    // The client's own handle of this opened version.
    uint64_t revision = 0;
    uint64_t openId = 0;
};

struct SavedGameMetadataUpdate {
    std::chrono::milliseconds playedTime{0};
    std::string description;
};

class SavedGamesClient {
  public:
    using OpenDone = std::function<void(SavedGameRequestStatus, const SavedGameMetadata&)>;
    using ReadDone = std::function<void(SavedGameRequestStatus, const std::vector<uint8_t>&)>;
    using CommitDone = std::function<void(SavedGameRequestStatus, const SavedGameMetadata&)>;
    virtual ~SavedGamesClient() = default;

    // Opens (or creates, empty) the saved game `name`; of several conflicting stored
    // versions the strategy keeps one.
    virtual void OpenWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                                     ConflictResolutionStrategy strategy,
                                                     OpenDone done) = 0;
    virtual void ReadBinaryData(const SavedGameMetadata& game, ReadDone done) = 0;
    // Stores `data` as the new content of an opened game, with the update's played time
    // and description; the game is closed afterwards.
    virtual void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                              const std::vector<uint8_t>& data, CommitDone done) = 0;
};

}  // namespace vm
