#include "RenderSystem.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "../core/Log.h"
#include "../core/SceneObject.h"
#include "../core/Screen.h"
#include "../core/Time.h"
#include "../core/Transform.h"
#include "../math/Mathf.h"
#include "Camera.h"
#include "ProceduralArt.h"
#include "RenderInternal.h"
#include "Renderers.h"
#include "SortingLayers.h"

#include "../ui/UISystem.h"

namespace vm {

using namespace render_detail;

// --- post effects ---

namespace {
void SetTexel(RenderSystem::Program& p, int w, int h) {
    if (p.texelSize < 0) return;
    const float v[4] = {1.f / static_cast<float>(w), 1.f / static_cast<float>(h),
                        static_cast<float>(w), static_cast<float>(h)};
    if (Changed(p.lastTexel, p.texelSet, v, 4)) glUniform4fv(p.texelSize, 1, v);
}
}  // namespace

void RenderSystem::DrawQuad() {
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++stats_.drawCalls;
}

// The bright parts of `source`, blurred: the pre-pass (a soft-knee bright pass at a quarter
// of the screen's size), then a halving and the way back up, the smaller level's blur added
// onto the larger. Wide and smooth for the cost of a few hundredths of the screen's pixels
// (under a software rasteriser each pass also costs a flush, so the chain stays short).
// The result is in bloom_[0].
void RenderSystem::BloomChain(Program& pre, const Material& material, unsigned source, int w,
                              int h) {
    const int sw = Screen::width, sh = Screen::height;
    int lw = std::max(1, std::min(w, sw / 4)), lh = std::max(1, std::min(h, sh / 4));
    for (Target& t : bloom_) {
        if (t.width != lw || t.height != lh) MakeTarget(t, lw, lh);
        lw = std::max(1, lw / 2);
        lh = std::max(1, lh / 2);
    }
    if (!bloomDown_) bloomDown_ = &GetProgram("bloom_down");
    if (!bloomUp_) bloomUp_ = &GetProgram("bloom_up");

    SetBlend(kOpaque);
    glBindFramebuffer(GL_FRAMEBUFFER, bloom_[0].fbo);
    glViewport(0, 0, bloom_[0].width, bloom_[0].height);
    BindMaterial(pre, &material, kIdentity, Color::White(), source);
    SetTexel(pre, w, h);
    DrawQuad();
    for (size_t i = 1; i < std::size(bloom_); ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, bloom_[i].fbo);
        glViewport(0, 0, bloom_[i].width, bloom_[i].height);
        BindMaterial(*bloomDown_, nullptr, kIdentity, Color::White(), bloom_[i - 1].texture);
        SetTexel(*bloomDown_, bloom_[i - 1].width, bloom_[i - 1].height);
        DrawQuad();
    }
    SetBlend(kAddAll);
    for (size_t i = std::size(bloom_) - 1; i > 0; --i) {
        glBindFramebuffer(GL_FRAMEBUFFER, bloom_[i - 1].fbo);
        glViewport(0, 0, bloom_[i - 1].width, bloom_[i - 1].height);
        BindMaterial(*bloomUp_, nullptr, kIdentity, Color::White(), bloom_[i].texture);
        SetTexel(*bloomUp_, bloom_[i].width, bloom_[i].height);
        DrawQuad();
    }
}

void RenderSystem::DrawFullScreen(unsigned sourceTexture, const Material& material) {
    RenderSystem* rs = current_;
    if (!rs) return;
    Program& p = rs->ProgramFor(&material, kSpriteShader);
    const int w = std::max(1, Screen::width), h = std::max(1, Screen::height);
    const int sw = rs->sourceWidth_ > 0 ? rs->sourceWidth_ : w;
    const int sh = rs->sourceHeight_ > 0 ? rs->sourceHeight_ : h;
    if (p.pre) {
        GLint target = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        rs->BloomChain(*p.pre, material, sourceTexture, sw, sh);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(0, 0, w, h);
    }
    rs->SetBlend(material.additive ? kAdditive : kOpaque);
    rs->BindMaterial(p, &material, kIdentity, Color::White(), sourceTexture);
    SetTexel(p, sw, sh);
    if (p.pre && p.preTex >= 0) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, rs->bloom_[0].texture);
        glActiveTexture(GL_TEXTURE0);
    }
    rs->DrawQuad();
}
}  // namespace vm
