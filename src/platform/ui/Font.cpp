#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "Font.h"

#include <fstream>
#include <iterator>

#include "../core/Log.h"

namespace vm {

namespace {

// Punctuation beyond Latin-1 that game texts use (dashes, quotes, bullet, ellipsis, euro).
constexpr int kExtras[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC};
// Baked sizes in pixels: small labels sample the small atlas, titles the large one.
constexpr float kLevelSizes[] = {24.f, 48.f, 96.f};
constexpr int kAsciiFirst = 32, kAsciiCount = 95;

struct FontFiles {
    std::string regular = VELMORA_FONT_FILE;
    std::string bold = VELMORA_FONT_BOLD_FILE;
    std::unique_ptr<Font> fonts[2];
    bool tried[2] = {false, false};
};
FontFiles& Files() {
    static FontFiles f;
    return f;
}

bool BakeLevel(const std::vector<uint8_t>& data, const std::vector<int>& codepoints,
               float pixelSize, Font::Level& out) {
    std::vector<stbtt_packedchar> packed(codepoints.size());
    int w = 256, h = 256;
    std::vector<uint8_t> alpha;
    for (int attempt = 0; attempt < 8; ++attempt) {
        alpha.assign(size_t(w) * size_t(h), 0);
        stbtt_pack_context ctx;
        if (!stbtt_PackBegin(&ctx, alpha.data(), w, h, 0, 2, nullptr)) return false;
        stbtt_PackSetOversampling(&ctx, 1, 1);
        stbtt_pack_range range{};
        range.font_size = STBTT_POINT_SIZE(pixelSize);  // em size, as fontSize is
        range.array_of_unicode_codepoints = const_cast<int*>(codepoints.data());
        range.num_chars = int(codepoints.size());
        range.chardata_for_range = packed.data();
        const int ok = stbtt_PackFontRanges(&ctx, data.data(), 0, &range, 1);
        stbtt_PackEnd(&ctx);
        if (ok) break;
        if (attempt == 7) return false;
        (w <= h ? w : h) *= 2;
    }
    // Texture rows run bottom-up (v = 0 is the first row), stb's run top-down: flip.
    std::vector<uint8_t> rgba(alpha.size() * 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = alpha.data() + size_t(h - 1 - y) * size_t(w);
        uint8_t* dst = rgba.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = 255;
            dst[4 * x + 3] = src[x];
        }
    }
    out.pixelSize = pixelSize;
    out.atlas = std::make_shared<Texture>(w, h, std::move(rgba), "font");
    out.glyphs.resize(codepoints.size());
    const float inv = 1.f / pixelSize;
    for (size_t i = 0; i < packed.size(); ++i) {
        const auto& p = packed[i];
        Font::Glyph& g = out.glyphs[i];
        // stb's offsets are y down from the baseline; ours are y up.
        g.quad = {p.xoff * inv, -p.yoff2 * inv, (p.xoff2 - p.xoff) * inv, (p.yoff2 - p.yoff) * inv};
        g.uv = {float(p.x0) / float(w), float(h - p.y1) / float(h), float(p.x1 - p.x0) / float(w),
                float(p.y1 - p.y0) / float(h)};
        g.advance = p.xadvance * inv;
    }
    return true;
}

}  // namespace

std::unique_ptr<Font> Font::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("UI font not found: " + path + " (text will not be drawn)");
        return nullptr;
    }
    auto font = std::make_unique<Font>();
    font->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (font->data_.empty() ||
        !stbtt_InitFont(&info, font->data_.data(),
                        stbtt_GetFontOffsetForIndex(font->data_.data(), 0))) {
        Log::Error("UI font is not a TrueType font: " + path + " (text will not be drawn)");
        return nullptr;
    }
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, 1.f);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    font->ascent_ = float(asc) * scale;
    font->descent_ = float(desc) * scale;
    font->lineGap_ = float(gap) * scale;
    int x0, y0, x1, y1;
    if (stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1)) font->capHeight_ = float(y1) * scale;

    font->latinSlot_.fill(-1);
    for (int c = kAsciiFirst; c < kAsciiFirst + kAsciiCount; ++c) font->codepoints_.push_back(c);
    for (int c = 0xA0; c <= 0xFF; ++c) font->codepoints_.push_back(c);
    for (int c : kExtras) font->codepoints_.push_back(c);
    for (size_t i = 0; i < font->codepoints_.size(); ++i)
        if (font->codepoints_[i] < 256) font->latinSlot_[size_t(font->codepoints_[i])] = int16_t(i);

    for (float px : kLevelSizes) {
        Level level;
        if (!BakeLevel(font->data_, font->codepoints_, px, level)) {
            Log::Error("UI font could not be baked: " + path + " (text will not be drawn)");
            return nullptr;
        }
        font->levels_.push_back(std::move(level));
    }
    font->kern_.assign(size_t(kAsciiCount) * kAsciiCount, 0.f);
    if (info.kern || info.gpos) {
        for (int a = 0; a < kAsciiCount; ++a)
            for (int b = 0; b < kAsciiCount; ++b)
                font->kern_[size_t(a) * kAsciiCount + size_t(b)] =
                    float(stbtt_GetCodepointKernAdvance(&info, a + kAsciiFirst, b + kAsciiFirst)) *
                    scale;
    }
    return font;
}

Font* Font::Get(bool bold) {
    FontFiles& f = Files();
    const int i = bold ? 1 : 0;
    if (!f.tried[i]) {
        f.tried[i] = true;
        f.fonts[i] = Load(bold ? f.bold : f.regular);
    }
    return f.fonts[i].get();
}

void Font::SetFiles(std::string regular, std::string bold) {
    FontFiles& f = Files();
    f.regular = std::move(regular);
    f.bold = std::move(bold);
    for (int i = 0; i < 2; ++i) {
        f.fonts[i].reset();
        f.tried[i] = false;
    }
}

const Font::Level& Font::LevelFor(float pixelSize) const {
    // The smallest atlas at least about as large as the text: downscaling a little keeps
    // edges smooth, upscaling blurs.
    for (const Level& l : levels_)
        if (l.pixelSize >= pixelSize * 0.9f) return l;
    return levels_.back();
}

int Font::Slot(uint32_t cp) const {
    if (cp < 256) {
        if (latinSlot_[cp] >= 0) return latinSlot_[cp];
    } else {
        for (size_t i = 0; i < codepoints_.size(); ++i)
            if (uint32_t(codepoints_[i]) == cp) return int(i);
    }
    return latinSlot_['?'];
}

float Font::Kerning(uint32_t a, uint32_t b) const {
    if (a < kAsciiFirst || b < kAsciiFirst || a >= kAsciiFirst + kAsciiCount ||
        b >= kAsciiFirst + kAsciiCount)
        return 0.f;
    return kern_[size_t(a - kAsciiFirst) * kAsciiCount + size_t(b - kAsciiFirst)];
}

uint32_t Font::NextCodepoint(std::string_view s, size_t& i) {
    const auto c = uint8_t(s[i++]);
    if (c < 0x80) return c;
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return '?';
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace vm
