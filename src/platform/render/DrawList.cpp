/*
 * Appends geometry to shared vertex and index arrays; each add extends the last command's index
 * range, so SetTexture must come before the geometry it applies to.
 */
#include "DrawList.h"

namespace vm {

void DrawList::SetTexture(const std::shared_ptr<Texture>& tex, bool additive) {
    if (!commands.empty() && commands.back().texture == tex && commands.back().additive == additive)
        return;
    DrawCommand c;
    c.texture = tex;
    // The new range starts where the indices end now, which keeps the commands' ranges contiguous.
    c.firstIndex = static_cast<uint32_t>(indices.size());
    c.additive = additive;
    commands.push_back(std::move(c));
}

void DrawList::AddQuad(Rect r, Rect uv, Color c) {
    const Vec2 p[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    const Vec2 t[4] = {{uv.x, uv.y}, {uv.xMax(), uv.y}, {uv.xMax(), uv.yMax()}, {uv.x, uv.yMax()}};
    AddQuad(p, t, c);
}

void DrawList::AddQuad(const Vec2 (&p)[4], const Vec2 (&uv)[4], Color c) {
    // commands.back() below needs a command to exist; a null texture draws white.
    if (commands.empty()) SetTexture(nullptr);
    auto base = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < 4; ++i) vertices.push_back({p[i], uv[i], c});
    // Two triangles share the diagonal 0-2; a second quad has base 4 and gives 4,5,6, 4,6,7.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    commands.back().indexCount += 6;
}

void DrawList::AddTriangles(const DrawVertex* v, size_t nv, const uint32_t* idx, size_t ni) {
    if (commands.empty()) SetTexture(nullptr);
    auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), v, v + nv);
    // Rebased because idx counts from v[0], not from the start of the list.
    for (size_t i = 0; i < ni; ++i) indices.push_back(base + idx[i]);
    commands.back().indexCount += static_cast<uint32_t>(ni);
}

}  // namespace vm
