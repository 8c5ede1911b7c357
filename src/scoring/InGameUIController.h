#pragma once
// The head-up display: the distance and the secondary score of the current run. Reading
// the distance every frame is also what animates the floating labels.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/UI.h"

namespace vm {

class InGameUIController : public Component {
  public:
    static inline Ref<InGameUIController> Instance;

    // The distance must grow by more than this before the numbers are redrawn.
    static constexpr float kRedrawStep = 3.f;

    // Editor-set.
    Ref<Text> primaryScoreText;    // the distance
    Ref<Text> secondaryScoreText;  // the secondary score

    float prevScore = 0;  // the distance at the last redraw

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Resets the display; run at every run start, replay and return home.
    void Init();
    void UpdateScore();
};

}  // namespace vm
