#pragma once
// The glow pass after the camera has rendered: the soft-knee bright parts of the picture,
// blurred at reduced resolution, tinted and added back onto it.
#include <memory>
#include <string>

#include "platform/math/Color.h"
#include "platform/render/Material.h"
#include "platform/render/Renderers.h"

namespace vm {

class AdditiveBlendingEffect : public PostEffect {
  public:
    // "bloom": the bright pass (bloom_pre), blurred, added onto the picture.
    std::string additiveShader = "bloom";
    Color tint{1, 1, 1, 1};
    float intensity = 1.f;
    float threshold = 1.f;
    float softThreshold = 0.5f;
    // Made on first use from additiveShader; never part of the saved scene.
    std::unique_ptr<Material> material;

    void RenderPass(unsigned sourceTexture, int width, int height) override;
    void Prepare() override;

  private:
    Material& EnsureMaterial();
    bool AddsOntoImage() const override { return true; }
};

}  // namespace vm
