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
#include "RenderSettings.h"
#include "Renderers.h"
#include "SortingLayers.h"

#include "../ui/UISystem.h"

namespace vm {

namespace {

// Used when even the "sprite" files cannot be read or compiled, so that nothing crashes.
constexpr const char* kFallbackVert = R"(#version 300 es
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_color = a_color;
    gl_Position = u_mvp * a_pos;
}
)";
constexpr const char* kFallbackFrag = R"(#version 300 es
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * v_color * _Color; }
)";

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// The compiler's or linker's message, without trailing NULs and newlines.
template <typename GetIv, typename GetLog>
std::string InfoLog(GLuint id, GetIv getIv, GetLog getLog) {
    GLint len = 0;
    getIv(id, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
    getLog(id, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

unsigned Compile(GLenum type, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string log = InfoLog(s, glGetShaderiv, glGetShaderInfoLog);
        error = log.empty() ? "compile failed" : log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned Link(unsigned vs, unsigned fs, std::string& error) {
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        const std::string log = InfoLog(p, glGetProgramiv, glGetProgramInfoLog);
        error = "link failed: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Column-major 4x4 matrices, only as much as a 2D orthographic renderer needs.
void Multiply(const float* a, const float* b, float* out) {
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
Frame FrameOf(const Transform& t) {
    const Vec3 o = t.TransformPoint({0, 0, 0});
    const Vec3 x = t.TransformPoint({1, 0, 0});
    const Vec3 y = t.TransformPoint({0, 1, 0});
    return {{o.x, o.y}, {x.x - o.x, x.y - o.y}, {y.x - o.x, y.y - o.y}};
}

// A colour as the scene's ambient light shows it (alpha is left alone).
Color Lit(const Renderer& r, Color c) {
    // Light sources (additive) and renderers that carry their own light keep their colour.
    if (!r.receivesAmbient || (r.material && r.material->additive)) return c;
    const Color& a = RenderSettings::ambientLight;
    return {c.r * a.r, c.g * a.g, c.b * a.b, c.a};
}

}  // namespace

struct RenderSystem::Program {
    unsigned id = 0;
    bool alias = false;  // shares another program's GL object (a fallback)
    int mvp = -1, color = -1, mainTex = -1, mainTexST = -1, texelSize = -1, time = -1;
    struct Uniform {
        std::string name;
        int location;
        GLenum type;
    };
    std::vector<Uniform> custom;   // every other uniform the shader declares
    int preTex = -1;               // sampler "_PreTex": the result of the pre-pass
    std::unique_ptr<Program> pre;  // NAME_pre.frag, run at quarter size first
};

void RenderSystem::SetShaderDirectory(std::string dir) {
    shaderDir_ = std::move(dir);
}

std::string RenderSystem::ShaderDirectory() {
    return shaderDir_.empty() ? std::string(VELMORA_SHADER_DIR) : shaderDir_;
}

RenderSystem::RenderSystem(Scene& scene) : scene_(&scene) {
    current_ = this;
    contextLive_ = true;
    ++contextGeneration_;

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &streamVbo_);
    glGenBuffers(1, &streamIbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
    constexpr GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));

    glGenVertexArrays(1, &meshVao_);

    // A full-screen quad in clip space, for blits and post passes.
    const Vertex quad[4] = {{-1, -1, 0, 0, 1, 1, 1, 1},
                            {1, -1, 1, 0, 1, 1, 1, 1},
                            {-1, 1, 0, 1, 1, 1, 1, 1},
                            {1, 1, 1, 1, 1, 1, 1, 1}};
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
    glBindVertexArray(0);

    whiteTexture_ = ProceduralArt::Get("white")->glId();
    GetProgram("sprite");
    GetProgram("mesh");
    GetProgram("blit");

    vertices_.reserve(4096);
    indices_.reserve(6144);
    batches_.reserve(256);
    visible_.reserve(512);
    ui_.vertices.reserve(4096);
    ui_.indices.reserve(6144);
    ui_.commands.reserve(256);
    meshScratch_.reserve(4096);
}

RenderSystem::~RenderSystem() {
    FreeTarget(world_);
    FreeTarget(ping_[0]);
    FreeTarget(ping_[1]);
    FreeTarget(pre_);
    for (auto& [name, p] : programs_) {
        if (!p->alias && p->id) glDeleteProgram(p->id);
        if (p->pre && p->pre->id) glDeleteProgram(p->pre->id);
    }
    glDeleteBuffers(1, &streamVbo_);
    glDeleteBuffers(1, &streamIbo_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteVertexArrays(1, &meshVao_);
    glDeleteVertexArrays(1, &quadVao_);
    // Textures and meshes still alive keep names of this context; they are dropped with
    // it (the generation check keeps them from deleting or using stale names).
    contextLive_ = false;
    if (current_ == this) current_ = nullptr;
}

// --- shaders ---

namespace {
// Compiles and links one vertex + fragment pair; null with `error` set on failure.
std::unique_ptr<RenderSystem::Program> LoadPair(const std::string& vpath, const std::string& fpath,
                                                std::string& error) {
    std::string vsrc, fsrc;
    if (!ReadFile(vpath, vsrc)) {
        error = "cannot read " + vpath;
        return nullptr;
    }
    if (!ReadFile(fpath, fsrc)) {
        error = "cannot read " + fpath;
        return nullptr;
    }
    std::string log;
    unsigned vs = Compile(GL_VERTEX_SHADER, vsrc, log);
    if (!vs) {
        error = vpath + ": " + log;
        return nullptr;
    }
    unsigned fs = Compile(GL_FRAGMENT_SHADER, fsrc, log);
    if (!fs) {
        glDeleteShader(vs);
        error = fpath + ": " + log;
        return nullptr;
    }
    unsigned id = Link(vs, fs, log);
    if (!id) {
        error = vpath + " + " + fpath + ": " + log;
        return nullptr;
    }
    auto p = std::make_unique<RenderSystem::Program>();
    p->id = id;
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char buf[128];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), sizeof(buf), &len, &size, &type, buf);
        std::string uname(buf, static_cast<size_t>(len));
        const int loc = glGetUniformLocation(id, uname.c_str());
        if (uname == "u_mvp")
            p->mvp = loc;
        else if (uname == "_Color")
            p->color = loc;
        else if (uname == "_MainTex")
            p->mainTex = loc;
        else if (uname == "_MainTex_ST")
            p->mainTexST = loc;
        else if (uname == "_MainTex_TexelSize")
            p->texelSize = loc;
        else if (uname == "_Time")
            p->time = loc;
        else if (uname == "_PreTex")
            p->preTex = loc;
        else if (uname.find('[') == std::string::npos)
            p->custom.push_back({uname, loc, type});
    }
    return p;
}
}  // namespace

RenderSystem::Program* RenderSystem::Load(const std::string& name, std::string& error) {
    const std::string dir = ShaderDirectory();
    const std::string vpath = dir + "/" + name + ".vert";
    auto p = LoadPair(vpath, dir + "/" + name + ".frag", error);
    if (!p) return nullptr;
    // An optional pre-pass (full-screen shaders): drawn at quarter size, its result bound
    // as _PreTex, so that wide blurs cost a sixteenth of the pixels.
    const std::string prePath = dir + "/" + name + "_pre.frag";
    if (std::ifstream(prePath).good()) {
        std::string preError;
        p->pre = LoadPair(vpath, prePath, preError);
        if (!p->pre) Log::Error("shader \"" + name + "\": " + preError + "; no pre-pass");
    }
    Program* raw = p.get();
    programs_[name] = std::move(p);
    return raw;
}

RenderSystem::Program& RenderSystem::GetProgram(const std::string& name) {
    if (auto it = programs_.find(name); it != programs_.end()) return *it->second;
    std::string error;
    if (Program* p = Load(name, error)) return *p;
    Log::Error("shader \"" + name + "\": " + error +
               (name == "sprite" ? "; using the built-in sprite shader"
                                 : "; drawing with \"sprite\" instead"));
    if (name == "sprite") {
        std::string log;
        auto p = std::make_unique<Program>();
        unsigned vs = Compile(GL_VERTEX_SHADER, kFallbackVert, log);
        unsigned fs = vs ? Compile(GL_FRAGMENT_SHADER, kFallbackFrag, log) : 0;
        p->id = (vs && fs) ? Link(vs, fs, log) : 0;
        if (p->id) {
            p->mvp = glGetUniformLocation(p->id, "u_mvp");
            p->color = glGetUniformLocation(p->id, "_Color");
            p->mainTex = glGetUniformLocation(p->id, "_MainTex");
            p->mainTexST = glGetUniformLocation(p->id, "_MainTex_ST");
        } else {
            Log::Error("the built-in sprite shader failed too: " + log);
        }
        Program* raw = p.get();
        programs_[name] = std::move(p);
        return *raw;
    }
    // Remember the fallback under this name so the error is reported once.
    Program& sprite = GetProgram("sprite");
    auto alias = std::make_unique<Program>();
    alias->id = sprite.id;
    alias->mvp = sprite.mvp;
    alias->color = sprite.color;
    alias->mainTex = sprite.mainTex;
    alias->mainTexST = sprite.mainTexST;
    alias->texelSize = sprite.texelSize;
    alias->time = sprite.time;
    alias->custom = sprite.custom;
    alias->alias = true;
    Program* raw = alias.get();
    programs_[name] = std::move(alias);
    return *raw;
}

void RenderSystem::BindMaterial(Program& p, const Material* m, const float* mvp, Color tint,
                                unsigned texture) {
    glUseProgram(p.id);
    if (p.mvp >= 0) glUniformMatrix4fv(p.mvp, 1, GL_FALSE, mvp);
    if (p.mainTex >= 0) glUniform1i(p.mainTex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : whiteTexture_);
    Color c = tint;
    if (m) {
        auto it = m->colors().find("_Color");
        c = c * (it != m->colors().end() ? it->second : m->color);
    }
    if (p.color >= 0) glUniform4f(p.color, c.r, c.g, c.b, c.a);
    if (p.mainTexST >= 0) {
        if (m)
            glUniform4f(p.mainTexST, m->mainTextureScale.x, m->mainTextureScale.y,
                        m->mainTextureOffset.x, m->mainTextureOffset.y);
        else
            glUniform4f(p.mainTexST, 1, 1, 0, 0);
    }
    if (p.time >= 0) {
        const float t = static_cast<float>(Time::time);
        glUniform4f(p.time, t / 20.f, t, t * 2.f, t * 3.f);
    }
    // Named parameters: each uniform the shader declares takes the material's value of
    // that name; one the material lacks reads zero (programs are shared between materials).
    for (const Program::Uniform& u : p.custom) {
        if (u.type == GL_FLOAT) {
            float f = 0;
            if (m) {
                if (auto it = m->floats().find(u.name); it != m->floats().end()) f = it->second;
            }
            glUniform1f(u.location, f);
        } else if (u.type == GL_FLOAT_VEC4 || u.type == GL_FLOAT_VEC3 || u.type == GL_FLOAT_VEC2) {
            Vec4 v{};
            if (m) {
                if (auto it = m->colors().find(u.name); it != m->colors().end())
                    v = {it->second.r, it->second.g, it->second.b, it->second.a};
                else if (auto jt = m->vectors().find(u.name); jt != m->vectors().end())
                    v = jt->second;
            }
            if (u.type == GL_FLOAT_VEC4)
                glUniform4f(u.location, v.x, v.y, v.z, v.w);
            else if (u.type == GL_FLOAT_VEC3)
                glUniform3f(u.location, v.x, v.y, v.z);
            else
                glUniform2f(u.location, v.x, v.y);
        }
    }
}

// --- targets ---

void RenderSystem::MakeTarget(Target& t, int w, int h) {
    FreeTarget(t);
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("render: the off-screen target " + std::to_string(w) + "x" + std::to_string(h) +
                   " is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.width = w;
    t.height = h;
}

void RenderSystem::FreeTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.texture) glDeleteTextures(1, &t.texture);
    t = {};
}

