#pragma once
// Textures are pixel buffers kept on the CPU and uploaded to GL on first draw (so headless
// runs can make them too). Art is drawn by code at start-up (ProceduralArt.h).
// Rows are stored bottom row first (row 0 is v = 0), as GL samples them.
//
// Two formats: RGBA (four bytes a pixel) and alpha (one byte a pixel: white with that
// coverage, for glyphs and the menus' shapes; a quarter of the memory, sampled by every
// shader as (1, 1, 1, a)). A texture may be given a source instead of pixels: the pixels
// are made when first needed (on upload, or earlier by a background worker) and let go
// once uploaded, so such a texture is held once, by GL; a new GL context makes them again.
// Pixels made ahead of their first draw are held packed until then (most of an icon or a
// glyph atlas is runs of empty texels): made for a screen that is not shown yet, they cost
// a fraction of their size.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../math/Rect.h"
#include "../math/Vec.h"

namespace vm {

class Texture {
  public:
    enum class Format : uint8_t { rgba, alpha };
    // Makes the pixels (rows bottom-up, in the texture's format). It may run on a worker
    // thread, so it must only read what does not change.
    using Source = std::function<std::vector<uint8_t>()>;

    Texture(int width, int height, std::vector<uint8_t> rgba, std::string name = {});
    Texture(int width, int height, Format format, std::vector<uint8_t> pixels,
            std::string name = {});
    // Pixels from `source` when needed; `made` may hand over a first set already made.
    Texture(int width, int height, Format format, Source source, std::string name = {},
            std::vector<uint8_t> made = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    Format format() const { return format_; }
    int bytesPerPixel() const { return format_ == Format::alpha ? 1 : 4; }
    const std::string& name() const { return name_; }
    // The pixels in the texture's format, made first when they come from a source. A
    // source's pixels are let go at the next upload.
    const std::vector<uint8_t>& pixels() const;
    // One pixel as RGBA, whatever the format (an alpha texture reads as white).
    std::array<uint8_t, 4> PixelAt(int x, int y) const;
    // Makes a source's pixels now unless they are there or already uploaded; safe on any
    // thread. With `mipChain` (for a texture drawn soon: the chain is held until then) its
    // mip chain too, when its sampling wants one (set that first).
    void Prepare(bool mipChain = false) const;
    // Prepare, for a texture that may not be drawn for a while: what was made is held
    // packed (where this build can pack) and unpacked when next needed.
    void PrepareAhead(bool mipChain = false) const;
    // Prepare on a background worker thread, soon (where there are threads; otherwise the
    // pixels are made on first use). The worker keeps no texture alive.
    static void PrepareInBackground(const std::shared_ptr<Texture>& texture);
    // Whether this build can run work beside the main thread (the browser build without
    // pthreads cannot): where not, work meant for the background is done when first needed.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr bool kWorkerThreads = false;
#else
    static constexpr bool kWorkerThreads = true;
#endif
    // Bytes of pixels held on the CPU, and uploaded to GL (with their mip chains), by
    // every texture alive (for benchmarks).
    static size_t CpuBytes();
    static size_t GlBytes();

    bool repeat = false;  // wrap mode: repeat (scrolling textures) or clamp
    bool smooth = true;   // linear filtering
    // With smooth: a mip chain for drawing smaller than the pixels. Off for art that is
    // only ever magnified (a third less memory, and cheaper to sample).
    bool mipmaps = true;
    // The GL texture name, uploading first if needed; 0 without a GL context.
    unsigned glId();
    void MarkDirty() { dirty_ = true; }
    // Pixels to change in place; the texture keeps them from then on (no source).
    std::vector<uint8_t>& mutablePixels();

  private:
    void MakeLocked() const;      // with mutex_ held
    void MakeMipsLocked() const;  // with mutex_ held, after MakeLocked
    void DropMipsLocked() const;
    void PackLocked() const;    // pixels_ and mips_ into packed_
    void UnpackLocked() const;  // and back
    void Upload();
    void ApplySampling();
    void Account(long bytes) const;

    int width_, height_;
    Format format_;
    std::string name_;
    mutable std::mutex mutex_;  // pixels_, source_, uploaded_ (a worker may make pixels)
    mutable std::vector<uint8_t> pixels_;
    // Levels 1.. of a source's mip chain, made ahead with its pixels (never for pixels
    // that can change in place).
    mutable std::vector<std::vector<uint8_t>> mips_;
    // Or both packed: the pixels, then each mip level, one compressed block each, ending
    // at packedEnds_.
    mutable std::vector<uint8_t> packed_;
    mutable std::vector<uint32_t> packedEnds_;
    Source source_;
    bool uploaded_ = false;  // the pixels are in GL (of the current context)
    unsigned gl_ = 0;
    uint32_t glGeneration_ = 0;  // the GL context the name belongs to
    int sampling_ = -1;          // repeat/smooth as last given to GL
    bool mipmapped_ = false;
    bool dirty_ = true;
    size_t glBytes_ = 0;  // uploaded to the current context
};

// A rectangle of a texture shown at a size in world units (or UI units).
struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect uv{0, 0, 1, 1};        // normalised texture rectangle
    Vec2 pivot{0.5f, 0.5f};     // normalised
    float pixelsPerUnit = 100;  // world size = pixel size / pixelsPerUnit
    Vec2 worldSize() const;
    explicit operator bool() const { return static_cast<bool>(texture); }
};

}  // namespace vm
