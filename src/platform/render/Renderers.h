#pragma once
// World renderers: sprites, meshes, particles, trails. Each sits on a sorting layer
// (SortingLayers.h) with an order in layer, and is drawn while its object is active and the
// component enabled.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../core/Component.h"
#include "../math/Color.h"
#include "../math/Curve.h"
#include "../math/Gradient.h"
#include "../math/Vec.h"
#include "Material.h"
#include "Texture.h"

namespace vm {

class Mesh;

class Renderer : public Component {
  public:
    enum class Kind { Other, Sprite, Mesh, Particles, Trail };
    Renderer();
    ~Renderer() override;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    std::shared_ptr<Material> material;  // optional; the default shader when empty
    // Whether the scene's ambient light (RenderSettings) tints what this draws. Off for
    // things that carry their own light: the sky, the sun, lightning.
    bool receivesAmbient = true;

    Kind kind() const { return kind_; }
    // Ties within a layer and order are drawn in creation order.
    uint64_t creationIndex() const { return serial_; }
    // Every live renderer of any scene, in no particular order (the render system sorts).
    static const std::vector<Renderer*>& all();

  protected:
    explicit Renderer(Kind k) : Renderer() { kind_ = k; }

  private:
    Kind kind_ = Kind::Other;
    uint64_t serial_ = 0;
    size_t registryIndex_ = 0;
};

// A sprite drawn at the object's transform, `size` world units (the sprite's own size
// when zero), tinted by `color`.
class SpriteRenderer : public Renderer {
  public:
    SpriteRenderer() : Renderer(Kind::Sprite) {}
    Sprite sprite;
    Color color{1, 1, 1, 1};
    bool flipX = false, flipY = false;
    Vec2 size{0, 0};
    Vec2 drawSize() const;
    // Drawn instead of the textured quad when set: an untextured outline whose vertices
    // are in units of the draw size from its bottom-left (0..1), coloured by `color` times
    // the vertex colours; its texture coordinates are the 0..1 positions. Crisp at any size
    // and cheap to fill (silhouettes, gradients).
    std::shared_ptr<Mesh> shape;
};

// Vertices (world or local units), triangle indices (three per triangle), optional
// per-vertex colours and texture coordinates. The renderer uploads what changed: indices
// when they are new, vertices whole or, after UpdateVertices, only the touched range.
class Mesh {
  public:
    Mesh() = default;
    ~Mesh();
    // Copies the lists; the copy makes its own GPU buffers when first drawn.
    Mesh(const Mesh& o);
    Mesh& operator=(const Mesh& o);
    void Clear();
    void SetVertices(const std::vector<Vec3>& v);
    // An index list equal to the current one changes nothing (no new version, no upload).
    void SetTriangles(const std::vector<int32_t>& indices);
    void SetColors(const std::vector<Color>& c);
    void SetUVs(const std::vector<Vec2>& uv);
    // Replaces positions (and colours, when given) of vertices [first, first + count) in
    // place; the sizes stay. Out-of-range parts are ignored.
    void UpdateVertices(size_t first, const Vec3* positions, const Color* colors, size_t count);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int32_t>& triangles() const { return triangles_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<Vec2>& uvs() const { return uvs_; }
    // Change counters of the vertex data (positions, colours, uvs) and of the indices.
    uint64_t vertexVersion() const { return vertexVersion_; }
    uint64_t indexVersion() const { return indexVersion_; }
    uint64_t version() const { return vertexVersion_ + indexVersion_; }

  private:
    void TouchAll();
    std::vector<Vec3> vertices_;
    std::vector<int32_t> triangles_;
    std::vector<Color> colors_;
    std::vector<Vec2> uvs_;
    uint64_t vertexVersion_ = 0, indexVersion_ = 0;
    // Vertices changed since the last upload: [dirtyFirst_, dirtyEnd_), or all.
    size_t dirtyFirst_ = 0, dirtyEnd_ = 0;
    bool dirtyAll_ = true;

    // GPU copy, owned by the render system's context (RenderWorld.cpp).
    friend class RenderSystem;
    unsigned glVertices_ = 0, glIndices_ = 0;
    uint32_t glGeneration_ = 0;
    uint64_t uploadedVertexVersion_ = ~0ull, uploadedIndexVersion_ = ~0ull;
    size_t uploadedVertexCount_ = 0, uploadedIndexCount_ = 0;
    size_t vertexBytes_ = 0, indexBytes_ = 0;  // buffer capacities
    bool valid_ = false;   // indices are whole triangles of existing vertices
    bool opaque_ = false;  // every vertex colour has alpha 1
};

class MeshRenderer : public Renderer {
  public:
    MeshRenderer() : Renderer(Kind::Mesh) {}
    std::shared_ptr<Mesh> mesh;
    Color color{1, 1, 1, 1};
};

// CPU particles, simulated in Update. Emits `rateOverTime` particles a second while
// emitting, plus bursts; each lives startLifetime seconds and flies at startSpeed in a
// direction within `spreadDegrees` of the object's right axis (360 = all round).
class ParticleSystem : public Renderer {
  public:
    ParticleSystem();
    struct Burst {
        float time = 0;  // seconds after Play
        int count = 10;
    };
    bool playOnAwake = true;
    bool loop = true;
    float duration = 1.f;  // of one loop (bursts repeat per loop)
    float rateOverTime = 10.f;
    std::vector<Burst> bursts;
    float startLifetime = 1.f, startLifetimeMax = -1.f;  // max < 0: fixed
    float startSpeed = 5.f, startSpeedMax = -1.f;
    float startSize = 0.5f, startSizeMax = -1.f;
    float spreadDegrees = 360.f;
    float directionDegrees = 0.f;  // added to the object's right axis (the mean direction)
    // Particles start anywhere in a box of this size (world units, centred on the object,
    // along its axes); zero is a point.
    Vec2 shapeBox{0, 0};
    // A particle's quad is `size` wide and size * lengthScale long; the long side follows
    // the velocity when alignToVelocity (rain streaks), else it stands upright.
    float lengthScale = 1.f;
    bool alignToVelocity = false;
    float gravity = 0.f;  // units / s^2 downward
    float drag = 0.f;     // per second
    Color startColor{1, 1, 1, 1};
    Curve sizeOverLifetime = Curve::Constant(1.f);
    Gradient colorOverLifetime;  // multiplies startColor; empty = white
    bool worldSpace = true;      // particles stay where they were emitted
    int maxParticles = 1000;
    Sprite sprite;  // "softCircle" when empty

