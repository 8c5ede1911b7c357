/*
 * Turns the scene's enabled renderers into one stream of world-space vertices plus a list of
 * batches, then issues the GL draws for them. CollectWorld clears the shared arrays, sorts the
 * renderers and lets the Add methods append; these open a batch with BeginBatch before their
 * indices and raise the last batch's indexCount by what they added. DrawWorld has to follow within
 * the same frame, because batches hold raw pointers to materials and renderers. Meshes stay out of
 * the stream: they get a batch entry that only names the renderer, and DrawMesh uploads what
 * changed into the mesh's own buffers. SetBlend and UploadStream also serve the UI, which
 * overwrites the stream buffers once the world is drawn.
 */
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

// --- world ---

void RenderSystem::SetBlend(int mode) {
    // blend_ mirrors the GL state, so a run of draws with one mode costs no GL calls. Render sets
    // it to -1, which equals no mode, whenever other code may have changed the blending; code that
    // alters it directly must do the same.
    if (blend_ == mode) return;
    blend_ = mode;
    if (mode == kOpaque) {
        glDisable(GL_BLEND);
        return;
    }
    // Both common modes keep an opaque target opaque. Alpha blending gives a + 1 * (1 - a) = 1 in
    // the alpha channel, and additive blending leaves the target's alpha as it is.
    glEnable(GL_BLEND);
    if (mode == kAddAll)
        glBlendFunc(GL_ONE, GL_ONE);
    else if (mode == kAdditive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Continues the last batch when texture, material and blend all match, else opens one at the
// current end of indices_. Only the last batch is compared, since joining an earlier one would
// break the sorted draw order. Materials are compared by address, so two with equal settings still
// split a batch.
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

// The limit is 0.5 / 255, about 0.00196: an alpha of 0.0019 is dropped and one of 0.002 is drawn.
bool RenderSystem::Invisible(const Material* m, float a) {
    // Only the built-in shaders are known to carry the vertex alpha into the blend; an
    // opaque draw ignores alpha.
    return a < kInvisibleAlpha && (!m || (!m->opaque && m->shader() == "sprite"));
}

void RenderSystem::AddShape(const SpriteRenderer& r) {
    const Mesh& shape = *r.shape;
    const auto& verts = shape.vertices();
    const auto& tris = shape.triangles();
    const auto& cols = shape.colors();
    // Only whole triangles are accepted. An empty or uneven list leaves before a batch is opened.
    if (tris.empty() || tris.size() % 3) return;
    const Color tint = Lit(r, r.color);
    if (Invisible(r.material.get(), tint.a)) return;
    // Texture 0 marks an untextured fill, which DrawWorld sends through the flat shader.
    BeginBatch(0, r.material.get());
    const Vec2 size = r.drawSize();
    const Vec2 pv = r.sprite.pivot;
    const Frame f = FrameOf(r.transform());
    const auto first = static_cast<uint32_t>(vertices_.size());
    for (size_t i = 0; i < verts.size(); ++i) {
        // Outline points are measured from the pivot and scaled by the drawn size before the
        // object's frame applies. With pivot (0.5, 0.5) and size (2, 4), the point (1, 0.5) lands
        // at (1, 0) in local space. The unscaled point doubles as the texture coordinate.
        const Vec2 p = f.Apply((verts[i].x - pv.x) * size.x, (verts[i].y - pv.y) * size.y);
        const Color c = i < cols.size() ? tint * cols[i] : tint;
        vertices_.push_back({p.x, p.y, verts[i].x, verts[i].y, c.r, c.g, c.b, c.a});
    }
    // Every index is checked before the first is appended, so a refused shape only has its
    // vertices to take back and the batch keeps the count it had.
    for (int32_t i : tris) {
        if (i < 0 || static_cast<size_t>(i) >= verts.size()) {
            // A bad outline draws nothing rather than garbage.
            vertices_.resize(first);
            indices_.resize(batches_.back().firstIndex + batches_.back().indexCount);
            return;
        }
    }
    // A triangle whose corners are all invisible is invisible throughout (the alpha between
    // them is a blend of theirs): a fading edge, such as the top of a haze, is left out.
    uint32_t kept = 0;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        // The shape's indices count from its own first vertex; adding `first` moves them to where
        // its vertices sit in the shared array.
        const uint32_t a = first + static_cast<uint32_t>(tris[t]),
                       b = first + static_cast<uint32_t>(tris[t + 1]),
                       c = first + static_cast<uint32_t>(tris[t + 2]);
        if (Invisible(r.material.get(), vertices_[a].a) &&
            Invisible(r.material.get(), vertices_[b].a) &&
            Invisible(r.material.get(), vertices_[c].a))
            continue;
        indices_.insert(indices_.end(), {a, b, c});
        kept += 3;
    }
    batches_.back().indexCount += kept;
}

// Appends one quad of four vertices and six indices, or hands over to AddShape when the sprite has
// an outline. The cast relies on CollectWorld having chosen this method by kind().
void RenderSystem::AddSprite(const Renderer& base) {
    const auto& r = static_cast<const SpriteRenderer&>(base);
    if (r.shape) {
        AddShape(r);
        return;
    }
    if (!r.sprite.texture) return;
    const Material* m = r.material.get();
    const Color c = Lit(r, r.color);
    if (Invisible(m, c.a)) return;
    BeginBatch(r.sprite.texture->glId(), m);
    const Vec2 size = r.drawSize();
    const Vec2 pv = r.sprite.pivot;
    // The pivot is a fraction of the size and becomes the local origin. With pivot (0.5, 0) and
    // size (2, 3) the quad spans x from -1 to 1 and y from 0 to 3.
    const float x0 = -pv.x * size.x, x1 = (1 - pv.x) * size.x;
    const float y0 = -pv.y * size.y, y1 = (1 - pv.y) * size.y;
    const Rect uv = r.sprite.uv;
    float u0 = uv.x, u1 = uv.xMax(), v0 = uv.y, v1 = uv.yMax();
    // Flipping swaps texture coordinates rather than corners, so the quad stays in place even when
    // the pivot is off centre.
    if (r.flipX) std::swap(u0, u1);
    if (r.flipY) std::swap(v0, v1);
    const Frame f = FrameOf(r.transform());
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

// Adds one quad per visible particle, all in a single batch. If every particle is invisible the
// batch may stay at zero indices, which DrawWorld skips.
void RenderSystem::AddParticles(const Renderer& base) {
    const auto& ps = static_cast<const ParticleSystem&>(base);
    if (ps.particles().empty()) return;
    const Material* m = ps.material.get();
    std::shared_ptr<Texture> tex = ps.sprite.texture;
    if (!tex) tex = ProceduralArt::Get("softCircle");
    BeginBatch(tex->glId(), m);
    const Rect uv = ps.sprite ? ps.sprite.uv : Rect{0, 0, 1, 1};
    // World-space particles already hold final positions, so they get the identity frame; local
    // ones move, turn and scale with the object.
    const Frame f = ps.worldSpace ? Frame{{0, 0}, {1, 0}, {0, 1}} : FrameOf(ps.transform());
    // Local particles are sized in the object's units, as sprites are.
    const float sizeScale = ps.worldSpace ? 1.f : f.ex.Length();
    const bool gradient =
        !ps.colorOverLifetime.colorKeys().empty() || !ps.colorOverLifetime.alphaKeys().empty();
    for (const auto& p : ps.particles()) {
        // Runs from 0 at birth to 1 at the end of life. A particle without a lifetime counts as
        // finished, which also avoids dividing by zero.
        const float t = p.lifetime > 0 ? p.age / p.lifetime : 1.f;
        // Half the edge length, as corners are offset from the centre: size 2 with a curve value
        // of 0.5 and scale 1 gives 0.5, a quad one unit wide.
        const float half = 0.5f * p.size * ps.sizeOverLifetime.Evaluate(t) * sizeScale;
        Color c = ps.startColor;
        if (gradient) c = c * ps.colorOverLifetime.Evaluate(t);
        c = Lit(ps, c);
        if (Invisible(m, c.a)) continue;
        const Vec2 centre = f.Apply(p.position.x, p.position.y);
        // The quad's long axis: upright, or along the velocity (in world axes).
        Vec2 up{0, 1};
        if (ps.alignToVelocity) {
            const Vec2 v = ps.worldSpace ? Vec2{p.velocity.x, p.velocity.y}
                                         : f.ex * p.velocity.x + f.ey * p.velocity.y;
            const float len = v.Length();
            // A particle almost at rest has no usable direction and stays upright; dividing by its
            // tiny length would blow up the axis.
            if (len > 1e-5f) up = v * (1.f / len);
        }
        // `across` is `up` turned a quarter clockwise, so (0, 1) gives (1, 0). lengthScale
        // stretches only the long axis, which makes streaks without widening them.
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

// Builds a ribbon with two vertices per point, one on each side, and two triangles per gap between
// points. Two stored points plus the head make 6 vertices and 12 indices. Positions are in world
// space already, so no frame is applied.
void RenderSystem::AddTrail(const Renderer& base) {
    const auto& tr = static_cast<const TrailRenderer&>(base);
    const auto& pts = tr.points();
    // Past this check tr.time is above zero, which the age division below needs, and there are at
    // least two points with the head, so n - 1 is never zero.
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
        // The direction at a point runs from its previous to its next neighbour, which smooths
        // corners; the two ends use the point itself in place of the missing one. For (0, 0), (1,
        // 0), (1, 1) the middle point gets the diagonal.
        const Vec3 prev = pointAt(i == 0 ? 0 : i - 1), next = pointAt(i + 1 < n ? i + 1 : i);
        Vec2 dir = Vec2{next.x - prev.x, next.y - prev.y}.Normalized();
        // A zero direction would put both sides on the same spot and pinch the ribbon shut, so the
        // x axis stands in.
        if (dir.SqrLength() == 0.f) dir = {1, 0};
        const Vec2 normal{-dir.y * halfWidth, dir.x * halfWidth};
        // The head has age 0 and so takes the start colour. A stored point 1 second old in a 4
        // second trail is a quarter of the way to the end colour.
        const float age = i < pts.size() ? now - pts[i].birth : 0.f;
        const Color c = Lit(tr, Lerp(tr.startColor, tr.endColor, age / tr.time));
        const Vec3 p = pointAt(i);
        const float u = static_cast<float>(i) / static_cast<float>(n - 1);
        vertices_.push_back({p.x + normal.x, p.y + normal.y, u, 1, c.r, c.g, c.b, c.a});
        vertices_.push_back({p.x - normal.x, p.y - normal.y, u, 0, c.r, c.g, c.b, c.a});
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        // Point i owns vertices 2i and 2i + 1 after `first`. The second gap (i = 1) therefore uses
        // 2, 3, 5 and 2, 5, 4.
        const uint32_t a = first + 2 * i;
        for (uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u}) indices_.push_back(a + k);
        batches_.back().indexCount += 6;
    }
}

void RenderSystem::CompileProgramsOfVisible() {
    ProgramFor(nullptr, kSpriteShader);
    ProgramFor(nullptr, kFlatShader);
    for (const Visible& v : visible_) {
        const Material* m = v.renderer->material.get();
        if (!m) continue;
        // A material with its own shader needs that program whatever it is drawn on. With the
        // "sprite" shader only a textured mesh needs more than the two built-in programs requested
        // above. These choices must match those in DrawMesh and DrawWorld, or a program gets
        // compiled in the middle of drawing.
        if (m->shader() != "sprite")
            ProgramFor(m, kSpriteShader);
        else if (v.renderer->kind() == Renderer::Kind::Mesh && m->mainTexture)
            ProgramFor(m, kMeshShader);
    }
    ReleaseCompiler();
}

// The camera is not used: renderers outside the view are collected too. Disabled ones and those of
// other scenes are passed over.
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
    // The creation index settles ties. Without it, std::sort could order equal renderers
    // differently from frame to frame and overlapping sprites would flicker.
    std::sort(visible_.begin(), visible_.end(), [](const Visible& a, const Visible& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.serial < b.serial;
    });
    // Comes before the Add methods, which ask textures for their GL names, so the compiler's
    // memory is let go first.
    CompileProgramsOfVisible();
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
                // A mesh entry also closes the batch before it, as BeginBatch does not extend mesh
                // entries. Sprites sorted after the mesh are thus drawn over it.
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
    // The index buffer binding belongs to the vertex array object, so binding vao_ also selects
    // streamIbo_ for the index uploads below.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    if (vbytes > streamVboBytes_) {
        // Grows to at least twice the old capacity, so that slowly growing scenes reallocate
        // rarely. From 1000 bytes, a need of 1200 gives 2000 and a need of 5000 gives 5000. The
        // buffers do not shrink.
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

// Brings the mesh's GL buffers up to date and returns whether it may be drawn. Version numbers
// tell what changed since the last upload, so an unchanged mesh costs two comparisons.
bool RenderSystem::UploadMesh(Mesh& mesh, const Renderer& r) {
    const auto& verts = mesh.vertices();
    const auto& tris = mesh.triangles();
    // Buffer names from an earlier context mean nothing in this one, so they are replaced without
    // being deleted. The resets below force a full upload of vertices and indices.
    if (mesh.glGeneration_ != contextGeneration_ || !mesh.glVertices_) {
        glGenBuffers(1, &mesh.glVertices_);
        glGenBuffers(1, &mesh.glIndices_);
        mesh.glGeneration_ = contextGeneration_;
        mesh.uploadedVertexVersion_ = mesh.uploadedIndexVersion_ = ~0ull;
        mesh.vertexBytes_ = mesh.indexBytes_ = 0;
        mesh.dirtyAll_ = true;
    }
    const bool newVertices = mesh.uploadedVertexVersion_ != mesh.vertexVersion();
    const bool newIndices = mesh.uploadedIndexVersion_ != mesh.indexVersion();
    if (!newVertices && !newIndices) return mesh.valid_;
    // Bound before the index buffer is touched: with vao_ still bound, the mesh's index buffer
    // would replace the stream's in it and later batches would read wrong indices.
    glBindVertexArray(meshVao_);
    // A changed vertex count calls for a new check even with the same indices, since a shorter
    // array can leave old indices pointing past its end.
    if (newIndices || verts.size() != mesh.uploadedVertexCount_) {
        // Indices out of range would read past the vertex buffer: refuse the mesh.
        bool valid = tris.size() % 3 == 0;
        for (int32_t i : tris)
            if (i < 0 || static_cast<size_t>(i) >= verts.size()) valid = false;
        // Reports when the mesh turns bad or gets new bad indices, not each time the vertices of
        // an already refused mesh change.
        if (!valid && (mesh.valid_ || newIndices))
            Log::Error("mesh on \"" + r.gameObject().name() + "\": " + std::to_string(tris.size()) +
                       " indices for " + std::to_string(verts.size()) +
                       " vertices are not whole triangles of existing vertices; not drawn");
        mesh.valid_ = valid;
    }
    if (newVertices) {
        const auto& cols = mesh.colors();
        const auto& uvs = mesh.uvs();
        // The changed range can only be patched in place while the vertex count is the same;
        // otherwise everything is sent again.
        const bool whole = mesh.dirtyAll_ || verts.size() != mesh.uploadedVertexCount_;
        const size_t first = whole ? 0 : mesh.dirtyFirst_;
        const size_t end = whole ? verts.size() : std::min(mesh.dirtyEnd_, verts.size());
        meshScratch_.clear();
        // A partial upload sees only some vertices, so it can turn the flag off but not back on. A
        // full upload decides it afresh.
        bool opaque = whole ? true : mesh.opaque_;
        for (size_t i = first; i < end; ++i) {
            const Vec3 v = verts[i];
            const Vec2 uv = i < uvs.size() ? uvs[i] : Vec2{};
            const Color c = i < cols.size() ? cols[i] : Color::White();
            opaque = opaque && c.a >= 1.f;
            for (float f : {v.x, v.y, v.z, uv.x, uv.y, c.r, c.g, c.b, c.a})
                meshScratch_.push_back(f);
        }
        mesh.opaque_ = opaque;
        glBindBuffer(GL_ARRAY_BUFFER, mesh.glVertices_);
        // A vertex is 9 floats, 36 bytes: position, texture coordinates and colour. DrawMesh's
        // attribute offsets must match this layout.
        const size_t bytes = verts.size() * 9 * sizeof(float);
        if (whole && bytes > mesh.vertexBytes_) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), meshScratch_.data(),
                         GL_DYNAMIC_DRAW);
            mesh.vertexBytes_ = bytes;
        } else if (!meshScratch_.empty()) {
            // meshScratch_ holds only the changed range, so it is written from that range's
            // offset: a change starting at vertex 10 goes to byte 360.
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * 9 * sizeof(float)),
                            static_cast<GLsizeiptr>(meshScratch_.size() * sizeof(float)),
                            meshScratch_.data());
        }
        mesh.uploadedVertexCount_ = verts.size();
        mesh.uploadedVertexVersion_ = mesh.vertexVersion();
        mesh.dirtyAll_ = false;
        mesh.dirtyFirst_ = mesh.dirtyEnd_ = 0;
    }
    if (newIndices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.glIndices_);
        const size_t bytes = tris.size() * sizeof(int32_t);
        if (bytes > mesh.indexBytes_) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), tris.data(),
                         GL_DYNAMIC_DRAW);
            mesh.indexBytes_ = bytes;
        } else if (bytes) {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                            tris.data());
        }
        mesh.uploadedIndexCount_ = tris.size();
        mesh.uploadedIndexVersion_ = mesh.indexVersion();
    }
    return mesh.valid_;
}

