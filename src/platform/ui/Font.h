#pragma once
// Fonts for UI text: a TrueType file baked once into glyph atlases (white, coverage in
// alpha) at a few pixel sizes, so text stays crisp from small labels to large titles.
// Metrics are in units of the font size, which is the em size (as in type setting: for
// this UI's font the capitals are about 0.7 of it).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../math/Rect.h"
#include "../render/Texture.h"

namespace vm {

class Font {
  public:
    struct Glyph {
        Rect quad;  // from the pen on the baseline, in font-size units, y up
        Rect uv;    // in the atlas (v up, like every texture here)
        float advance = 0;
    };
    struct Level {
        float pixelSize = 0;
        std::shared_ptr<Texture> atlas;
        std::vector<Glyph> glyphs;  // parallel to the font's code point list
    };

    // Loads and bakes a font file; logs an error and returns null when it cannot.
    static std::unique_ptr<Font> Load(const std::string& path);
    // The shared regular or bold UI font (loaded on first use; null when it is missing).
    static Font* Get(bool bold);
    // Uses other files for Get (tests); drops the loaded ones.
    static void SetFiles(std::string regular, std::string bold);

    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative
    float lineGap() const { return lineGap_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    float capHeight() const { return capHeight_; }
    // The atlas level to use for text drawn `pixelSize` pixels high.
    const Level& LevelFor(float pixelSize) const;
    // The glyph slot of a code point (falls back to '?'), or -1 when there is none.
    int Slot(uint32_t codepoint) const;
    float Advance(int slot) const { return levels_.back().glyphs[size_t(slot)].advance; }
    // Extra advance between two code points (font-size units).
    float Kerning(uint32_t a, uint32_t b) const;

    // Decodes the next UTF-8 code point at s[i] and advances i; bad bytes read as '?'.
    static uint32_t NextCodepoint(std::string_view s, size_t& i);

  private:
    std::vector<uint8_t> data_;
    std::vector<int> codepoints_;
    std::array<int16_t, 256> latinSlot_{};
    std::vector<Level> levels_;
    std::vector<float> kern_;  // printable ASCII pairs
    float ascent_ = 0, descent_ = 0, lineGap_ = 0, capHeight_ = 0.7f;
};

}  // namespace vm