void RenderSystem::EnsureTargets(int w, int h) {
    if (world_.width != w || world_.height != h) MakeTarget(world_, w, h);
}

// --- world ---

void RenderSystem::SetBlend(int mode) {
    if (blend_ == mode) return;
    blend_ = mode;
    if (mode == kOpaque) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    if (mode == kAdditive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void RenderSystem::BeginBatch(unsigned texture, const Material* m) {
    const int blend = BlendOf(m);
    if (!batches_.empty()) {
        Batch& b = batches_.back();
        if (!b.mesh && b.texture == texture && b.material == m && b.blend == blend) return;
    }
    Batch b;
    b.texture = texture;
    b.material = m;
    b.blend = blend;
    b.firstIndex = static_cast<uint32_t>(indices_.size());
    batches_.push_back(b);
}

void RenderSystem::AddSprite(const Renderer& base) {
    const auto& r = static_cast<const SpriteRenderer&>(base);
    if (!r.sprite.texture) return;
    const Material* m = r.material.get();
    BeginBatch(r.sprite.texture->glId(), m);
    const Vec2 size = r.drawSize();
    const Vec2 pv = r.sprite.pivot;
    const float x0 = -pv.x * size.x, x1 = (1 - pv.x) * size.x;
    const float y0 = -pv.y * size.y, y1 = (1 - pv.y) * size.y;
    const Rect uv = r.sprite.uv;
    float u0 = uv.x, u1 = uv.xMax(), v0 = uv.y, v1 = uv.yMax();
    if (r.flipX) std::swap(u0, u1);
    if (r.flipY) std::swap(v0, v1);
    const Frame f = FrameOf(r.transform());
    const Color c = Lit(r, r.color);
    const auto base_ = static_cast<uint32_t>(vertices_.size());
    const Vec2 p0 = f.Apply(x0, y0), p1 = f.Apply(x1, y0), p2 = f.Apply(x1, y1),
               p3 = f.Apply(x0, y1);
    vertices_.push_back({p0.x, p0.y, u0, v0, c.r, c.g, c.b, c.a});
    vertices_.push_back({p1.x, p1.y, u1, v0, c.r, c.g, c.b, c.a});
    vertices_.push_back({p2.x, p2.y, u1, v1, c.r, c.g, c.b, c.a});
    vertices_.push_back({p3.x, p3.y, u0, v1, c.r, c.g, c.b, c.a});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base_ + i);
    batches_.back().indexCount += 6;
}

void RenderSystem::AddParticles(const Renderer& base) {
    const auto& ps = static_cast<const ParticleSystem&>(base);
    if (ps.particles().empty()) return;
    const Material* m = ps.material.get();
    std::shared_ptr<Texture> tex = ps.sprite.texture;
    if (!tex) tex = ProceduralArt::Get("softCircle");
    BeginBatch(tex->glId(), m);
    const Rect uv = ps.sprite ? ps.sprite.uv : Rect{0, 0, 1, 1};
    const Frame f = ps.worldSpace ? Frame{{0, 0}, {1, 0}, {0, 1}} : FrameOf(ps.transform());
    const bool gradient =
        !ps.colorOverLifetime.colorKeys().empty() || !ps.colorOverLifetime.alphaKeys().empty();
    for (const auto& p : ps.particles()) {
        const float t = p.lifetime > 0 ? p.age / p.lifetime : 1.f;
        const float half = 0.5f * p.size * ps.sizeOverLifetime.Evaluate(t);
        Color c = ps.startColor;
        if (gradient) c = c * ps.colorOverLifetime.Evaluate(t);
        c = Lit(ps, c);
        const Vec2 centre = f.Apply(p.position.x, p.position.y);
        // The quad's long axis: upright, or along the velocity (in world axes).
        Vec2 up{0, 1};
        if (ps.alignToVelocity) {
            const Vec2 v = ps.worldSpace ? Vec2{p.velocity.x, p.velocity.y}
                                         : f.ex * p.velocity.x + f.ey * p.velocity.y;
            const float len = v.Length();
            if (len > 1e-5f) up = v * (1.f / len);
        }
        const Vec2 along = up * (half * ps.lengthScale), across{up.y * half, -up.x * half};
        const Vec2 q0 = centre - across - along, q1 = centre + across - along,
                   q2 = centre + across + along, q3 = centre - across + along;
        const auto b = static_cast<uint32_t>(vertices_.size());
        vertices_.push_back({q0.x, q0.y, uv.x, uv.y, c.r, c.g, c.b, c.a});
        vertices_.push_back({q1.x, q1.y, uv.xMax(), uv.y, c.r, c.g, c.b, c.a});
        vertices_.push_back({q2.x, q2.y, uv.xMax(), uv.yMax(), c.r, c.g, c.b, c.a});
        vertices_.push_back({q3.x, q3.y, uv.x, uv.yMax(), c.r, c.g, c.b, c.a});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(b + i);
        batches_.back().indexCount += 6;
    }
}

void RenderSystem::AddTrail(const Renderer& base) {
    const auto& tr = static_cast<const TrailRenderer&>(base);
    const auto& pts = tr.points();
    if (pts.empty() || tr.time <= 0.f) return;
    const Vec3 head = tr.transform().position();
    const size_t n = pts.size() + 1;  // the live head closes the ribbon
    if (n < 2) return;
    const Material* m = tr.material.get();
    unsigned tex = (m && m->mainTexture) ? m->mainTexture->glId() : whiteTexture_;
    BeginBatch(tex, m);
    const float now = static_cast<float>(Time::time);
    const float halfWidth = 0.5f * tr.width * tr.widthMultiplier;
    auto pointAt = [&](size_t i) { return i < pts.size() ? pts[i].position : head; };
    const auto first = static_cast<uint32_t>(vertices_.size());
    for (size_t i = 0; i < n; ++i) {
        const Vec3 prev = pointAt(i == 0 ? 0 : i - 1), next = pointAt(i + 1 < n ? i + 1 : i);
        Vec2 dir = Vec2{next.x - prev.x, next.y - prev.y}.Normalized();
        if (dir.SqrLength() == 0.f) dir = {1, 0};
        const Vec2 normal{-dir.y * halfWidth, dir.x * halfWidth};
        const float age = i < pts.size() ? now - pts[i].birth : 0.f;
        const Color c = Lit(tr, Lerp(tr.startColor, tr.endColor, age / tr.time));
        const Vec3 p = pointAt(i);
        const float u = static_cast<float>(i) / static_cast<float>(n - 1);
        vertices_.push_back({p.x + normal.x, p.y + normal.y, u, 1, c.r, c.g, c.b, c.a});
        vertices_.push_back({p.x - normal.x, p.y - normal.y, u, 0, c.r, c.g, c.b, c.a});
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const uint32_t a = first + 2 * i;
        for (uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u}) indices_.push_back(a + k);
        batches_.back().indexCount += 6;
    }
}