void RenderSystem::DrawMesh(const Renderer& r, const float* viewProj) {
    const auto& mr = static_cast<const MeshRenderer&>(r);
    Mesh& mesh = *mr.mesh;
    // An empty mesh passes the check as valid, hence the separate test for having indices.
    if (!UploadMesh(mesh, r) || !mesh.uploadedIndexCount_) return;

    const Frame f = FrameOf(r.transform());
    // Stored by columns: the object's x axis, its y axis, an empty z column and the origin.
    // Because of the empty column a vertex's z has no effect on where it is drawn.
    const float model[16] = {f.ex.x, f.ex.y, 0, 0, f.ey.x, f.ey.y, 0, 0,
                             0,      0,      0, 0, f.o.x,  f.o.y,  0, 1};
    float mvp[16];
    Multiply(viewProj, model, mvp);
    const Material* m = mr.material.get();
    const bool textured = m && m->mainTexture;
    Program& p = ProgramFor(m, textured ? kMeshShader : kFlatShader);
    const unsigned tex = textured ? m->mainTexture->glId() : whiteTexture_;
    // Opaque rock needs no blending: every vertex and the tint are fully opaque.
    int blend = BlendOf(m);
    const float alpha = mr.color.a * (m ? m->GetColor("_Color").a : 1.f);
    // Only alpha blending may be dropped. An additive mesh has to add to the picture even at full
    // alpha.
    if (blend == kAlpha && mesh.opaque_ && alpha >= 1.f) blend = kOpaque;
    SetBlend(blend);
    // Mesh vertices keep their own colours, so the renderer's lit colour is passed as the tint;
    // batched vertices have it multiplied in already and are drawn with white.
    BindMaterial(p, m, mvp, Lit(r, mr.color), tex);
    glBindVertexArray(meshVao_);
    // All meshes share meshVao_, and an attribute pointer remembers the buffer bound when it is
    // set, so the buffers and pointers are set again for each mesh.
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

// Draws the batches strictly in list order. Their vertices are in world space, so viewProj alone
// serves as the matrix for all of them.
void RenderSystem::DrawWorld(const float* viewProj) {
    UploadStream(vertices_.data(), vertices_.size() * sizeof(Vertex), indices_.data(),
                 indices_.size() * sizeof(uint32_t));
    for (const Batch& b : batches_) {
        if (b.mesh) {
            DrawMesh(*b.mesh, viewProj);
            continue;
        }
        if (!b.indexCount) continue;
        // White or no texture: the flat shader, which fetches nothing.
        const bool flat = b.texture == 0 || b.texture == whiteTexture_;
        Program& p = ProgramFor(b.material, flat ? kFlatShader : kSpriteShader);
        SetBlend(b.blend);
        BindMaterial(p, b.material, viewProj, Color::White(), b.texture);
        // Bound for each batch, since a mesh drawn in between leaves meshVao_ bound.
        glBindVertexArray(vao_);
        // GL takes the start as a byte offset and an index is 4 bytes, so a batch starting at
        // index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * 4));
        ++stats_.drawCalls;
    }
}

}  // namespace vm
