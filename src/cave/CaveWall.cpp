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

template <typename T>
void DropFront(std::vector<T>& list, size_t count) {
    list.erase(list.begin(),
               list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size())));
}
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
    for (auto* v : {&positions, &facePositions_, &rimPositions_}) v->clear();
    for (auto* c : {&colors, &rims, &faceColors_, &rimColors_}) c->clear();
    triangles.clear();
    stripTriangles_.clear();
    colliderPoints.clear();
    droppedPoints_ = 0;
    shifted_ = false;
    const size_t blocks = static_cast<size_t>(std::max(segments, 0)) + 1;
    const size_t r = static_cast<size_t>(std::max(resolution, 1));
    const size_t vertices = 1 + blocks * (r + 2);
    const size_t edge = blocks * (r + 1);
    positions.reserve(vertices);
    colors.reserve(vertices);
    rims.reserve(vertices);
    triangles.reserve(3 * blocks * (r + 1));
    colliderPoints.reserve(blocks * r);
    for (auto* v : {&facePositions_, &rimPositions_}) v->reserve(2 * edge);
    for (auto* c : {&faceColors_, &rimColors_}) c->reserve(2 * edge);
    stripTriangles_.reserve(6 * edge);
}

void CaveWall::AddLeadingCap(Vec2 point, float capDepth, const CaveLook& look) {
    positions.push_back(Vec3(point + Vec2{0, side * capDepth}));
    colors.push_back(look.deepColor);
    rims.push_back(Color::Clear());
}

void CaveWall::AddStripPair(Vec3 edge, Color face, Color rim, const CaveLook& look) {
    facePositions_.push_back(edge);
    facePositions_.push_back(edge + Vec3{0, side * look.faceDepth, 0});
    faceColors_.push_back(face);
    faceColors_.push_back(face.WithAlpha(0));
    rimPositions_.push_back(edge);
    rimPositions_.push_back(edge + Vec3{0, side * look.rimWidth, 0});
    rimColors_.push_back(rim);
    rimColors_.push_back(rim.WithAlpha(0));
}

void CaveWall::AddSegment(Vec2 start, Vec2 end, int resolution, float heightVariation,
                          float capDepth, const CaveLook& look, float narrowFrom, float narrowTo) {
    const Vec2 right = start + Vec2{kTangentHandle, 0};
    const Vec2 left = end - Vec2{kTangentHandle, 0};
    // Colours are functions of x and of the narrowness running across the segment, so
    // they join the neighbouring segments without a step.
    auto edgeVertex = [&](Vec2 p, float t) {
        const Color lit = look.EdgeColorAt(p.x);
        // The body is one dark colour: the face strip carries the light. (Shading the body
        // itself would follow its fan of long triangles and band at every segment.)
        const Color body = look.deepColor;
        const Color rim =
            Lerp(look.rimColor, look.narrowRimColor, narrowFrom + (narrowTo - narrowFrom) * t);
        positions.push_back(Vec3(p));
        colors.push_back(body);
        rims.push_back(rim);
        AddStripPair(Vec3(p), lit.WithAlpha(look.faceAlpha), rim, look);
    };
    for (int k = 0; k < resolution; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(resolution);
        Vec2 p = PathCreator::EvaluateBezierCubic(start, right, left, end, t);
        p.y += Random::Range(-heightVariation, heightVariation);
        colliderPoints.push_back(p);
        edgeVertex(p, t);
    }
    edgeVertex(end, 1.f);
    positions.push_back(Vec3(end + Vec2{0, side * capDepth}));
    colors.push_back(look.deepColor);
    rims.push_back(Color::Clear());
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
    // The strips' quads follow the edge's vertex count.
    const int32_t pairs = static_cast<int32_t>(facePositions_.size() / 2);
    for (int32_t j = static_cast<int32_t>(stripTriangles_.size() / 6); j + 1 < pairs; ++j) {
        const int32_t a = 2 * j;
        stripTriangles_.insert(stripTriangles_.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
}

void CaveWall::DropOldestSegment(int pointsPerSet) {
    const size_t vertices = static_cast<size_t>(pointsPerSet) + 1;
    const size_t samples = static_cast<size_t>(std::max(pointsPerSet - 1, 0));
    const size_t stripVertices = 2 * static_cast<size_t>(pointsPerSet);
    DropFront(positions, vertices);
    DropFront(colors, vertices);
    DropFront(rims, vertices);
    DropFront(colliderPoints, samples);
    for (auto* v : {&facePositions_, &rimPositions_}) DropFront(*v, stripVertices);
    for (auto* c : {&faceColors_, &rimColors_}) DropFront(*c, stripVertices);
    droppedPoints_ += samples;
}

void CaveWall::SetStrip(Mesh* strip, const std::vector<Vec3>& vertices,
                        const std::vector<Color>& colors, const std::vector<int32_t>& quads) {
    if (!strip) return;
    strip->SetVertices(vertices);
    strip->SetColors(colors);
    if (strip->triangles().size() != quads.size()) strip->SetTriangles(quads);
}

void CaveWall::Publish(const CaveLook& look) {
    if (mesh) {
        mesh->SetVertices(positions);
        mesh->SetColors(colors);
        // The fan never changes once a run's first segments are built.
        if (mesh->triangles().size() != triangles.size()) mesh->SetTriangles(triangles);
    }
    static const std::vector<Vec3> kNoVertices;
    static const std::vector<Color> kNoColors;
    static const std::vector<int32_t> kNoTriangles;
    const bool face = look.faceDepth > 0, rim = look.rimWidth > 0;
    SetStrip(faceMesh.get(), face ? facePositions_ : kNoVertices, face ? faceColors_ : kNoColors,
             face ? stripTriangles_ : kNoTriangles);
    SetStrip(rimMesh.get(), rim ? rimPositions_ : kNoVertices, rim ? rimColors_ : kNoColors,
             rim ? stripTriangles_ : kNoTriangles);
    if (EdgeCollider2D* c = collider.Get()) {
        if (shifted_)
            c->ShiftPoints(colliderPoints, droppedPoints_);
        else
            c->SetPoints(colliderPoints);
    }
    droppedPoints_ = 0;
    shifted_ = true;
}

}  // namespace vm
