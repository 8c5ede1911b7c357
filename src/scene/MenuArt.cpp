/*
 * Draws the menus' icons and panels from formulas. A recipe is a signed distance function over the
 * unit square, and Alpha turns it into one byte of coverage a pixel. Get finds the recipe by name,
 * makes a texture that calls Alpha when its pixels are needed, and keeps it so later calls share
 * it. The recipe table is built on first use and not changed afterwards, which matters because the
 * textures hold references into it. Unknown names give empty results, not errors.
 */
#include "scene/MenuArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vm::MenuArt {

namespace {

constexpr float kPi = 3.14159265358979f;

// Signed distances in the unit square (y up); negative inside.
float Circle(Vec2 p, Vec2 c, float r) {
    // r is a share of the sprite's side, so 0.5 about the middle just touches the edges.
    return (p - c).Length() - r;
}

// half is the half size with the rounding included: the core is shrunk by radius and the distance
// lowered by it again. With half 0.5 and radius 1/3, the corner of the square has qx = qy = 1/3,
// so the result is 0.471 - 0.333 = 0.138, outside. Keep radius no larger than the smaller half
// size.
float Box(Vec2 p, Vec2 c, Vec2 half, float radius = 0) {
    const float qx = std::abs(p.x - c.x) - half.x + radius;
    const float qy = std::abs(p.y - c.y) - half.y + radius;
    const float outside = std::sqrt(std::max(qx, 0.f) * std::max(qx, 0.f) +
                                    std::max(qy, 0.f) * std::max(qy, 0.f));
    // Only one of the first two terms differs from 0: the root outside the shrunken core, the min
    // inside it.
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

// A stroke with round ends. width is half its thickness, and the ends reach that far beyond a and
// b.
float Segment(Vec2 p, Vec2 a, Vec2 b, float width) {
    const Vec2 pa = p - a, ba = b - a;
    const float len2 = ba.x * ba.x + ba.y * ba.y;
    // The nearest point's place along the stroke, held between the ends. If a and b coincide, h
    // stays 0 and the stroke becomes a circle about a instead of dividing by zero.
    const float h = len2 > 0 ? std::clamp((pa.x * ba.x + pa.y * ba.y) / len2, 0.f, 1.f) : 0.f;
    return (pa - ba * h).Length() - width;
}

// Positive when b lies counter-clockwise of a; Triangle uses only the sign.
float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Takes the distance to the nearest edge and gives it a sign from the side of each edge p lies on.
// All three sides must agree, in either sense, so the corners may be listed clockwise or
// counter-clockwise.
float Triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    auto edge = [&](Vec2 e0, Vec2 e1) { return Segment(p, e0, e1, 0); };
    const float d = std::min({edge(a, b), edge(b, c), edge(c, a)});
    const float s1 = Cross(b - a, p - a), s2 = Cross(c - b, p - b), s3 = Cross(a - c, p - c);
    const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    return inside ? -d : d;
}

// width is half the thickness of the band: r 0.45 with width 0.04 covers the radii from 0.41 to
// 0.49.
float Ring(Vec2 p, Vec2 c, float r, float width) {
    return std::abs(Circle(p, c, r)) - width;
}

// Where shapes overlap, the result may be nearer to 0 than the true depth. That is harmless to
// Alpha, which then only splits a block once more. The slope does not exceed the greater of the
// two.
float Union(float a, float b) {
    return std::min(a, b);
}
// a without b: the minus sign turns b inside out. What is joined after a cut is not affected by
// it, so the order in a recipe counts.
float Cut(float a, float b) {
    return std::max(a, -b);
}
// Only what lies in both shapes. A half plane works as a shape too: p.y - 0.84 keeps what is below
// 0.84.
float Both(float a, float b) {
    return std::max(a, b);
}

// The angle of p about c in degrees, 0 at +x, counter-clockwise, in [0, 360).
float AngleOf(Vec2 p, Vec2 c) {
    float a = std::atan2(p.y - c.y, p.x - c.x) * 180.f / kPi;
    // atan2 gives -180 to 180, so the lower half is moved up by a turn: -90 becomes 270.
    return a < 0 ? a + 360.f : a;
}

// Turns p counter-clockwise about c. Applied to the sampled point, it makes the drawn shape turn
// the other way: 45 leans a shape to the right.
Vec2 Rotate(Vec2 p, Vec2 c, float degrees) {
    const float r = degrees * kPi / 180.f, cs = std::cos(r), sn = std::sin(r);
    const Vec2 d = p - c;
    return {c.x + d.x * cs - d.y * sn, c.y + d.x * sn + d.y * cs};
}

float Star(Vec2 p, Vec2 c, float outer, float inner) {
    // The union of five kites between the tips and the notches.
    float d = 1e9f;
    for (int i = 0; i < 5; ++i) {
        // The first tip points straight up, and the others follow in steps of 72 degrees; the
        // notches lie 36 degrees to either side of a tip.
        const float a = kPi / 2 + float(i) * 2 * kPi / 5;
        const Vec2 tip{c.x + outer * std::cos(a), c.y + outer * std::sin(a)};
        const float l = a - kPi / 5, r = a + kPi / 5;
        const Vec2 nl{c.x + inner * std::cos(l), c.y + inner * std::sin(l)};
        const Vec2 nr{c.x + inner * std::cos(r), c.y + inner * std::sin(r)};
        // Each kite is split along the line from the centre to the tip, since Triangle takes three
        // corners.
        d = std::min({d, Triangle(p, c, nl, tip), Triangle(p, c, tip, nr)});
    }
    return d;
}

// A stroke with a triangular head at "to". width is half the stroke's thickness, head the length
// of the head. The two points must differ, because the direction is divided by their distance.
float Arrow(Vec2 p, Vec2 from, Vec2 to, float width, float head) {
    const Vec2 d = to - from;
    const float len = d.Length();
    const Vec2 u = d / len, n{-u.y, u.x};
    // The stroke ends where the head begins. The head's base is 1.5 times its length, so a head of
    // 0.26 is 0.39 wide.
    const Vec2 base = to - u * head;
    float s = Segment(p, from, base, width);
    s = Union(s, Triangle(p, to + u * 0.01f, base + n * head * 0.75f, base - n * head * 0.75f));
    return s;
}

using Shape = std::function<float(Vec2)>;

// The alpha of a shape at `size` px, 4 samples a pixel (for clean edges on the small
// icons). Most of a sprite is plainly inside or outside, so it is walked as a quadtree of
// blocks: one distance at a block's centre settles the whole block when no sample in it
// can come within half a pixel of the edge; only blocks along the edge are split further.
// `slope` bounds how fast the shape's distance changes (1 for true distances); 0 means it
// may jump, and every sample is taken.
std::vector<uint8_t> Alpha(int size, const Shape& shape, float slope) {
    // Side of the blocks the walk starts with. A 128 px icon begins with 16 of them, and along an
    // edge they are split to 16, 8, 4 and 2 px.
    constexpr int kBlock = 32;
    std::vector<uint8_t> alpha(size_t(size) * size_t(size), 0);
    const float offs[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    const auto sampled = [&](int x, int y) {
        float cover = 0;
        for (const auto& o : offs) {
            // Pixel to unit square. Row 0 is the bottom of the shape, as y points up.
            const Vec2 p{(float(x) + o[0]) / float(size), (float(y) + o[1]) / float(size)};
            const float d = shape(p) * float(size);
            // Coverage falls from 1 at half a pixel inside to 0 at half a pixel outside. Samples
            // at -1, -0.25, 0.25 and 1 px give 1, 0.75, 0.25 and 0, together 2 of 4, which is
            // stored as 128.
            cover += std::clamp(0.5f - d, 0.f, 1.f);
        }
        return static_cast<uint8_t>(std::lround(cover / 4.f * 255.f));
    };
    // Works on the block from x0, y0 up to but not including x1, y1. A lambda cannot name itself,
    // so it is passed to itself as the first argument.
    const auto fill = [&](auto& self, int x0, int y0, int x1, int y1) -> void {
        if (x0 >= x1 || y0 >= y1) return;
        if (slope > 0) {
            const float cx = float(x0 + x1) * 0.5f, cy = float(y0 + y1) * 0.5f;
            const float d = shape({cx / float(size), cy / float(size)}) * float(size);
            // Every sample lies within half the block's diagonal of its centre.
            const float reach = slope * std::hypot(float(x1 - x0), float(y1 - y0)) * 0.5f + 0.01f;
            // Half a pixel is where a sample's coverage reaches 0 or 1, so a settled block gets
            // the values sampling would give. For a block of 32 px and slope 1, reach is 22.64: a
            // centre 30 px outside settles it, one 20 px outside does not.
            const bool out = d - reach >= 0.5f, in = d + reach <= -0.5f;
            if (out || in) {
                for (int y = y0; y < y1; ++y)
                    std::fill_n(alpha.begin() + std::ptrdiff_t(y * size + x0), x1 - x0,
                                uint8_t(in ? 255 : 0));
                return;
            }
            // A side of at least 3 px leaves both halves with a pixel. Smaller blocks are cheaper
            // to sample than to split again.
            if (x1 - x0 > 2 && y1 - y0 > 2) {
                // The halves share mx and my as an open end and a start, so the four parts cover
                // the block without gap or overlap.
                const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
                self(self, x0, y0, mx, my);
                self(self, mx, y0, x1, my);
                self(self, x0, my, mx, y1);
                self(self, mx, my, x1, y1);
                return;
            }
        }
        // Reached by the small blocks along an edge and, with slope 0, by each block at its full
        // size.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) alpha[size_t(y) * size_t(size) + size_t(x)] = sampled(x, y);
    };
    for (int y0 = 0; y0 < size; y0 += kBlock)
        for (int x0 = 0; x0 < size; x0 += kBlock)
            fill(fill, x0, y0, std::min(x0 + kBlock, size), std::min(y0 + kBlock, size));
    return alpha;
}

struct Entry {
    // Side of the square texture in pixels. Get also uses it as pixelsPerUnit.
    int size;
    Image::Border border;
    Shape shape;
    float slope = 1;  // see Alpha
};

// The table is a function-local static, so it is built on the first call and its entries stay
// where they are. std::less<> allows a lookup by string_view without making a std::string.
const std::map<std::string, Entry, std::less<>>& Recipes() {
    static const std::map<std::string, Entry, std::less<>> recipes = [] {
        std::map<std::string, Entry, std::less<>> m;
        const Vec2 mid{0.5f, 0.5f};
        // Panels: 96 px, corners of 32 px.
        const float r = 32.f / 96.f;
        // The border of 32 px equals the corner radius, so nine-slicing stretches only the
        // straight parts and keeps the corners round.
        m["panel"] = {96, {32, 32, 32, 32}, [=](Vec2 p) { return Box(p, mid, {0.5f, 0.5f}, r); }};
        m["panelLine"] = {96, {32, 32, 32, 32}, [=](Vec2 p) {
                              return std::abs(Box(p, mid, {0.48f, 0.48f}, r - 0.02f)) - 0.02f;
                          }};
        // Borders of 48 on both sides use up the 96 px: the circle is all corners, with no middle
        // strip of its own.
        m["pill"] = {96, {48, 48, 48, 48}, [=](Vec2 p) { return Circle(p, mid, 0.5f); }};
        m["pillLine"] = {96, {48, 48, 48, 48},
                         [=](Vec2 p) { return Ring(p, mid, 0.47f, 0.025f); }};
        // 0.49 instead of 0.5 leaves 1.28 px around the circle, so its soft edge is not cut off by
        // the texture.
        m["circle"] = {128, {}, [=](Vec2 p) { return Circle(p, mid, 0.49f); }};
        m["ring"] = {128, {}, [=](Vec2 p) { return Ring(p, mid, 0.45f, 0.04f); }};
        m["dot"] = {32, {}, [=](Vec2 p) { return Circle(p, mid, 0.45f); }};

        m["play"] = {128, {}, [](Vec2 p) {
                         // Taking 0.02 off the distance grows the triangle by that much on each
                         // side and rounds its corners. Other recipes use the same device.
                         return Triangle(p, {0.32f, 0.2f}, {0.32f, 0.8f}, {0.82f, 0.5f}) - 0.02f;
                     }};
        m["gear"] = {128, {}, [=](Vec2 p) {
                         float d = Circle(p, mid, 0.27f);
                         for (int i = 0; i < 8; ++i) {
                             // Instead of eight teeth there is one, at the top: the point is
                             // turned back by 45 degrees a step and tested against it.
                             const Vec2 q = Rotate(p, mid, -45.f * float(i));
                             d = Union(d, Box(q, {0.5f, 0.78f}, {0.07f, 0.1f}, 0.02f));
                         }
                         return Cut(d, Circle(p, mid, 0.11f));
                     }};
        m["rocket"] = {128, {}, [=](Vec2 p0) {
                           const Vec2 p = Rotate(p0, mid, 45.f);  // points up and to the right
                           float d = Box(p, {0.5f, 0.5f}, {0.12f, 0.2f}, 0.06f);
                           // Two circles overlap in a pointed lens, whose tip is at 0.56 +
                           // sqrt(0.3 * 0.3 - 0.12 * 0.12), about 0.835. The line below keeps its
                           // part above 0.5 to cap the body.
                           const float ogive = Both(Circle(p, {0.38f, 0.56f}, 0.3f),
                                                    Circle(p, {0.62f, 0.56f}, 0.3f));
                           d = Union(d, Both(ogive, 0.5f - p.y));
                           d = Union(d, Triangle(p, {0.38f, 0.44f}, {0.38f, 0.24f},
                                                 {0.22f, 0.18f}) - 0.01f);
                           d = Union(d, Triangle(p, {0.62f, 0.44f}, {0.62f, 0.24f},
                                                 {0.78f, 0.18f}) - 0.01f);
                           // Cut only after the body and the lens are joined, since the hole lies
                           // in both and either would fill it again.
                           d = Cut(d, Circle(p, {0.5f, 0.56f}, 0.055f));
                           d = Union(d, Triangle(p, {0.43f, 0.27f}, {0.57f, 0.27f},
                                                 {0.5f, 0.08f}));
                           return d;
                       }};
        m["career"] = {128, {}, [](Vec2 p) {
                           // The three bars stand on one line: 0.33 - 0.15, 0.43 - 0.25 and 0.53 -
                           // 0.35 all give 0.18. Changing a height means moving the centre too.
                           float d = Box(p, {0.26f, 0.33f}, {0.075f, 0.15f}, 0.03f);
                           d = Union(d, Box(p, {0.5f, 0.43f}, {0.075f, 0.25f}, 0.03f));
                           d = Union(d, Box(p, {0.74f, 0.53f}, {0.075f, 0.35f}, 0.03f));
                           return d;
                       }};
        m["trophy"] = {128, {}, [](Vec2 p) {
                           float bowl = Both(Circle(p, {0.5f, 0.66f}, 0.22f), p.y - 0.84f);
                           bowl = Union(bowl, Box(p, {0.5f, 0.78f}, {0.22f, 0.06f}));
                           float d = bowl;
                           d = Union(d, Box(p, {0.5f, 0.36f}, {0.045f, 0.1f}));
                           d = Union(d, Box(p, {0.5f, 0.2f}, {0.17f, 0.05f}, 0.02f));
                           const float handles = Union(Ring(p, {0.28f, 0.67f}, 0.09f, 0.025f),
                                                       Ring(p, {0.72f, 0.67f}, 0.09f, 0.025f));
                           // The box takes away the parts of the rings between x = 0.3 and 0.7, so
                           // the handles show only at the sides.
                           d = Union(d, Cut(handles, Box(p, {0.5f, 0.66f}, {0.2f, 0.3f})));
                           return d;
                       }};
        m["cart"] = {128, {}, [](Vec2 p) {
                         float d = Box(p, {0.5f, 0.4f}, {0.27f, 0.24f}, 0.05f);
                         float handle = Ring(p, {0.5f, 0.64f}, 0.13f, 0.035f);
                         // Keeps the half of the ring above 0.64, which is the top of the box: 0.4
                         // + 0.24.
                         d = Union(d, Both(handle, 0.64f - p.y));
                         return d;
                     }};
        m["services"] = {128, {}, [](Vec2 p) {
                             float d = Box(p, {0.5f, 0.5f}, {0.36f, 0.2f}, 0.17f);
                             d = Cut(d, Box(p, {0.32f, 0.5f}, {0.09f, 0.03f}));
                             d = Cut(d, Box(p, {0.32f, 0.5f}, {0.03f, 0.09f}));
                             d = Cut(d, Circle(p, {0.66f, 0.56f}, 0.045f));
                             d = Cut(d, Circle(p, {0.74f, 0.46f}, 0.045f));
                             return d;
                         }};
        m["back"] = {128, {}, [](Vec2 p) {
                         // The three strokes share the point (0.27, 0.5), where their round ends
                         // join without a notch.
                         float d = Segment(p, {0.27f, 0.5f}, {0.76f, 0.5f}, 0.055f);
                         d = Union(d, Segment(p, {0.27f, 0.5f}, {0.49f, 0.72f}, 0.055f));
                         d = Union(d, Segment(p, {0.27f, 0.5f}, {0.49f, 0.28f}, 0.055f));
                         return d;
                     }};
        m["home"] = {128, {}, [](Vec2 p) {
                         float d = Triangle(p, {0.16f, 0.5f}, {0.84f, 0.5f}, {0.5f, 0.84f}) - 0.01f;
                         d = Union(d, Box(p, {0.5f, 0.35f}, {0.24f, 0.18f}, 0.02f));
                         return Cut(d, Box(p, {0.5f, 0.27f}, {0.07f, 0.11f}, 0.02f));
                     }};
        m["replay"] = {128, {}, [=](Vec2 p) {
                           float arc = Ring(p, mid, 0.26f, 0.055f);
                           const float a = AngleOf(p, mid);
                           // Opens the ring between 20 and 80 degrees by lifting the distance to
                           // at least 0.05, or 6.4 px, which gives no coverage. The value jumps at
                           // both angles, so no slope bounds it and the recipe passes 0.
                           if (a > 20.f && a < 80.f) arc = std::max(arc, 0.05f);
                           // The end of the arc at 20 degrees, about (0.744, 0.589), where the
                           // head is placed. The angle must match the start of the gap above.
                           const Vec2 end{0.5f + 0.26f * std::cos(20.f * kPi / 180.f),
                                          0.5f + 0.26f * std::sin(20.f * kPi / 180.f)};
                           const float head =
                               Triangle(p, {end.x - 0.13f, end.y + 0.02f},
                                        {end.x + 0.13f, end.y + 0.02f}, {end.x, end.y + 0.17f});
                           return Union(arc, head);
                       }, 0};
        m["share"] = {128, {}, [](Vec2 p) {
                          const Vec2 a{0.28f, 0.5f}, b{0.72f, 0.76f}, c{0.72f, 0.24f};
                          float d = Union(Circle(p, a, 0.11f), Circle(p, b, 0.11f));
                          d = Union(d, Circle(p, c, 0.11f));
                          d = Union(d, Segment(p, a, b, 0.035f));
                          return Union(d, Segment(p, a, c, 0.035f));
                      }};
        m["video"] = {128, {}, [](Vec2 p) {
                          float d = Box(p, {0.4f, 0.5f}, {0.25f, 0.19f}, 0.05f);
                          return Union(d, Triangle(p, {0.6f, 0.5f}, {0.86f, 0.7f},
                                                   {0.86f, 0.3f}) - 0.01f);
                      }};
        m["aura"] = {128, {}, [=](Vec2 p) {
                         // Not a true distance: it changes by up to sqrt(1.25 * 1.25 + 1) * 0.78,
                         // about 1.249 per unit, hence the slope of 1.25 given below. Steeper
                         // factors here need a greater slope there.
                         const float diamond =
                             (std::abs(p.x - 0.5f) * 1.25f + std::abs(p.y - 0.5f)) * 0.78f - 0.3f;
                         float d = Cut(diamond, Segment(p, {0.5f, 0.2f}, {0.5f, 0.8f}, 0.02f));
                         return Cut(d, Segment(p, {0.2f, 0.5f}, {0.8f, 0.5f}, 0.02f));
                     }, 1.25f};
        m["music"] = {128, {}, [](Vec2 p) {
                          float d = Circle(p, {0.34f, 0.28f}, 0.12f);
                          d = Union(d, Box(p, {0.425f, 0.53f}, {0.035f, 0.26f}));
                          d = Union(d, Segment(p, {0.43f, 0.77f}, {0.7f, 0.64f}, 0.05f));
                          return d;
                      }};
        m["sound"] = {128, {}, [](Vec2 p) {
                          float d = Box(p, {0.27f, 0.5f}, {0.09f, 0.11f}, 0.02f);
                          d = Union(d, Triangle(p, {0.25f, 0.5f}, {0.52f, 0.78f}, {0.52f, 0.22f}));
                          const Vec2 c{0.52f, 0.5f};
                          const float a = AngleOf(p, c);
                          // Within 50 degrees of +x. The range crosses the seam from 360 to 0, so
                          // it takes an "or".
                          const bool front = a < 50.f || a > 310.f;
                          float waves = Union(Ring(p, c, 0.16f, 0.03f), Ring(p, c, 0.29f, 0.03f));
                          // Hides the rings outside that range as the gap in "replay" does, with
                          // the same jump and so the same slope of 0.
                          if (!front) waves = std::max(waves, 0.05f);
                          return Union(d, waves);
                      }, 0};
        m["invert"] = {128, {}, [](Vec2 p) {
                           return Union(Arrow(p, {0.36f, 0.18f}, {0.36f, 0.82f}, 0.045f, 0.17f),
                                        Arrow(p, {0.64f, 0.82f}, {0.64f, 0.18f}, 0.045f, 0.17f));
                       }};
        m["arrowUp"] = {128, {}, [](Vec2 p) {
                            return Arrow(p, {0.5f, 0.12f}, {0.5f, 0.88f}, 0.06f, 0.26f);
                        }};
        m["arrowDown"] = {128, {}, [](Vec2 p) {
                              return Arrow(p, {0.5f, 0.88f}, {0.5f, 0.12f}, 0.06f, 0.26f);
                          }};
        m["privacy"] = {128, {}, [](Vec2 p) {
                            float d = Triangle(p, {0.2f, 0.7f}, {0.8f, 0.7f}, {0.5f, 0.12f}) - 0.03f;
                            d = Union(d, Box(p, {0.5f, 0.74f}, {0.3f, 0.1f}, 0.03f));
                            d = Cut(d, Circle(p, {0.5f, 0.58f}, 0.07f));
                            return Cut(d, Box(p, {0.5f, 0.46f}, {0.03f, 0.09f}));
                        }};
        m["reset"] = {128, {}, [](Vec2 p) {
                          float d = Box(p, {0.5f, 0.76f}, {0.27f, 0.035f}, 0.02f);
                          d = Union(d, Box(p, {0.5f, 0.81f}, {0.08f, 0.045f}, 0.02f));
                          float body = Box(p, {0.5f, 0.42f}, {0.2f, 0.26f}, 0.04f);
                          for (float x : {0.42f, 0.58f})
                              body = Cut(body, Box(p, {x, 0.42f}, {0.025f, 0.17f}, 0.02f));
                          return Union(d, body);
                      }};
        m["info"] = {128, {}, [=](Vec2 p) {
                         float d = Ring(p, mid, 0.38f, 0.045f);
                         d = Union(d, Circle(p, {0.5f, 0.68f}, 0.055f));
                         return Union(d, Box(p, {0.5f, 0.41f}, {0.045f, 0.15f}, 0.02f));
                     }};
        m["close"] = {128, {}, [](Vec2 p) {
                          return Union(Segment(p, {0.26f, 0.26f}, {0.74f, 0.74f}, 0.06f),
                                       Segment(p, {0.26f, 0.74f}, {0.74f, 0.26f}, 0.06f));
                      }};
        m["medal"] = {128, {}, [](Vec2 p) {
                          float d = Circle(p, {0.5f, 0.38f}, 0.22f);
                          d = Cut(d, Star(p, {0.5f, 0.38f}, 0.14f, 0.06f));
                          d = Union(d, Triangle(p, {0.3f, 0.88f}, {0.46f, 0.88f}, {0.58f, 0.56f}));
                          d = Union(d, Triangle(p, {0.7f, 0.88f}, {0.54f, 0.88f}, {0.42f, 0.56f}));
                          return d;
                      }};
        m["signout"] = {128, {}, [](Vec2 p) {
                            // An outline 0.07 thick. The next line opens its right side, which
                            // leaves room for the arrow that passes through.
                            float door = std::abs(Box(p, {0.34f, 0.5f}, {0.17f, 0.3f}, 0.04f)) -
                                         0.035f;
                            door = Cut(door, Box(p, {0.52f, 0.5f}, {0.06f, 0.14f}));
                            return Union(door,
                                         Arrow(p, {0.4f, 0.5f}, {0.88f, 0.5f}, 0.045f, 0.16f));
                        }};
        // The growth by 0.01, or 1.28 px, rounds the tips and closes the seams between the star's
        // triangles, where the plain distance is 0.
        m["star"] = {128, {}, [=](Vec2 p) { return Star(p, {0.5f, 0.47f}, 0.44f, 0.19f) - 0.01f; }};
        m["heart"] = {128, {}, [](Vec2 p) {
                          float d = Union(Circle(p, {0.36f, 0.6f}, 0.17f),
                                          Circle(p, {0.64f, 0.6f}, 0.17f));
                          return Union(d, Triangle(p, {0.21f, 0.55f}, {0.79f, 0.55f},
                                                   {0.5f, 0.17f}) - 0.02f);
                      }};
        m["hand"] = {128, {}, [](Vec2 p) {
                         float d = Segment(p, {0.46f, 0.45f}, {0.46f, 0.86f}, 0.07f);
                         // The strokes start in this box or at its rim, so the union has no gaps.
                         d = Union(d, Box(p, {0.55f, 0.32f}, {0.18f, 0.18f}, 0.1f));
                         d = Union(d, Segment(p, {0.58f, 0.4f}, {0.58f, 0.56f}, 0.065f));
                         d = Union(d, Segment(p, {0.69f, 0.38f}, {0.69f, 0.52f}, 0.06f));
                         d = Union(d, Segment(p, {0.36f, 0.32f}, {0.26f, 0.46f}, 0.055f));
                         return d;
                     }};
        return m;
    }();
    return recipes;
}

}  // namespace

bool Has(std::string_view name) {
    return Recipes().count(name) > 0;
}

// Returns a sprite that shares its texture with other calls for the same name. The map of textures
// is changed without a lock, so calls must not overlap on several threads.
Sprite Get(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> made;
    Sprite s;
    const auto& recipes = Recipes();
    auto r = recipes.find(name);
    // An unknown name gives a sprite without a texture, and nothing is stored for it.
    if (r == recipes.end()) return s;
    auto it = made.find(name);
    if (it == made.end()) {
        // One byte of coverage a pixel, drawn white; the shape is drawn when first needed
        // (ahead on a worker where there is one) and again for a new GL context.
        const Entry& e = r->second;
        // The callback keeps a reference to the recipe, which is valid because the table is static
        // and stays unchanged. It may run more than once and on another thread, so a shape must
        // depend on nothing but its point.
        auto texture = std::make_shared<Texture>(
            e.size, e.size, Texture::Format::alpha,
            [&e] { return Alpha(e.size, e.shape, e.slope); }, "menu." + std::string(name));
        Texture::PrepareInBackground(texture);
        it = made.emplace(std::string(name), std::move(texture)).first;
    }
    s.texture = it->second;
    // With as many pixels per unit as the texture has on a side, a sprite measures one unit
    // whatever its resolution: 96 / 96 as well as 128 / 128.
    s.pixelsPerUnit = float(r->second.size);
    return s;
}

// The names come in alphabetical order, as the map keeps them.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : Recipes()) names.push_back(name);
    return names;
}

// The raw coverage, size times size bytes, without a texture; empty for an unknown name.
// everySample passes slope 0, which turns off the shortcut by blocks, so the two results can be
// compared to test a recipe's slope.
std::vector<uint8_t> AlphaOf(std::string_view name, bool everySample) {
    auto r = Recipes().find(name);
    if (r == Recipes().end()) return {};
    return Alpha(r->second.size, r->second.shape, everySample ? 0.f : r->second.slope);
}

// Gives a zero border both for unknown names and for icons that have none, so a caller that
// divides by a side, as the hangar's AddPanel does, must ask for a name with a border.
Image::Border BorderOf(std::string_view name) {
    auto r = Recipes().find(name);
    return r == Recipes().end() ? Image::Border{} : r->second.border;
}

}  // namespace vm::MenuArt
