#include "CaveWall.h"

#include <algorithm>

#include "PathCreator.h"
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Renderers.h"

namespace vm {

namespace {
constexpr float kTangentHandle = 5.f;  // every segment leaves and enters its points flat
// How slowly the rock's light bands vary along x (cycles per world unit, roughly).
constexpr float kBandFrequency = 0.015f;

}  // namespace

Color CaveLook::EdgeColorAt(float x) const {
    const float band = 0.75f + 0.5f * PerlinNoise(x * kBandFrequency, 0.37f);
    Color c = edgeColor * band;
    c.a = 1;
    return c;
}

void CaveWall::CreateMeshes() {
    mesh = std::make_shared<Mesh>();
    faceMesh = std::make_shared<Mesh>();
    rimMesh = std::make_shared<Mesh>();
}

void CaveWall::Attach(SceneObject& o, std::string_view sortingLayer) {
    shape = &o;
    mesh->Clear();
    if (auto* r = o.GetComponent<MeshRenderer>()) {
        r->mesh = mesh;
        r->sortingLayerName = std::string(sortingLayer);
    }
    auto attachStrip = [&o](const char* child, std::shared_ptr<Mesh>& m) {
        m->Clear();
        if (SceneObject* c = o.Find(child))
            if (auto* r = c->GetComponent<MeshRenderer>()) r->mesh = m;
    };
    attachStrip("Face", faceMesh);
    attachStrip("Rim", rimMesh);
    collider = o.GetComponent<EdgeCollider2D>();
}

void CaveWall::Clear(int segments, int resolution) {
    positions.clear();
    colors.clear();
    rims.clear();
    contour.clear();
    colorsUniform_ = true;
    triangles.clear();
    colliderPoints.clear();
    droppedPoints_ = 0;
    shifted_ = false;
    const size_t blocks = static_cast<size_t>(std::max(segments, 0)) + 1;
    const size_t r = static_cast<size_t>(std::max(resolution, 1));
    const size_t vertices = 1 + blocks * (r + 2);
    positions.reserve(vertices);
    colors.reserve(vertices);
    rims.reserve(vertices);
    contour.reserve(vertices);
    triangles.reserve(3 * blocks * (r + 1));
    colliderPoints.reserve(blocks * r);
    stripCount_ = 0;
    unfilledSlots_.clear();
    unfilledSlots_.reserve(blocks + 1);
    LayOutStrips(blocks, r + 1);
}

void CaveWall::LayOutStrips(size_t slots, size_t pairs) {
    // Room for one more segment, with two free pairs after it at least: the quads across
    // the free slots lose their area only then.
    while (slots < stripCount_ + 1 || (slots - stripCount_ - 1) * pairs < 2) ++slots;
    const size_t keep = pairs == stripPairs_ ? std::min(stripCount_, slots - 1) : 0;
    const size_t vertices = 2 * pairs * slots;
    std::vector<Vec3> face(vertices), rim(vertices);
    std::vector<Color> faceColors(vertices), rimColors(vertices);
    for (size_t k = 0; k < keep; ++k) {  // the newest `keep` segments, oldest first
        const size_t from = SlotVertex(SlotAfterOldest(stripCount_ - keep + k));
        const size_t to = 2 * pairs * k;
        for (size_t i = 0; i < 2 * pairs; ++i) {
            face[to + i] = facePositions_[from + i];
            rim[to + i] = rimPositions_[from + i];
            faceColors[to + i] = faceColors_[from + i];
            rimColors[to + i] = rimColors_[from + i];
        }
    }
    facePositions_.swap(face);
    rimPositions_.swap(rim);
    faceColors_.swap(faceColors);
    rimColors_.swap(rimColors);
    stripSlots_ = slots;
    stripPairs_ = pairs;
    stripHead_ = 0;
    stripCount_ = keep;
    // Every pair of strip vertices to the next, round the ring.
    const size_t quads = pairs * slots;
    stripTriangles_.clear();
    stripTriangles_.reserve(6 * quads);
    for (size_t j = 0; j < quads; ++j) {
        const int32_t a = static_cast<int32_t>(2 * j);
        const int32_t b = static_cast<int32_t>(2 * ((j + 1) % quads));
        stripTriangles_.insert(stripTriangles_.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
    slotDirty_.assign(slots, 0);
    stripsWhole_ = true;
}

void CaveWall::MarkSlot(size_t slot) {
    slotDirty_[slot] = 1;
}

void CaveWall::AddLeadingCap(Vec2 point, float capDepth, const CaveLook& look) {
    positions.push_back(Vec3(point + Vec2{0, side * capDepth}));
    AddColor(look.deepColor);
    rims.push_back(Color::Clear());
    contour.push_back(positions.back());
}

void CaveWall::AddColor(Color c) {
    // Against a copy of the first colour, not the list's head: all colours are equal while
    // the list is uniform, and once it is not, nothing is compared.
    if (colors.empty())
        firstColor_ = c;
    else if (colorsUniform_ && c != firstColor_)
        colorsUniform_ = false;
    colors.push_back(c);
}

void CaveWall::SetStripPair(size_t pair, Vec3 edge, Vec3 smooth, Color face, Color rim,
                            const CaveLook& look) {
    const size_t v = 2 * pair;
    facePositions_[v] = edge;
    facePositions_[v + 1] = smooth + Vec3{0, side * look.faceDepth, 0};
    faceColors_[v] = face;
    faceColors_[v + 1] = face.WithAlpha(0);
    rimPositions_[v] = edge;
    rimPositions_[v + 1] = edge + Vec3{0, side * look.rimWidth, 0};
    rimColors_[v] = rim;
    rimColors_[v + 1] = rim.WithAlpha(0);
}

void CaveWall::AddSegment(Vec2 start, Vec2 end, int resolution, float heightVariation,
                          float capDepth, const CaveLook& look, float narrowFrom, float narrowTo) {
    const Vec2 right = start + Vec2{kTangentHandle, 0};
    const Vec2 left = end - Vec2{kTangentHandle, 0};
    // The strips' slot: the one after the newest segment's, with a free one left after it.
    const size_t pairs = static_cast<size_t>(std::max(resolution, 0)) + 1;
    if (pairs != stripPairs_ || (stripSlots_ - stripCount_ - 1) * pairs < 2) {
        // The new layout keeps the slots' vertices only for segments of the same size.
        if (pairs == stripPairs_)
            FillStripSlots(look);
        else
            unfilledSlots_.clear();
        LayOutStrips(std::max(stripSlots_, stripCount_ + 2), pairs);
    }
    const size_t slot = SlotAfterOldest(stripCount_);
    ++stripCount_;
    MarkSlot(slot);
    // The slot's strip vertices are made from the lists when the meshes are sent.
    unfilledSlots_.push_back({slot, positions.size()});
    // Colours are functions of x and of the narrowness running across the segment, so
    // they join the neighbouring segments without a step.
    auto edgeVertex = [&](Vec2 p, Vec2 smooth, float t) {
        // The body is one dark colour: the face strip carries the light. (Shading the body
        // itself would follow its fan of long triangles and band at every segment.)
        const Color body = look.deepColor;
        const Color rim =
            Lerp(look.rimColor, look.narrowRimColor, narrowFrom + (narrowTo - narrowFrom) * t);
        positions.push_back(Vec3(p));
        AddColor(body);
        rims.push_back(rim);
        contour.push_back(Vec3(smooth));
    };
    for (int k = 0; k < resolution; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(resolution);
        const Vec2 smooth = PathCreator::EvaluateBezierCubic(start, right, left, end, t);
        Vec2 p = smooth;
        p.y += Random::Range(-heightVariation, heightVariation);
        colliderPoints.push_back(p);
        edgeVertex(p, smooth, t);
    }
    edgeVertex(end, end, 1.f);
    positions.push_back(Vec3(end + Vec2{0, side * capDepth}));
    AddColor(look.deepColor);
    rims.push_back(Color::Clear());
    contour.push_back(positions.back());
}

void CaveWall::FillStripSlots(const CaveLook& look) {
    for (const UnfilledSlot& u : unfilledSlots_) {
        size_t pair = u.slot * stripPairs_;
        for (size_t i = u.firstVertex; i < u.firstVertex + stripPairs_; ++i) {
            const Vec3 edge = positions[i];
            const Color lit = look.EdgeColorAt(edge.x);
            SetStripPair(pair++, edge, contour[i], lit.WithAlpha(look.faceAlpha), rims[i], look);
        }
    }
    unfilledSlots_.clear();
}

void CaveWall::AddFan(int pointsPerSet) {
    const int32_t count = static_cast<int32_t>(positions.size());
    const int32_t c = count - 1;
    for (int32_t i = count - pointsPerSet - 2; i <= count - 3; ++i) {
        if (side < 0)
            triangles.insert(triangles.end(), {i, i + 1, c});
        else
            triangles.insert(triangles.end(), {i, c, i + 1});
    }
}

void CaveWall::DropOldestSegment(int pointsPerSet, const CaveLook& look) {
    FillStripSlots(look);  // their vertices are found by list index, which the drop moves
    const size_t vertices = static_cast<size_t>(pointsPerSet) + 1;
    const size_t samples = static_cast<size_t>(std::max(pointsPerSet - 1, 0));
    positions.DropFront(vertices);
    colors.DropFront(vertices);
    rims.DropFront(vertices);
    contour.DropFront(vertices);
    colliderPoints.DropFront(samples);
    droppedPoints_ += samples;
    if (stripCount_ > 0) {  // its slot is free now, and folded when published
        MarkSlot(stripHead_);
        stripHead_ = SlotAfterOldest(1);
        --stripCount_;
    }
}

void CaveWall::FoldFreeSlots() {
    const size_t free = stripSlots_ - stripCount_;
    Vec3 faceInner, rimInner, edge;  // all at the origin with no segment at all
    if (stripCount_ > 0) {
        const size_t last = SlotVertex(SlotAfterOldest(stripCount_ - 1)) + 2 * stripPairs_ - 2;
        faceInner = facePositions_[last + 1];
        rimInner = rimPositions_[last + 1];
        edge = facePositions_[SlotVertex(stripHead_)];
    }
    // Every pair of the free run on the newest segment's inner vertex, the last one on the
    // oldest segment's edge vertex: each quad then has two corners on one point and the
    // others on a line through it.
    for (size_t i = 0; i < free; ++i) {
        const size_t slot = SlotAfterOldest(stripCount_ + i);
        MarkSlot(slot);
        for (size_t q = 0; q < stripPairs_; ++q) {
            const bool closing = i + 1 == free && q + 1 == stripPairs_;
            const size_t v = SlotVertex(slot) + 2 * q;
            facePositions_[v] = facePositions_[v + 1] = closing ? edge : faceInner;
            rimPositions_[v] = rimPositions_[v + 1] = closing ? edge : rimInner;
            faceColors_[v] = faceColors_[v + 1] = rimColors_[v] = rimColors_[v + 1] =
                Color::Clear();
        }
    }
}

void CaveWall::PublishStrip(Mesh* strip, bool on, const std::vector<Vec3>& vertices,
                            const std::vector<Color>& colors) {
    if (!strip) return;
    if (!on) {
        static const std::vector<Vec3> kNoVertices;
        static const std::vector<Color> kNoColors;
        static const std::vector<int32_t> kNoTriangles;
        if (strip->vertices().empty()) return;
        strip->SetVertices(kNoVertices);
        strip->SetColors(kNoColors);
        strip->SetTriangles(kNoTriangles);
        return;
    }
    if (stripsWhole_ || strip->vertices().size() != vertices.size() ||
        strip->colors().size() != colors.size()) {
        strip->SetVertices(vertices);
        strip->SetColors(colors);
        strip->SetTriangles(stripTriangles_);
        return;
    }
    // Only the slots written since the last time, a run of neighbouring slots at a time.
    for (size_t slot = 0; slot < stripSlots_;) {
        if (!slotDirty_[slot]) {
            ++slot;
            continue;
        }
        size_t end = slot + 1;
        while (end < stripSlots_ && slotDirty_[end]) ++end;
        const size_t first = SlotVertex(slot);
        strip->UpdateVertices(first, vertices.data() + first, colors.data() + first,
                              SlotVertex(end) - first);
        slot = end;
    }
}

void CaveWall::PublishBody() {
    if (!mesh) return;
    const size_t n = positions.size();
    const bool sameColors =
        colorsUniform_ && meshUniform_ && (n == 0 || colors.front() == meshColor_);
    if (mesh->vertices().size() == n && mesh->colors().size() == n) {
        mesh->UpdateVertices(0, positions.data(), sameColors ? nullptr : colors.data(), n);
    } else {
        scratchPositions_.assign(positions.begin(), positions.end());
        scratchColors_.assign(colors.begin(), colors.end());
        mesh->SetVertices(scratchPositions_);
        mesh->SetColors(scratchColors_);
    }
    meshUniform_ = colorsUniform_;
    if (n > 0) meshColor_ = colors.front();
    // The fan never changes once a run's first segments are built.
    if (mesh->triangles().size() != triangles.size()) mesh->SetTriangles(triangles);
}

void CaveWall::Publish(const CaveLook& look) {
    PublishMeshes(look);
    PublishCollider();
}

void CaveWall::PublishMeshes(const CaveLook& look) {
    PublishBody();
    FillStripSlots(look);
    FoldFreeSlots();
    PublishStrip(faceMesh.get(), look.faceDepth > 0, facePositions_, faceColors_);
    PublishStrip(rimMesh.get(), look.rimWidth > 0, rimPositions_, rimColors_);
    std::fill(slotDirty_.begin(), slotDirty_.end(), 0);
    stripsWhole_ = false;
}

void CaveWall::PublishCollider() {
    if (EdgeCollider2D* c = collider.Get()) {
        if (shifted_)
            c->ShiftPoints(colliderPoints.data(), colliderPoints.size(), droppedPoints_);
        else
            c->SetPoints(colliderPoints.data(), colliderPoints.size());
    }
    droppedPoints_ = 0;
    shifted_ = true;
}

}  // namespace vm
