#include "SaveDataController.h"

#include "ProgressController.h"
#include "ShopController.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "nrbf/Nrbf.h"
#include "platform/storage/Storage.h"
#include "services/IStoreServices.h"

namespace vm {

// Marks the frames of the scene, so that writes asked for during one are made once, at
// its end, after every part has changed the record.
class SaveDataController::FrameEnd : public SceneSystem {
  public:
    explicit FrameEnd(SaveDataController* store) : store_(store) {}
    void PollInput() override { inFrame = true; }
    void EndFrame() override {
        inFrame = false;
        if (auto* s = store_.Get()) s->FlushPendingWrite();
    }
    bool inFrame = false;

  private:
    Ref<SaveDataController> store_;
};

void SaveDataController::Awake() {
    if (Instance && Instance.Get() != this) {
        scene().Destroy(this);
        return;
    }
    Instance = Ref<SaveDataController>(this);
    frameEnd_ = scene().EmplaceSystem<FrameEnd>(this);
}

void SaveDataController::OnDestroy() {
    // A write asked for in the last frame still reaches the file.
    FlushPendingWrite();
    if (Instance.Get() == this) Instance.Reset();
}

std::shared_ptr<GameData> SaveDataController::DefaultGameData() {
    return std::make_shared<GameData>();
}

void SaveDataController::Alert(std::string_view text) {
    Log::Warning("alert: " + std::string(text));
    if (showAlert) showAlert(text);
}

void SaveDataController::BlockSaving(const std::string& why) {
    savingBlocked_ = true;
    Log::Error(why + "; progress is not saved while the program runs, and the file is kept");
    Alert(kNotLoadedAlert);
}

void SaveDataController::ReadGameData() {
    if (Storage::Exists(savePath)) {
        ReadOutcome outcome = ReadOutcome::Missing;
        if (auto f = ReadData(savePath, SaveKind::GameData, &outcome)) {
            data = std::make_shared<GameData>(std::move(f->game));
            Complete(*data);
            return;
        }
        if (outcome == ReadOutcome::Unreadable) {
            // Not known to be bad: an intact save behind a passing error must survive.
            data = DefaultGameData();
            IntializeRocketsDataFirstTime();
            BlockSaving("Save file " + Storage::PathOf(savePath) + " cannot be read");
            return;
        }
        if (outcome == ReadOutcome::Malformed) {
            // Keep the malformed file for recovery instead of overwriting it later.
            const std::string moved = Storage::MoveAside(savePath, ".bad");
            Log::Error("Save file " + Storage::PathOf(savePath) + " is not a save; moved to " +
                       (moved.empty() ? std::string("(could not move)") : moved) +
                       ", starting from a new record");
            data = DefaultGameData();
            IntializeRocketsDataFirstTime();
            if (moved.empty())
                BlockSaving("Save file " + Storage::PathOf(savePath) + " could not be moved aside");
            return;
        }
        // Gone between the two looks (a dangling link): a first start.
    }
    data = DefaultGameData();
    if (IfOldFileExists()) {
        ReadOlderLayout();
        return;
    }
    IntializeRocketsDataFirstTime();
}

void SaveDataController::ReadOlderLayout() {
    struct Part {
        std::string_view path;
        SaveKind kind;
        std::optional<SaveFile> file;
        ReadOutcome outcome = ReadOutcome::Missing;
    } parts[] = {{oldProgressPath, SaveKind::ProgressData, {}},
                 {oldRocketsPath, SaveKind::RocketList, {}},
                 {oldShopPath, SaveKind::ShopData, {}}};
    for (Part& p : parts) p.file = ReadData(p.path, p.kind, &p.outcome);
    for (const Part& p : parts) {
        if (p.outcome == ReadOutcome::Unreadable) {
            // Moving the rest over would lose this part for good: wait for a start that can
            // read it.
            IntializeRocketsDataFirstTime();
            BlockSaving("Older save file " + Storage::PathOf(p.path) + " cannot be read");
            return;
        }
    }
    // Each readable file gives its part; a malformed one is kept aside and its part starts
    // new (the rocket list from the templates).
    for (const Part& p : parts) {
        if (p.outcome != ReadOutcome::Malformed) continue;
        const std::string moved = Storage::MoveAside(p.path, ".bad");
        Log::Error("Older save file " + Storage::PathOf(p.path) + " is not a save; moved to " +
                   (moved.empty() ? std::string("(could not move)") : moved) +
                   ", its part starts new");
    }
    if (parts[0].file) data->progressData = parts[0].file->game.progressData;
    if (parts[1].file)
        data->rocketsData = parts[1].file->game.rocketsData;
    else
        IntializeRocketsDataFirstTime();
    if (parts[2].file) data->shopData = parts[2].file->game.shopData;
    Complete(*data);
    // The older files go only once their content is safely in the current file.
    if (WriteNow()) {
        // Only the files that gave their part; a malformed one stays where it was put.
        for (std::string_view path : {oldRocketsPath, oldShopPath, oldProgressPath})
            for (const Part& p : parts)
                if (p.path == path && p.file) Storage::Delete(path);
    } else {
        Log::Error("Older save files are kept because the current save could not be written");
    }
}

bool SaveDataController::WriteGameData() {
    if (frameEnd_ && frameEnd_->inFrame) {
        writePending_ = true;
        return true;
    }
    return WriteNow();
}

void SaveDataController::FlushPendingWrite() {
    if (!writePending_) return;
    writePending_ = false;
    WriteNow();
}

bool SaveDataController::WriteNow() {
    writePending_ = false;
    if (savingBlocked_) {
        // Neither the file nor the cloud copy may be replaced by a record that does not
        // hold the player's progress.
        lastWriteFailed = true;
        Log::Warning("Progress not saved: " + Storage::PathOf(savePath) +
                     " could not be read at start-up and is kept as it is");
        return false;
    }
    IStoreServices::Current().WriteCloudData();
    if (!data) {
        data = DefaultGameData();
        IntializeRocketsDataFirstTime();
    }
    lastWriteFailed = !WriteData(*data, savePath);
    if (lastWriteFailed && !failureShown_) {
        failureShown_ = true;
        Alert(kNotSavedAlert);
    }
    return !lastWriteFailed;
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
        Log::Error("Could not write " + Storage::PathOf(path) + ": " + error +
                   " (the previous file is kept)");
        return false;
    }
    return true;
}

