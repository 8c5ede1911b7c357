/*
 * Draws small white icons from distance formulas and hands them out as sprites. Each icon function
 * describes its strokes and boxes as signed distances, and Raster turns those into one byte of
 * coverage a pixel. Get keeps one texture per name and gives it a callback into Draw, so the
 * pixels may be made later than the call that asked for them. Coordinates run from 0 to 1 on both
 * sides, with y pointing up.
 */
#include "HangarArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Vec.h"

namespace vm::HangarArt {

namespace {

constexpr int kSize = 128;  // every icon's pixels a side

float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

// Signed distances in normalised units (negative inside).
float Segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa = p - a, ba = b - a;
    // Clamping h keeps the nearest point between a and b, so a stroke gets round ends once its
    // half width is subtracted. The two ends must differ, or this divides by zero.
    const float h = Clamp01(Vec2::Dot(pa, ba) / Vec2::Dot(ba, ba));
    return (pa - ba * h).Length();
}
// The half extents include the rounded corners: radius shrinks the box here and is taken off the
// distance at the end. With half.x 0.3 and radius 0.06, a point on the middle of the right edge
// has qx 0.06 and comes out at 0.
float Box(Vec2 p, Vec2 c, Vec2 half, float radius) {
    const float qx = std::fabs(p.x - c.x) - half.x + radius;
    const float qy = std::fabs(p.y - c.y) - half.y + radius;
    const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - radius;
}

// Coverage of a white shape with alpha `alpha`, anti-aliased over about one pixel; later
// calls paint over earlier ones (alpha 0 cuts a hole).
struct Raster {
    int size;
    std::vector<float> a;
    explicit Raster(int s) : size(s), a(size_t(s * s), 0.f) {}
    void Paint(const std::function<float(Vec2)>& dist, float alpha = 1.f) {
        const float px = 1.f / float(size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const Vec2 p{(x + 0.5f) / size, (y + 0.5f) / size};
                // The edge itself gets 0.5; half a pixel inside reaches 1 and half a pixel outside
                // reaches 0.
                const float cover = Clamp01(0.5f - dist(p) / px);
                float& v = a[size_t(y * size + x)];
                v = v * (1 - cover) + alpha * cover;
            }
    }
    // The coverage, one byte a pixel.
    std::vector<uint8_t> Coverage() const {
        std::vector<uint8_t> out(a.size());
        for (size_t i = 0; i < a.size(); ++i) out[i] = uint8_t(std::lround(Clamp01(a[i]) * 255.f));
        return out;
    }
};

std::vector<uint8_t> Chevron(bool left) {
    Raster r(kSize);
    const float s = left ? -1.f : 1.f;
    r.Paint([s](Vec2 p) {
        // For the right chevron the tip is at x 0.66 and the arms start at 0.38; the left one
        // mirrors this about 0.5.
        const Vec2 tip{0.5f + s * 0.16f, 0.5f};
        const Vec2 top{0.5f - s * 0.12f, 0.8f}, bottom{0.5f - s * 0.12f, 0.2f};
        return std::min(Segment(p, top, tip), Segment(p, bottom, tip)) - 0.075f;
    });
    return r.Coverage();
}

std::vector<uint8_t> Lock() {
    Raster r(kSize);
    // The shackle: a ring's upper half with straight legs into the body.
    r.Paint([](Vec2 p) {
        const Vec2 c{0.5f, 0.6f};
        const float ring = std::fabs((p - c).Length() - 0.17f) - 0.055f;
        // Below the centre, 1 counts as far outside, so the min leaves only the legs there.
        const float arc = p.y >= c.y ? ring : 1.f;
        // The legs stand 0.17 either side of the centre to meet the ring, and end at 0.45, inside
        // the body, whose top is at 0.55.
        const float legs = std::min(Segment(p, {0.33f, 0.6f}, {0.33f, 0.45f}),
                                    Segment(p, {0.67f, 0.6f}, {0.67f, 0.45f})) -
                           0.055f;
        return std::min(arc, legs);
    });
    r.Paint([](Vec2 p) { return Box(p, {0.5f, 0.33f}, {0.3f, 0.22f}, 0.06f); });
    // The keyhole.
    r.Paint(
        [](Vec2 p) {
            // Painted last, because it can only cut out what is already there.
            const float hole = (p - Vec2{0.5f, 0.37f}).Length() - 0.055f;
            return std::min(hole, Segment(p, {0.5f, 0.37f}, {0.5f, 0.22f}) - 0.025f);
        },
        0.f);
    return r.Coverage();
}

std::vector<uint8_t> Speed() {
    Raster r(kSize);
    // Three motion streaks and an arrow head.
    r.Paint([](Vec2 p) {
        // Taking the min of distances joins the strokes into one shape; each subtracted number is
        // a stroke's half width.
        float d = Segment(p, {0.16f, 0.5f}, {0.6f, 0.5f}) - 0.055f;
        d = std::min(d, Segment(p, {0.26f, 0.7f}, {0.52f, 0.7f}) - 0.045f);
        d = std::min(d, Segment(p, {0.26f, 0.3f}, {0.52f, 0.3f}) - 0.045f);
        d = std::min(d, std::min(Segment(p, {0.62f, 0.68f}, {0.84f, 0.5f}),
                                 Segment(p, {0.62f, 0.32f}, {0.84f, 0.5f})) -
                            0.06f);
        return d;
    });
    return r.Coverage();
}

std::vector<uint8_t> Agility() {
    Raster r(kSize);
    // An up-and-down double arrow.
    r.Paint([](Vec2 p) {
        float d = Segment(p, {0.5f, 0.2f}, {0.5f, 0.8f}) - 0.055f;
        d = std::min(d, std::min(Segment(p, {0.32f, 0.66f}, {0.5f, 0.84f}),
                                 Segment(p, {0.68f, 0.66f}, {0.5f, 0.84f})) -
                            0.055f);
        d = std::min(d, std::min(Segment(p, {0.32f, 0.34f}, {0.5f, 0.16f}),
                                 Segment(p, {0.68f, 0.34f}, {0.5f, 0.16f})) -
                            0.055f);
        return d;
    });
    return r.Coverage();
}

std::vector<uint8_t> Draw(std::string_view name) {
    if (name == "chevronLeft") return Chevron(true);
    if (name == "chevronRight") return Chevron(false);
    if (name == "lock") return Lock();
    if (name == "speed") return Speed();
    // Any name not matched above gets this icon.
    return Agility();
}

}  // namespace

Sprite Get(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        // Drawn when first needed (ahead on a worker where there is one), one byte of
        // coverage a pixel.
        const std::string key(name);
        // The callback holds its own copy of the key, since it can run after the caller's string
        // view has expired.
        auto t = std::make_shared<Texture>(kSize, kSize, Texture::Format::alpha,
                                           [key] { return Draw(key); }, key);
        Texture::PrepareInBackground(t);
        it = cache.emplace(key, std::move(t)).first;
    }
    Sprite s;
    s.texture = it->second;
    s.pixelsPerUnit = float(s.texture->width());
    return s;
}

}  // namespace vm::HangarArt