void RenderSystem::CollectWorld(Camera*) {
    visible_.clear();
    batches_.clear();
    vertices_.clear();
    indices_.clear();
    for (Renderer* r : Renderer::all()) {
        if (!r->isActiveAndEnabled() || &r->scene() != scene_) continue;
        visible_.push_back(
            {SortingLayerIndex(r->sortingLayerName), r->sortingOrder, r->creationIndex(), r});
    }
    std::sort(visible_.begin(), visible_.end(), [](const Visible& a, const Visible& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.serial < b.serial;
    });
    for (const Visible& v : visible_) {
        const Renderer& r = *v.renderer;
        switch (r.kind()) {
            case Renderer::Kind::Sprite:
                AddSprite(r);
                break;
            case Renderer::Kind::Particles:
                AddParticles(r);
                break;
            case Renderer::Kind::Trail:
                AddTrail(r);
                break;
            case Renderer::Kind::Mesh: {
                const auto& mr = static_cast<const MeshRenderer&>(r);
                if (!mr.mesh || mr.mesh->triangles().empty()) break;
                Batch b;
                b.mesh = &r;
                batches_.push_back(b);
                break;
            }
            case Renderer::Kind::Other:
                break;
        }
    }
    stats_.renderers = static_cast<int>(visible_.size());
    stats_.vertices = static_cast<int>(vertices_.size());
}

