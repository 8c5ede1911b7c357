/*
 * Keeps track of the one component that provides the game services and hands it out as an
 * interface. Without one, callers get a shared object whose operations do nothing beyond a log
 * line, so they need no null check.
 */
#include "IStoreServices.h"

#include "platform/core/Log.h"

namespace vm {

namespace {
// No game services in the scene: the player counts as signed out.
class SignedOut final : public IStoreServices {
  public:
    void SignIn() override {}
    void SignOut() override {}
    bool IsAuthenticated() override { return false; }
    void ShowAchievementsUI() override {}
    void ShowLeaderboardUI() override {}
    void ReportDistanceTravelled(int32_t) override {}
    void ReportBestScore(int32_t) override {}
    void ReportRocketPurchased() override {}
    void WriteCloudData() override { Log::Debug("Authentication is Reuqired for Writing..."); }
};
}  // namespace

IStoreServices& IStoreServices::Current() {
    // Component does not derive from IStoreServices, so reaching the interface takes a
    // dynamic_cast across the object's bases.
    if (auto* c = registered_.Get())
        if (auto* s = dynamic_cast<IStoreServices*>(c)) return *s;
    static SignedOut none;
    return none;
}

void IStoreServices::Register(Component* implementation) {
    registered_ = Ref<Component>(implementation);
}

void IStoreServices::Unregister(Component* implementation) {
    // A component that is not the registered one leaves the registration alone.
    if (registered_.Get() == implementation) registered_.Reset();
}

}  // namespace vm
