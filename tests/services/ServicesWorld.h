#pragma once
// A headless scene with the save store, wallet and career record, the game-services
// controller and the test doubles of the outside clients.
#include <memory>
#include <string>

#include "platform/core/Scene.h"
#include "platform/services/Services.h"
#include "progress/SaveDataController.h"
#include "progress/SaveFixtures.h"
#include "progress/ShopController.h"
#include "scene/Builders.h"
#include "services/StoreServicesManager.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

namespace vm::test {

// Every identifier setting gets a readable value: "distance_20000", "score_1000", ...
inline void SetIds(StoreServicesManager& m) {
    m.LEADERBOARD_TOTAL_DISTANCE_ID = "board_distance";
    m.LEADERBOARD_BEST_SCORE_ID = "board_score";
    for (const auto& t : StoreServicesManager::DistanceAchievements())
        m.*t.id = "distance_" + std::to_string(t.requiredScore);
    for (const auto& t : StoreServicesManager::ScoreAchievements())
        m.*t.id = "score_" + std::to_string(t.requiredScore);
    m.ACHIEVEMENT_ROCKET_PURCHASED_ID = "rocket";
}

struct ServicesWorld {
    TempDir dir;
    FakeServices fake;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    SceneContext* ctx = nullptr;
    StoreServicesManager* manager = nullptr;

    // `signedIn`: whether the player already is (no sign-in answers are then pending).
    explicit ServicesWorld(bool signedIn = true) {
        ctx = scene->EmplaceSystem<SceneContext>();
        for (const auto& r : FiveRockets()) {
            RocketTemplate t;
            t.data = r;
            ctx->rockets.push_back(std::move(t));
        }
        BuildProgress(*scene, *ctx);
        fake.games.signedIn = signedIn;
        manager = AddManager();
        scene->Frame(1.f / 60.f);  // the store loads
        // Signed in already: the start-up sign-in and its read of the (empty) cloud game
        // are over before the test begins.
        if (signedIn) fake.DeliverAll();
    }
    StoreServicesManager* AddManager() {
        SceneObject* o = scene->CreateObject("StoreServicesManager");
        o->SetActive(false);
        auto* m = o->AddComponent<StoreServicesManager>();
        SetIds(*m);
        o->SetActive(true);
        return m;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame(1.f / 60.f);
    }
    SaveDataController& store() { return *SaveDataController::Instance.Get(); }
    ShopController& shop() { return *ShopController::Instance.Get(); }
};

}  // namespace vm::test