void RenderSystem::UploadStream(const void* vertices, size_t vbytes, const void* indices,
                                size_t ibytes) {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    if (vbytes > streamVboBytes_) {
        streamVboBytes_ = std::max(vbytes, streamVboBytes_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamVboBytes_), nullptr,
                     GL_STREAM_DRAW);
    }
    if (vbytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vertices);
    if (ibytes > streamIboBytes_) {
        streamIboBytes_ = std::max(ibytes, streamIboBytes_ * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamIboBytes_), nullptr,
                     GL_STREAM_DRAW);
    }
    if (ibytes)
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), indices);
}

void RenderSystem::DrawMesh(const Renderer& r, const float* viewProj) {
    const auto& mr = static_cast<const MeshRenderer&>(r);
    Mesh& mesh = *mr.mesh;
    const auto& verts = mesh.vertices();
    const auto& tris = mesh.triangles();
    if (mesh.glGeneration_ != contextGeneration_) {
        mesh.glVertices_ = mesh.glIndices_ = 0;
        mesh.uploadedVersion_ = ~0ull;
    }
    if (mesh.uploadedVersion_ != mesh.version()) {
        mesh.uploadedVersion_ = mesh.version();
        mesh.uploadedIndexCount_ = 0;
        // Indices out of range would read past the vertex buffer: refuse the mesh.
        bool valid = tris.size() % 3 == 0;
        for (int32_t i : tris)
            if (i < 0 || static_cast<size_t>(i) >= verts.size()) valid = false;
        if (!valid) {
            Log::Error("mesh on \"" + r.gameObject().name() + "\": " + std::to_string(tris.size()) +
                       " indices for " + std::to_string(verts.size()) +
                       " vertices are not whole triangles of existing vertices; not drawn");
            return;
        }
        if (!mesh.glVertices_) {
            glGenBuffers(1, &mesh.glVertices_);
            glGenBuffers(1, &mesh.glIndices_);
            mesh.glGeneration_ = contextGeneration_;
        }
        const auto& cols = mesh.colors();
        const auto& uvs = mesh.uvs();
        meshScratch_.clear();
        for (size_t i = 0; i < verts.size(); ++i) {
            const Vec3 v = verts[i];
            const Vec2 uv = i < uvs.size() ? uvs[i] : Vec2{};
            const Color c = i < cols.size() ? cols[i] : Color::White();
            for (float f : {v.x, v.y, v.z, uv.x, uv.y, c.r, c.g, c.b, c.a})
                meshScratch_.push_back(f);
        }
        glBindVertexArray(meshVao_);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.glVertices_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshScratch_.size() * 4),
                     meshScratch_.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.glIndices_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(tris.size() * 4), tris.data(),
                     GL_STATIC_DRAW);
        mesh.uploadedIndexCount_ = tris.size();
    }
    if (!mesh.uploadedIndexCount_) return;

    const Frame f = FrameOf(r.transform());
    const float model[16] = {f.ex.x, f.ex.y, 0, 0, f.ey.x, f.ey.y, 0, 0,
                             0,      0,      0, 0, f.o.x,  f.o.y,  0, 1};
    float mvp[16];
    Multiply(viewProj, model, mvp);
    const Material* m = mr.material.get();
    Program& p = GetProgram(m ? m->shader() == "sprite" ? "mesh" : m->shader() : "mesh");
    unsigned tex = (m && m->mainTexture) ? m->mainTexture->glId() : whiteTexture_;
    SetBlend(BlendOf(m));
    BindMaterial(p, m, mvp, Lit(r, mr.color), tex);
    glBindVertexArray(meshVao_);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.glVertices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.glIndices_);
    constexpr GLsizei stride = 9 * 4;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.uploadedIndexCount_), GL_UNSIGNED_INT,
                   nullptr);
    ++stats_.drawCalls;
}

