#pragma once
// Geometry ready for the GPU: coloured, textured triangles grouped into commands by
// texture and blend mode. The UI builds one in screen pixels each frame; the renderer
// draws it after the world (and uses the same form for batched sprites).
#include <cstdint>
#include <memory>
#include <vector>

#include "../math/Color.h"
#include "../math/Rect.h"
#include "../math/Vec.h"
#include "Texture.h"

namespace vm {

struct DrawVertex {
    Vec2 position;  // pixels (UI) or world units (world batches)
    Vec2 uv;
    Color color;
};

struct DrawCommand {
    std::shared_ptr<Texture> texture;  // white when null
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool additive = false;
    Rect clip{0, 0, 0, 0};  // pixels; empty = no clipping
};

class DrawList {
  public:
    std::vector<DrawVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCommand> commands;

    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
    // Starts a new command unless the last one has the same texture and blend.
    void SetTexture(const std::shared_ptr<Texture>& tex, bool additive = false);
    // Axis-aligned quad: rect in target units, uv rect, colour.
    void AddQuad(Rect r, Rect uv, Color c);
    // Four corners (counter-clockwise from bottom-left) with their uvs.
    void AddQuad(const Vec2 (&p)[4], const Vec2 (&uv)[4], Color c);
    // A triangle fan/list appended as given (indices relative to the first new vertex).
    void AddTriangles(const DrawVertex* v, size_t nv, const uint32_t* idx, size_t ni);
};

}  // namespace vm
