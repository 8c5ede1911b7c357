/*
 * Implements the fakes' answers as closures in one shared FakeCallbacks queue. A request records
 * itself at once and pushes its answer, which runs when the test delivers it, oldest first.
 * Sign-in and saved-game results are read at delivery, so a test may change them after the
 * request.
 */
#include "FakeServices.h"

namespace vm::test {

bool FakeCallbacks::DeliverOne() {
    if (queue_.empty()) return false;
    // The answer leaves the queue before it runs, because it may push new requests or drop the
    // queue itself.
    auto fn = std::move(queue_.front());
    queue_.pop_front();
    fn();
    return true;
}

// Returns the number delivered; the limit ends a run in which answers keep leading to new
// requests.
int FakeCallbacks::DeliverAll(int limit) {
    int n = 0;
    while (n < limit && DeliverOne()) ++n;
    return n;
}

// The result is fixed when the request is made, unlike in SignInLater.
void FakeGameServices::Answer(bool ok, Done done, bool) {
    q_.Push([ok, done = std::move(done)] {
        if (done) done(ok);
    });
}

// Sign-ins answer with the result set at the moment the answer is delivered.
void FakeGameServices::SignInLater(const bool* result, Done done) {
    q_.Push([this, result, done = std::move(done)] {
        // Set before the callback runs, so code inside it already sees the player signed in. A
        // failed answer leaves signedIn as it was.
        if (*result) signedIn = true;
        if (done) done(*result);
    });
}

void FakeGameServices::Authenticate(bool silent, Done done) {
    ++(silent ? silentCalls : interactiveCalls);
    SignInLater(silent ? &silentResult : &interactiveResult, std::move(done));
}

void FakeGameServices::AuthenticateLocalUser(Done done) {
    ++localUserCalls;
    SignInLater(&localUserResult, std::move(done));
}

void FakeGameServices::ReportScore(const std::string& id, int64_t score, Done done) {
    // Recorded even while signed out; the answer then reports failure.
    scores.push_back({id, score});
    Answer(signedIn, std::move(done), false);
}

void FakeGameServices::ReportProgress(const std::string& id, double p, Done done) {
    progress.push_back({id, p});
    Answer(signedIn, std::move(done), false);
}

void FakeSavedGames::OpenWithAutomaticConflictResolution(const std::string& name, DataSource,
                                                         ConflictResolutionStrategy,
                                                         OpenDone done) {
    ++opens;
    openedNames.push_back(name);
    SavedGameMetadata m;
    m.filename = name;
    m.isOpen = openStatus == SavedGameRequestStatus::Success;
    m.totalTimePlayed = storedPlayed;
    q_.Push([this, done = std::move(done), m] {
        // The status of the moment the answer comes.
        if (done) done(openStatus, m);
    });
}

void FakeSavedGames::ReadBinaryData(const SavedGameMetadata&, ReadDone done) {
    ++reads;
    q_.Push([this, done = std::move(done)] {
        if (done)
            done(readStatus,
                 readStatus == SavedGameRequestStatus::Success ? stored : std::vector<uint8_t>{});
    });
}

void FakeSavedGames::CommitUpdate(const SavedGameMetadata& game,
                                  const SavedGameMetadataUpdate& update,
                                  const std::vector<uint8_t>& data, CommitDone done) {
    // The arguments are copied, since the caller's references may be gone by delivery. Until then
    // nothing is stored, and a failed commit leaves the earlier save untouched.
    q_.Push([this, game, update, data, done = std::move(done)] {
        SavedGameMetadata m = game;
        m.isOpen = false;
        if (commitStatus == SavedGameRequestStatus::Success) {
            commits.push_back({update.playedTime, update.description, data});
            stored = data;
            storedPlayed = update.playedTime;
            m.totalTimePlayed = update.playedTime;
            m.description = update.description;
        }
        if (done) done(commitStatus, m);
    });
}

template <typename F>
void FakeVideo::Later(F f) {
    // The queue holds no ownership: an event for a video that is gone is silently skipped. This
    // needs the video to be owned by a shared_ptr, as CreateRewardedVideo arranges.
    std::weak_ptr<FakeVideo> self = weak_from_this();
    q_.Push([self, f] {
        if (auto v = self.lock()) f(*v);
    });
}

void FakeVideo::EarnReward() {
    Later([](FakeVideo& v) { v.OnUserEarnedReward.Raise(&v, Reward{"coins", 1}); });
}
void FakeVideo::Close() {
    Later([](FakeVideo& v) { v.OnAdClosed.Raise(&v); });
}
void FakeVideo::FailToShow() {
    Later([](FakeVideo& v) { v.OnAdFailedToShow.Raise(&v, "internal error"); });
}

void FakeAds::Initialize(std::function<void(const std::string&)> done) {
    ++initialiseCalls;
    if (!initialiseAnswers) return;
    q_.Push([done = std::move(done)] {
        if (done) done("Ready");
    });
}

std::shared_ptr<RewardedVideo> FakeAds::CreateRewardedVideo(const std::string& adUnitId) {
    // The list shares ownership, so latest() stays valid after the game lets go of its video.
    created.push_back(std::make_shared<FakeVideo>(q_, adUnitId));
    return created.back();
}

}  // namespace vm::test
