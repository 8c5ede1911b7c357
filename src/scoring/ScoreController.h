#pragma once
// Keeps the current run's statistics, turns each counted event into a floating label and
// closes the run: the final score, the wallet, the career record and the final screen.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "scoring/PerGameData.h"
#include "scoring/ScoreTextQueue.h"

namespace vm {

class ScoreController : public Component {
  public:
    static inline Ref<ScoreController> Instance;

    // Points per counted event.
    static constexpr int kMissilePoints = 50;
    static constexpr int kAuraPoints = 10;
    static constexpr int kRockPoints = 20;
    static constexpr int kNearDeathPoints = 30;

    // Editor-set: the floating label template and the container that lays the labels out.
    const Template* labelTemplate = nullptr;
    Ref<SceneObject> parent;

    // The run's floating labels; absent until the first ResetRun.
    std::unique_ptr<ScoreTextQueue> textQueue;
    // The current run record.
    PerGameData data;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // value: the rocket's x. Stored truncated toward zero.
    void DistanceUpdate(float value);
    void RockUpdate();
    void AuraUpdate(int value);
    void MissileUpdate();
    // count: +1 for a near-death pass, -1 for a crash into an obstacle (labelled either way).
    void NearDeathUpdate(int count);

    // Also advances the floating labels by one frame, when there are any.
    int ReturnDistanceTravelled();
    int ReturnSecondaryScore() const;

    void UpdateFinalScore();
    void ShareFinalScore();
    // The start-up step: clears the old labels, a fresh label list, a fresh run record.
    void ResetRun();

    const PerGameData& record() const { return data; }

  private:
    void AddText(const char* label);
};

}  // namespace vm
