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

// --- UI ---

// A faded-out overlay (a finished screen transition) still spans the whole screen, and under
// a software rasteriser every pixel it spans costs as much as a visible one. A triangle whose
// corners are all below half an 8-bit step of alpha changes no pixel (alpha or additive
// blending moves a pixel by at most alpha), so it is left out.
void RenderSystem::DropInvisibleTriangles() {
    const auto& v = ui_.vertices;
    auto& idx = ui_.indices;
    auto invisible = [&](uint32_t i) { return i < v.size() && v[i].color.a < kInvisibleAlpha; };
    for (DrawCommand& c : ui_.commands) {
        const uint32_t end = std::min<uint32_t>(c.firstIndex + c.indexCount,
                                                static_cast<uint32_t>(idx.size()));
        uint32_t out = c.firstIndex, i = c.firstIndex;
        for (; i + 3 <= end; i += 3) {
            if (invisible(idx[i]) && invisible(idx[i + 1]) && invisible(idx[i + 2])) continue;
            idx[out] = idx[i];
            idx[out + 1] = idx[i + 1];
            idx[out + 2] = idx[i + 2];
            out += 3;
        }
        for (; i < end; ++i) idx[out++] = idx[i];  // a partial triangle stays as it was
        c.indexCount = out - c.firstIndex;
    }
}

void RenderSystem::DrawUI(int w, int h) {
    UISystem* ui = UISystem::Instance();
    if (!ui) return;
    ui_.Clear();
    ui->BuildDrawList(ui_);
    if (ui_.commands.empty()) return;
    DropInvisibleTriangles();
    static_assert(sizeof(DrawVertex) == sizeof(Vertex), "UI vertices share the batch layout");
    UploadStream(ui_.vertices.data(), ui_.vertices.size() * sizeof(DrawVertex), ui_.indices.data(),
                 ui_.indices.size() * sizeof(uint32_t));
    const float pixels[16] = {2.f / w, 0, 0, 0, 0, 2.f / h, 0, 0, 0, 0, 0, 0, -1, -1, 0, 1};
    for (const DrawCommand& c : ui_.commands) {
        if (!c.indexCount) continue;
        if (c.clip.width > 0 && c.clip.height > 0) {
            glEnable(GL_SCISSOR_TEST);
            const int x0 = static_cast<int>(std::floor(c.clip.x));
            const int y0 = static_cast<int>(std::floor(c.clip.y));
            const int x1 = static_cast<int>(std::ceil(c.clip.xMax()));
            const int y1 = static_cast<int>(std::ceil(c.clip.yMax()));
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        SetBlend(c.additive ? kAdditive : kAlpha);
        // Untextured fills (panels, bars) through the flat shader, which fetches nothing.
        const unsigned texture = c.texture ? c.texture->glId() : whiteTexture_;
        Program& p = ProgramFor(nullptr, texture == whiteTexture_ ? kFlatShader : kSpriteShader);
        BindMaterial(p, nullptr, pixels, Color::White(), texture);
        glBindVertexArray(vao_);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * 4));
        ++stats_.drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace vm
