// stb's skyline packer (sorting the glyphs by height) fills an atlas far better than the
// row packer stb_truetype falls back on without it.
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "Font.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "../core/Log.h"
#include "../core/Memory.h"

namespace vm {

namespace {

// Punctuation beyond Latin-1 that game texts use (dashes, quotes, bullet, ellipsis, euro).
constexpr int kExtras[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC};
// Baked sizes in pixels: small labels sample the small atlas, titles the large one.
constexpr float kLevelSizes[Font::kLevels] = {24.f, 48.f, 96.f};
constexpr int kAsciiFirst = 32, kAsciiCount = 95;
// Atlas sides (texels) and the empty texels round each glyph (so that filtering and the
// smaller mip levels do not pull in a neighbour).
constexpr int kAtlasMinSide = 256, kAtlasMaxSide = 4096, kGlyphPadding = 2;

struct FontFiles {
    std::mutex mutex;  // everything below (Get may run on the preload thread)
    std::string regular = VELMORA_FONT_FILE;
    std::string bold = VELMORA_FONT_BOLD_FILE;
    std::unique_ptr<Font> fonts[2];
    bool tried[2] = {false, false};
    std::thread preload;
    ~FontFiles() {
        if (preload.joinable()) preload.join();
    }
};
FontFiles& Files() {
    static FontFiles f;
    return f;
}

// Packs and rasterises one atlas: its glyphs (when `glyphs` is given) and its coverage,
// rows bottom-up like every texture. The same inputs always give the same atlas, so a
// texture can make its pixels again from here.
bool BakeAtlas(const std::vector<uint8_t>& data, const std::vector<int>& codepoints,
               float pixelSize, int& w, int& h, std::vector<uint8_t>& coverage,
               std::vector<Font::Glyph>* glyphs) {
    std::vector<stbtt_packedchar> packed(codepoints.size());
    stbtt_pack_range range{};
    range.font_size = STBTT_POINT_SIZE(pixelSize);  // em size, as fontSize is
    range.array_of_unicode_codepoints = const_cast<int*>(codepoints.data());
    range.num_chars = int(codepoints.size());
    range.chardata_for_range = packed.data();
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        return false;
    // The smallest atlas that holds every glyph, found by packing their boxes alone (no
    // pixels), then packed again and drawn once. Its width is a power of two, its height a
    // whole number of sixteenths of that (doubling the height instead would leave up to
    // half of an atlas empty; the largest is most of a megabyte).
    std::vector<stbrp_rect> rects(codepoints.size());
    long area = 0;
    {
        stbtt_pack_context ctx;
        if (!stbtt_PackBegin(&ctx, nullptr, kAtlasMinSide, kAtlasMinSide, 0, kGlyphPadding,
                             nullptr))
            return false;
        stbtt_PackSetOversampling(&ctx, 1, 1);
        const int n = stbtt_PackFontRangesGatherRects(&ctx, &info, &range, 1, rects.data());
        stbtt_PackEnd(&ctx);
        for (int i = 0; i < n; ++i) area += long(rects[size_t(i)].w) * long(rects[size_t(i)].h);
    }
    // The height for width `side` that could just hold the boxes, in steps of a sixteenth.
    auto heightFor = [area](int side) {
        const int step = side / 16;
        const long rows = (area + side - 1) / side;
        return int(std::clamp((rows + step - 1) / step * step, long(step), long(side)));
    };
    w = kAtlasMinSide;
    while (long(w) * w < area) w *= 2;
    h = heightFor(w);
    for (;;) {
        if (w > kAtlasMaxSide) return false;
        stbtt_pack_context ctx;
        if (!stbtt_PackBegin(&ctx, nullptr, w, h, 0, kGlyphPadding, nullptr)) return false;
        stbtt_PackSetOversampling(&ctx, 1, 1);
        const int n = stbtt_PackFontRangesGatherRects(&ctx, &info, &range, 1, rects.data());
        stbtt_PackFontRangesPackRects(&ctx, rects.data(), n);
        stbtt_PackEnd(&ctx);
        bool all = true;
        for (int i = 0; i < n; ++i) all = all && rects[size_t(i)].was_packed;
        if (all) break;
        if (h < w) {
            h += w / 16;
        } else {
            w *= 2;
            h = heightFor(w);
        }
    }
    std::vector<uint8_t> alpha(size_t(w) * size_t(h), 0);
    stbtt_pack_context ctx;
    if (!stbtt_PackBegin(&ctx, alpha.data(), w, h, 0, kGlyphPadding, nullptr)) return false;
    stbtt_PackSetOversampling(&ctx, 1, 1);
    const int ok = stbtt_PackFontRanges(&ctx, data.data(), 0, &range, 1);
    stbtt_PackEnd(&ctx);
    if (!ok) return false;
    // Texture rows run bottom-up (v = 0 is the first row), stb's run top-down: flip, in
    // place (an atlas is a megabyte).
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(alpha.begin() + std::ptrdiff_t(y) * w,
                         alpha.begin() + std::ptrdiff_t(y + 1) * w,
                         alpha.begin() + std::ptrdiff_t(h - 1 - y) * w);
    coverage = std::move(alpha);
    if (!glyphs) return true;
    glyphs->resize(codepoints.size());
    const float inv = 1.f / pixelSize;
    for (size_t i = 0; i < packed.size(); ++i) {
        const auto& p = packed[i];
        Font::Glyph& g = (*glyphs)[i];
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
    // Read at its size (kept for the font's lifetime: grown byte by byte, the buffer would
    // keep up to twice that).
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    auto data = std::make_shared<std::vector<uint8_t>>(size > 0 ? size_t(size) : 0);
    if (!data->empty() && !in.read(reinterpret_cast<char*>(data->data()), size)) data->clear();
    auto info = std::make_shared<stbtt_fontinfo>();
    if (data->empty() ||
        !stbtt_InitFont(info.get(), data->data(), stbtt_GetFontOffsetForIndex(data->data(), 0))) {
        Log::Error("UI font is not a TrueType font: " + path + " (text will not be drawn)");
        return nullptr;
    }
    font->data_ = data;
    font->info_ = info;
    const float scale = stbtt_ScaleForMappingEmToPixels(info.get(), 1.f);
    font->emScale_ = scale;
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(info.get(), &asc, &desc, &gap);
    font->ascent_ = float(asc) * scale;
    font->descent_ = float(desc) * scale;
    font->lineGap_ = float(gap) * scale;
    int x0, y0, x1, y1;
    if (stbtt_GetCodepointBox(info.get(), 'H', &x0, &y0, &x1, &y1))
        font->capHeight_ = float(y1) * scale;

    auto codepoints = std::make_shared<std::vector<int>>();
    font->latinSlot_.fill(-1);
    for (int c = kAsciiFirst; c < kAsciiFirst + kAsciiCount; ++c) codepoints->push_back(c);
    for (int c = 0xA0; c <= 0xFF; ++c) codepoints->push_back(c);
    for (int c : kExtras) codepoints->push_back(c);
    for (size_t i = 0; i < codepoints->size(); ++i)
        if ((*codepoints)[i] < 256) font->latinSlot_[size_t((*codepoints)[i])] = int16_t(i);
    font->codepoints_ = codepoints;
    // Advances as the atlases have them (their packer scales the same font units).
    font->advance_.resize(codepoints->size());
    for (size_t i = 0; i < codepoints->size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(info.get(), (*codepoints)[i], &advance, &bearing);
        const float px = kLevelSizes[kLevels - 1];
        font->advance_[i] =
            (stbtt_ScaleForMappingEmToPixels(info.get(), px) * float(advance)) * (1.f / px);
    }
    for (size_t l = 0; l < size_t(kLevels); ++l) font->levels_[l].pixelSize = kLevelSizes[l];
    font->kern_.assign(size_t(kAsciiCount) * kAsciiCount, 0.f);
    font->kernKnown_.assign(font->kern_.size(), (info->kern || info->gpos) ? 0 : 1);
    // The first atlas is baked now: a file that cannot be baked says so at once.
    if (!font->Baked(0).atlas) {
        Log::Error("UI font could not be baked: " + path + " (text will not be drawn)");
        return nullptr;
    }
    return font;
}

const Font::Level& Font::Baked(size_t l, bool ahead) const {
    std::lock_guard<std::mutex> lock(bakeMutex_[l]);
    if (baked_[l]) {
        // Baked before for text that is not drawn yet (the first atlas, when loaded): held
        // packed too.
        if (ahead && levels_[l].atlas) levels_[l].atlas->PrepareAhead(true);
        return levels_[l];
    }
    baked_[l] = true;
    Level& level = levels_[l];
    int w = 0, h = 0;
    std::vector<uint8_t> coverage;
    if (!BakeAtlas(*data_, *codepoints_, level.pixelSize, w, h, coverage, &level.glyphs)) {
        Log::Error("UI font: the " + std::to_string(int(level.pixelSize)) +
                   " px atlas could not be baked (text of that size will not be drawn)");
        level.glyphs.assign(codepoints_->size(), Glyph{});
        return level;
    }
    // The atlas lets its pixels go once uploaded and bakes them again for a new context.
    auto source = [data = data_, codepoints = codepoints_, px = level.pixelSize] {
        int sw = 0, sh = 0;
        std::vector<uint8_t> again;
        BakeAtlas(*data, *codepoints, px, sw, sh, again, nullptr);
        return again;
    };
    level.atlas = std::make_shared<Texture>(w, h, Texture::Format::alpha, std::move(source),
                                            "font", std::move(coverage));
    // Text takes the smallest level at least about its size (LevelFor), so a larger level
    // is never drawn even twice smaller than baked, which filtering alone does well: only
    // the smallest one, which the smallest text of all takes, needs a mip chain.
    level.atlas->mipmaps = l == 0;
    // With its mip chain where it has one, here (on the preload thread when baked ahead)
    // rather than in the first frame that draws it.
    if (ahead)
        level.atlas->PrepareAhead(true);
    else
        level.atlas->Prepare(true);
    return level;
}

void Font::BakeAll() const {
    for (size_t l = 0; l < size_t(kLevels); ++l) Baked(l, true);
}

Font* Font::Get(bool bold) {
    FontFiles& f = Files();
    std::lock_guard<std::mutex> lock(f.mutex);
    const int i = bold ? 1 : 0;
    if (!f.tried[i]) {
        f.tried[i] = true;
        f.fonts[i] = Load(bold ? f.bold : f.regular);
    }
    return f.fonts[i].get();
}

void Font::SetFiles(std::string regular, std::string bold) {
    FontFiles& f = Files();
    if (f.preload.joinable()) f.preload.join();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.regular = std::move(regular);
    f.bold = std::move(bold);
    for (int i = 0; i < 2; ++i) {
        f.fonts[i].reset();
        f.tried[i] = false;
    }
}

void Font::PreloadInBackground() {
    if (!Texture::kWorkerThreads) return;
    FontFiles& f = Files();
    if (f.preload.joinable()) return;
    f.preload = std::thread([] {
        for (bool bold : {false, true})
            if (const Font* font = Get(bold)) font->BakeAll();
        // Baking and packing the atlases made and dropped a few megabytes.
        Memory::GiveBackFreedPages();
    });
}

const Font::Level& Font::LevelFor(float pixelSize) const {
    // The smallest atlas at least about as large as the text: downscaling a little keeps
    // edges smooth, upscaling blurs.
    for (size_t l = 0; l < size_t(kLevels); ++l)
        if (levels_[l].pixelSize >= pixelSize * 0.9f) return Baked(l);
    return Baked(size_t(kLevels) - 1);
}

int Font::Slot(uint32_t cp) const {
    if (cp < 256) {
        if (latinSlot_[cp] >= 0) return latinSlot_[cp];
    } else {
        const std::vector<int>& cps = *codepoints_;
        for (size_t i = 0; i < cps.size(); ++i)
            if (uint32_t(cps[i]) == cp) return int(i);
    }
    return latinSlot_['?'];
}

float Font::Kerning(uint32_t a, uint32_t b) const {
    if (a < kAsciiFirst || b < kAsciiFirst || a >= kAsciiFirst + kAsciiCount ||
        b >= kAsciiFirst + kAsciiCount)
        return 0.f;
    const size_t i = size_t(a - kAsciiFirst) * kAsciiCount + size_t(b - kAsciiFirst);
    if (!kernKnown_[i]) {
        kernKnown_[i] = 1;
        kern_[i] = float(stbtt_GetCodepointKernAdvance(info_.get(), int(a), int(b))) * emScale_;
    }
    return kern_[i];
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
