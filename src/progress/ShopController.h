#pragma once
// The aura wallet: works on the stored ShopData and rocket list, announces every balance
// change, and answers which rocket is flown.
#include <cstdint>
#include <memory>
#include <vector>

#include "GameData.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"
#include "run/RocketTemplate.h"

namespace vm {

class ShopController : public Component {
  public:
    static inline Ref<ShopController> Instance;

    // Every rocket, in hangar order (owned by the scene context).
    const std::vector<RocketTemplate>* rockets = nullptr;
    float minSpeed = 0, maxSpeed = 1;
    float minAgility = 0, maxAgility = 1;
    Event<int32_t> OnAuraCountChanged;
    std::shared_ptr<RocketList> rocketsData;
    std::shared_ptr<ShopData> shopData;

    void Awake() override;
    // Takes the store's parts; run again by the store after it replaced the record.
    void Start() override;
    void OnDestroy() override;

    void UpdateAuraCount();
    void AddAuraAndSave(int32_t count);
    bool DeductAuraAndSave(int32_t count);
    // The selected template; the first one when the stored index is out of range, none
    // when there are no templates.
    const RocketTemplate* GetSelectedRocket() const;
    Sprite GetSelectedRocketImage() const;
    int32_t GetUnlockedRocketsCount() const;
    float GetSpeedNormalized(float value) const {
        return (value - minSpeed) / (maxSpeed - minSpeed);
    }
    float GetAgilityNormalized(float value) const {
        return (value - minAgility) / (maxAgility - minAgility);
    }
};

}  // namespace vm
