#include "ServicesOverlay.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/services/LocalServices.h"

namespace vm {

void ServicesOverlay::Awake() {
    Instance = this;
}

void ServicesOverlay::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

namespace {
void SetActive(const Ref<SceneObject>& o, bool on) {
    if (auto* p = o.Get()) p->SetActive(on);
}
bool Active(const Ref<SceneObject>& o) {
    auto* p = o.Get();
    return p && p->activeSelf();
}
}  // namespace

void ServicesOverlay::OpenAchievements() {
    if (!services) return;
    // Stops at the shorter of the two vectors, so an entry without a text field, or a field
    // without an entry, is skipped.
    for (size_t i = 0; i < achievements.size() && i < achievementStates.size(); ++i) {
        if (auto* t = achievementStates[i].Get()) {
            const bool unlocked =
                services->games().AchievementProgress(achievements[i].id) >= 100.0;
            t->text = unlocked ? "Unlocked" : "Locked";
            t->color = unlocked ? unlockedColor : lockedColor;
        }
    }
    // The other list is hidden first, so the two are not open together.
    SetActive(leaderboardsPanel, false);
    SetActive(achievementsPanel, true);
}

void ServicesOverlay::OpenLeaderboards() {
    if (!services) return;
    for (size_t i = 0; i < leaderboards.size() && i < leaderboardValues.size(); ++i) {
        if (auto* t = leaderboardValues[i].Get()) {
            const auto& g = services->games();
            // A dash marks a board with no score yet, which keeps it distinct from a real best of
            // 0.
            t->text = g.HasScore(leaderboards[i].id)
                          ? std::to_string(g.BestScore(leaderboards[i].id))
                          : std::string("-");
        }
    }
    SetActive(achievementsPanel, false);
    SetActive(leaderboardsPanel, true);
}

bool ServicesOverlay::CloseLists() {
    const bool was = listOpen();
    SetActive(achievementsPanel, false);
    SetActive(leaderboardsPanel, false);
    return was;
}

bool ServicesOverlay::listOpen() const {
    return Active(achievementsPanel) || Active(leaderboardsPanel);
}

bool ServicesOverlay::videoShown() const {
    return Active(videoPanel);
}
bool ServicesOverlay::noteShown() const {
    return Active(notePanel);
}

void ServicesOverlay::ShowNote(const std::string& text) {
    if (auto* t = noteText.Get()) t->text = text;
    // A second note restarts the full time: with 0.5 s left and noteSeconds at 2, it stays 2 s
    // more.
    noteLeft_ = noteSeconds;
    SetActive(notePanel, true);
}

bool ServicesOverlay::signInShown() const {
    return Active(signInPanel);
}

void ServicesOverlay::AskSignIn(const std::string& player, std::function<void(bool)> answer) {
    if (auto* t = signInMessage.Get()) t->text = "Sign in to the game services as " + player + "?";
    // Replaces any answer still pending; the earlier callback is then dropped without being
    // called.
    signInAnswer_ = std::move(answer);
    SetActive(signInPanel, true);
}

void ServicesOverlay::AnswerSignIn(bool signIn) {
    SetActive(signInPanel, false);
    // The callback is taken out and the member cleared before the call, so an answer that asks
    // again through AskSignIn keeps its new callback and panel.
    auto answer = std::move(signInAnswer_);
    signInAnswer_ = nullptr;
    if (answer) answer(signIn);
}

bool ServicesOverlay::BackKey() {
    // While a video plays the back key does nothing; a question is declined; a list closes.
    if (videoShown()) return true;
    if (signInShown()) {
        AnswerSignIn(false);
        return true;
    }
    return CloseLists();
}

void ServicesOverlay::CloseVideo() {
    if (services) services->ads().Close();
    SetActive(videoPanel, false);
}

void ServicesOverlay::Update() {
    // The stand-in shows exactly while the client plays a video; real time, as an ad
    // plays whatever the game's time scale is.
    const bool playing = services && services->ads().playing();
    if (playing != videoShown()) SetActive(videoPanel, playing);
    if (playing)
        if (auto* t = countdown.Get()) {
            // Only when the second changes: no new text every frame.
            const int left = static_cast<int>(std::ceil(services->ads().secondsLeft()));
            if (left != shownSeconds_) {
                shownSeconds_ = left;
                t->text = std::to_string(left);
            }
        }
    // Runs only while time remains, so the panel is hidden once, on the frame the count reaches
    // zero or below.
    if (noteLeft_ > 0) {
        noteLeft_ -= Time::unscaledDeltaTime;
        if (noteLeft_ <= 0) SetActive(notePanel, false);
    }
}

}  // namespace vm