void RenderSystem::DrawWorld(const float* viewProj) {
    UploadStream(vertices_.data(), vertices_.size() * sizeof(Vertex), indices_.data(),
                 indices_.size() * sizeof(uint32_t));
    for (const Batch& b : batches_) {
        if (b.mesh) {
            DrawMesh(*b.mesh, viewProj);
            continue;
        }
        if (!b.indexCount) continue;
        Program& p = GetProgram(b.material ? b.material->shader() : std::string("sprite"));
        SetBlend(b.blend);
        BindMaterial(p, b.material, viewProj, Color::White(), b.texture);
        glBindVertexArray(vao_);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * 4));
        ++stats_.drawCalls;
    }
}

// --- UI ---

void RenderSystem::DrawUI(int w, int h) {
    UISystem* ui = UISystem::Instance();
    if (!ui) return;
    ui_.Clear();
    ui->BuildDrawList(ui_);
    if (ui_.commands.empty()) return;
    static_assert(sizeof(DrawVertex) == sizeof(Vertex), "UI vertices share the batch layout");
    UploadStream(ui_.vertices.data(), ui_.vertices.size() * sizeof(DrawVertex), ui_.indices.data(),
                 ui_.indices.size() * sizeof(uint32_t));
    const float pixels[16] = {2.f / w, 0, 0, 0, 0, 2.f / h, 0, 0, 0, 0, 0, 0, -1, -1, 0, 1};
    Program& p = GetProgram("sprite");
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
        BindMaterial(p, nullptr, pixels, Color::White(),
                     c.texture ? c.texture->glId() : whiteTexture_);
        glBindVertexArray(vao_);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * 4));
        ++stats_.drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
}

