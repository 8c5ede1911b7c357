/*
 * Keeps sign-in state, best scores and achievement progress in memory and mirrors them to a JSON
 * profile. The constructor loads the profile; reports and sign-outs change the state and mark it
 * dirty, and Flush writes the file later. Answers go through the queue, so a caller's callback
 * does not run inside its own request. Both ways of signing in meet in SignInNow, and reports are
 * refused until a sign-in has been answered.
 */
#include "LocalGameServices.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "../core/Log.h"
#include "LocalFiles.h"

namespace vm {

namespace {
constexpr size_t kProfileCap = 1 << 20;
}

LocalGameServices::LocalGameServices(std::string folder, ServicesMode mode, ServiceQueue& queue,
                                     float delay)
    : folder_(std::move(folder)), mode_(mode), queue_(queue), delay_(delay) {
    player_ = localfiles::AccountName();
    // Restores scores, progress and the remembered sign-out. Being signed in is not stored, so a
    // new run starts signed out.
    Load();
}

void LocalGameServices::Initialise(bool enableSavedGames) {
    savedGames_ = enableSavedGames;
}

void LocalGameServices::Load() {
    auto bytes = localfiles::ReadCapped(folder_ + "/" + kProfileFile, kProfileCap);
    if (!bytes) return;
    // With exceptions turned off, broken text parses to a discarded value, which fails the object
    // check below and leaves the defaults in place.
    auto j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!j.is_object()) {
        Log::Warning("Game services: profile " + folder_ + "/" + kProfileFile +
                     " is not readable; starting a new one");
        return;
    }
    signedOut_ = j.value("signedOut", false);
    if (auto s = j.find("leaderboards"); s != j.end() && s->is_object())
        for (auto& [k, v] : s->items())
            if (v.is_number_integer()) scores_[k] = v.get<int64_t>();
    // Entries of the wrong type are skipped one by one, and progress is forced into 0 to 100: a
    // stored 250 loads as 100.
    if (auto a = j.find("achievements"); a != j.end() && a->is_object())
        for (auto& [k, v] : a->items())
            if (v.is_number()) achievements_[k] = std::clamp(v.get<double>(), 0.0, 100.0);
}

void LocalGameServices::Flush() {
    if (!dirty_) return;
    // Cleared before writing, so a failed write is logged once and not on each frame; the next
    // change marks the profile dirty again.
    dirty_ = false;
    nlohmann::json j;
    j["player"] = player_;
    j["signedOut"] = signedOut_;
    j["leaderboards"] = scores_;
    j["achievements"] = achievements_;
    std::string text = j.dump(2) + "\n";
    std::string error;
    if (!localfiles::EnsureFolder(folder_) ||
        !localfiles::WriteAtomic(folder_ + "/" + kProfileFile,
                                 std::vector<uint8_t>(text.begin(), text.end()), &error))
        Log::Warning("Game services: profile not saved in " + folder_ + ": " + error);
}

void LocalGameServices::Answer(Done done, bool ok) {
    if (done) queue_.Post(delay_, [done = std::move(done), ok] { done(ok); });
}

void LocalGameServices::SignInNow(Done done, bool silent) {
    // Offline nobody can sign in; after a sign-out only a sign-in the player asks for
    // signs in again.
    if (mode_ == ServicesMode::Offline || (silent && signedOut_)) {
        Answer(std::move(done), false);
        return;
    }
    if (!silent && !signedIn_ && onAskSignIn) {
        asking_.push_back(std::move(done));
        if (asking_.size() > 1) return;  // the screen is up already
        // The screen's answer is posted, not handled on the spot, so even a screen that answers at
        // once reaches Finish on a later pump.
        onAskSignIn(player_, [this](bool ok) { queue_.Post(delay_, [this, ok] { Finish(ok); }); });
        return;
    }
    queue_.Post(delay_, [this, done = std::move(done)] {
        MarkSignedIn();
        if (done) done(true);
    });
}

// The answer, not the request, signs the player in, as a real service would.
void LocalGameServices::MarkSignedIn() {
    signedIn_ = true;
    if (signedOut_) {
        signedOut_ = false;
        Save();
    }
}

void LocalGameServices::Finish(bool ok) {
    if (ok) MarkSignedIn();
    // The list is emptied before the callbacks run: one that asks to sign in again starts a new
    // list, and does not grow the vector being walked.
    std::vector<Done> waiting = std::move(asking_);
    asking_.clear();
    for (auto& d : waiting)
        if (d) d(ok);
}

void LocalGameServices::Authenticate(bool silent, Done done) {
    SignInNow(std::move(done), silent);
}

void LocalGameServices::AuthenticateLocalUser(Done done) {
    SignInNow(std::move(done), false);
}

void LocalGameServices::SignOut() {
    signedIn_ = false;
    signedOut_ = true;
    Save();
}

void LocalGameServices::ReportScore(const std::string& leaderboardId, int64_t score, Done done) {
    if (!signedIn_) return Answer(std::move(done), false);
    auto it = scores_.find(leaderboardId);
    // A first score is stored even when it is zero or negative; after that only a higher one
    // replaces it. With 50 stored, a 40 changes nothing and is still answered with true.
    if (it == scores_.end() || score > it->second) {
        scores_[leaderboardId] = score;
        Save();
    }
    Answer(std::move(done), true);
}

void LocalGameServices::ReportProgress(const std::string& achievementId, double progress,
                                       Done done) {
    if (!signedIn_) return Answer(std::move(done), false);
    progress = std::clamp(progress, 0.0, 100.0);
    // Progress only rises. A first report of 0 is not stored, because it does not exceed the
    // default of 0.
    if (progress > AchievementProgress(achievementId)) {
        achievements_[achievementId] = progress;
        Save();
    }
    Answer(std::move(done), true);
}

void LocalGameServices::ShowAchievementsUI() {
    if (!signedIn_) return;
    if (onShowAchievements)
        onShowAchievements();
    else
        Log::Debug("Game services: achievements screen (no overlay in this build)");
}

void LocalGameServices::ShowLeaderboardUI() {
    if (!signedIn_) return;
    if (onShowLeaderboards)
        onShowLeaderboards();
    else
        Log::Debug("Game services: leaderboards screen (no overlay in this build)");
}

double LocalGameServices::AchievementProgress(const std::string& id) const {
    auto it = achievements_.find(id);
    return it == achievements_.end() ? 0.0 : it->second;
}

bool LocalGameServices::HasScore(const std::string& leaderboardId) const {
    return scores_.count(leaderboardId) != 0;
}

// Returns 0 both for a missing score and for a stored 0; HasScore tells the two apart.
int64_t LocalGameServices::BestScore(const std::string& leaderboardId) const {
    auto it = scores_.find(leaderboardId);
    return it == scores_.end() ? 0 : it->second;
}

}  // namespace vm
