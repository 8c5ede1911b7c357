#include "RenderSystem.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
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

// Mesa's software rasteriser carries out mediump arithmetic in emulated 16-bit floats: a
// shader with a little arithmetic per sample (the glow's bright pass) runs about three
// times slower than at full precision. There the default precision is raised; a GPU keeps
// the hint.

std::string ForThisRasteriser(const std::string& source) {
    static const std::string kMedium = "precision mediump ", kHigh = "precision highp ";
    if (source.find(kMedium) == std::string::npos || !SoftwareRasteriser()) return source;
    std::string out = source;
    for (size_t at = out.find(kMedium); at != std::string::npos; at = out.find(kMedium, at))
        out.replace(at, kMedium.size(), kHigh);
    return out;
}

unsigned Compile(GLenum type, const std::string& original, std::string& error) {
    const std::string source = ForThisRasteriser(original);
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


}  // namespace

bool render_detail::SoftwareRasteriser() {
    static int software = -1;  // not known until a context answers
    if (software < 0) {
        const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (!r) return false;
        software = (std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe")) ? 1 : 0;
    }
    return software == 1;
}

// --- shaders ---

namespace {
// The program's uniforms that the renderer sets by name.
std::unique_ptr<RenderSystem::Program> Describe(unsigned id) {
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
            p->custom.push_back({uname, loc, type, {0, 0, 0, 0}, false});
    }
    return p;
}

// --- linked programs kept between runs ---
// A driver's first compile sets up its whole compiler (some 7 ms and 6 MB under Mesa, even
// when its own cache then has the shader); a program saved as the driver's binary and given
// back to it is linked with no compiler at all. The file is named by a hash of the driver
// and both sources; the driver checks that a binary is its own and whole, and one it
// refuses is compiled again and saved over.

uint64_t Fnv1a(std::string_view text, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string CachedProgramPath(const std::string& vsrc, const std::string& fsrc) {
    const std::string& dir = RenderSystem::ProgramCacheDirectory();
    if (dir.empty()) return {};
    auto gl = [](GLenum what) {
        const auto* s = reinterpret_cast<const char*>(glGetString(what));
        return std::string(s ? s : "");
    };
    uint64_t h = Fnv1a(gl(GL_VENDOR) + '\n' + gl(GL_RENDERER) + '\n' + gl(GL_VERSION) + '\n');
    h = Fnv1a(ForThisRasteriser(vsrc), h);
    h = Fnv1a("\n--\n", h);
    h = Fnv1a(ForThisRasteriser(fsrc), h);
    char name[24];
    std::snprintf(name, sizeof(name), "%016llx.bin", static_cast<unsigned long long>(h));
    return dir + "/" + name;
}

// The linked program saved at `path`, or 0 (none there, or one the driver refuses).
unsigned LoadCachedProgram(const std::string& path) {
    if (path.empty()) return 0;
    std::ifstream in(path, std::ios::binary);
    GLenum format = 0;
    if (!in || !in.read(reinterpret_cast<char*>(&format), sizeof format)) return 0;
    const std::string blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (blob.empty()) return 0;
    GLuint p = glCreateProgram();
    glProgramBinary(p, format, blob.data(), static_cast<GLsizei>(blob.size()));
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    glDeleteProgram(p);
    Log::Debug("saved program " + path + " was refused by the driver; compiling it again");
    return 0;
}

void SaveCachedProgram(const std::string& path, unsigned id) {
    if (path.empty()) return;
    GLint length = 0;
    glGetProgramiv(id, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::string blob(static_cast<size_t>(length), '\0');
    GLenum format = 0;
    GLsizei got = 0;
    glGetProgramBinary(id, length, &got, &format, blob.data());
    if (got <= 0) return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Written beside and renamed over, so that a game started meanwhile (or a crash) never
    // finds half a file.
    const std::string part =
        path + ".part" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&format), sizeof format);
        out.write(blob.data(), got);
        if (!out) {
            out.close();
            std::filesystem::remove(part, ec);
            Log::Debug("cannot save the linked program to " + path);
            return;
        }
    }
    std::filesystem::rename(part, path, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        Log::Debug("cannot save the linked program to " + path);
    }
}

// Compiles and links one vertex + fragment pair (or takes it from the programs kept between
// runs); null with `error` set on failure.
std::unique_ptr<RenderSystem::Program> LoadPair(const std::string& vpath, const std::string& fpath,
                                                std::string& error, RenderSystem::Stats& stats) {
    std::string vsrc, fsrc;
    if (!ReadFile(vpath, vsrc)) {
        error = "cannot read " + vpath;
        return nullptr;
    }
    if (!ReadFile(fpath, fsrc)) {
        error = "cannot read " + fpath;
        return nullptr;
    }
    const std::string cached = CachedProgramPath(vsrc, fsrc);
    if (unsigned id = LoadCachedProgram(cached)) {
        ++stats.programsFromCache;
        return Describe(id);
    }
    ++stats.programsCompiled;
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
    render_detail::compiledSinceRelease = true;
    if (!id) {
        error = vpath + " + " + fpath + ": " + log;
        return nullptr;
    }
    SaveCachedProgram(cached, id);
    return Describe(id);
}
}  // namespace