// --- the frame ---

void RenderSystem::DrawFullScreen(unsigned sourceTexture, const Material& material) {
    RenderSystem* rs = current_;
    if (!rs) return;
    Program& p = rs->GetProgram(material.shader());
    const int w = std::max(1, Screen::width), h = std::max(1, Screen::height);
    auto texel = [&](const Program& prog) {
        if (prog.texelSize >= 0)
            glUniform4f(prog.texelSize, 1.f / w, 1.f / h, static_cast<float>(w),
                        static_cast<float>(h));
    };
    glBindVertexArray(rs->quadVao_);
    if (p.pre) {
        GLint target = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        const int qw = std::max(1, w / 4), qh = std::max(1, h / 4);
        if (rs->pre_.width != qw || rs->pre_.height != qh) rs->MakeTarget(rs->pre_, qw, qh);
        glBindFramebuffer(GL_FRAMEBUFFER, rs->pre_.fbo);
        glViewport(0, 0, qw, qh);
        glDisable(GL_BLEND);
        rs->blend_ = -1;
        rs->BindMaterial(*p.pre, &material, kIdentity, Color::White(), sourceTexture);
        texel(*p.pre);
        glBindVertexArray(rs->quadVao_);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++rs->stats_.drawCalls;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(0, 0, w, h);
    }
    rs->SetBlend(material.additive ? kAdditive : kOpaque);
    rs->BindMaterial(p, &material, kIdentity, Color::White(), sourceTexture);
    texel(p);
    if (p.pre && p.preTex >= 0) {
        glUniform1i(p.preTex, 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, rs->pre_.texture);
        glActiveTexture(GL_TEXTURE0);
    }
    glBindVertexArray(rs->quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++rs->stats_.drawCalls;
}

void RenderSystem::Render() {
    const int w = Screen::width, h = Screen::height;
    if (w <= 0 || h <= 0) return;
    stats_ = {};
    blend_ = -1;
    current_ = this;

    Camera* cam = Camera::main();
    if (cam && &cam->scene() != scene_) cam = nullptr;
    const Color bg = cam ? cam->backgroundColor : Color::Black();

    effects_.clear();
    if (cam)
        for (auto& comp : cam->gameObject().components())
            if (auto* e = dynamic_cast<PostEffect*>(comp.get()); e && e->isActiveAndEnabled())
                effects_.push_back(e);
    // With no post effect the off-screen copy would change nothing: draw straight to the
    // screen and save a full-screen pass.
    if (!effects_.empty()) EnsureTargets(w, h);

    glBindFramebuffer(GL_FRAMEBUFFER, effects_.empty() ? 0 : world_.fbo);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(bg.r, bg.g, bg.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);

    if (cam) {
        const Vec3 c = cam->transform().position();
        const float size = std::max(1e-4f, cam->orthographicSize);
        const float sx = 1.f / (size * cam->aspect()), sy = 1.f / size;
        const float viewProj[16] = {sx, 0, 0, 0, 0,         sy,        0, 0,
                                    0,  0, 0, 0, -c.x * sx, -c.y * sy, 0, 1};
        CollectWorld(cam);
        DrawWorld(viewProj);
    }

    // Post effects: world -> [ping/pong ...] -> screen.
    unsigned source = world_.texture;
    for (size_t i = 0; i < effects_.size(); ++i) {
        const bool last = i + 1 == effects_.size();
        Target& dest = ping_[i % 2];
        if (!last && (dest.width != w || dest.height != h)) MakeTarget(dest, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, last ? 0 : dest.fbo);
        glViewport(0, 0, w, h);
        effects_[i]->RenderPass(source, w, h);
        source = dest.texture;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    blend_ = -1;
    DrawUI(w, h);
    glBindVertexArray(0);
}

}  // namespace vm
