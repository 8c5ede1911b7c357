#pragma once
// The screen flow: one full-screen panel per UIState, switched with a short fade through
// black that blocks touches; the back key; the alert, confirm and loading boxes other
// parts ask for; the revive offer and the final score; and the pause while the window or
// app is in the background.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "menus/ConfirmMessageController.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/math/Color.h"
#include "platform/ui/UI.h"
#include "scoring/PerGameData.h"

namespace vm {

enum class UIState : int32_t {
    main = 0,
    settings = 1,
    progress = 2,
    credits = 3,
    shop = 4,
    players = 5,
    game = 6,
    revive = 7,
    final = 8,
    tutorial = 9,
    ad = 10,
};
inline constexpr int kUIStateCount = 11;
// The state's name as in the table of states ("main" ... "ad"); "?" when out of range.
const char* UIStateName(UIState s);

class UIController : public Component {
  public:
    static inline Ref<UIController> Instance;

    static constexpr float kTransitionTime = 0.25f;
    static constexpr float kReviveWindow = 5.f;
    static constexpr int32_t kRevivePrice = 100;
    static constexpr float kLineTime = 0.5f;
    static constexpr float kLinePause = 0.1f;
    static constexpr float kExitTimeScale = 0.01f;
    // Settings value, assigned when the game is registered with its services.
    static constexpr const char* PRIVACY_POLICY_LINK = "https://velmora.example.org/privacy";

    // Editor-set (the scene builder fills these).
    Ref<CanvasGroup> canvasGroup;
    Ref<SceneObject> canvas;
    const Template* alertBoxTemplate = nullptr;
    const Template* confirmBoxTemplate = nullptr;
    const Template* loadingPanelTemplate = nullptr;
    const Template* smallLoadingPanelTemplate = nullptr;
    Ref<Toggle> invertToggle;
    Ref<SceneObject> servicesPanel;
    std::array<Ref<SceneObject>, kUIStateCount> states;
    Ref<Image> transistionImage;
    // Run-end screens.
    Ref<Image> reviveCircle;
    Ref<SceneObject> newBest;
    Ref<Text> finalScore;
    Ref<Text> distanceTravelled;
    Ref<Text> auraCollected;
    Ref<Text> missilesDodged;
    Ref<Text> rockSmashed;
    Ref<Text> nearDeath;

    // The rewarded video of the revive offer; the advertising part sets it. Without one the
    // offer fails as a video that could not be loaded.
    static inline std::function<void()> extraLifeAd;

    // Every change of the recorded state, as it is recorded (observers: the report).
    Event<UIState> OnStateChanged;
    // Counts kept for tests and the report.
    int reviveOffers = 0;
    int finalScores = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    UIState UIStateProperty() const { return uiState_; }
    void UIStateProperty(UIState value);
    void TransitionToState(UIState newState);
    void ForceUIState(UIState state);

    void ShowAlertPanel(std::string_view str);
    void ShowLoading();
    void CloseLoading();
    void ConfirmExit();

    // Button handlers.
    void ShowSettingsUI();
    void GoToSettings() { ShowSettingsUI(); }
    void ShowProgressUI();
    void ShowCreditsUI();
    void ShowShopUI();
    void ShowUpgradesUI();
    void BackPressed();
    void ShowHomeUI();
    void GoToHome();
    void StartGame();
    // A run at once, the first-time tutorial left for later (--start game).
    void StartGameSkippingTutorial();
    void TutorialShown();
    void ShowTutorial();
    void GoToAd();
    void ShowComingSoonUI();
    void ResetProgress();
    void OpenPrivacyPolicy();
    void SetInvertValue();
    void SignInAndOut();
    void ShowLeaderboardUI();
    void ShowAchievementsUI();
    void SignOut();
    void ShowServicesPanel();
    void HideServicesPanel();

    // The revive offer and the final score.
    void ShowReviveUI();
    void ShowFinalScoreUI();
    void SetFinalScoreText(const PerGameData& data, bool ifNewBest);
    void ReviveUsingAds();
    void ReviveUsingAura();
    void ReviveEndPressed();
    void ReplayFinalScore();
    void GoToHomeFinalScore();
    void RestartGame();
    void ShareFinalScore();

    // The back key's action for the recorded state (run every frame it goes down).
    void OnBackKey();

    // Pausing while the game is not in front: time stands still, the sound is silenced,
    // and the revive countdown and open questions wait.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

    // Whether touches reach the menus (off from the start of a fade to its end).
    bool touchesOn() const;
    // The confirm box of this controller that is open, if any.
    SceneObject* openQuestion() const { return temp_.Get(); }
    SceneObject* loadingPanel() const { return load_.Get(); }
    // Counts the revive countdown (1 full .. 0 empty) and whether one is running.
    bool reviveCountdownRunning() const { return countdownRunning_; }
    // Whether the final score is still counting up.
    bool countingUp() const { return countingUp_; }

  private:
    // The exit and reset questions: a confirm box on the canvas, remembered in temp_.
    void OpenQuestion(ConfirmMessageController::Question question);
    Routine TransistionState(int index, float transistionTime);
    Routine FadeIn(float transistionTime);
    Routine FadeOut(float transistionTime);
    Routine ReviveTimeOut();
    Routine AnimateFinalScore(float time, PerGameData data);
    Routine CountAndAlphaTransistion(int32_t start, int32_t end, Ref<Text> score, float time);
    void SetTouches(bool on);
    void StopCountdown();
    void ShowPanel(int index);

    UIState uiState_ = UIState::main;
    Ref<SceneObject> temp_;
    Ref<SceneObject> load_;
    RoutineHandle countdown_{};
    RoutineHandle countUp_{};
    bool countdownRunning_ = false;
    bool countingUp_ = false;
    bool paused_ = false;
    float pausedScale_ = 1.f;
};

}  // namespace vm
