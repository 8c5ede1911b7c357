#pragma once
// Shared by the render system's sources (one per pass: RenderSystem.cpp for the frame and
// targets, RenderShaders.cpp, RenderWorld.cpp, RenderPost.cpp, RenderUI.cpp). Not a public
// header.
#include <GLES3/gl3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../core/Transform.h"
#include "../math/Color.h"
#include "RenderSettings.h"
#include "RenderSystem.h"
#include "Renderers.h"

namespace vm {

struct RenderSystem::Program {
    unsigned id = 0;
    Program* aliasOf = nullptr;  // a fallback: draws with that program instead
    int mvp = -1, color = -1, mainTex = -1, mainTexST = -1, texelSize = -1, time = -1;
    struct Uniform {
        std::string name;
        int location;
        GLenum type;
        float last[4];  // the value last given to GL
        bool set = false;
    };
    std::vector<Uniform> custom;   // every other uniform the shader declares
    int preTex = -1;               // sampler "_PreTex": the blurred bright parts
    // NAME_pre.frag: the bright pass at reduced size, compiled when first drawn (the glow
    // made on the CPU never draws it, and a linked program holds some memory in the driver).
    std::string preVert, preFrag;  // empty when the shader has no pre-pass (or it failed)
    std::unique_ptr<Program> pre;
    bool hasPre() const { return !preFrag.empty(); }
    // Values last given to GL, so that a uniform is set only when it changes (a program
    // keeps its uniforms between draws and frames).
    float lastMvp[16], lastColor[4], lastST[4], lastTime[4], lastTexel[4];
    bool mvpSet = false, colorSet = false, stSet = false, timeSet = false, texelSet = false,
         samplersSet = false;
};

// Copies `v` into `cache` and says whether it differed (or was never set).
inline bool Changed(float* cache, bool& set, const float* v, int n) {
    if (set && std::memcmp(cache, v, sizeof(float) * static_cast<size_t>(n)) == 0) return false;
    std::memcpy(cache, v, sizeof(float) * static_cast<size_t>(n));
    set = true;
    return true;
}

namespace render_detail {

// Set when a program is compiled: the compiler's own tables are let go at the end of the
// frame (a driver keeps them from the first compile on; several megabytes in Mesa's).
inline bool compiledSinceRelease = false;

inline void Multiply(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The world-space affine frame of a transform: origin and images of the unit axes.
struct Frame {
    Vec2 o, ex, ey;
    Vec2 Apply(float x, float y) const { return o + ex * x + ey * y; }
};
inline Frame FrameOf(const Transform& t) {
    const Vec3 o = t.TransformPoint({0, 0, 0});
    const Vec3 x = t.TransformPoint({1, 0, 0});
    const Vec3 y = t.TransformPoint({0, 1, 0});
    return {{o.x, o.y}, {x.x - o.x, x.y - o.y}, {y.x - o.x, y.y - o.y}};
}

// A colour as the scene's ambient light shows it (alpha is left alone).
inline Color Lit(const Renderer& r, Color c) {
    // Light sources (additive) and renderers that carry their own light keep their colour.
    if (!r.receivesAmbient || (r.material && r.material->additive)) return c;
    const Color& a = RenderSettings::ambientLight;
    return {c.r * a.r, c.g * a.g, c.b * a.b, c.a};
}

// Whether the context's rasteriser is Mesa's software one (llvmpipe or softpipe), which
// does each pixel's work on the CPU: some choices (shader precision, reading back a small
// image) pay off there and not on a GPU. Asked once; there is one driver a process.
bool SoftwareRasteriser();

}  // namespace render_detail

}  // namespace vm
