/*
 * Keeps a list of live renderers for the render system to walk, and holds the data that is drawn:
 * mesh geometry, trail points and named flags. Construction and destruction alone maintain the
 * list. Mesh edits change CPU arrays and raise version counters, with a dirty range or a dirty-all
 * flag marking which vertices differ from the last upload. Trails are re-sampled in LateUpdate
 * from the object's position.
 */
#include "Renderers.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <functional>

#include "../core/SceneObject.h"
#include "../core/Time.h"
#include "../core/Transform.h"
#include "RenderSystem.h"

namespace vm {

// --- Renderer registry: the render system walks this instead of the whole scene ---

namespace {
std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> list;
    return list;
}
uint64_t nextSerial = 1;
}  // namespace

// The serial is never reused, so creation order survives the reshuffling of list slots on removal.
Renderer::Renderer() : serial_(nextSerial++) {
    auto& list = Registry();
    registryIndex_ = list.size();
    list.push_back(this);
}

// Constant-time removal: the last entry takes over the freed slot and its stored index. Removing A
// from A, B, C leaves C, B with C at 0. If this is the last entry, the swap is a self-assignment.
Renderer::~Renderer() {
    auto& list = Registry();
    Renderer* last = list.back();
    list[registryIndex_] = last;
    last->registryIndex_ = registryIndex_;
    list.pop_back();
}

const std::vector<Renderer*>& Renderer::all() {
    return Registry();
}

Vec2 SpriteRenderer::drawSize() const {
    // One non-zero component is enough: a size of (2, 0) is returned as is, with zero height.
    if (size.x != 0.f || size.y != 0.f) return size;
    return sprite.worldSize();
}

// --- Mesh ---

Mesh::~Mesh() {
    // Buffer names mean something only in the context generation that made them; after a context
    // change the same number may belong to another buffer.
    if (glVertices_ && RenderSystem::HasContext() &&
        glGeneration_ == RenderSystem::ContextGeneration()) {
        glDeleteBuffers(1, &glVertices_);
        glDeleteBuffers(1, &glIndices_);
    }
}

Mesh::Mesh(const Mesh& o)
    : vertices_(o.vertices_),
      triangles_(o.triangles_),
      colors_(o.colors_),
      uvs_(o.uvs_),
      vertexVersion_(o.vertexVersion_ + 1),
      indexVersion_(o.indexVersion_ + 1) {}

Mesh& Mesh::operator=(const Mesh& o) {
    if (this != &o) {
        vertices_ = o.vertices_;
        triangles_ = o.triangles_;
        colors_ = o.colors_;
        uvs_ = o.uvs_;
        // Counts on from this mesh's own versions instead of copying the other's, since its GPU
        // buffers stay and must be seen as outdated.
        TouchAll();
        ++indexVersion_;
    }
    return *this;
}

void Mesh::TouchAll() {
    ++vertexVersion_;
    dirtyAll_ = true;
}

void Mesh::Clear() {
    vertices_.clear();
    triangles_.clear();
    colors_.clear();
    uvs_.clear();
    TouchAll();
    ++indexVersion_;
}

void Mesh::SetVertices(const std::vector<Vec3>& v) {
    vertices_ = v;
    TouchAll();
}

void Mesh::SetTriangles(const std::vector<int32_t>& indices) {
    if (indices == triangles_) return;
    triangles_ = indices;
    ++indexVersion_;
}

void Mesh::SetColors(const std::vector<Color>& c) {
    colors_ = c;
    TouchAll();
}

void Mesh::SetUVs(const std::vector<Vec2>& uv) {
    uvs_ = uv;
    TouchAll();
}

void Mesh::UpdateVertices(size_t first, const Vec3* positions, const Color* colors,
                          size_t count) {
    if (first >= vertices_.size() || count == 0) return;
    // With 10 vertices, first 8 and count 5, count becomes 2.
    count = std::min(count, vertices_.size() - first);
    if (positions) std::copy(positions, positions + count, vertices_.begin() + first);
    if (colors && first < colors_.size())
        std::copy(colors, colors + std::min(count, colors_.size() - first),
                  colors_.begin() + first);
    // Equal ends mean an empty range. Otherwise the two merge into one span: [8, 10) then [2, 4)
    // gives [2, 10), untouched vertices included.
    if (dirtyFirst_ == dirtyEnd_) {
        dirtyFirst_ = first;
        dirtyEnd_ = first + count;
    } else {
        dirtyFirst_ = std::min(dirtyFirst_, first);
        dirtyEnd_ = std::max(dirtyEnd_, first + count);
    }
    ++vertexVersion_;
}

// --- TrailRenderer ---

void TrailRenderer::Clear() {
    points_.clear();
}

void TrailRenderer::OnEnable() {
    // A trail re-enabled elsewhere (a pooled object) must not streak from where it was.
    points_.clear();
    if (points_.capacity() < 64) points_.reserve(64);
}

void TrailRenderer::LateUpdate() {
    const float now = static_cast<float>(Time::time);
    // Points are stored oldest first, so the scan stops at the first one still young enough.
    size_t expired = 0;
    while (expired < points_.size() && now - points_[expired].birth > time) ++expired;
    if (expired) points_.erase(points_.begin(), points_.begin() + static_cast<long>(expired));
    // Checked after expiry, so a trail that stops emitting still shrinks away.
    if (!emitting) return;
    const Vec3 p = transform().position();
    if (points_.empty() || Vec3::Distance(points_.back().position, p) >= minVertexDistance)
        points_.push_back({p, now});
}

// --- Animator ---

int Animator::StringToHash(const std::string& name) {
    // The mask clears the sign bit, keeping the hash non-negative.
    return static_cast<int>(std::hash<std::string>{}(name)&0x7fffffff);
}

void Animator::SetBool(const std::string& name, bool value) {
    SetBool(StringToHash(name), value);
}

bool Animator::GetBool(const std::string& name) const {
    return GetBool(StringToHash(name));
}

void Animator::SetBool(int hash, bool value) {
    for (auto& [h, v] : bools_)
        if (h == hash) {
            v = value;
            return;
        }
    bools_.emplace_back(hash, value);
}

bool Animator::GetBool(int hash) const {
    for (auto& [h, v] : bools_)
        if (h == hash) return v;
    // A parameter never set reads as false.
    return false;
}

}  // namespace vm