RenderSystem::Program* RenderSystem::Load(const std::string& name, std::string& error) {
    const std::string dir = ShaderDirectory();
    const std::string vpath = dir + "/" + name + ".vert";
    auto p = LoadPair(vpath, dir + "/" + name + ".frag", error, stats_);
    if (!p) return nullptr;
    // An optional pre-pass (full-screen shaders): drawn at quarter size, its result bound
    // as _PreTex, so that wide blurs cost a sixteenth of the pixels.
    const std::string prePath = dir + "/" + name + "_pre.frag";
    if (std::ifstream(prePath).good()) {
        p->preVert = vpath;
        p->preFrag = prePath;
    }
    Program* raw = p.get();
    programs_[name] = std::move(p);
    return raw;
}

RenderSystem::Program* RenderSystem::PreProgram(Program& p) {
    if (p.pre || !p.hasPre()) return p.pre.get();
    std::string error;
    p.pre = LoadPair(p.preVert, p.preFrag, error, stats_);
    if (!p.pre) {
        Log::Error("shader pre-pass: " + error + "; the pass is left out");
        p.preFrag.clear();
    }
    return p.pre.get();
}

RenderSystem::Program& RenderSystem::GetProgram(const std::string& name) {
    if (auto it = programs_.find(name); it != programs_.end())
        return it->second->aliasOf ? *it->second->aliasOf : *it->second;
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
        render_detail::compiledSinceRelease = true;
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
    // Remember the fallback under this name so the error is reported once. The alias
    // forwards to the sprite program itself, whose uniform cache is then the only one.
    Program& sprite = GetProgram("sprite");
    auto alias = std::make_unique<Program>();
    alias->aliasOf = &sprite;
    programs_[name] = std::move(alias);
    return sprite;
}

RenderSystem::Program& RenderSystem::ProgramFor(const Material* m, BuiltinShader builtin) {
    static const std::string kNames[] = {"sprite", "mesh", "flat"};
    if (!m || m->shader() == kNames[0]) {
        if (!builtin_[builtin]) builtin_[builtin] = &GetProgram(kNames[builtin]);
        return *builtin_[builtin];
    }
    if (!m->program_ || m->programGeneration_ != contextGeneration_) {
        m->program_ = &GetProgram(m->shader());
        m->programGeneration_ = contextGeneration_;
    }
    return *static_cast<Program*>(m->program_);
}

void RenderSystem::BindMaterial(Program& p, const Material* m, const float* mvp, Color tint,
                                unsigned texture) {
    static const std::string kColor = "_Color";
    if (boundProgram_ != p.id) {
        glUseProgram(p.id);
        boundProgram_ = p.id;
    }
    if (p.mvp >= 0 && Changed(p.lastMvp, p.mvpSet, mvp, 16))
        glUniformMatrix4fv(p.mvp, 1, GL_FALSE, mvp);
    if (!p.samplersSet) {
        if (p.mainTex >= 0) glUniform1i(p.mainTex, 0);
        if (p.preTex >= 0) glUniform1i(p.preTex, 1);
        p.samplersSet = true;
    }
    // Shaders that sample nothing (flat fills) need no texture bound.
    if (p.mainTex >= 0) {
        const unsigned tex = texture ? texture : whiteTexture_;
        if (boundTexture_ != tex) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, tex);
            boundTexture_ = tex;
        }
    }
    Color c = tint;
    if (m) {
        auto it = m->colors().find(kColor);
        c = c * (it != m->colors().end() ? it->second : m->color);
    }
    if (p.color >= 0) {
        const float v[4] = {c.r, c.g, c.b, c.a};
        if (Changed(p.lastColor, p.colorSet, v, 4)) glUniform4fv(p.color, 1, v);
    }
    if (p.mainTexST >= 0) {
        const float v[4] = {m ? m->mainTextureScale.x : 1.f, m ? m->mainTextureScale.y : 1.f,
                            m ? m->mainTextureOffset.x : 0.f, m ? m->mainTextureOffset.y : 0.f};
        if (Changed(p.lastST, p.stSet, v, 4)) glUniform4fv(p.mainTexST, 1, v);
    }
    if (p.time >= 0) {
        const float t = static_cast<float>(Time::time);
        const float v[4] = {t / 20.f, t, t * 2.f, t * 3.f};
        if (Changed(p.lastTime, p.timeSet, v, 4)) glUniform4fv(p.time, 1, v);
    }
    // Named parameters: each uniform the shader declares takes the material's value of
    // that name; one the material lacks reads zero (programs are shared between materials).
    for (Program::Uniform& u : p.custom) {
        float v[4] = {0, 0, 0, 0};
        if (u.type == GL_FLOAT) {
            if (m)
                if (auto it = m->floats().find(u.name); it != m->floats().end()) v[0] = it->second;
        } else if (u.type == GL_FLOAT_VEC4 || u.type == GL_FLOAT_VEC3 || u.type == GL_FLOAT_VEC2) {
            if (m) {
                if (auto it = m->colors().find(u.name); it != m->colors().end()) {
                    v[0] = it->second.r, v[1] = it->second.g, v[2] = it->second.b,
                    v[3] = it->second.a;
                } else if (auto jt = m->vectors().find(u.name); jt != m->vectors().end()) {
                    v[0] = jt->second.x, v[1] = jt->second.y, v[2] = jt->second.z,
                    v[3] = jt->second.w;
                }
            }
        } else {
            continue;
        }
        if (!Changed(u.last, u.set, v, 4)) continue;
        if (u.type == GL_FLOAT)
            glUniform1f(u.location, v[0]);
        else if (u.type == GL_FLOAT_VEC4)
            glUniform4fv(u.location, 1, v);
        else if (u.type == GL_FLOAT_VEC3)
            glUniform3fv(u.location, 1, v);
        else
            glUniform2fv(u.location, 1, v);
    }
}

}  // namespace vm