    void Play();
    void Stop(bool clear = false);
    void Emit(int count);
    void Clear();
    bool isPlaying() const { return playing_; }
    bool emitting() const { return emitting_; }
    void SetEmitting(bool on) { emitting_ = on; }  // the emission switch
    int particleCount() const { return static_cast<int>(particles_.size()); }

    struct Particle {
        Vec3 position, velocity;
        float age, lifetime, size;
    };
    const std::vector<Particle>& particles() const { return particles_; }

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    // Room for maxParticles when first enabled: a pooled emitter is enabled once as its
    // pool is made, long before it first plays.
    void OnEnable() override;
    // A pooled emitter that comes back elsewhere must not smear from where it was.
    void OnDisable() override { hasLastPosition_ = false; }

  private:
    void EmitAlongPath(int count, float dt);
    Vec3 lastPosition_{};
    bool hasLastPosition_ = false;
    void Spawn(const Vec3& origin, float baseDegrees, float directionDegrees);
    float RandomRange(float a, float maxOrNegative);
    std::vector<Particle> particles_;
    bool playing_ = false, emitting_ = true;
    float time_ = 0, emitDebt_ = 0;
    size_t nextBurst_ = 0;
    uint32_t rng_ = 1;
};

// A ribbon behind a moving object: points older than `time` seconds fade out.
class TrailRenderer : public Renderer {
  public:
    TrailRenderer() : Renderer(Kind::Trail) {}
    float time = 0.5f;
    float width = 1.f;
    float widthMultiplier = 1.f;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 0};
    float minVertexDistance = 0.3f;
    bool emitting = true;
    void Clear();
    struct Point {
        Vec3 position;
        float birth;
    };
    const std::vector<Point>& points() const { return points_; }
    void LateUpdate() override;
    void OnEnable() override;

  private:
    std::vector<Point> points_;
};

// A minimal state holder for looks driven by named boolean parameters (for example the
// shield bubble, "SurroundShield"). Looks read the parameters; nothing here draws.
class Animator : public Component {
  public:
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    static int StringToHash(const std::string& name);
    void SetBool(int hash, bool value);
    bool GetBool(int hash) const;

  private:
    std::vector<std::pair<int, bool>> bools_;
};

// A full-screen pass after the world is drawn: Render draws `source` into the current
// target (the next pass's source, or the screen). Put one on the camera's object.
class PostEffect : public Component {
  public:
    // `sourceTexture` is the GL texture of the drawn world.
    virtual void RenderPass(unsigned sourceTexture, int width, int height) = 0;
    // True for a pass that only adds light onto the picture (blending additively) and reads
    // it at reduced size (a glow). When every pass is such, the world is drawn straight to
    // the screen and the source is a quarter-size copy of it: no full-size off-screen
    // picture and no full-size copy back.
    virtual bool AddsOntoImage() const { return false; }
    // Makes ahead what the first pass needs (its material's program: compiling programs
    // together costs a driver less than one at a time); the first frame, which leaves
    // passes that only add light out, calls it for them.
    virtual void Prepare() {}
};

}  // namespace vm
