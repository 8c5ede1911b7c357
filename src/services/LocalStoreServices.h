#pragma once
// Stand-in for the game services while none is connected: never signed in, so reports
// are dropped and the cloud copy is not written, as they are for a signed-out player.
#include "IStoreServices.h"

namespace vm {

class LocalStoreServices final : public IStoreServices {
  public:
    void SignIn() override;
    void SignOut() override {}
    bool IsAuthenticated() override { return false; }
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    void ReportDistanceTravelled(int32_t) override {}
    void ReportBestScore(int32_t) override {}
    void ReportRocketPurchased() override {}
    void WriteCloudData() override;
};

}  // namespace vm
