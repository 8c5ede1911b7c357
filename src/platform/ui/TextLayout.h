#pragma once
// Internal: lays a Text out line by line inside a rect without allocating; calls
// emit(slot, penPosition) for every drawn glyph (pen on the baseline, local UI units).
#include <algorithm>
#include <string_view>

#include "Font.h"
#include "UI.h"

namespace vm::ui {

// Width of the line starting at s[i] (up to '\n' or the end), in font-size units.
inline float LineWidth(const Font& f, std::string_view s, size_t i) {
    float w = 0;
    uint32_t prev = 0;
    while (i < s.size() && s[i] != '\n') {
        const uint32_t cp = Font::NextCodepoint(s, i);
        const int slot = f.Slot(cp);
        if (slot < 0) continue;
        w += f.Advance(slot) + (prev ? f.Kerning(prev, cp) : 0.f);
        prev = cp;
    }
    return w;
}

inline int LineCount(std::string_view s) {
    int n = 1;
    for (char c : s) n += c == '\n';
    return n;
}

// Size of the laid-out block in UI units.
inline Vec2 TextSize(const Font& f, std::string_view s, float fontSize) {
    float widest = 0;
    for (size_t i = 0;;) {
        widest = std::max(widest, LineWidth(f, s, i));
        while (i < s.size() && s[i] != '\n') ++i;
        if (i >= s.size()) break;
        ++i;
    }
    const int lines = LineCount(s);
    return {widest * fontSize,
            (f.ascent() - f.descent() + float(lines - 1) * f.lineHeight()) * fontSize};
}

template <typename Emit>
void LayoutText(const Text& t, const Font& f, Rect r, Emit&& emit) {
    const std::string_view s = t.text;
    const float fs = t.fontSize;
    const int lines = LineCount(s);
    const float lineH = f.lineHeight() * fs;
    float baseline = 0;
    switch (t.valign) {
        case Text::VAlign::Top:
            baseline = r.yMax() - f.ascent() * fs;
            break;
        case Text::VAlign::Bottom:
            baseline = r.yMin() - f.descent() * fs + float(lines - 1) * lineH;
            break;
        case Text::VAlign::Middle: {
            // Centre the capitals, not the ascender box: labels then sit visibly centred.
            const float block = f.capHeight() * fs + float(lines - 1) * lineH;
            baseline = r.center().y + block / 2 - f.capHeight() * fs;
            break;
        }
    }
    for (size_t i = 0;;) {
        const float w = LineWidth(f, s, i) * fs;
        float x = r.xMin();
        if (t.align == Text::Align::Center) x = r.center().x - w / 2;
        if (t.align == Text::Align::Right) x = r.xMax() - w;
        uint32_t prev = 0;
        while (i < s.size() && s[i] != '\n') {
            const uint32_t cp = Font::NextCodepoint(s, i);
            const int slot = f.Slot(cp);
            if (slot < 0) continue;
            if (prev) x += f.Kerning(prev, cp) * fs;
            emit(slot, Vec2{x, baseline});
            x += f.Advance(slot) * fs;
            prev = cp;
        }
        if (i >= s.size()) break;
        ++i;  // past '\n'
        baseline -= lineH;
    }
}

}  // namespace vm::ui
