/*
 * Small value types for colours, with arithmetic that works channel by channel and does not clamp,
 * so sums and scaled colours may leave [0, 1].
 */
#pragma once
#include <cstdint>

namespace vm {

// Linear RGBA, each channel nominally in [0, 1].
struct Color {
    // The default is opaque white, which leaves another colour unchanged when multiplied with it.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Alpha is scaled too; follow with WithAlpha to change brightness alone.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr bool operator==(const Color&) const = default;
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    // 0xRRGGBB or 0xRRGGBBAA given as hex digits count (6 or 8).
    static constexpr Color Hex(uint32_t rgb, float alpha = 1) {
        // For 0xFF8000 the shifts give r = 1, g = 128 / 255 (about 0.502) and b = 0.
        return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f,
                alpha};
    }
};

// Hue, saturation and value, each in [0, 1].
struct Hsv {
    float h = 0, s = 0, v = 0;
};
Hsv RgbToHsv(Color c);
Color HsvToRgb(Hsv hsv, float alpha = 1);

}  // namespace vm
