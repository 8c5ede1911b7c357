#pragma once
// The single owner of the player's persistent state: loads the save at start-up (moving
// the older three-file layout over), writes it whenever another part asks, turns it into
// bytes and back for the cloud copy, and picks the winner when a cloud copy arrives.
#include <cstdint>
#include <memory>
#include <span>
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

    std::shared_ptr<GameData> data;  // none until loading

    void Awake() override;
    void Start() override { ReadGameData(); }
    void OnDestroy() override;

    void ReadGameData();
    // Asks for the cloud write, then writes the save file; false (logged) when the file
    // could not be written, in which case the previous file is kept.
    bool WriteGameData();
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
    // The root of the stream in `path` as the record of `kind`, or none (logged).
    static std::optional<SaveFile> ReadData(std::string_view path, SaveKind kind);
    bool IfOldFileExists() const;
    std::vector<uint8_t> GameDataToByteArray() const;
    static std::shared_ptr<GameData> ByteArrayToGameData(std::span<const uint8_t> dataByte);

  private:
    std::shared_ptr<GameData> DefaultGameData();
    // Makes a loaded record whole: absent parts become defaults and rockets that the game
    // has gained since the record was written are appended from their templates.
    void Complete(GameData& g);
    void RefreshReaders();
};

}  // namespace vm
