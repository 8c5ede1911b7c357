/*
 * Creates the local services around one shared queue, installs them for the lifetime of the object
 * and drives them from PollInput. The game services come before the saved games, which keep a
 * reference to them to learn who is signed in.
 */
#include "LocalServices.h"

#include "../core/Time.h"
#include "../input/Input.h"
#include "LocalFiles.h"

namespace vm {

// Matches exactly, including case: "slow" is accepted, "Slow" gives nothing.
std::optional<ServicesMode> ParseServicesMode(const std::string& name) {
    if (name == "default") return ServicesMode::Default;
    if (name == "offline") return ServicesMode::Offline;
    if (name == "slow") return ServicesMode::Slow;
    if (name == "noads") return ServicesMode::NoAds;
    return std::nullopt;
}

const char* ServicesModeName(ServicesMode mode) {
    switch (mode) {
        case ServicesMode::Default:
            return "default";
        case ServicesMode::Offline:
            return "offline";
        case ServicesMode::Slow:
            return "slow";
        case ServicesMode::NoAds:
            return "noads";
    }
    return "default";
}

LocalServices::LocalServices(const std::string& dataDir, const std::string& cloudDir,
                             ServicesMode mode)
    : mode_(mode) {
    const float delay = mode == ServicesMode::Slow ? kSlowDelay : 0.f;
    std::string folder = dataDir;
    // "data" and "data/" both lead to "data/services"; an empty folder gives the relative
    // "services".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += kFolder;
    localfiles::EnsureFolder(folder);
    games_ = std::make_unique<LocalGameServices>(folder, mode, queue_, delay);
    saved_ = std::make_unique<LocalSavedGames>(cloudDir.empty() ? folder + "/cloud" : cloudDir,
                                               *games_, queue_, delay);
    ads_ = std::make_unique<LocalAds>(mode, queue_, delay);
    system_ = std::make_unique<DesktopSystemBridge>();
    Services::Install(games_.get(), saved_.get(), ads_.get(), system_.get());
    current_ = this;
}

LocalServices::~LocalServices() {
    // Uninstalls only its own services, so a newer instance that has already installed others is
    // left alone.
    if (Services::games() == games_.get()) Services::Uninstall();
    if (current_ == this) current_ = nullptr;
    // Cleared while the services still exist, because queued callbacks hold pointers to them.
    queue_.Clear();
}

void LocalServices::PollInput() {
    if (Input::BackPressed() && onBackKey && onBackKey()) Input::ConsumeKeyDown(Key::Escape);
    ads_->Tick(Time::unscaledDeltaTime);
    queue_.Pump(Time::time);
    // Last, so that changes made by this frame's callbacks are written in the same frame.
    games_->Flush();
}

}  // namespace vm