std::optional<SaveFile> SaveDataController::ReadData(std::string_view path, SaveKind kind,
                                                     ReadOutcome* outcome) {
    auto set = [&](ReadOutcome o) {
        if (outcome) *outcome = o;
    };
    const std::string full = Storage::PathOf(path);
    // One byte past the reader's limit is enough for it to refuse the stream.
    ReadResult file = Storage::ReadCapped(path, nrbf::Limits{}.maxBytes);
    switch (file.status) {
        case ReadStatus::Ok: break;
        case ReadStatus::Missing:
            set(ReadOutcome::Missing);
            return std::nullopt;
        case ReadStatus::Unreadable:
            Log::Error("Could not read " + full + ": " + file.error);
            set(ReadOutcome::Unreadable);
            return std::nullopt;
        case ReadStatus::TooLarge:
            Log::Error(full + ": not a save: " + file.error);
            set(ReadOutcome::Malformed);
            return std::nullopt;
    }
    set(ReadOutcome::Malformed);
    SaveResult r = DecodeSave(file.bytes);
    if (!r.ok()) {
        Log::Error(full + ": " + r.error.ToString());
        return std::nullopt;
    }
    if (r.value->kind != kind) {
        Log::Error(full + ": not a save: holds " + SaveKindName(r.value->kind) + ", expected " +
                   SaveKindName(kind));
        return std::nullopt;
    }
    set(ReadOutcome::Loaded);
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
