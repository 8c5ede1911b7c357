#pragma once
// A headless scene with the progress objects built as the game builds them, over a fresh
// data folder, with game services that count what they are asked.
#include <memory>
#include <string>
#include <vector>

#include "SaveFixtures.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/storage/Storage.h"
#include "platform/ui/UI.h"
#include "progress/AuraUpdater.h"
#include "progress/ProgressController.h"
#include "progress/SaveCodec.h"
#include "progress/SaveDataController.h"
#include "progress/ShopController.h"
#include "scene/Builders.h"
#include "services/IStoreServices.h"
#include "support/TempDir.h"

namespace vm::test {

struct CountingServices : Component, IStoreServices {
    int cloudWrites = 0;
    std::vector<std::pair<std::string, int32_t>> reports;
    void Awake() override { IStoreServices::Register(this); }
    void OnDestroy() override { IStoreServices::Unregister(this); }
    void SignIn() override {}
    void SignOut() override {}
    bool IsAuthenticated() override { return true; }
    void ShowAchievementsUI() override {}
    void ShowLeaderboardUI() override {}
    void ReportDistanceTravelled(int32_t d) override { reports.emplace_back("distance", d); }
    void ReportBestScore(int32_t s) override { reports.emplace_back("bestScore", s); }
    void ReportRocketPurchased() override { reports.emplace_back("rocket", 0); }
    void WriteCloudData() override { ++cloudWrites; }
};

class ProgressWorld {
  public:
    TempDir dir;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    SceneContext* ctx = nullptr;
    CountingServices* services = nullptr;

    // Builds the objects; call Start() to run their start-up.
    explicit ProgressWorld(size_t rockets = 5) {
        services = scene->CreateObject("services")->AddComponent<CountingServices>();
        ctx = scene->EmplaceSystem<SceneContext>();
        auto all = FiveRockets();
        for (size_t i = 0; i < rockets; ++i) {
            RocketTemplate t;
            t.data = all[i % all.size()];
            t.sprite.uv = Rect{float(i), 0, 1, 1};  // tells the pictures apart
            ctx->rockets.push_back(std::move(t));
        }
        BuildProgress(*scene, *ctx);
    }
    void Start() { scene->Frame(1.f / 60.f); }

    SaveDataController& store() { return *SaveDataController::Instance.Get(); }
    ShopController& shop() { return *ShopController::Instance.Get(); }
    ProgressController& career() { return *ProgressController::Instance.Get(); }

    Text* NewText(const std::string& name) {
        return scene->CreateObject(name)->AddComponent<Text>();
    }
    std::optional<SaveFile> SavedFile() const {
        auto bytes = Storage::Read(SaveDataController::savePath);
        if (!bytes) return std::nullopt;
        auto r = DecodeSave(*bytes);
        if (!r.ok()) return std::nullopt;
        return r.value;
    }
    static void Put(std::string_view name, const std::vector<uint8_t>& bytes) {
        Storage::Write(name, bytes);
    }
};

// A stream whose root is one part of `g` (the older one-record files).
inline std::vector<uint8_t> OlderFile(const GameData& g, SaveKind kind) {
    auto bytes = EncodeGameData(g);
    // Encoded ids: the list 3, the shop 4, the career record 5 (all parts present).
    bytes[1] = kind == SaveKind::RocketList ? 3 : kind == SaveKind::ShopData ? 4 : 5;
    return bytes;
}

}  // namespace vm::test
