#include "ProceduralArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "../core/Log.h"
#include "../math/Mathf.h"
#include "RenderSystem.h"
#include "Renderers.h"

namespace vm {

namespace {

// A float RGBA canvas with straight-alpha "over" compositing and signed-distance helpers.
// Shapes are drawn with coverage = clamp(0.5 - distance_in_pixels), which anti-aliases
// every edge over about one pixel.
struct Canvas {
    int w, h;
    std::vector<float> px;  // premultiplied while drawing
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_ * 4), 0.f) {}

    // Normalised coordinates of a pixel centre: x, y in [0, 1], y up.
    Vec2 uv(int x, int y) const { return {(x + 0.5f) / w, (y + 0.5f) / h}; }
    float pixel() const { return 1.f / static_cast<float>(std::min(w, h)); }

    void Over(int x, int y, Color c, float coverage) {
        const float a = Clamp01(c.a * coverage);
        if (a <= 0.f) return;
        float* p = &px[static_cast<size_t>((y * w + x) * 4)];
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
    // Calls shade(uv) -> (colour, signed distance in normalised units) for every pixel.
    void Shape(const std::function<Color(Vec2, float&)>& shade) {
        const float pxSize = pixel();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float d = 1e9f;
                Color c = shade(uv(x, y), d);
                Over(x, y, c, Clamp01(0.5f - d / pxSize));
            }
    }
    // Converts to straight-alpha bytes. Transparent pixels take their neighbours' colour,
    // so linear filtering never pulls a dark fringe into an edge.
    std::vector<uint8_t> Bytes() const {
        std::vector<float> rgb(static_cast<size_t>(w * h * 3), 0.f);
        std::vector<uint8_t> known(static_cast<size_t>(w * h), 0);
        for (int i = 0; i < w * h; ++i) {
            const float a = px[static_cast<size_t>(i * 4 + 3)];
            if (a > 1e-4f) {
                for (int k = 0; k < 3; ++k)
                    rgb[static_cast<size_t>(i * 3 + k)] = px[static_cast<size_t>(i * 4 + k)] / a;
                known[static_cast<size_t>(i)] = 1;
            }
        }
        for (int pass = 0; pass < 3; ++pass) {
            std::vector<uint8_t> next = known;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int i = y * w + x;
                    if (known[static_cast<size_t>(i)]) continue;
                    float s[3] = {0, 0, 0};
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int xx = x + dx, yy = y + dy;
                            if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                            const int j = yy * w + xx;
                            if (!known[static_cast<size_t>(j)]) continue;
                            for (int k = 0; k < 3; ++k) s[k] += rgb[static_cast<size_t>(j * 3 + k)];
                            ++n;
                        }
                    if (n) {
                        for (int k = 0; k < 3; ++k) rgb[static_cast<size_t>(i * 3 + k)] = s[k] / n;
                        next[static_cast<size_t>(i)] = 1;
                    }
                }
            known.swap(next);
        }
        std::vector<uint8_t> out(static_cast<size_t>(w * h * 4));
        auto byte = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f)); };
        for (int i = 0; i < w * h; ++i) {
            const bool k = known[static_cast<size_t>(i)];
            for (int c = 0; c < 3; ++c)
                out[static_cast<size_t>(i * 4 + c)] =
                    byte(k ? rgb[static_cast<size_t>(i * 3 + c)] : 1.f);
            out[static_cast<size_t>(i * 4 + 3)] = byte(px[static_cast<size_t>(i * 4 + 3)]);
        }
        return out;
    }
};

