#pragma once
// Fonts for UI text: a TrueType file baked into glyph atlases (one byte of coverage a
// pixel, drawn white) at a few pixel sizes, so text stays crisp from small labels to large
// titles. Each size is baked when text first needs it, or ahead on a background thread
// (PreloadInBackground); measuring text needs no atlas. Metrics are in units of the font
// size, which is the em size (as in type setting: for this UI's font the capitals are
// about 0.7 of it).
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "../math/Rect.h"
#include "../render/Texture.h"

struct stbtt_fontinfo;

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
    // Loads both UI fonts and bakes every atlas on a background thread, so that the
    // first screen finds them made (where there are threads; otherwise nothing).
    static void PreloadInBackground();

    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative
    float lineGap() const { return lineGap_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    float capHeight() const { return capHeight_; }
    // The atlas level to use for text drawn `pixelSize` pixels high (baked first if
    // needed).
    const Level& LevelFor(float pixelSize) const;
    // The glyph slot of a code point (falls back to '?'), or -1 when there is none.
    int Slot(uint32_t codepoint) const;
    float Advance(int slot) const { return advance_[size_t(slot)]; }
    // Extra advance between two code points (font-size units).
    float Kerning(uint32_t a, uint32_t b) const;
    // Bakes every level that is not baked yet, for text not drawn yet (see Baked).
    void BakeAll() const;

    // Decodes the next UTF-8 code point at s[i] and advances i; bad bytes read as '?'.
    static uint32_t NextCodepoint(std::string_view s, size_t& i);

    static constexpr int kLevels = 3;

  private:
    // `ahead`: for text not drawn yet (the atlas is held packed until first drawn).
    const Level& Baked(size_t level, bool ahead = false) const;

    std::shared_ptr<const std::vector<uint8_t>> data_;  // the file (atlases read it again)
    std::shared_ptr<const std::vector<int>> codepoints_;
    std::array<int16_t, 256> latinSlot_{};
    std::vector<float> advance_;  // per slot
    mutable std::array<Level, kLevels> levels_;
    mutable std::array<std::mutex, kLevels> bakeMutex_;  // one level is baked once
    mutable std::array<bool, kLevels> baked_{};
    // Printable ASCII pairs, looked up when first asked (by layout, on the main thread).
    mutable std::vector<float> kern_;
    mutable std::vector<uint8_t> kernKnown_;
    std::shared_ptr<const stbtt_fontinfo> info_;
    float emScale_ = 0;  // font units to em
    float ascent_ = 0, descent_ = 0, lineGap_ = 0, capHeight_ = 0.7f;
};

}  // namespace vm
