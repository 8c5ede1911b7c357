#include "SaveDataController.h"

#include "ProgressController.h"
#include "ShopController.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/storage/Storage.h"
#include "services/IStoreServices.h"

namespace vm {

void SaveDataController::Awake() {
    if (Instance && Instance.Get() != this) {
        scene().Destroy(this);
        return;
    }
    Instance = Ref<SaveDataController>(this);
}

void SaveDataController::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

std::shared_ptr<GameData> SaveDataController::DefaultGameData() {
    return std::make_shared<GameData>();
}

void SaveDataController::ReadGameData() {
    if (Storage::Exists(savePath)) {
        if (auto f = ReadData(savePath, SaveKind::GameData)) {
            data = std::make_shared<GameData>(std::move(f->game));
            Complete(*data);
            return;
        }
        // Keep the unreadable file for recovery instead of overwriting it later.
        const std::string moved = Storage::MoveAside(savePath, ".bad");
        Log::Error("Save file " + std::string(savePath) + " cannot be read; moved to " +
                   (moved.empty() ? std::string("(could not move)") : moved) +
                   ", starting from a new record");
        data = DefaultGameData();
        IntializeRocketsDataFirstTime();
        return;
    }
    data = DefaultGameData();
    if (IfOldFileExists()) {
        auto progress = ReadData(oldProgressPath, SaveKind::ProgressData);
        auto rockets = ReadData(oldRocketsPath, SaveKind::RocketList);
        auto shop = ReadData(oldShopPath, SaveKind::ShopData);
        if (!progress || !rockets || !shop) {
            Log::Error(
                "Older save files cannot all be read; they are kept, starting from a new record");
            IntializeRocketsDataFirstTime();
            return;
        }
        data->progressData = progress->game.progressData;
        data->rocketsData = rockets->game.rocketsData;
        data->shopData = shop->game.shopData;
        Complete(*data);
        // The older files go only once their content is safely in the current file.
        if (WriteGameData()) {
            Storage::Delete(oldRocketsPath);
            Storage::Delete(oldShopPath);
            Storage::Delete(oldProgressPath);
        } else {
            Log::Error("Older save files are kept because the current save could not be written");
        }
        return;
    }
    IntializeRocketsDataFirstTime();
}

bool SaveDataController::WriteGameData() {
    IStoreServices::Current().WriteCloudData();
    if (!data) {
        data = DefaultGameData();
        IntializeRocketsDataFirstTime();
    }
    return WriteData(*data, savePath);
}

void SaveDataController::IntializeRocketsDataFirstTime() {
    if (!data) return;
    auto* shop = ShopController::Instance.Get();
    if (!shop || !shop->rockets) return;
    for (const RocketTemplate& t : *shop->rockets) data->rocketsData->Add(RocketSaveData(t.data));
}

void SaveDataController::Complete(GameData& g) {
    if (!g.rocketsData) {
        Log::Warning("Save has no rocket list; using the rockets' defaults");
        g.rocketsData = std::make_shared<RocketList>();
    }
    if (!g.shopData) {
        Log::Warning("Save has no wallet; using an empty one");
        g.shopData = std::make_shared<ShopData>();
    }
    if (!g.progressData) {
        Log::Warning("Save has no career record; using a new one");
        g.progressData = std::make_shared<ProgressData>();
    }
    auto* shop = ShopController::Instance.Get();
    if (!shop || !shop->rockets) return;
    const auto& templates = *shop->rockets;
    for (size_t i = g.rocketsData->size(); i < templates.size(); ++i)
        g.rocketsData->Add(RocketSaveData(templates[i].data));
}

void SaveDataController::ResetProgressData() {
    if (!data) {
        data = DefaultGameData();
        IntializeRocketsDataFirstTime();
    }
    data->progressData = std::make_shared<ProgressData>();
    WriteGameData();
}

void SaveDataController::CloudReadSuccessful(std::span<const uint8_t> dataByte) {
    std::shared_ptr<GameData> cloud = ByteArrayToGameData(dataByte);
    if (!cloud) return;
    Complete(*cloud);
    data = data ? CompareGameData(data, cloud) : cloud;
    RefreshReaders();
}

void SaveDataController::RefreshReaders() {
    // The career screen shows the wallet's rocket count and picture, so the wallet takes
    // the new parts first; its announcement still follows the career screen's refresh.
    auto* shop = ShopController::Instance.Get();
    if (shop) {
        shop->rocketsData = data->rocketsData;
        shop->shopData = data->shopData;
    }
    if (auto* p = ProgressController::Instance.Get()) p->Start();
    if (shop) shop->Start();
}

std::shared_ptr<GameData> SaveDataController::CompareGameData(std::shared_ptr<GameData> g1,
                                                              std::shared_ptr<GameData> g2) {
    return g1->progressData->gamesPlayed > g2->progressData->gamesPlayed ? g1 : g2;
}

bool SaveDataController::WriteData(const GameData& obj, std::string_view path) {
    std::string error;
    if (!Storage::Write(path, EncodeGameData(obj), &error)) {
        Log::Error("Could not write " + std::string(path) + ": " + error +
                   " (the previous file is kept)");
        return false;
    }
    return true;
}

std::optional<SaveFile> SaveDataController::ReadData(std::string_view path, SaveKind kind) {
    std::string error;
    auto bytes = Storage::Read(path, &error);
    if (!bytes) {
        Log::Error("Could not read " + std::string(path) + ": " + error);
        return std::nullopt;
    }
    SaveResult r = DecodeSave(*bytes);
    if (!r.ok()) {
        Log::Error(std::string(path) + ": " + r.error.ToString());
        return std::nullopt;
    }
    if (r.value->kind != kind) {
        Log::Error(std::string(path) + ": not a save: holds " + SaveKindName(r.value->kind) +
                   ", expected " + SaveKindName(kind));
        return std::nullopt;
    }
    return std::move(r.value);
}

bool SaveDataController::IfOldFileExists() const {
    return Storage::Exists(oldRocketsPath) && Storage::Exists(oldShopPath) &&
           Storage::Exists(oldProgressPath);
}

std::vector<uint8_t> SaveDataController::GameDataToByteArray() const {
    return data ? EncodeGameData(*data) : std::vector<uint8_t>{};
}

std::shared_ptr<GameData> SaveDataController::ByteArrayToGameData(
    std::span<const uint8_t> dataByte) {
    SaveResult r = DecodeSave(dataByte);
    if (!r.ok()) {
        Log::Warning("Cloud save: " + r.error.ToString());
        return nullptr;
    }
    if (r.value->kind != SaveKind::GameData) {
        Log::Warning(std::string("Cloud save: not a save: holds ") + SaveKindName(r.value->kind));
        return nullptr;
    }
    return std::make_shared<GameData>(std::move(r.value->game));
}

}  // namespace vm
