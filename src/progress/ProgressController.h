#pragma once
// The career screen: folds each run into the stored career record, reports the career
// values to the game services and rewrites the screen's texts.
#include <memory>

#include "GameData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/UI.h"
#include "scoring/PerGameData.h"

namespace vm {

class ProgressController : public Component {
  public:
    static inline Ref<ProgressController> Instance;

    Ref<Image> selectedRocket;
    Ref<Text> rankText;
    Ref<Text> rocketText;
    Ref<Text> bestScoreText;
    Ref<Text> bestDistanceTravelledText;
    Ref<Text> gamesPlayedText;
    Ref<Text> totalScoreText;
    Ref<Text> totalDistanceText;
    Ref<Text> missilesDodgedText;
    Ref<Text> auraCollectedText;
    Ref<Text> rockSmashedText;
    Ref<Text> nearDeathText;
    std::shared_ptr<ProgressData> data;

    void Awake() override;
    // Takes the store's career record; run again by the store after it replaced it.
    void Start() override;
    void OnDestroy() override;

    bool UpdateProgress(const PerGameData& pg);
    void UpdateText();
    void ResetProgressData();
};

}  // namespace vm
