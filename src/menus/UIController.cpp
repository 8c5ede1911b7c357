/*
 * Runs the screen flow: the visible panel, the black fades between panels, the modal boxes, the
 * pause on lost focus, the revive countdown and the count-up of the final score. Most button
 * handlers end in UIStateProperty, which records the new state at once and starts a routine that
 * fades to black, swaps the panel and fades back. The recorded state therefore runs ahead of the
 * screen. The fades, the countdown and the count-up advance with game time and stand still while
 * paused_ is set.
 */
#include "menus/UIController.h"

#include <string>

#include "menus/AlertMessageController.h"
#include "menus/ConfirmMessageController.h"
#include "menus/SoundCalls.h"
#include "menus/SystemCalls.h"
#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/storage/Prefs.h"
#include "progress/ProgressController.h"
#include "progress/ShopController.h"
#include "run/GameController.h"
#include "scoring/InGameUIController.h"
#include "scoring/ScoreController.h"
#include "services/IStoreServices.h"

#if __has_include("progress/PlayerUpgradeManager.h")
#include "progress/PlayerUpgradeManager.h"
// Defined only when the header exists, so that the menus also build without it; ShowUpgradesUI
// then just changes the panel.
#define VM_HAS_HANGAR 1
#endif

namespace vm {

namespace {
// The order must match the values of UIState, because the state's number is the index here, as it
// is in states.
constexpr const char* kStateNames[kUIStateCount] = {"main",  "settings", "progress", "credits",
                                                    "shop",  "players",  "game",     "revive",
                                                    "final", "tutorial", "ad"};
constexpr Color kOpaqueBlack{0, 0, 0, 1};
constexpr Color kClearBlack{0, 0, 0, 0};
constexpr Color kOpaqueWhite{1, 1, 1, 1};

// From clear to opaque black, t = 0.25 gives an alpha of 0.25; a t outside 0..1 yields the nearer
// end colour.
Color LerpColor(Color a, Color b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

void SetTextColor(const Ref<Text>& t, Color c) {
    if (auto* p = t.Get()) p->color = c;
}
}  // namespace

const char* UIStateName(UIState s) {
    const int i = static_cast<int>(s);
    return i >= 0 && i < kUIStateCount ? kStateNames[i] : "?";
}

// The first controller to wake becomes Instance; a later one destroys its own object and leaves
// Instance alone.
void UIController::Awake() {
    if (Instance && Instance.Get() != this) {
        scene().Destroy(&gameObject());
        return;
    }
    Instance = this;
}

void UIController::OnDestroy() {
    // Without this test a destroyed duplicate would clear the reference to the controller still in
    // use.
    if (Instance.Get() == this) Instance.Reset();
    // The time scale is global and outlives this object; left at 0 it would freeze whatever comes
    // next.
    if (paused_) Time::timeScale = pausedScale_;
}

void UIController::Start() {
    UIStateProperty(UIState::main);  // already recorded: nothing happens
    // Switched on directly, because the call above starts no transition that would do it.
    if (auto* first = states[0].Get()) first->SetActive(true);
    // Only the second half of a transition: FadeOut begins at full black, so the first screen
    // appears out of the dark.
    StartRoutine(FadeOut(kTransitionTime));
    if (auto* t = invertToggle.Get()) t->SetIsOnWithoutNotify(Prefs::GetInt("invert", 0) == 1);
}

void UIController::Update() {
    // paused_ should be the opposite of focused; when the two are equal, the focus has changed
    // since the last frame.
    if (App::focused() == paused_) SetPaused(!App::focused());
    if (Input::BackPressed()) OnBackKey();
}

// --- state machine ---

void UIController::UIStateProperty(UIState value) {
    // Repeats are dropped, so GoToHome, which sets main both through ShowHomeUI and by itself,
    // does not start a second transition.
    if (value == uiState_) return;
    // Recorded before the event is raised, so that listeners reading the state see the new one.
    uiState_ = value;
    StartRoutine(TransistionState(static_cast<int>(value), kTransitionTime));
    OnStateChanged.Raise(value);
}

// Changes the panel only: the state is not recorded and no event is raised, so the back key still
// acts for the old state.
void UIController::TransitionToState(UIState newState) {
    StartRoutine(TransistionState(static_cast<int>(newState), kTransitionTime));
}

void UIController::ForceUIState(UIState state) {
    // No fade, and done even if the state is already recorded, so the panel is right whatever was
    // showing.
    ShowPanel(static_cast<int>(state));
    // Recorded too, so that the back key and the loading panel see the run going on.
    if (state != uiState_) {
        uiState_ = state;
        OnStateChanged.Raise(state);
    }
}

// An index that matches no state would switch off all the panels.
void UIController::ShowPanel(int index) {
    for (int i = 0; i < kUIStateCount; ++i)
        if (auto* p = states[size_t(i)].Get()) p->SetActive(i == index);
}

void UIController::SetTouches(bool on) {
    if (auto* g = canvasGroup.Get()) g->blocksRaycasts = on;
}

bool UIController::touchesOn() const {
    const auto* g = canvasGroup.Get();
    // Without a canvas group nothing blocks touches, so they count as on.
    return !g || g->blocksRaycasts;
}

// The panel is swapped between the two fades, while the image hides it. Touches stay blocked from
// the start of the first fade to the end of the second.
Routine UIController::TransistionState(int index, float transistionTime) {
    co_await FadeIn(transistionTime);
    ShowPanel(index);
    co_await FadeOut(transistionTime);
}

Routine UIController::FadeIn(float transistionTime) {
    // Blocked before the wait below, so that no press reaches the panel that is about to go.
    SetTouches(false);
    while (paused_) co_await NextFrame{};
    Image* img = transistionImage.Get();
    // Starting from the present colour avoids a jump when a transition begins while the image is
    // still partly dark.
    const Color start = img ? img->color : kClearBlack;
    float t = 0;
    // The first frame sets the pace: 0.125 s of a 0.5 s fade gives 0.25, so t is drawn at 0, 0.25,
    // 0.5, 0.75 and 1.
    const float step = Time::deltaTime / transistionTime;
    while (t <= 1) {
        if (auto* i = transistionImage.Get()) i->color = LerpColor(start, kOpaqueBlack, t);
        // Waits at least one frame, then for as long as the pause lasts, so t does not move while
        // paused.
        do {
            co_await NextFrame{};
        } while (paused_);
        // A fade begun in a stopped frame would never end: it moves on at the first
        // frame in which time passes.
        t += step > 0 ? step : Time::deltaTime / transistionTime;
    }
}

Routine UIController::FadeOut(float transistionTime) {
    while (paused_) co_await NextFrame{};
    float t = 1;
    const float step = Time::deltaTime / transistionTime;
    while (t >= 0) {
        if (auto* i = transistionImage.Get()) i->color = LerpColor(kClearBlack, kOpaqueBlack, t);
        do {
            co_await NextFrame{};
        } while (paused_);
        // Like FadeIn, falls back on the current frame's share when the first frame had no length.
        t -= step > 0 ? step : Time::deltaTime / transistionTime;
    }
    // FadeIn's block is lifted only here, so a transition must be allowed to run to its end.
    SetTouches(true);
}

// --- boxes ---

void UIController::ShowAlertPanel(std::string_view str) {
    if (!alertBoxTemplate) return;
    SceneObject* box = scene().Instantiate(*alertBoxTemplate);
    if (auto* a = box->GetComponent<AlertMessageController>()) {
        if (auto* c = canvas.Get()) a->SetParent(*c);
        a->SetAlertMessage(str);
    }
}

void UIController::ShowLoading() {
    // One loading panel at a time. CloseLoading does not reset load_, so this relies on the
    // reference turning empty once the panel has destroyed itself.
    if (load_) return;
    // Chosen by the recorded state, so the small panel is already used while the fade into the
    // game is running.
    const Template* t =
        uiState_ == UIState::game ? smallLoadingPanelTemplate : loadingPanelTemplate;
    if (!t) return;
    SceneObject* panel = scene().Instantiate(*t);
    load_ = panel;
    // No message is set, so a loading panel does not raise OnAlertShown.
    if (auto* a = panel->GetComponent<AlertMessageController>())
        if (auto* c = canvas.Get()) a->SetParent(*c);
}

void UIController::CloseLoading() {
    if (SceneObject* p = load_.Get())
        if (auto* a = p->GetComponent<AlertMessageController>()) a->CloseAlertBox();
}

void UIController::ConfirmExit() {
    // The game creeps on behind the question; the box's closing routine sets the scale back to 1.
    Time::timeScale = kExitTimeScale;
    // While paused, the slow scale goes into the saved value and time stays at 0, so the slowing
    // takes effect only when the focus returns.
    if (paused_) {
        pausedScale_ = kExitTimeScale;
        Time::timeScale = 0;
    }
    // Cancel gets no listener here; it relies on the close action in the template.
    OpenQuestion({"Exit", "Are you sure?", "Exit", "Cancel", [] { SystemCalls::Quit(); }});
}

void UIController::ResetProgress() {
    OpenQuestion({"Reset Progress", "Are you sure?", "Reset", "Cancel", [] {
                      // Looked up when the button is clicked, not when the box opens, so a
                      // controller that has gone by then is skipped.
                      if (auto* p = ProgressController::Instance.Get()) p->ResetProgressData();
                  }});
}

// Keeps the new box in temp_, which OnBackKey checks so as not to stack an exit question on top of
// it.
void UIController::OpenQuestion(ConfirmMessageController::Question question) {
    if (!confirmBoxTemplate) return;
    if (auto* box = ConfirmMessageController::Open(scene(), *confirmBoxTemplate, canvas.Get(),
                                                   std::move(question)))
        temp_ = &box->gameObject();
}

// --- button handlers ---

void UIController::ShowSettingsUI() {
    UIStateProperty(UIState::settings);
}
void UIController::ShowProgressUI() {
    UIStateProperty(UIState::progress);
}
void UIController::ShowCreditsUI() {
    UIStateProperty(UIState::credits);
}
void UIController::ShowShopUI() {
    UIStateProperty(UIState::shop);
}

void UIController::ShowUpgradesUI() {
#ifdef VM_HAS_HANGAR
    // Refreshed before the panel comes up, so that it opens with current data.
    if (auto* h = PlayerUpgradeManager::Instance.Get()) h->UpdateData();
#endif
    UIStateProperty(UIState::players);
}

void UIController::BackPressed() {
    UIStateProperty(UIState::main);
}

// Serves both for leaving a run and for going back from a menu, hence the normal time scale and
// the cleared player before the state changes.
void UIController::ShowHomeUI() {
    Time::timeScale = 1.f;
    if (auto* g = GameController::Instance.Get()) g->ClearPlayer();
    UIStateProperty(UIState::main);
}

void UIController::GoToHome() {
    if (auto* h = InGameUIController::Instance.Get()) h->Init();
    ShowHomeUI();
    sound::MainMenuMusic();
    sound::ResumeAudio();
    UIStateProperty(UIState::main);
}

void UIController::StartGame() {
    // 0 means that the tutorial has not been completed; the run then starts later, through
    // TutorialShown.
    if (Prefs::GetInt("FirstTime", 0) == 0) {
        UIStateProperty(UIState::tutorial);
        return;
    }
    StartGameSkippingTutorial();
}

void UIController::StartGameSkippingTutorial() {
    // Recorded first, so that Restart and Init already run in the game state.
    UIStateProperty(UIState::game);
    if (auto* g = GameController::Instance.Get()) g->Restart();
    if (auto* h = InGameUIController::Instance.Get()) h->Init();
    sound::InGameMusic();
    CloseLoading();
}

void UIController::TutorialShown() {
    // Must come before StartGame, which would otherwise lead straight back to the tutorial.
    Prefs::SetInt("FirstTime", 1);
    StartGame();
}

void UIController::ShowTutorial() {
    UIStateProperty(UIState::tutorial);
}

void UIController::GoToAd() {
    UIStateProperty(UIState::ad);
}

void UIController::ShowComingSoonUI() {
    ShowAlertPanel("Coming Soon ...");
}

void UIController::OpenPrivacyPolicy() {
    SystemCalls::OpenUrl(PRIVACY_POLICY_LINK);
}

void UIController::SetInvertValue() {
    const Toggle* t = invertToggle.Get();
    // A missing toggle is stored as 0, not inverted. Start reads the same key to set the toggle.
    Prefs::SetInt("invert", t && t->isOn ? 1 : 0);
}

// Signs in when signed out; when signed in it only opens or closes the services panel, and signing
// out is left to SignOut.
void UIController::SignInAndOut() {
    IStoreServices& services = IStoreServices::Current();
    if (!services.IsAuthenticated()) {
        services.SignIn();
        return;
    }
    const SceneObject* p = servicesPanel.Get();
    if (p && p->activeInHierarchy())
        HideServicesPanel();
    else
        ShowServicesPanel();
}

void UIController::ShowLeaderboardUI() {
    IStoreServices::Current().ShowLeaderboardUI();
    HideServicesPanel();
}

void UIController::ShowAchievementsUI() {
    IStoreServices::Current().ShowAchievementsUI();
    HideServicesPanel();
}

void UIController::SignOut() {
    IStoreServices::Current().SignOut();
    HideServicesPanel();
}

void UIController::ShowServicesPanel() {
    if (auto* p = servicesPanel.Get()) p->SetActive(true);
}

void UIController::HideServicesPanel() {
    if (auto* p = servicesPanel.Get()) p->SetActive(false);
}

// --- back key ---

void UIController::OnBackKey() {
    // Goes by the recorded state, so during a fade the key acts for the panel that is coming, not
    // the one still visible.
    switch (uiState_) {
        case UIState::settings:
        case UIState::progress:
        case UIState::credits:
        case UIState::shop:
        case UIState::players:
        case UIState::final:
            ShowHomeUI();
            break;
        case UIState::revive:
            // Going back declines the offer, exactly as letting the countdown run out does.
            ReviveEndPressed();
            break;
        case UIState::main:
        case UIState::game:
            // Any question still open, the reset one included, keeps a second box from appearing.
            if (!temp_) ConfirmExit();
            break;
        case UIState::tutorial:
        // The key is ignored on these screens; they have to be left by other means.
        case UIState::ad:
            break;
    }
}

// --- pause ---

void UIController::SetPaused(bool paused) {
    // A second pause in a row would save the 0 set by the first, and resuming would then leave the
    // game frozen.
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
        pausedScale_ = Time::timeScale;
        Time::timeScale = 0;
        sound::PauseAudio();
    } else {
        // Brings back the scale that was in force, not 1: a game slowed to 0.01 by the exit
        // question resumes at 0.01.
        Time::timeScale = pausedScale_;
        sound::ResumeAudio();
    }
}

// --- revive offer ---

void UIController::ShowReviveUI() {
    ++reviveOffers;
    // The sound fades over the same span as the countdown, so the two run out together.
    sound::FadeInGame(-40.f, kReviveWindow);
    UIStateProperty(UIState::revive);
    // An earlier countdown left running would end the new offer too soon.
    StopCountdown();
    countdown_ = StartRoutine(ReviveTimeOut());
}

// ReviveUsingAds, ReviveUsingAura and ReviveEndPressed call this first, so that the timer cannot
// end an offer that has been answered.
void UIController::StopCountdown() {
    if (countdown_) StopRoutine(countdown_);
    countdown_ = {};
    countdownRunning_ = false;
}

Routine UIController::ReviveTimeOut() {
    countdownRunning_ = true;
    if (auto* c = reviveCircle.Get()) c->fillAmount = 1;
    float fill = 1;
    while (paused_) co_await NextFrame{};
    const float step = Time::deltaTime / kReviveWindow;
    for (;;) {
        if (fill > 0) {
            // With a step of 0.25 the circle shows 0.75, 0.5, 0.25 and 0; the pass after that ends
            // the offer.
            fill -= step > 0 ? step : Time::deltaTime / kReviveWindow;
            if (auto* c = reviveCircle.Get()) c->fillAmount = fill;
            do {
                co_await NextFrame{};
            } while (paused_);
            continue;
        }
        countdownRunning_ = false;
        // Cleared before ReviveEndPressed, whose StopCountdown would otherwise stop the very
        // routine that is calling it.
        countdown_ = {};
        ReviveEndPressed();
        co_return;
    }
}

void UIController::ReviveUsingAds() {
    StopCountdown();
    // When the hook is set, it decides what happens next; without it the run ends at the final
    // score with a message.
    if (extraLifeAd) {
        extraLifeAd();
        return;
    }
    ShowFinalScoreUI();
    ShowAlertPanel("Ad Failed to Load");
}

void UIController::ReviveUsingAura() {
    StopCountdown();
    ShopController* shop = ShopController::Instance.Get();
    // The price has to be deducted successfully before the player is revived; a missing shop is
    // treated like too little aura.
    if (shop && shop->DeductAuraAndSave(kRevivePrice)) {
        if (auto* g = GameController::Instance.Get()) g->RevivePlayer();
        UIStateProperty(UIState::game);
        return;
    }
    ShowFinalScoreUI();
    ShowAlertPanel("Not Enough Aura");
}

void UIController::ReviveEndPressed() {
    StopCountdown();
    ShowFinalScoreUI();
}

// --- final score ---

void UIController::ShowFinalScoreUI() {
    ++finalScores;
    if (auto* s = ScoreController::Instance.Get()) s->UpdateFinalScore();
    sound::FadeInGame(-40.f, 1.f);
    UIStateProperty(UIState::final);
}

void UIController::SetFinalScoreText(const PerGameData& data, bool ifNewBest) {
    Log::Debug("final score " + std::to_string(data.finalScore) + (ifNewBest ? " (new best)" : ""));
    // Also switches the badge off, so that one from an earlier run does not stay.
    if (auto* n = newBest.Get()) n->SetActive(ifNewBest);
    // The full total stands only until the count-up begins to write its running totals here.
    if (auto* t = finalScore.Get()) t->text = std::to_string(data.finalScore);
    if (auto* t = distanceTravelled.Get()) t->text = std::to_string(data.distanceTravelled) + " M";
    if (auto* t = auraCollected.Get()) t->text = std::to_string(data.auraCollected) + " Auras";
    if (auto* t = missilesDodged.Get()) t->text = std::to_string(data.missilesDodged) + " Missiles";
    if (auto* t = rockSmashed.Get()) t->text = std::to_string(data.rockSmashed) + " Rocks";
    if (auto* t = nearDeath.Get()) t->text = std::to_string(data.nearDeath) + " Near Death";
    // Two count-ups at once would write different totals into the same text.
    if (countUp_) StopRoutine(countUp_);
    countUp_ = StartRoutine(AnimateFinalScore(kLineTime, data));
}

// Reveals the lines one by one while the total climbs. The data is taken by value because the
// routine outlives the call that started it.
Routine UIController::AnimateFinalScore(float time, PerGameData data) {
    countingUp_ = true;
    for (const Ref<Text>* line :
         {&distanceTravelled, &auraCollected, &missilesDodged, &rockSmashed, &nearDeath})
        SetTextColor(*line, kClearBlack);
    // Distance counts one point per unit and forms the base to which the other lines add.
    int32_t running = data.distanceTravelled;
    co_await CountAndAlphaTransistion(0, running, distanceTravelled, time);
    const struct {
        int32_t count, weight;
        const Ref<Text>* line;
    } steps[] = {{data.auraCollected, ScoreController::kAuraPoints, &auraCollected},
                 {data.missilesDodged, ScoreController::kMissilePoints, &missilesDodged},
                 {data.rockSmashed, ScoreController::kRockPoints, &rockSmashed},
                 {data.nearDeath, ScoreController::kNearDeathPoints, &nearDeath}};
    for (const auto& s : steps) {
        co_await Seconds{kLinePause};
        // If a line's weight were 10, a count of 5 would take a running total of 100 to 150, where
        // the next line starts.
        const int32_t next = running + s.count * s.weight;
        co_await CountAndAlphaTransistion(running, next, *s.line, time);
        running = next;
    }
    countingUp_ = false;
    // Dropped at the end, so that the next score does not try to stop a routine that has finished.
    countUp_ = {};
}

Routine UIController::CountAndAlphaTransistion(int32_t start, int32_t end, Ref<Text> score,
                                               float time) {
    if (auto* f = finalScore.Get()) f->text = std::to_string(start);
    float t = 0;
    while (paused_) co_await NextFrame{};
    const float step = Time::deltaTime / time;
    SetTextColor(score, kClearBlack);
    // Halfway from 100 to 150, at t = 0.5, the line is half visible and the total reads 125.
    while (t <= 1) {
        SetTextColor(score, LerpColor(kClearBlack, kOpaqueWhite, t));
        if (auto* f = finalScore.Get())
            f->text = std::to_string(static_cast<int32_t>(static_cast<float>(start) +
                                                          static_cast<float>(end - start) * t));
        do {
            co_await NextFrame{};
        } while (paused_);
        t += step > 0 ? step : Time::deltaTime / time;
    }
    // The loop can end short of t = 1, after 0.9 with a step of 0.3 for example, so the exact
    // total is written here.
    if (auto* f = finalScore.Get()) f->text = std::to_string(end);
}

void UIController::ReplayFinalScore() {
    RestartGame();
    sound::InGameMusic();
}

// Goes straight into a new run, without the tutorial check that StartGame makes.
void UIController::RestartGame() {
    if (auto* g = GameController::Instance.Get()) g->Restart();
    if (auto* h = InGameUIController::Instance.Get()) h->Init();
    sound::InGameMusic();
    sound::ResumeAudio();
    UIStateProperty(UIState::game);
}

// Unlike GoToHome, does not touch the time scale, the player or the in-game display.
void UIController::GoToHomeFinalScore() {
    sound::MainMenuMusic();
    sound::ResumeAudio();
    UIStateProperty(UIState::main);
}

void UIController::ShareFinalScore() {
    // Does nothing when no score controller exists.
    if (auto* s = ScoreController::Instance.Get()) s->ShareFinalScore();
}

}  // namespace vm
