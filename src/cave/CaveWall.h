#pragma once
// One wall of the cave, the ground or the ceiling: its vertex, colour, triangle and collider
// point lists, the rock mesh with the lit face and glowing rim strips drawn along its edge,
// and its edge collider. The cave builder keeps two and runs every operation on both.
//
// The vertex, colour and collider point lists are ShiftLists: dropping the oldest segment
// moves only their start, in storage kept for two caves, so recycling neither allocates nor
// moves them. The rock's fan depends only on the block count, so it is handed to its mesh only
// while the first segments of a run are built.
//
// The strips keep their vertices in a ring of segment slots instead, one more than a full
// cave: a new segment is written over the slot the oldest one left, and only that slot and
// the free one after it are sent to the strip meshes, whose quads (every pair of vertices to
// the next, round the ring) are laid down once. The free slot is folded onto its neighbours'
// vertices, so the quads across it have no area and nothing joins the cave's two ends. A
// slot is written from the lists when the meshes are sent, not when its segment is added:
// a recycle sends its meshes frames later, so the recycling frame does not make them.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/ShiftList.h"
#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"

namespace vm {

class EdgeCollider2D;
class Mesh;
class SceneObject;

// The walls' look (editor data of the cave builder). The rock body is dark, coloured per
// vertex from a dim edge to deepColor inside; the face strip lights the rock in edgeColor
// (in slow bands along the cave) fading out over faceDepth units; the rim strip glows in
// rimColor over rimWidth units just inside the edge, turning to narrowRimColor in narrow
// caves.
struct CaveLook {
    Color edgeColor{0.20f, 0.24f, 0.36f, 1};
    Color deepColor{0.02f, 0.02f, 0.05f, 1};
    Color rimColor{0.55f, 0.80f, 1.00f, 0.9f};
    Color narrowRimColor{1.00f, 0.45f, 0.30f, 0.9f};
    float rimWidth = 1.2f;
    float faceDepth = 9.f;
    float faceAlpha = 0.9f;
    // The lit rock's colour at world x: lighter and darker bands, so no two stretches of
    // the cave look alike; a function of x alone, so it runs on across segment joins.
    Color EdgeColorAt(float x) const;
};

class CaveWall {
  public:
    // -1 for the ground (its cap below the edge, its light fading downwards), +1 for the
    // ceiling.
    explicit CaveWall(float side) : side(side) {}

    const float side;
    ShiftList<Vec3> positions;
    std::vector<int32_t> triangles;
    ShiftList<Vec2> colliderPoints;
    ShiftList<Color> colors;  // the rock's colour per vertex
    ShiftList<Color> rims;    // the rim strip's glow per vertex (clear on caps)
    // The edge before each sample's random step (the vertex itself on caps): the face's
    // light hangs from this smooth line, so the steps of the edge do not run down the rock
    // as streaks.
    ShiftList<Vec3> contour;
    std::shared_ptr<Mesh> mesh, faceMesh, rimMesh;
    Ref<SceneObject> shape;
    Ref<EdgeCollider2D> collider;

    void CreateMeshes();
    // Takes over a shape made from the wall's template: its rock mesh (put on
    // `sortingLayer`), the "Face" and "Rim" children's meshes and its edge collider.
    void Attach(SceneObject& shape, std::string_view sortingLayer);
    // Empties the lists and reserves room for `segments` blocks and one more.
    void Clear(int segments, int resolution);
    void AddLeadingCap(Vec2 point, float capDepth, const CaveLook& look);
    // Samples one segment from start to end: `resolution` curve samples, each moved up or
    // down by its own random draw within heightVariation, then the exact end point and its
    // cap vertex. `narrowFrom` and `narrowTo` (0 to 1) say how narrow the rim's colour is at
    // the segment's start and end.
    void AddSegment(Vec2 start, Vec2 end, int resolution, float heightVariation, float capDepth,
                    const CaveLook& look, float narrowFrom, float narrowTo);
    // The triangle fan of the segment just added: from the previous cap along the samples
    // to the end point, closed at the new cap (the ceiling's winding is the mirror).
    void AddFan(int pointsPerSet);
    // The leading cap, the oldest segment's samples and its end point; that segment's cap
    // becomes the leading cap.
    void DropOldestSegment(int pointsPerSet, const CaveLook& look);
    // Hands the lists to the meshes and the collider; or to either alone (the meshes may
    // follow a few frames later, as long as the lists do not change meanwhile).
    void Publish(const CaveLook& look);
    void PublishMeshes(const CaveLook& look);
    void PublishCollider();

  private:
    // Lays the strip ring out for `slots` segment slots of `pairs` edge vertices each, its
    // live segments kept (when they have that many edge vertices) in order from slot 0.
    void LayOutStrips(size_t slots, size_t pairs);
    // The first strip vertex of a slot, and the slot `k` places after the oldest segment's.
    size_t SlotVertex(size_t slot) const { return slot * 2 * stripPairs_; }
    size_t SlotAfterOldest(size_t k) const { return (stripHead_ + k) % stripSlots_; }
    void SetStripPair(size_t pair, Vec3 edge, Vec3 smooth, Color face, Color rim,
                      const CaveLook& look);
    // Writes the strip vertices of the segments added since the last time, from their edge
    // vertices in the lists (before the lists drop any).
    void FillStripSlots(const CaveLook& look);
    // Folds the free slots onto the newest segment's last inner vertex and the oldest one's
    // first edge vertex.
    void FoldFreeSlots();
    void MarkSlot(size_t slot);
    void PublishStrip(Mesh* strip, bool on, const std::vector<Vec3>& vertices,
                      const std::vector<Color>& colors);
    void PublishBody();
    void AddColor(Color c);

    // The strips: two vertices per edge vertex (on the edge, and inward), in edge order
    // within a slot. Both strips share the ring's layout and its quads.
    std::vector<Vec3> facePositions_, rimPositions_;
    std::vector<Color> faceColors_, rimColors_;
    std::vector<int32_t> stripTriangles_;
    size_t stripSlots_ = 0, stripPairs_ = 0;  // slots in the ring, edge vertices per slot
    size_t stripHead_ = 0, stripCount_ = 0;   // the oldest segment's slot, live segments
    // Slots of segments added whose strip vertices are not written yet (a recycle's meshes
    // are sent frames later, so the recycling frame leaves them), with the list index of
    // each one's first edge vertex.
    struct UnfilledSlot {
        size_t slot, firstVertex;
    };
    std::vector<UnfilledSlot> unfilledSlots_;
    std::vector<uint8_t> slotDirty_;  // slots written since the last Publish
    bool stripsWhole_ = true;         // the strip meshes need the whole ring
    // Whether every rock colour is the first one, and the colour the rock mesh has on every
    // vertex (when it has one), so that a shift of one colour sends no colours.
    bool colorsUniform_ = true, meshUniform_ = false;
    Color meshColor_, firstColor_;
    std::vector<Vec3> scratchPositions_;  // the lists as a whole, for a mesh of another size
    std::vector<Color> scratchColors_;
    size_t droppedPoints_ = 0;  // collider points dropped since the last Publish
    bool shifted_ = false;      // the collider list is the last one shifted
};

}  // namespace vm
