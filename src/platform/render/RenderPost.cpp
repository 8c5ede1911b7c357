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

bool RenderSystem::GlowOnCpu(const Material& material) {
    return softBloomAllowed_ && material.shader() == "bloom" && material.additive &&
           SoftwareRasteriser();
}

void RenderSystem::DrawFullScreen(unsigned sourceTexture, const Material& material) {
    RenderSystem* rs = current_;
    if (!rs) return;
    const int w = std::max(1, Screen::width), h = std::max(1, Screen::height);
    const int sw = rs->sourceWidth_ > 0 ? rs->sourceWidth_ : w;
    const int sh = rs->sourceHeight_ > 0 ? rs->sourceHeight_ : h;
    // Under a software rasteriser the glow's own chain (bloom) of the quarter-size copy runs
    // on the CPU: one read back instead of three dependent passes. What the bloom shader
    // then does (the blurred bright parts, tinted and scaled, added on) is a sprite's draw
    // of them with that colour: its program, its rasteriser set-up and its shading are the
    // sprites', so the glow costs the driver no program of its own to compile and keep.
    if (GlowOnCpu(material) && sourceTexture == rs->reduced_.texture && rs->reduced_.width == sw &&
        rs->reduced_.height == sh) {
        GLint target = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        const unsigned glow = rs->SoftBloomChain(material);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(0, 0, w, h);
        Color c = material.GetColor("_Tint") * (0.5f * material.GetFloat("_Intensity"));
        c.a = 1;
        rs->SetBlend(kAdditive);
        rs->BindMaterial(rs->ProgramFor(nullptr, kSpriteShader), nullptr, kIdentity, c, glow);
        const SoftBloom& b = rs->softBloom_;
        rs->DrawWhereLit(b.pixels().data(), b.width(), b.height());
        return;
    }
    Program& p = rs->ProgramFor(&material, kSpriteShader);
    // A pass that adds its blurred bright parts adds exactly nothing where they are zero:
    // under a software rasteriser it is drawn only over the cells where they are not. That
    // needs the small blurred image on the CPU each frame, which costs a software driver
    // next to nothing but would make a GPU finish the frame so far before going on.
    bool whereLit = p.hasPre() && p.preTex >= 0 && material.additive && SoftwareRasteriser();
    // The pre-pass is compiled when first drawn; one that fails is left out from then on,
    // as for a shader without one.
    Program* pre = p.hasPre() ? rs->PreProgram(p) : nullptr;
    unsigned glow = 0;  // the blurred bright parts
    whereLit = whereLit && p.hasPre();
    if (p.hasPre()) {
        GLint target = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        rs->BloomChain(*pre, material, sourceTexture, sw, sh);
        glow = rs->bloom_[0].texture;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(0, 0, w, h);
    }
    rs->SetBlend(material.additive ? kAdditive : kOpaque);
    rs->BindMaterial(p, &material, kIdentity, Color::White(), sourceTexture);
    SetTexel(p, sw, sh);
    if (p.hasPre() && p.preTex >= 0) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, glow);
        glActiveTexture(GL_TEXTURE0);
    }
    if (whereLit) {
        // Reads the blurred bright parts back (a few hundred KB; the pass has to wait for
        // them anyway).
        const Target& b = rs->bloom_[0];
        rs->litPixels_.resize(static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, b.fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, b.width, b.height, GL_RGBA, GL_UNSIGNED_BYTE, rs->litPixels_.data());
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        rs->DrawWhereLit(rs->litPixels_.data(), b.width, b.height);
        return;
    }
    rs->DrawQuad();
}

// The chain of BloomChain for the bloom shader, on the CPU: the quarter-size copy read
// back once, its bright parts blurred (SoftBloom) and uploaded; returns the texture that
// holds them. When no later pass reads the copy, that is the copy itself (the bloom
// shader does not sample its source): one quarter-size target fewer.
unsigned RenderSystem::SoftBloomChain(const Material& material) {
    const Target& src = reduced_;
    Target& dst = lastReaderOfReduced_ ? reduced_ : bloom_[0];
    if (dst.width != src.width || dst.height != src.height) MakeTarget(dst, src.width, src.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, src.width, src.height, GL_RGBA, GL_UNSIGNED_BYTE,
                 softBloom_.Input(src.width, src.height));
    const Vec4 f = material.GetVector("_Filter");
    const float filter[4] = {f.x, f.y, f.z, f.w};
    softBloom_.RunInPlace(filter);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, dst.texture);
    boundTexture_ = dst.texture;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, dst.width, dst.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    softBloom_.pixels().data());
    return dst.texture;
}

// Covers each run of cells of the blurred bright parts (`pixels`, w x h, 4 bytes each) with
// a non-zero texel, or one that bilinear filtering reaches from a neighbour, with one quad.
void RenderSystem::DrawWhereLit(const uint8_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0) return;
    constexpr int kCell = 4;  // texels a side
    const int cw = (width + kCell - 1) / kCell, ch = (height + kCell - 1) / kCell;
    // A lit texel lights every cell its filter footprint (one texel round it) reaches.
    litCells_.assign(static_cast<size_t>(cw) * static_cast<size_t>(ch), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const uint8_t* t = row + x * 4;
            if (!(t[0] | t[1] | t[2])) continue;
            const int x0 = std::max(0, (x - 1) / kCell), x1 = std::min(cw - 1, (x + 1) / kCell);
            const int y0 = std::max(0, (y - 1) / kCell), y1 = std::min(ch - 1, (y + 1) / kCell);
            for (int cy = y0; cy <= y1; ++cy)
                for (int cx = x0; cx <= x1; ++cx) litCells_[static_cast<size_t>(cy) * cw + cx] = 1;
        }
    }
    vertices_.clear();
    indices_.clear();
    const float sx = 1.f / static_cast<float>(width), sy = 1.f / static_cast<float>(height);
    for (int cy = 0; cy < ch; ++cy) {
        for (int cx = 0; cx < cw;) {
            if (!litCells_[static_cast<size_t>(cy) * cw + cx]) {
                ++cx;
                continue;
            }
            int end = cx;
            while (end < cw && litCells_[static_cast<size_t>(cy) * cw + end]) ++end;
            const float u0 = static_cast<float>(cx * kCell) * sx;
            const float u1 = std::min(1.f, static_cast<float>(end * kCell) * sx);
            const float v0 = static_cast<float>(cy * kCell) * sy;
            const float v1 = std::min(1.f, static_cast<float>((cy + 1) * kCell) * sy);
            const auto first = static_cast<uint32_t>(vertices_.size());
            for (auto [u, v] : {std::pair{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}})
                vertices_.push_back({u * 2.f - 1.f, v * 2.f - 1.f, u, v, 1, 1, 1, 1});
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(first + i);
            cx = end;
        }
    }
    if (indices_.empty()) return;
    UploadStream(vertices_.data(), vertices_.size() * sizeof(Vertex), indices_.data(),
                 indices_.size() * sizeof(uint32_t));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
}
}  // namespace vm
