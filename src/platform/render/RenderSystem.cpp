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
    // Programs are compiled at the start of the frame that first draws with them
    // (CompileProgramsOfVisible), all of that frame's together.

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
    for (Target& t : bloom_) FreeTarget(t);
    FreeTarget(reduced_);
    if (capture_) FreeTarget(*capture_);
    for (auto& [name, p] : programs_) {
        if (!p->aliasOf && p->id) glDeleteProgram(p->id);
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


// --- targets ---

void RenderSystem::MakeTarget(Target& t, int w, int h) {
    FreeTarget(t);
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    boundTexture_ = ~0u;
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


void RenderSystem::SetCapture(bool on) {
    if (on && !capture_) capture_ = std::make_unique<Target>();
    if (!on && capture_) {
        FreeTarget(*capture_);
        capture_.reset();
    }
}

void RenderSystem::ReleaseCompiler() {
#if !defined(__EMSCRIPTEN__)
    if (!compiledSinceRelease) return;
    glReleaseShaderCompiler();
    compiledSinceRelease = false;
#endif
}

void RenderSystem::PrepareProgram(const Material& material) {
    // The glow made on the CPU draws with the sprites' program.
    if (current_ && !GlowOnCpu(material)) current_->ProgramFor(&material, kSpriteShader);
}

unsigned RenderSystem::ScreenFramebuffer() {
    return current_ && current_->capture_ ? current_->capture_->fbo : 0;
}

void RenderSystem::Render() {
    const int w = Screen::width, h = Screen::height;
    if (w <= 0 || h <= 0) return;
    stats_ = {};
    blend_ = -1;
    current_ = this;
    // Others may have used GL since the last frame (screenshots, tests): bind afresh.
    boundProgram_ = 0;
    boundTexture_ = ~0u;

    Camera* cam = Camera::main();
    if (cam && &cam->scene() != scene_) cam = nullptr;
    const Color bg = cam ? cam->backgroundColor : Color::Black();

    effects_.clear();
    if (cam)
        for (auto& comp : cam->gameObject().components())
            if (auto* e = dynamic_cast<PostEffect*>(comp.get()); e && e->isActiveAndEnabled())
                effects_.push_back(e);
    // The first frame leaves out passes that only add light (the glow): their first draws
    // and the reduced copy's blit cost a software driver some 100 ms of compiling, which
    // would hold back the first picture; they start with the second frame. Their programs
    // are linked with the first frame's (cheap, and the compiler is set up only once).
    if (framesDrawn_ == 0) {
        for (PostEffect* e : effects_)
            if (e->AddsOntoImage()) e->Prepare();
        effects_.erase(std::remove_if(effects_.begin(), effects_.end(),
                                      [](PostEffect* e) { return e->AddsOntoImage(); }),
                       effects_.end());
    }
    // With no post effect the off-screen copy would change nothing, and passes that only
    // add light read a reduced copy: then draw straight to the screen and save the
    // full-size target and the full-screen copy back.
    bool direct = true;
    for (PostEffect* e : effects_) direct = direct && e->AddsOntoImage();
    if (!direct) EnsureTargets(w, h);

    // The screen, or the capture target when a frame is drawn for a screenshot.
    if (capture_ && (capture_->width != w || capture_->height != h)) MakeTarget(*capture_, w, h);
    const unsigned screen = capture_ ? capture_->fbo : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? screen : world_.fbo);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    // An opaque sky that covers the view makes the clear redundant.
    if (!cam || cam->clearEveryFrame) {
        glClearColor(bg.r, bg.g, bg.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    if (cam) {
        const Vec3 c = cam->transform().position();
        const float size = std::max(1e-4f, cam->orthographicSize);
        const float sx = 1.f / (size * cam->aspect()), sy = 1.f / size;
        const float viewProj[16] = {sx, 0, 0, 0, 0,         sy,        0, 0,
                                    0,  0, 0, 0, -c.x * sx, -c.y * sy, 0, 1};
        CollectWorld(cam);
        DrawWorld(viewProj);
    }

    if (direct && !effects_.empty()) {
        // A quarter-size copy of the picture (the blit filters it down), the source of
        // every pass, each of which adds onto the screen.
        const int qw = std::max(1, w / 4), qh = std::max(1, h / 4);
        if (reduced_.width != qw || reduced_.height != qh) MakeTarget(reduced_, qw, qh);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, screen);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, reduced_.fbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, qw, qh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, screen);
        sourceWidth_ = qw;
        sourceHeight_ = qh;
        for (size_t i = 0; i < effects_.size(); ++i) {
            glViewport(0, 0, w, h);
            lastReaderOfReduced_ = i + 1 == effects_.size();
            effects_[i]->RenderPass(reduced_.texture, w, h);
        }
        lastReaderOfReduced_ = false;
        effects_.clear();
    }
    sourceWidth_ = w;
    sourceHeight_ = h;

    // Post effects: world -> [ping/pong ...] -> screen.
    unsigned source = world_.texture;
    for (size_t i = 0; i < effects_.size(); ++i) {
        const bool last = i + 1 == effects_.size();
        Target& dest = ping_[i % 2];
        if (!last && (dest.width != w || dest.height != h)) MakeTarget(dest, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, last ? screen : dest.fbo);
        glViewport(0, 0, w, h);
        effects_[i]->RenderPass(source, w, h);
        source = dest.texture;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, screen);
    glViewport(0, 0, w, h);
    blend_ = -1;
    DrawUI(w, h);
    glBindVertexArray(0);
    ++framesDrawn_;
    ReleaseCompiler();  // programs compiled as they were drawn (full-screen passes)
}

}  // namespace vm
