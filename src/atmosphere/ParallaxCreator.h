#pragma once
// One parallax layer: a row of equally spaced sprites from the layer's own pool, sliding
// left while a run is under way and refilled on the right as objects leave on the left.
#include <memory>
#include <utility>
#include <vector>

#include "atmosphere/FogEffect.h"
#include "cave/ObjectPool.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/math/Color.h"

namespace vm {

class SpriteRenderer;

class ParallaxCreator : public FogEffect {
  public:
    Color Tint{1, 1, 1, 1};
    std::vector<Template> layers;
    float passingVelocity = 0.f;  // world units per second, leftwards
    float displaceFactor = 10.f;  // spacing along the row, local units
    int32_t noOfObjects = 5;
    Ref<SceneObject> poolHolder;

    std::vector<Ref<SceneObject>> parallaxes;  // in placement order
    bool PlayerStarted = false;
    float startingPosition = 0.f;
    Ref<SceneObject> prevParallax;
    std::unique_ptr<ObjectPool> objectPool;

    void Awake() override;
    void Start() override;
    void Update() override;

    void CreateParallax();
    void UpdateParallax();
    void RecycleParallax();
    void UpdateFogColor(Color fogColor) override;

  private:
    // The sprite renderer of each object of `parallaxes` (by index), looked up again only when
    // another object holds that place: the fog recolours every object every frame.
    std::vector<std::pair<Handle, Ref<SpriteRenderer>>> renderers_;
};

}  // namespace vm