float Smooth(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
Color Mix(Color a, Color b, float t) {
    return Lerp(a, b, t);
}
Color Shade(Color c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}

// Signed distances (negative inside), normalised units.
float Circle(Vec2 p, Vec2 c, float r) {
    return (p - c).Length() - r;
}
float Box(Vec2 p, Vec2 c, Vec2 half, float radius) {
    const float qx = std::fabs(p.x - c.x) - half.x + radius;
    const float qy = std::fabs(p.y - c.y) - half.y + radius;
    const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - radius;
}
// A convex or concave polygon by its corners (counter-clockwise), exact distance.
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = Vec2::Dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * Clamp01(Vec2::Dot(w, e) / Vec2::Dot(e, e));
        d = std::min(d, Vec2::Dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Scales a canvas-space point so that shapes on non-square canvases keep their proportions
// (x is measured in units of the height).
Vec2 Aspect(Vec2 uv, int w, int h) {
    return {uv.x * w / static_cast<float>(h), uv.y};
}

std::shared_ptr<Texture> Make(const std::string& name, Canvas& c) {
    return std::make_shared<Texture>(c.w, c.h, c.Bytes(), name);
}

std::shared_ptr<Texture> White() {
    return std::make_shared<Texture>(4, 4, std::vector<uint8_t>(64, 255), "white");
}

std::shared_ptr<Texture> SoftCircle() {
    Canvas c(64, 64);
    c.Shape([](Vec2 p, float& d) {
        const float r = (p - Vec2{0.5f, 0.5f}).Length() / 0.5f;
        d = -1;
        return Color{1, 1, 1, 1.f - Smooth(0.55f, 1.f, r)};
    });
    return Make("softCircle", c);
}

std::shared_ptr<Texture> Glow() {
    Canvas c(64, 64);
    c.Shape([](Vec2 p, float& d) {
        const float r = (p - Vec2{0.5f, 0.5f}).Length() / 0.5f;
        d = -1;
        const float a = std::exp(-r * r * 5.f) * (1.f - Smooth(0.8f, 1.f, r));
        return Color{1, 1, 1, a};
    });
    return Make("glow", c);
}

std::shared_ptr<Texture> Ring() {
    Canvas c(128, 128);
    // A faint inner haze, then the crisp band.
    c.Shape([](Vec2 p, float& d) {
        const float r = (p - Vec2{0.5f, 0.5f}).Length();
        d = -1;
        return Color{1, 1, 1, 0.25f * Smooth(0.25f, 0.42f, r) * (1.f - Smooth(0.42f, 0.43f, r))};
    });
    c.Shape([](Vec2 p, float& d) {
        const float r = (p - Vec2{0.5f, 0.5f}).Length();
        d = std::fabs(r - 0.445f) - 0.035f;
        const float edge = std::fabs(r - 0.445f) / 0.035f;
        return Shade(Color{1, 1, 1, 1}, 1.f - 0.15f * edge * edge);
    });
    return Make("ring", c);
}

std::shared_ptr<Texture> RoundedRect() {
    Canvas c(64, 64);
    c.Shape([](Vec2 p, float& d) {
        d = Box(p, {0.5f, 0.5f}, {0.49f, 0.49f}, 0.25f);
        return Color{1, 1, 1, 1};
    });
    return Make("roundedRect", c);
}

std::shared_ptr<Texture> Rocket() {
    const int W = 128, H = 64;
    Canvas c(W, H);
    const Color hull{0.93f, 0.94f, 0.97f, 1}, red{0.9f, 0.2f, 0.18f, 1},
        dark{0.22f, 0.25f, 0.32f, 1}, glass{0.35f, 0.75f, 0.95f, 1};
    auto hullShade = [](float y, Color base) {
        // Lit from above: brighter top, darker belly, a soft specular line.
        const float t = Clamp01((y - 0.3f) / 0.4f);
        float f = 0.62f + 0.45f * t;
        f += 0.25f * std::exp(-std::pow((y - 0.6f) / 0.035f, 2.f));
        return Shade(base, f);
    };
    // Fins (behind the hull).
    c.Shape([&](Vec2 uv, float& d) {
        Vec2 p = Aspect(uv, W, H);
        const float top =
            Polygon(p, {{0.25f, 0.58f}, {0.7f, 0.58f}, {0.35f, 0.92f}, {0.12f, 0.92f}});
        const float bottom =
            Polygon(p, {{0.12f, 0.08f}, {0.35f, 0.08f}, {0.7f, 0.42f}, {0.25f, 0.42f}});
        d = std::min(top, bottom);
        return hullShade(p.y * 0.6f + 0.2f, red);
    });
    // Nozzle.
    c.Shape([&](Vec2 uv, float& d) {
        Vec2 p = Aspect(uv, W, H);
        d = Polygon(p, {{0.06f, 0.36f}, {0.26f, 0.4f}, {0.26f, 0.6f}, {0.06f, 0.64f}});
        return hullShade(p.y, dark);
    });
    // Hull: a capsule with a pointed nose.
    c.Shape([&](Vec2 uv, float& d) {
        Vec2 p = Aspect(uv, W, H);
        const float body = Box(p, {0.8f, 0.5f}, {0.56f, 0.17f}, 0.12f);
        const float nose = Polygon(
            p, {{1.2f, 0.33f}, {1.55f, 0.42f}, {1.97f, 0.5f}, {1.55f, 0.58f}, {1.2f, 0.67f}});
        d = std::min(body, nose);
        Color col = p.x > 1.5f ? red : hull;
        return hullShade(p.y, col);
    });
    // A red band and the window.
    c.Shape([&](Vec2 uv, float& d) {
        Vec2 p = Aspect(uv, W, H);
        d = std::max(Box(p, {0.62f, 0.5f}, {0.05f, 0.2f}, 0.f),
                     Box(p, {0.8f, 0.5f}, {0.56f, 0.17f}, 0.12f));
        return hullShade(p.y, red);
    });
    c.Shape([&](Vec2 uv, float& d) {
        Vec2 p = Aspect(uv, W, H);
        d = Circle(p, {1.18f, 0.53f}, 0.085f);
        return Shade(dark, 1.f);
    });
    c.Shape([&](Vec2 uv, float& d) {
        Vec2 p = Aspect(uv, W, H);
        d = Circle(p, {1.18f, 0.53f}, 0.062f);
        const float hl = std::exp(-(p - Vec2{1.16f, 0.56f}).SqrLength() / 0.0006f);
        return Mix(Shade(glass, 0.75f + 3.f * (p.y - 0.47f)), Color{1, 1, 1, 1}, hl);
    });
    return Make("rocket", c);
}

std::shared_ptr<Texture> Rock() {
    const int S = 96;
    Canvas c(S, S);
    auto radius = [](float ang) {
        float r = 0.4f;
        r += 0.045f * std::sin(ang * 3.f + 0.7f) + 0.03f * std::sin(ang * 5.f + 2.1f) +
             0.018f * std::sin(ang * 9.f + 0.3f);
        return r;
    };
    c.Shape([&](Vec2 p, float& d) {
        const Vec2 q = p - Vec2{0.5f, 0.5f};
        const float ang = std::atan2(q.y, q.x);
        const float r = q.Length();
        const float R = radius(ang);
        d = (r - R) * 0.9f;
        // Sphere-like normal for the lighting, light from the top-left.
        const float nz = std::sqrt(std::max(0.f, 1.f - (r / R) * (r / R)));
        const Vec3 n{q.x / R, q.y / R, nz};
        const Vec3 l = Vec3{-0.5f, 0.6f, 0.62f}.Normalized();
        float lit = 0.35f + 0.75f * std::max(0.f, Vec3::Dot(n, l));
        // Grain and a few craters.
        lit *= 0.9f + 0.1f * PerlinNoise(p.x * 18.f, p.y * 18.f);
        const Vec2 craters[] = {{0.38f, 0.58f}, {0.6f, 0.4f}, {0.58f, 0.64f}, {0.42f, 0.36f}};
        const float cr[] = {0.07f, 0.09f, 0.045f, 0.05f};
        for (int i = 0; i < 4; ++i) {
            const float k = (p - craters[i]).Length() / cr[i];
            if (k < 1.f) lit *= 0.72f + 0.28f * k * k;
        }
        return Shade(Color{0.56f, 0.5f, 0.46f, 1}, lit);
    });
    return Make("rock", c);
}

std::shared_ptr<Texture> Missile() {
    const int W = 96, H = 32;
    Canvas c(W, H);
    auto shade = [](float y, Color col) {
        const float t = Clamp01((y - 0.3f) / 0.4f);
        return Shade(col, 0.6f + 0.5f * t + 0.2f * std::exp(-std::pow((y - 0.6f) / 0.05f, 2.f)));
    };
    const Color body{0.78f, 0.8f, 0.84f, 1}, tip{0.92f, 0.22f, 0.16f, 1}, fin{0.3f, 0.33f, 0.4f, 1};
    c.Shape([&](Vec2 uv, float& d) {
        Vec2 p = Aspect(uv, W, H);  // x 0..3
        d = std::min(Polygon(p, {{0.05f, 0.1f}, {0.35f, 0.1f}, {0.7f, 0.4f}, {0.2f, 0.4f}}),
                     Polygon(p, {{0.2f, 0.6f}, {0.7f, 0.6f}, {0.35f, 0.9f}, {0.05f, 0.9f}}));
        return shade(p.y, fin);
    });
    c.Shape([&](Vec2 uv, float& d) {
        Vec2 p = Aspect(uv, W, H);
        const float b = Box(p, {1.2f, 0.5f}, {1.05f, 0.16f}, 0.06f);
        const float n = Polygon(p, {{2.2f, 0.34f}, {2.97f, 0.5f}, {2.2f, 0.66f}});
        d = std::min(b, n);
        return shade(p.y, p.x > 2.2f ? tip : body);
    });
    return Make("missile", c);
}

// A squat armoured launcher, 2:1, standing on the bottom edge: dark tracked skirt with
// hazard stripes, a sloped plated hull, a launch tube angled up and a warning lamp on top.
std::shared_ptr<Texture> MissileBase() {
    const int W = 128, H = 64;
    Canvas c(W, H);
    const Color dark{0.13f, 0.14f, 0.17f, 1}, hull{0.3f, 0.33f, 0.38f, 1},
        plate{0.42f, 0.45f, 0.5f, 1}, amber{0.95f, 0.7f, 0.12f, 1}, red{1.f, 0.22f, 0.12f, 1};
    auto lit = [](Color col, float y, float y0, float y1) {
        return Shade(col, 0.7f + 0.45f * Clamp01((y - y0) / (y1 - y0)));
    };
    // Skirt with hazard stripes.
    c.Shape([&](Vec2 uv, float& d) {
        const Vec2 p = Aspect(uv, W, H);  // x 0..2
        d = Box(p, {1.f, 0.12f}, {0.95f, 0.12f}, 0.06f);
        const bool band = p.y > 0.1f && p.y < 0.19f && p.x > 0.12f && p.x < 1.88f;
        const bool stripe = std::fmod(p.x + p.y + 4.f, 0.16f) < 0.08f;
        if (band) return stripe ? amber : dark;
        return lit(dark, p.y, 0.f, 0.24f);
    });
    // Launch tube, angled up to the right, with a glowing mouth.
    const Vec2 t0{1.22f, 0.45f}, t1{1.62f, 0.9f};
    const Vec2 axis = (t1 - t0) * (1.f / (t1 - t0).Length());
    const Vec2 side{-axis.y * 0.1f, axis.x * 0.1f};
    c.Shape([&](Vec2 uv, float& d) {
        const Vec2 p = Aspect(uv, W, H);
        d = Polygon(p, {t0 - side, t1 - side, t1 + side, t0 + side});
        const float along = Vec2::Dot(p - t0, axis) / (t1 - t0).Length();
        const float across = Vec2::Dot(p - t0, side) / 0.01f;  // -1..1
        Color col = Shade(hull, 0.75f + 0.35f * across);
        if (along > 0.9f) col = Mix(dark, Color{1.f, 0.45f, 0.15f, 1}, 0.6f);
        if (std::fabs(along - 0.45f) < 0.04f) col = Shade(col, 0.6f);  // collar seam
        return col;
    });
    // Sloped hull.
    c.Shape([&](Vec2 uv, float& d) {
        const Vec2 p = Aspect(uv, W, H);
        d = Polygon(p, {{0.16f, 0.22f}, {1.84f, 0.22f}, {1.6f, 0.6f}, {0.4f, 0.6f}}) + 0.005f;
        return lit(hull, p.y, 0.22f, 0.6f);
    });
    // Armour plates with seams and rivets.
    c.Shape([&](Vec2 uv, float& d) {
        const Vec2 p = Aspect(uv, W, H);
        const float a = Box(p, {0.62f, 0.41f}, {0.3f, 0.13f}, 0.03f);
        const float b = Box(p, {1.38f, 0.41f}, {0.3f, 0.13f}, 0.03f);
        d = std::min(a, b);
        Color col = lit(plate, p.y, 0.28f, 0.54f);
        const float rivet =
            std::min({Circle(p, {0.38f, 0.32f}, 0.022f), Circle(p, {0.86f, 0.32f}, 0.022f),
                      Circle(p, {1.14f, 0.32f}, 0.022f), Circle(p, {1.62f, 0.32f}, 0.022f)});
        if (rivet < 0) col = Shade(plate, 1.35f);
        if (p.y > 0.51f) col = Shade(col, 1.15f);  // lit top edge
        return col;
    });
    // Hatch with the warning lamp on top.
    c.Shape([&](Vec2 uv, float& d) {
        const Vec2 p = Aspect(uv, W, H);
        d = Box(p, {1.f, 0.64f}, {0.22f, 0.06f}, 0.03f);
        return lit(dark, p.y, 0.58f, 0.7f);
    });
    c.Shape([&](Vec2 uv, float& d) {
        const Vec2 p = Aspect(uv, W, H);
        d = Circle(p, {1.f, 0.74f}, 0.09f);
        const float r = (p - Vec2{0.97f, 0.77f}).Length() / 0.09f;
        return Mix(Color{1.f, 0.85f, 0.7f, 1}, red, Smooth(0.f, 0.8f, r));
    });
    return Make("missileBase", c);
}

// The missile disabler: a ring on a stem over a small pedestal, holding a bright cyan core
// in a soft halo, with an antenna on top; square, standing on the bottom edge.
std::shared_ptr<Texture> MissileDisabler() {
    Canvas c(128, 128);
    const Vec2 centre{0.5f, 0.56f};
    const Color metal{0.55f, 0.62f, 0.7f, 1}, dark{0.16f, 0.18f, 0.22f, 1},
        cyan{0.3f, 0.95f, 1.f, 1};
    // Halo behind everything.
    c.Shape([&](Vec2 p, float& d) {
        d = -1;
        const float r = (p - centre).Length() / 0.44f;
        return Color{cyan.r, cyan.g, cyan.b,
                     0.55f * std::exp(-r * r * 3.f) * (1.f - Smooth(0.8f, 1.f, r))};
    });
    // Pedestal and stem.
    c.Shape([&](Vec2 p, float& d) {
        d = std::min(Polygon(p, {{0.24f, 0.f}, {0.76f, 0.f}, {0.64f, 0.14f}, {0.36f, 0.14f}}),
                     Box(p, {0.5f, 0.2f}, {0.035f, 0.08f}, 0.01f));
        return Shade(dark, 0.8f + 1.2f * p.y);
    });
    // Antenna with a bright tip.
    c.Shape([&](Vec2 p, float& d) {
        d = std::min(Box(p, {0.5f, 0.86f}, {0.012f, 0.08f}, 0.f), Circle(p, {0.5f, 0.95f}, 0.03f));
        return p.y > 0.92f ? Color{0.8f, 1.f, 1.f, 1} : metal;
    });
    // Ring, lit from above.
    c.Shape([&](Vec2 p, float& d) {
        const float r = (p - centre).Length();
        d = std::fabs(r - 0.25f) - 0.045f;
        const float up = (p.y - centre.y) / 0.3f;
        Color col = Shade(metal, 0.85f + 0.35f * up);
        // Cyan light slots around the ring.
        const float ang = std::atan2(p.y - centre.y, p.x - centre.x);
        if (std::fabs(r - 0.25f) < 0.018f && std::cos(ang * 6.f) > 0.6f) col = cyan;
        return col;
    });
    // The core: white-hot centre fading to cyan.
    c.Shape([&](Vec2 p, float& d) {
        d = Circle(p, centre, 0.14f);
        const float r = (p - centre).Length() / 0.14f;
        return Mix(Color{1, 1, 1, 1}, cyan, Smooth(0.1f, 0.9f, r));
    });
    return Make("missileDisabler", c);
}

// A column of light standing on its bottom edge: a bright core line in soft wings, fading
// out towards the top.
std::shared_ptr<Texture> Beam() {
    Canvas c(32, 128);
    c.Shape([](Vec2 p, float& d) {
        d = -1;
        const float x = std::fabs(p.x - 0.5f) * 2.f;  // 0 on the axis, 1 at the side
        const float across = 0.75f * std::exp(-x * x * 40.f) + 0.35f * std::exp(-x * x * 5.f);
        const float along =
            (1.f - Smooth(0.35f, 1.f, p.y)) * (0.6f + 0.4f * Smooth(0.f, 0.04f, p.y));
        const float a = Clamp01(across * along) * (1.f - Smooth(0.85f, 1.f, x));
        // The core line runs whiter than the wings.
        const float w = std::exp(-x * x * 60.f);
        return Color{0.55f + 0.45f * w, 1.f, 1.f, a};
    });
    return Make("beam", c);
}

std::shared_ptr<Texture> Arrow() {
    Canvas c(64, 64);
    c.Shape([](Vec2 p, float& d) {
        d = Polygon(p, {{0.06f, 0.38f},
                        {0.5f, 0.38f},
                        {0.5f, 0.14f},
                        {0.95f, 0.5f},
                        {0.5f, 0.86f},
                        {0.5f, 0.62f},
                        {0.06f, 0.62f}}) +
            0.01f;
        return Color{1, 1, 1, 1};
    });
    return Make("arrow", c);
}

std::shared_ptr<Texture> Spark() {
    Canvas c(32, 32);
    c.Shape([](Vec2 p, float& d) {
        const Vec2 q = p - Vec2{0.5f, 0.5f};
        const float r = q.Length() / 0.5f;
        const float core = std::exp(-r * r * 18.f);
        const float streak = std::exp(-std::fabs(q.x) * 60.f) * (1.f - Smooth(0.f, 1.f, r)) +
                             std::exp(-std::fabs(q.y) * 60.f) * (1.f - Smooth(0.f, 1.f, r));
        d = -1;
        return Color{1, 1, 1, Clamp01(core + 0.8f * streak)};
    });
    return Make("spark", c);
}

// An engine flame lying along +x from its root at the left: a white-hot core, yellow and
// orange around it, a red edge, thinning to a point. Painted in its own colours with
// alpha, so it reads as fire on a pale sky as well as on a dark one.
std::shared_ptr<Texture> Flame() {
    const int W = 128, H = 48;
    Canvas c(W, H);
    c.Shape([](Vec2 p, float& d) {
        d = -1;
        const float x = p.x, y = std::fabs(p.y - 0.5f) * 2.f;  // y: 0 on the axis, 1 at the edge
        // Full width just past the root, then a long taper to the tip.
        const float swell = Smooth(0.f, 0.12f, x);
        const float half = (0.55f + 0.45f * swell) * std::pow(1.f - x, 0.8f) * 0.92f;
        if (half <= 0.f) return Color{1, 1, 1, 0};
        const float r = y / half;
        if (r >= 1.f) return Color{1, 1, 1, 0};
        const float heat = Clamp01((1.f - r * r) * std::pow(1.f - x, 1.3f) * 1.25f);
        const Color white{1.f, 0.98f, 0.9f, 1}, yellow{1.f, 0.85f, 0.3f, 1},
            orange{1.f, 0.52f, 0.1f, 1}, red{0.86f, 0.2f, 0.06f, 1};
        Color col = heat > 0.7f   ? Mix(yellow, white, (heat - 0.7f) / 0.3f)
                    : heat > 0.4f ? Mix(orange, yellow, (heat - 0.4f) / 0.3f)
                                  : Mix(red, orange, heat / 0.4f);
        const float edge = 1.f - Smooth(0.6f, 1.f, r);
        const float tail = 1.f - Smooth(0.45f, 1.f, x);
        col.a = Clamp01(edge * tail * (0.55f + 0.45f * heat) * 1.15f);
        return col;
    });
    return Make("flame", c);
}

std::shared_ptr<Texture> Cloud() {
    const int W = 128, H = 64;
    Canvas c(W, H);
    c.Shape([&](Vec2 uv, float& d) {
        Vec2 p = Aspect(uv, W, H);  // x 0..2
        const float s = std::min({Circle(p, {0.55f, 0.38f}, 0.26f),
                                  Circle(p, {0.95f, 0.52f}, 0.36f), Circle(p, {1.38f, 0.4f}, 0.28f),
                                  Box(p, {1.0f, 0.24f}, {0.75f, 0.12f}, 0.12f)});
        d = -1;
        // Soft edge several pixels wide, shaded darker underneath.
        const float a = 1.f - Smooth(-0.05f, 0.02f, s);
        const float f = 0.78f + 0.22f * Clamp01((p.y - 0.15f) / 0.6f);
        return Color{f, f, f * 1.02f, a};
    });
    return Make("cloud", c);
}

std::shared_ptr<Texture> Mountain() {
    const int W = 256, H = 128;
    Canvas c(W, H);
    auto ridge = [](float x) {
        // A few peaks of different heights with a little rock detail on the slopes.
        float y = 0.3f;
        y += 0.5f * std::pow(std::max(0.f, 1.f - std::fabs(x - 0.32f) / 0.3f), 1.4f);
        y += 0.32f * std::pow(std::max(0.f, 1.f - std::fabs(x - 0.7f) / 0.26f), 1.3f);
        y += 0.06f * (PerlinNoise(x * 14.f, 0.5f) - 0.5f);
        // Taper to the ends so that copies side by side join at the foot.
        const float e = std::min(x, 1.f - x) / 0.1f;
        return 0.05f + (y - 0.05f) * Clamp01(e);
    };
    c.Shape([&](Vec2 p, float& d) {
        const float top = ridge(p.x);
        d = (p.y - top) * 0.5f;
        // Lighter towards the crest, a faint snowy rim.
        const float f = 0.7f + 0.3f * Clamp01(p.y / std::max(top, 0.01f));
        const float rim = std::exp(-std::pow((top - p.y) / 0.02f, 2.f));
        return Mix(Color{f, f, f, 1}, Color{1, 1, 1, 1}, 0.5f * rim);
    });
    return Make("mountain", c);
}

std::shared_ptr<Texture> Bubble() {
    Canvas c(128, 128);
    c.Shape([](Vec2 p, float& d) {
        const float r = (p - Vec2{0.5f, 0.5f}).Length() / 0.46f;
        d = -1;
        // A thin, nearly clear shell that thickens towards the edge (Fresnel-like), a bright
        // rim just inside the edge and a soft falloff outside it, so it reads as energy
        // rather than a disc with a hard outline.
        const float shell =
            (0.08f + 0.3f * std::pow(Clamp01(r), 4.f)) * (1.f - Smooth(0.98f, 1.06f, r));
        const float rim = 0.65f * std::exp(-std::pow((r - 0.95f) / 0.07f, 2.f));
        const float a = Clamp01(shell + rim) * (1.f - Smooth(1.08f, 1.13f, r));
        const float t = Clamp01(rim / 0.65f);
        return Color{0.88f - 0.2f * t, 0.96f, 1.f, a};
    });
    c.Shape([](Vec2 p, float& d) {
        d = -1;
        const Vec2 q = p - Vec2{0.34f, 0.68f};
        const float hl = std::exp(-(q.x * q.x + q.y * q.y) / 0.004f);
        return Color{1, 1, 1, 0.85f * hl};
    });
    return Make("bubble", c);
}

// The emblem inside a shield pickup: a heraldic shield in deep blue with a white border and
// a lit upper half, so the pickup reads on a pale sky as on a dark one.
std::shared_ptr<Texture> ShieldIcon() {
    Canvas c(96, 96);
    // The outline of a shield: straight shoulders, sides curving to a point at the bottom.
    auto shield = [](Vec2 p, float inset) {
        const float x = std::fabs(p.x - 0.5f);
        const float top = 0.9f - inset, bottom = 0.08f + inset * 1.6f;
        if (p.y > top || p.y < bottom) return 1.f;
        const float t = (top - p.y) / (top - bottom);  // 0 at the top, 1 at the point
        // Straight sides, then a parabola that meets the axis at an angle: a point.
        const float u = Clamp01((t - 0.4f) / 0.6f);
        const float half = (0.4f - inset) * (1.f - u * u);
        return x - half;
    };
    c.Shape([&](Vec2 p, float& d) {
        d = shield(p, 0.f);
        return Color{1, 1, 1, 1};
    });
    c.Shape([&](Vec2 p, float& d) {
        d = shield(p, 0.08f);
        const Color deep{0.08f, 0.36f, 0.82f, 1}, light{0.35f, 0.72f, 1.f, 1};
        Color col = Mix(deep, light, Clamp01((p.y - 0.2f) / 0.7f));
        if (p.x < 0.5f && p.y > 0.48f) col = Shade(col, 1.18f);  // lit quarter
        return col;
    });
    return Make("shieldIcon", c);
}

// Far ridges: broad, soft peaks.
float RidgeTop(float x) {
    float y = 0.35f + 0.28f * std::sin(x * 6.2831853f * 2.f + 0.6f) * 0.5f;
    y += 0.32f * std::pow(std::max(0.f, 1.f - std::fabs(x - 0.38f) / 0.34f), 1.6f);
    y += 0.2f * std::pow(std::max(0.f, 1.f - std::fabs(x - 0.78f) / 0.22f), 1.4f);
    y += 0.05f * (PerlinNoise(x * 20.f, 1.5f) - 0.5f);
    const float e = Clamp01(std::min(x, 1.f - x) / 0.12f);
    return 0.3f + (y - 0.3f) * e;
}

// Middle rocks: stacked crags with flat-topped mesas.
float CragsTop(float x) {
    float y = 0.25f;
    y += 0.45f * Smooth(0.1f, 0.16f, x) * (1.f - Smooth(0.34f, 0.42f, x));
    y += 0.25f * Smooth(0.5f, 0.56f, x) * (1.f - Smooth(0.62f, 0.66f, x));
    y += 0.6f * Smooth(0.7f, 0.74f, x) * (1.f - Smooth(0.8f, 0.86f, x));
    y += 0.08f * (PerlinNoise(x * 34.f, 4.5f) - 0.5f);
    const float e = Clamp01(std::min(x, 1.f - x) / 0.06f);
    return 0.22f + (y - 0.22f) * e;
}

// Near silhouettes: sharp rock spires.
constexpr float kSpires[][3] = {{0.18f, 0.85f, 0.05f},
                                {0.27f, 0.5f, 0.04f},
                                {0.55f, 0.95f, 0.045f},
                                {0.62f, 0.6f, 0.035f},
                                {0.86f, 0.7f, 0.05f}};
float SpiresTop(float x) {
    float y = 0.18f + 0.04f * std::sin(x * 40.f);
    for (const auto& k : kSpires) y = std::max(y, k[1] * (1.f - std::fabs(x - k[0]) / k[2]));
    y += 0.05f * (PerlinNoise(x * 50.f, 7.5f) - 0.5f);
    const float e = Clamp01(std::min(x, 1.f - x) / 0.04f);
    return 0.16f + (y - 0.16f) * e;
}

struct SilhouetteKind {
    const char* name;
    float (*top)(float);
    float shade;
};
constexpr SilhouetteKind kSilhouettes[] = {
    {"ridge", RidgeTop, 0.25f}, {"crags", CragsTop, 0.35f}, {"spires", SpiresTop, 0.2f}};

std::shared_ptr<Texture> SilhouetteTexture(const SilhouetteKind& k) {
    const int W = 512, H = 128;
    Canvas c(W, H);
    c.Shape([&](Vec2 p, float& d) {
        const float t = k.top(p.x);
        d = p.y - t;
        const float f = 1.f - k.shade + k.shade * Clamp01(p.y / std::max(t, 0.01f));
        return Color{f, f, f, 1};
    });
    return Make(k.name, c);
}
std::shared_ptr<Texture> Ridge() {
    return SilhouetteTexture(kSilhouettes[0]);
}
std::shared_ptr<Texture> Crags() {
    return SilhouetteTexture(kSilhouettes[1]);
}
std::shared_ptr<Texture> Spires() {
    return SilhouetteTexture(kSilhouettes[2]);
}

// The same silhouette as an outline: a strip of columns from the foot to the crest, lighter
// towards the crest. The spires' tips are columns of their own, so they stay sharp.
std::shared_ptr<Mesh> SilhouetteShape(const SilhouetteKind& k) {
    std::vector<float> xs;
    constexpr int kColumns = 160;
    for (int i = 0; i <= kColumns; ++i) xs.push_back(static_cast<float>(i) / kColumns);
    if (k.top == SpiresTop)
        for (const auto& p : kSpires) xs.push_back(p[0]);
    std::sort(xs.begin(), xs.end());
    std::vector<Vec3> v;
    std::vector<Color> c;
    std::vector<int32_t> t;
    for (size_t i = 0; i < xs.size(); ++i) {
        const float x = xs[i], top = k.top(x);
        v.push_back({x, 0, 0});
        v.push_back({x, top, 0});
        const float foot = 1.f - k.shade;
        c.push_back({foot, foot, foot, 1});
        c.push_back({1, 1, 1, 1});
        if (i) {
            const auto a = static_cast<int32_t>(2 * i);
            t.insert(t.end(), {a - 2, a, a - 1, a - 1, a, a + 1});
        }
    }
    auto m = std::make_shared<Mesh>();
    m->SetVertices(v);
    m->SetColors(c);
    m->SetTriangles(t);
    return m;
}

// Haze: a band, opaque at the foot and fading out upwards.
std::shared_ptr<Mesh> HazeShape() {
    std::vector<Vec3> v;
    std::vector<Color> c;
    std::vector<int32_t> t;
    constexpr int kRows = 8;
    for (int r = 0; r <= kRows; ++r) {
        const float y = static_cast<float>(r) / kRows;
        const float a = 1.f - Smooth(0.f, 1.f, y);
        v.push_back({0, y, 0});
        v.push_back({1, y, 0});
        c.push_back({1, 1, 1, a * a});
        c.push_back({1, 1, 1, a * a});
        if (r) {
            const int32_t b = 2 * r;
            t.insert(t.end(), {b - 2, b - 1, b, b - 1, b + 1, b});
        }
    }
    auto m = std::make_shared<Mesh>();
    m->SetVertices(v);
    m->SetColors(c);
    m->SetTriangles(t);
    return m;
}

// One quad of two triangles: the "skyband" shader eases its gradient per pixel. Its colours
// are its corners' heights in the quad, which that shader reads.
std::shared_ptr<Mesh> SkyBandShape() {
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    m->SetColors({{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    m->SetTriangles({0, 1, 2, 1, 3, 2});
    return m;
}

// A soft round glow (the "glow" texture's falloff) as rings of a fan.
std::shared_ptr<Mesh> GlowShape() {
    std::vector<Vec3> v{{0.5f, 0.5f, 0}};
    std::vector<Color> c{{1, 1, 1, 1}};
    std::vector<int32_t> t;
    constexpr int kSegments = 32;
    const float radii[] = {0.08f, 0.18f, 0.3f, 0.42f, 0.5f};
    for (size_t ring = 0; ring < std::size(radii); ++ring) {
        const float r = radii[ring] / 0.5f;
        const float a = std::exp(-r * r * 5.f) * (ring + 1 == std::size(radii) ? 0.f : 1.f);
        for (int s = 0; s < kSegments; ++s) {
            const float ang = 6.2831853f * static_cast<float>(s) / kSegments;
            v.push_back(
                {0.5f + radii[ring] * std::cos(ang), 0.5f + radii[ring] * std::sin(ang), 0});
            c.push_back({1, 1, 1, a});
        }
    }
    for (int s = 0; s < kSegments; ++s) t.insert(t.end(), {0, 1 + s, 1 + (s + 1) % kSegments});
    for (size_t ring = 1; ring < std::size(radii); ++ring) {
        const auto inner = static_cast<int32_t>(1 + (ring - 1) * kSegments);
        const auto outer = static_cast<int32_t>(1 + ring * kSegments);
        for (int32_t s = 0; s < kSegments; ++s) {
            const int32_t n = (s + 1) % kSegments;
            t.insert(t.end(), {inner + s, outer + s, outer + n, inner + s, outer + n, inner + n});
        }
    }
    auto m = std::make_shared<Mesh>();
    m->SetVertices(v);
    m->SetColors(c);
    m->SetTriangles(t);
    return m;
}

// A tileable star field for the night sky: the alpha carries the stars.
std::shared_ptr<Texture> Stars() {
    const int N = 256;
    std::vector<uint8_t> px(static_cast<size_t>(N * N * 4), 255);
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
    uint32_t r = 0x2545f491u;
    auto next = [&r]() {
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        return static_cast<float>(r >> 8) / static_cast<float>(1u << 24);
    };
    for (int s = 0; s < 140; ++s) {
        const float cx = next() * N, cy = next() * N;
        const float bright = 0.35f + 0.65f * std::pow(next(), 3.f);
        const float radius = 0.6f + 1.4f * bright;
        const float tint = next();
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const int x = (static_cast<int>(cx) + dx + N) % N;
                const int y = (static_cast<int>(cy) + dy + N) % N;
                const float ddx = std::floor(cx) + dx + 0.5f - cx,
                            ddy = std::floor(cy) + dy + 0.5f - cy;
                const float a =
                    bright * std::exp(-(ddx * ddx + ddy * ddy) / (radius * radius * 0.5f));
                uint8_t* p = &px[static_cast<size_t>((y * N + x) * 4)];
                const auto v = static_cast<uint8_t>(std::min(255.f, p[3] + a * 255.f));
                p[3] = std::max(p[3], v);
                p[0] = static_cast<uint8_t>(255 - 40 * tint);  // a few warm, a few cool
                p[2] = static_cast<uint8_t>(215 + 40 * tint);
            }
    }
    auto t = std::make_shared<Texture>(N, N, std::move(px), "stars");
    t->repeat = true;
    t->mipmaps = false;  // always drawn larger than its pixels
    return t;
}

// A forked lightning bolt, white with a soft halo, top to bottom.
std::shared_ptr<Texture> Bolt() {
    const int W = 64, H = 256;
    Canvas c(W, H);
    // The main channel and one branch as polylines in canvas units (x in units of H).
    uint32_t r = 0x68e31da4u;
    auto next = [&r]() {
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        return static_cast<float>(r >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<Vec2> main, branch;
    float x = 0.5f;
    for (int i = 0; i <= 14; ++i) {
        main.push_back({x, 1.f - i / 14.f});
        x = Clamp(x + (next() - 0.5f) * 0.28f, 0.2f, 0.8f);
    }
    x = main[5].x;
    for (int i = 0; i <= 6; ++i) {
        branch.push_back({x, main[5].y - i * 0.055f});
        x = Clamp(x + 0.05f + (next() - 0.3f) * 0.12f, 0.1f, 0.95f);
    }
    auto segDist = [](Vec2 p, const std::vector<Vec2>& line) {
        float d = 1e9f;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const Vec2 a = line[i], b = line[i + 1], e = b - a, w = p - a;
            const Vec2 q = w - e * Clamp01(Vec2::Dot(w, e) / Vec2::Dot(e, e));
            d = std::min(d, q.Length());
        }
        return d;
    };
    c.Shape([&](Vec2 p, float& d) {
        d = -1;
        const float m = segDist(p, main), b = segDist(p, branch);
        const float halo = 0.55f * std::exp(-m / 0.06f) + 0.3f * std::exp(-b / 0.04f);
        return Color{0.75f, 0.82f, 1.f, Clamp01(halo)};
    });
    c.Shape([&](Vec2 p, float& d) {
        d = std::min(segDist(p, main) - 0.018f, segDist(p, branch) - 0.009f);
        return Color{1, 1, 1, 1};
    });
    return Make("bolt", c);
}

// A rain streak: a thin vertical line, brightest in the middle.
std::shared_ptr<Texture> Streak() {
    Canvas c(8, 64);
    c.Shape([](Vec2 p, float& d) {
        d = -1;
        const float across = 1.f - Smooth(0.f, 0.5f, std::fabs(p.x - 0.5f));
        const float along = std::sin(3.14159265f * p.y);
        return Color{1, 1, 1, Clamp01(across * along)};
    });
    return Make("streak", c);
}

// Haze over the horizon: opaque at the bottom, fading out upwards.
std::shared_ptr<Texture> Haze() {
    Canvas c(4, 64);
    c.Shape([](Vec2 p, float& d) {
        d = -1;
        const float a = 1.f - Smooth(0.f, 1.f, p.y);
        return Color{1, 1, 1, a * a};
    });
    return Make("haze", c);
}

// The sun's flare: a bright disc with a soft corona and faint rays.
std::shared_ptr<Texture> Flare() {
    Canvas c(128, 128);
    c.Shape([](Vec2 p, float& d) {
        d = -1;
        const Vec2 q = p - Vec2{0.5f, 0.5f};
        const float r = q.Length() / 0.5f;
        const float ang = std::atan2(q.y, q.x);
        const float rays = 0.5f + 0.5f * std::cos(ang * 12.f);
        const float corona = std::exp(-r * 5.f) * (0.7f + 0.3f * rays);
        const float disc = 1.f - Smooth(0.16f, 0.2f, r);
        return Color{1, 1, 1, Clamp01(disc + corona) * (1.f - Smooth(0.85f, 1.f, r))};
    });
    return Make("flare", c);
}

// The alpha bytes of white RGBA art. A pixel in colour would be lost, so it is reported.
std::vector<uint8_t> Coverage(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> a(rgba.size() / 4);
    bool white = true;
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = rgba[4 * i + 3];
        white = white && (a[i] == 0 || (rgba[4 * i] == 255 && rgba[4 * i + 1] == 255 &&
                                        rgba[4 * i + 2] == 255));
    }
    if (!white) Log::Error("procedural art: coverage art drawn in colour; shown in white");
    return a;
}

using Maker = std::shared_ptr<Texture> (*)();
struct Entry {
    const char* name;
    Maker make;
    // The maker's canvas, known before a pixel is drawn, and how the texture is sampled.
    // Art drawn in white alone is kept as coverage: a quarter of the bytes, and sampled
    // like the glyphs (one shader variant fewer under a software rasteriser).
    int width, height;
    Texture::Format format = Texture::Format::rgba;
    bool repeat = false, mipmaps = true;
    // Drawn ahead on the worker. The star field, seen only at night, is drawn when first
    // needed instead (a tenth of a millisecond) and holds no memory until then.
    bool ahead = true;
};
constexpr Texture::Format kCoverage = Texture::Format::alpha;
constexpr Entry kArt[] = {{"white", White, 4, 4, kCoverage},
                          {"softCircle", SoftCircle, 64, 64, kCoverage},
                          {"glow", Glow, 64, 64, kCoverage},
                          {"ring", Ring, 128, 128},
                          {"roundedRect", RoundedRect, 64, 64, kCoverage},
                          {"rocket", Rocket, 128, 64},
                          {"rock", Rock, 96, 96},
                          {"missile", Missile, 96, 32},
                          {"missileBase", MissileBase, 128, 64},
                          {"missileDisabler", MissileDisabler, 128, 128},
                          {"beam", Beam, 32, 128},
                          {"arrow", Arrow, 64, 64, kCoverage},
                          {"spark", Spark, 32, 32, kCoverage},
                          {"flame", Flame, 128, 48},
                          {"cloud", Cloud, 128, 64},
                          {"mountain", Mountain, 256, 128},
                          {"bubble", Bubble, 128, 128},
                          {"shieldIcon", ShieldIcon, 96, 96},
                          {"ridge", Ridge, 512, 128},
                          {"crags", Crags, 512, 128},
                          {"spires", Spires, 512, 128},
                          {"stars", Stars, 256, 256, Texture::Format::rgba, true, false, false},
                          {"bolt", Bolt, 64, 256},
                          {"streak", Streak, 8, 64, kCoverage},
                          {"flare", Flare, 128, 128, kCoverage},
                          {"haze", Haze, 4, 64, kCoverage}};

std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
    return cache;
}

}  // namespace

std::shared_ptr<Texture> ProceduralArt::Get(std::string_view name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    for (const Entry& e : kArt)
        if (name == e.name) {
            // A sprite needs only the size at once, and little of the art is on the first
            // screen: the pixels are drawn on the background worker while start-up goes on
            // (or when first needed), and not at all where nothing is drawn (headless).
            const Maker make = e.make;
            const bool coverage = e.format == kCoverage;
            auto tex = std::make_shared<Texture>(
                e.width, e.height, e.format,
                [make, coverage] {
                    std::vector<uint8_t> px = make()->pixels();
                    return coverage ? Coverage(px) : px;
                },
                std::string(name));
            tex->repeat = e.repeat;
            tex->mipmaps = e.mipmaps;
            if (e.ahead && RenderSystem::HasContext()) Texture::PrepareInBackground(tex);
            cache.emplace(std::string(name), tex);
            return tex;
        }
    Log::Error("procedural art: no texture named \"" + std::string(name) + "\"; using white");
    return Get("white");
}

Sprite ProceduralArt::MakeSprite(std::string_view name, float worldHeight) {
    Sprite s;
    s.texture = Get(name);
    const float h = worldHeight > 0 ? worldHeight : 1.f;
    s.pixelsPerUnit = static_cast<float>(s.texture->height()) / h;
    return s;
}

std::shared_ptr<Mesh> ProceduralArt::Shape(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<Mesh> m;
    for (const SilhouetteKind& k : kSilhouettes)
        if (name == k.name) m = SilhouetteShape(k);
    if (name == "haze") m = HazeShape();
    if (name == "skyband") m = SkyBandShape();
    if (name == "glow") m = GlowShape();
    if (!m) {
        Log::Error("procedural art: no shape named \"" + std::string(name) + "\"");
        return nullptr;
    }
    cache.emplace(std::string(name), m);
    return m;
}

void ProceduralArt::Clear() {
    Cache().clear();
}

}  // namespace vm
