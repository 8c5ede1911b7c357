#pragma once
// The game services as the rest of the game sees them: nine operations.
// StoreServicesManager registers itself; until one does (or once it is gone), Current()
// answers as for a signed-out player: reports are dropped, nothing is written to the cloud.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class IStoreServices {
  public:
    virtual ~IStoreServices() = default;
    virtual void SignIn() = 0;
    virtual void SignOut() = 0;
    virtual bool IsAuthenticated() = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void ReportDistanceTravelled(int32_t distance) = 0;
    virtual void ReportBestScore(int32_t score) = 0;
    virtual void ReportRocketPurchased() = 0;
    virtual void WriteCloudData() = 0;

    // The registered service component, or the signed-out answer when there is none.
    // `implementation` must derive from IStoreServices.
    static IStoreServices& Current();
    static void Register(Component* implementation);
    static void Unregister(Component* implementation);
    static bool registered() { return registered_.Get() != nullptr; }

  private:
    static inline Ref<Component> registered_;
};

}  // namespace vm
