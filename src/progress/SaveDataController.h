#pragma once
// The single owner of the player's persistent state: loads the save at start-up (moving
// the older three-file layout over), writes it whenever another part asks, turns it into
// bytes and back for the cloud copy, and picks the winner when a cloud copy arrives.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "GameData.h"
#include "SaveCodec.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class SaveDataController : public Component {
  public:
    static inline Ref<SaveDataController> Instance;

    static constexpr std::string_view savePath = "/gamedata.dat";
    static constexpr std::string_view oldRocketsPath = "/RocketSaveData.dat";
    static constexpr std::string_view oldShopPath = "/ShopSaveData.dat";
    static constexpr std::string_view oldProgressPath = "/progress.dat";

    // What the player is told when progress cannot be loaded or saved.
    static constexpr std::string_view kNotLoadedAlert = "Progress Not Loaded: Not Saving";
    static constexpr std::string_view kNotSavedAlert = "Progress Not Saved";

    // How a read of a save file ended.
    enum class ReadOutcome {
        Loaded,
        Missing,
        Unreadable,  // could not be read: left alone, never treated as malformed
        Malformed,   // read whole and not a record of the expected kind (or too large)
    };

    std::shared_ptr<GameData> data;  // none until loading
    // Shows an alert box with this text (set by the scene; logged when unset).
    std::function<void(std::string_view)> showAlert;

    // Whether the last write that reached the disk failed (or was refused), for the exit
    // status of headless runs; for the whole program, across scenes.
    static inline bool lastWriteFailed = false;

    void Awake() override;
    void Start() override { ReadGameData(); }
    void OnDestroy() override;

    void ReadGameData();
    // Asks for the save to be written. Requests made while a frame runs are coalesced into
    // one write at the end of that frame (so a run's end reaches the file whole, in one
    // atomic write); outside a frame the write happens at once. False when a write made now
    // failed (logged, alert once); the previous file is kept.
    bool WriteGameData();
    // Writes a coalesced request now, if one is waiting.
    void FlushPendingWrite();
    bool writePending() const { return writePending_; }
    // True while the file on disk could not be read: nothing is written over it.
    bool savingBlocked() const { return savingBlocked_; }
    void IntializeRocketsDataFirstTime();
    void ResetProgressData();

    std::shared_ptr<ProgressData> GetProgressData() const {
        return data ? data->progressData : nullptr;
    }
    std::shared_ptr<ShopData> GetShopData() const { return data ? data->shopData : nullptr; }
    std::shared_ptr<RocketList> GetRocketSaveDatas() const {
        return data ? data->rocketsData : nullptr;
    }

    void CloudReadSuccessful(std::span<const uint8_t> dataByte);
    void CloudWriteSuccessful() {}
    static std::shared_ptr<GameData> CompareGameData(std::shared_ptr<GameData> g1,
                                                     std::shared_ptr<GameData> g2);

    static bool WriteData(const GameData& obj, std::string_view path);
    // The root of the stream in `path` as the record of `kind`, or none (logged). Reads
    // no more than the stream reader accepts.
    static std::optional<SaveFile> ReadData(std::string_view path, SaveKind kind,
                                            ReadOutcome* outcome = nullptr);
    bool IfOldFileExists() const;
    std::vector<uint8_t> GameDataToByteArray() const;
    static std::shared_ptr<GameData> ByteArrayToGameData(std::span<const uint8_t> dataByte);

  private:
    class FrameEnd;
    // The cloud request and the file write of one WriteGameData, done now.
    bool WriteNow();
    void ReadOlderLayout();
    void BlockSaving(const std::string& why);
    void Alert(std::string_view text);
    std::shared_ptr<GameData> DefaultGameData();
    // Makes a loaded record whole: absent parts become defaults and rockets that the game
    // has gained since the record was written are appended from their templates.
    void Complete(GameData& g);
    void RefreshReaders();

    FrameEnd* frameEnd_ = nullptr;
    bool writePending_ = false;
    bool savingBlocked_ = false;
    bool failureShown_ = false;  // once per program run (one store a program)
};

}  // namespace vm
