#pragma once
// Draws the scene with OpenGL ES 3.0, once per frame (the scene's render step):
//   1. clear the world target to the main camera's background colour (an off-screen target
//      when post effects follow, else the screen itself, which looks the same for less);
//   2. every enabled renderer of an active object, by sorting layer, then order in layer,
//      then creation; sprites, particles and trails batched by texture and material;
//   3. each enabled PostEffect on the main camera's object, from source to destination
//      (ping-pong targets; the last pass writes to the screen);
//   4. the UI's draw list in pixels (origin bottom-left), with clip rects as scissors.
// The SDL backend makes one after the GL context exists; headless runs make none.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "../core/Scene.h"
#include "../math/Color.h"
#include "DrawList.h"
#include "Material.h"
#include "SoftBloom.h"

namespace vm {

class Renderer;
class SpriteRenderer;
class Mesh;
class Camera;
class Texture;
class PostEffect;

class RenderSystem : public SceneSystem {
  public:
    explicit RenderSystem(Scene& scene);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The live render system, or null (headless).
    static RenderSystem* Current() { return current_; }
    // Whether a GL context is current; textures upload only then.
    static bool HasContext() { return contextLive_; }
    // Changes whenever a context is made, so GL names from an old one are not reused.
    static uint32_t ContextGeneration() { return contextGeneration_; }

    void Render() override;
    // While on, frames are drawn into an off-screen picture of the screen's size instead
    // of the window, whose pixels a covered or unmapped window need not keep; screenshots
    // read that picture (ScreenFramebuffer).
    void SetCapture(bool on);
    static unsigned ScreenFramebuffer();
    // Compiles the program `material` draws full-screen passes with, if not yet done.
    static void PrepareProgram(const Material& material);

    // For PostEffect::RenderPass: draws `sourceTexture` over the whole current target
    // through `material` (its shader and parameters; "_MainTex" is the source). Any
    // shader that reads a_pos/a_uv with u_mvp works here (u_mvp is the identity), and
    // _MainTex_TexelSize gives (1/w, 1/h, w, h). A shader NAME with a NAME_pre.frag beside
    // it first runs that fragment shader at quarter size with the same material, then
    // blurs its result down to 1/8 and back up (bloom_down, bloom_up); the result is
    // bound as the sampler _PreTex (cheap wide blurs, such as the glow's).
    static void DrawFullScreen(unsigned sourceTexture, const Material& material);

    // Under a software rasteriser the bloom shader's chain runs on the CPU (SoftBloom);
    // off, it takes the GPU's passes there too (tests compare the two).
    static void SetSoftBloom(bool on) { softBloomAllowed_ = on; }

    // Where NAME.vert / NAME.frag are read from; empty restores the built-in folder.
    static void SetShaderDirectory(std::string dir);
    static std::string ShaderDirectory();
    // Where linked programs are kept between runs, as the driver's binaries (the next start
    // links them without compiling); empty (the default) keeps none.
    static void SetProgramCacheDirectory(std::string dir) { programCacheDir_ = std::move(dir); }
    static const std::string& ProgramCacheDirectory() { return programCacheDir_; }
    // Something bound a texture behind the renderer's back (uploads): bind again next time.
    static void ForgetBoundTexture() {
        if (current_) current_->boundTexture_ = ~0u;
    }

    // Figures of the last frame (benchmarks, tests).
    struct Stats {
        int renderers = 0;  // drawn
        int drawCalls = 0;  // world + post + UI
        int vertices = 0;   // batched world vertices
        int programsCompiled = 0, programsFromCache = 0;  // made this frame
    };
    const Stats& stats() const { return stats_; }

    struct Program;  // a linked shader pair and its uniforms (RenderSystem.cpp)

  private:
    struct Target {
        unsigned fbo = 0, texture = 0;
        int width = 0, height = 0;
    };
    struct Batch {
        unsigned texture = 0;
        const Material* material = nullptr;  // null: the default sprite shader
        int blend = 0;  // kAlpha, kAdditive or kOpaque
        uint32_t firstIndex = 0, indexCount = 0;
        const Renderer* mesh = nullptr;  // a mesh draw instead of a batch
    };

    Program& GetProgram(const std::string& name);
    // A program's pre-pass, compiled on first use; null when it has none or it failed.
    Program* PreProgram(Program& p);

