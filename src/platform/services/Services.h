#pragma once
// Where the game finds the outside clients. The desktop build installs its local
// implementations (LocalServices); tests install scriptable ones. Absent clients read as
// null: callers then behave as for a signed-out player without ads.
#include <optional>
#include <string>

namespace vm {

class GameServicesClient;
class SavedGamesClient;
class AdsClient;
class SystemBridge;

// How the local services behave (--services): all working, never signed in and no ads,
// every callback late, or no video ever loading.
enum class ServicesMode { Default, Offline, Slow, NoAds };
std::optional<ServicesMode> ParseServicesMode(const std::string& name);
const char* ServicesModeName(ServicesMode mode);

class Services {
  public:
    static GameServicesClient* games() { return games_; }
    static SavedGamesClient* savedGames() { return saved_; }
    static AdsClient* ads() { return ads_; }
    static SystemBridge* system() { return system_; }
    static bool installed() { return games_ || saved_ || ads_ || system_; }

    // The clients stay owned by the caller, which uninstalls them before they go.
    static void Install(GameServicesClient* games, SavedGamesClient* saved, AdsClient* ads,
                        SystemBridge* system) {
        games_ = games;
        saved_ = saved;
        ads_ = ads;
        system_ = system;
    }
    static void Uninstall() { Install(nullptr, nullptr, nullptr, nullptr); }

  private:
    static inline GameServicesClient* games_ = nullptr;
    static inline SavedGamesClient* saved_ = nullptr;
    static inline AdsClient* ads_ = nullptr;
    static inline SystemBridge* system_ = nullptr;
};

}  // namespace vm
