/*
 * Passes the filter, tint and strength to one material and draws the source picture full screen
 * with it. Prepare and RenderPass both build the material on demand, so either may come first.
 */
#include "atmosphere/AdditiveBlendingEffect.h"

#include "platform/render/RenderSystem.h"

namespace vm {

Material& AdditiveBlendingEffect::EnsureMaterial() {
    if (!material) {
        material = std::make_unique<Material>(additiveShader);
        material->additive = true;  // the glow is added onto the picture already drawn
    }
    return *material;
}

void AdditiveBlendingEffect::Prepare() { RenderSystem::PrepareProgram(EnsureMaterial()); }

void AdditiveBlendingEffect::RenderPass(unsigned sourceTexture, int, int) {
    EnsureMaterial();
    const float knee = threshold * softThreshold;
    // With threshold 1 and softThreshold 0.5 the knee is 0.5, giving 1, 0.5, 1 and about 0.5. The
    // small constant prevents division by zero when the knee is 0.
    material->SetVector("_Filter",
                        {threshold, threshold - knee, 2.f * knee, 0.25f / (knee + 0.00001f)});
    material->SetColor("_Tint", tint);
    material->SetFloat("_Intensity", intensity);
    RenderSystem::DrawFullScreen(sourceTexture, *material);
}

}  // namespace vm
