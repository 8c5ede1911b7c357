#pragma once
// The game services as the rest of the game sees them: nine operations. The service
// component registers itself; until one does (and in the headless build), a local
// stand-in answers that nobody is signed in.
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

    // The registered service component, or the local stand-in when there is none (or it
    // is gone). `implementation` must derive from IStoreServices.
    static IStoreServices& Current();
    static void Register(Component* implementation);
    static void Unregister(Component* implementation);

  private:
    static inline Ref<Component> registered_;
};

}  // namespace vm
