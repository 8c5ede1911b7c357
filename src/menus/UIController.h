#pragma once
// The screen flow. Until the revive and final screens exist, a stand-in: it logs the
// death decision, closes the run with the score keeper, and starts a new run after 2 s of
// game time. The revive offer is treated as declined.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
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

class UIController : public Component {
  public:
    static inline Ref<UIController> Instance;
    static constexpr float kRestartDelay = 2.f;
    // There is no home screen yet: the scene starts a run at once instead.
    static constexpr bool kStandIn = true;

    // Whether a death leads on to a new run by itself (tests may switch it off).
    bool autoRestart = true;
    int reviveOffers = 0;
    int finalScores = 0;

    // Begins a run as the game screen does: a new run, and the head-up display reset.
    void StartGame();
    void ShowReviveUI();
    void ShowFinalScoreUI();
    void SetFinalScoreText(const PerGameData& record, bool newBest);

    void Awake() override;

    // Boxes and panels are not drawn yet: alerts are kept and logged, the loading panel
    // is a flag.
    static inline std::function<void()> extraLifeAd;
    std::vector<std::string> alerts;
    bool loadingOpen = false;
    int loadingShown = 0;
    UIState forcedState = UIState::main;
    void ShowAlertPanel(std::string_view str);
    void ShowLoading();
    void CloseLoading();
    void ForceUIState(UIState state) { forcedState = state; }

  private:
    void CloseRun(const char* decision);
};

}  // namespace vm
