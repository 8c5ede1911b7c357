#pragma once
// The desktop's services, owned by the scene as a system: the local game services, saved
// games, rewarded videos and the system bridge, installed for the game while the scene
// lives. Their callbacks are delivered at the start of each frame, on the main thread.
#include <functional>
#include <memory>
#include <string>

#include "../core/Scene.h"
#include "DesktopSystemBridge.h"
#include "LocalAds.h"
#include "LocalGameServices.h"
#include "LocalSavedGames.h"
#include "ServiceQueue.h"
#include "Services.h"

namespace vm {

class LocalServices final : public SceneSystem {
  public:
    // Seconds every callback waits in slow mode.
    static constexpr float kSlowDelay = 3.f;
    static constexpr const char* kFolder = "services";

    // `dataDir`: the data folder (the profile goes into its "services" folder);
    // `cloudDir`: the saved games folder, empty for one inside that folder.
    LocalServices(const std::string& dataDir, const std::string& cloudDir, ServicesMode mode);
    ~LocalServices() override;

    void PollInput() override;

    LocalGameServices& games() { return *games_; }
    LocalSavedGames& savedGames() { return *saved_; }
    LocalAds& ads() { return *ads_; }
    DesktopSystemBridge& system() { return *system_; }
    ServiceQueue& queue() { return queue_; }
    ServicesMode mode() const { return mode_; }

    // Asked when the back key went down; true when the services' own screens took it (the
    // press is then consumed before the game sees it).
    std::function<bool()> onBackKey;

    // The one installed by the running scene, if any.
    static LocalServices* Current() { return current_; }

  private:
    ServicesMode mode_;
    ServiceQueue queue_;
    std::unique_ptr<LocalGameServices> games_;
    std::unique_ptr<LocalSavedGames> saved_;
    std::unique_ptr<LocalAds> ads_;
    std::unique_ptr<DesktopSystemBridge> system_;
    static inline LocalServices* current_ = nullptr;
};

}  // namespace vm