    // The program a material draws with (cached on the material, so no name is looked up
    // per batch); null or the "sprite" shader give the built-in one for `builtin`.
    enum BuiltinShader { kSpriteShader, kMeshShader, kFlatShader };
    Program& ProgramFor(const Material* m, BuiltinShader builtin);
    // The programs the visible renderers and the UI draw with, compiled before anything is
    // drawn, and the compiler's tables let go right after: a driver keeps them from the
    // first compile on (several megabytes in Mesa's), and kept while a frame uploads its
    // textures they would add to the peak.
    void CompileProgramsOfVisible();
    static void ReleaseCompiler();
    bool UploadMesh(Mesh& mesh, const Renderer& r);
    void AddShape(const SpriteRenderer& r);
    Program* Load(const std::string& name, std::string& error);
    void BindMaterial(Program& p, const Material* m, const float* mvp, Color tint,
                      unsigned texture);
    void EnsureTargets(int w, int h);
    void MakeTarget(Target& t, int w, int h);
    void FreeTarget(Target& t);
    void CollectWorld(Camera* cam);
    void DrawWorld(const float* viewProj);
    void DrawMesh(const Renderer& r, const float* viewProj);
    void DrawUI(int w, int h);
    void DropInvisibleTriangles();
    // Below half an 8-bit step: blended with this alpha, a colour changes no pixel.
    static constexpr float kInvisibleAlpha = 0.5f / 255.f;
    // Whether a draw of colour alpha `a` through `m` would leave every pixel as it was.
    static bool Invisible(const Material* m, float a);
    void UploadStream(const void* vertices, size_t vbytes, const void* indices, size_t ibytes);
    void AddSprite(const Renderer& r);
    void AddParticles(const Renderer& r);
    void AddTrail(const Renderer& r);
    void BeginBatch(unsigned texture, const Material* m);
    static constexpr int kAlpha = 0, kAdditive = 1, kOpaque = 2;
    static int BlendOf(const Material* m) {
        return !m ? kAlpha : m->opaque ? kOpaque : m->additive ? kAdditive : kAlpha;
    }
    void SetBlend(int mode);
    static constexpr int kAddAll = 3;  // one + one: bloom levels summed
    void DrawQuad();
    void DrawWhereLit(const uint8_t* pixels, int width, int height);
    std::vector<uint8_t> litPixels_, litCells_;
    void BloomChain(Program& pre, const Material& material, unsigned source, int w, int h);
    unsigned SoftBloomChain(const Material& material);
    // Whether `material`'s pass is the glow made on the CPU (drawn with the sprite program).
    static bool GlowOnCpu(const Material& material);
    bool lastReaderOfReduced_ = false;  // the pass drawing now is the copy's last reader
    SoftBloom softBloom_;

    Scene* scene_;
    std::unordered_map<std::string, std::unique_ptr<Program>> programs_;
    unsigned vao_ = 0, streamVbo_ = 0, streamIbo_ = 0, meshVao_ = 0, quadVao_ = 0, quadVbo_ = 0;
    size_t streamVboBytes_ = 0, streamIboBytes_ = 0;
    unsigned whiteTexture_ = 0;
    Target world_, ping_[2], bloom_[2];  // bloom: 1/4 and 1/8 of the screen
    Target reduced_;                     // quarter-size copy for passes that add light
    std::unique_ptr<Target> capture_;    // the screen's stand-in while capturing
    int sourceWidth_ = 0, sourceHeight_ = 0;  // of the current post pass's source
    struct Visible {
        int layer, order;
        uint64_t serial;
        Renderer* renderer;
    };
    std::vector<Visible> visible_;
    std::vector<PostEffect*> effects_;
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<Batch> batches_;
    DrawList ui_;
    std::vector<float> meshScratch_;
    Stats stats_;
    int blend_ = -1;
    unsigned boundProgram_ = 0, boundTexture_ = ~0u;  // GL state as last set (unit 0)
    Program* builtin_[3] = {nullptr, nullptr, nullptr};
    Program *bloomDown_ = nullptr, *bloomUp_ = nullptr;
    uint64_t framesDrawn_ = 0;

    static inline RenderSystem* current_ = nullptr;
    static inline bool contextLive_ = false;
    static inline uint32_t contextGeneration_ = 0;
    static inline std::string shaderDir_;
    static inline std::string programCacheDir_;
    static inline bool softBloomAllowed_ = true;
};

}  // namespace vm
