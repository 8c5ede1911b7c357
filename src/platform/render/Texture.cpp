/*
 * Keeps a texture's pixels in the cheapest form that still serves: raw, LZ4-packed, or dropped
 * after upload when a source can make them again. glId is the way to GL: it notices a new context,
 * changed sampling or edited pixels, and uploads only when needed. Before that, a worker thread
 * may make, halve and pack the pixels ahead of time. The per-texture mutex guards the pixel forms
 * shared with that worker, and the Locked methods expect their caller to hold it. Two global
 * counters follow the bytes held on the CPU and by GL, so each change of a buffer has to be
 * accounted for.
 */
#include "Texture.h"

#include <GLES3/gl3.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <string>
#include <thread>

#include "../core/Log.h"
#include "../core/Memory.h"
#include "RenderSystem.h"

#if defined(VELMORA_LZ4)
#include <lz4.h>
#endif

namespace vm {

namespace {

// Signed, so that memory given back is added as a negative amount. Relaxed ordering is enough, as
// no other data is published through these counters.
std::atomic<long> g_cpuBytes{0};
std::atomic<long> g_glBytes{0};

// One thread that makes queued textures' pixels while the main thread does other work.
class Preparer {
  public:
    static Preparer& Get() {
        static Preparer p;
        return p;
    }
    // The queue holds weak pointers, so waiting here does not keep a texture alive. The thread is
    // started by the first texture added, under the lock, so two callers cannot both start it.
    void Add(std::weak_ptr<Texture> t) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(t));
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_one();
    }
    ~Preparer() {
        {
            // stop_ is set under the lock; otherwise the worker could test it, miss the notify and
            // sleep on while join waits. A texture already in work is finished first.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (queue_.empty() && madeSinceIdle_) {
                // What the batch made was packed or uploaded: its working pages go back.
                madeSinceIdle_ = false;
                // Unlocked so that Add need not wait for the pages to go back. The loop then looks
                // at the queue afresh, since work may have come in meanwhile.
                lock.unlock();
                Memory::GiveBackFreedPages();
                lock.lock();
                continue;
            }
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            // Null if the texture died while queued. Otherwise this reference keeps it alive until
            // its pixels are made.
            std::shared_ptr<Texture> t = queue_.front().lock();
            queue_.pop_front();
            lock.unlock();
            if (t) t->PrepareAhead();
            // If this was the last reference, the texture is destroyed here, before the queue's
            // lock is taken again.
            t.reset();
            lock.lock();
            madeSinceIdle_ = true;
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::weak_ptr<Texture>> queue_;
    std::thread thread_;
    bool stop_ = false;
    bool madeSinceIdle_ = false;
};

// The next level of a mip chain: each pixel the mean of a 2x2 block (the last row or
// column of an odd size is left out, as the level is half the size rounded down).
std::vector<uint8_t> HalfSize(const std::vector<uint8_t>& src, int w, int h, int bpp, int& nw,
                              int& nh) {
    nw = w > 1 ? w / 2 : 1;
    nh = h > 1 ? h / 2 : 1;
    // A side of 1 has no second pixel, so the step is 0 and the same pixel is counted twice
    // instead of reading past the edge.
    const int dx = w > 1 ? 1 : 0, dy = h > 1 ? 1 : 0;
    std::vector<uint8_t> out(size_t(nw) * size_t(nh) * size_t(bpp));
    const size_t row = size_t(w) * size_t(bpp);
    for (int y = 0; y < nh; ++y) {
        const uint8_t* a = src.data() + size_t(2 * y) * row;
        const uint8_t* b = a + size_t(dy) * row;
        uint8_t* o = out.data() + size_t(y) * size_t(nw) * size_t(bpp);
        for (int x = 0; x < nw; ++x) {
            const size_t i = size_t(2 * x) * size_t(bpp), j = i + size_t(dx * bpp);
            // Adding 2 before dividing by 4 rounds to nearest: 1, 2, 2, 2 sum to 7 and give 9 / 4
            // = 2, where plain division would give 1.
            for (int c = 0; c < bpp; ++c)
                o[size_t(x * bpp + c)] = uint8_t((a[i + size_t(c)] + a[j + size_t(c)] +
                                                  b[i + size_t(c)] + b[j + size_t(c)] + 2) /
                                                 4);
        }
    }
    return out;
}

// Fills one level of the texture bound at the moment. The rows are tightly packed, so the caller
// must have set the unpack alignment to 1.
void TexLevel(int level, Texture::Format format, int w, int h, const uint8_t* px) {
    if (format == Texture::Format::rgba) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return;
    }
#if defined(__EMSCRIPTEN__)
    // WebGL 2 has no texture swizzle: coverage goes up as white luminance with that alpha.
    std::vector<uint8_t> la(size_t(w) * size_t(h) * 2);
    for (size_t i = 0; i < la.size() / 2; ++i) {
        la[2 * i] = 255;
        la[2 * i + 1] = px[i];
    }
    glTexImage2D(GL_TEXTURE_2D, level, GL_LUMINANCE_ALPHA, w, h, 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, la.data());
#else
    glTexImage2D(GL_TEXTURE_2D, level, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, px);
#endif
}

}  // namespace

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, std::string name)
    : Texture(width, height, Format::rgba, std::move(rgba), std::move(name)) {}

Texture::Texture(int width, int height, Format format, std::vector<uint8_t> pixels,
                 std::string name)
    : width_(width > 0 ? width : 1),
      height_(height > 0 ? height : 1),
      format_(format),
      name_(std::move(name)),
      pixels_(std::move(pixels)) {
    // Computed from the clamped size, so even a 0x0 texture gets one pixel. A wrong length is
    // padded with zeros or cut to fit: a 2x2 RGBA texture given 12 bytes gets 4 more.
    const size_t want = size_t(width_) * size_t(height_) * size_t(bytesPerPixel());
    if (width <= 0 || height <= 0 || pixels_.size() != want) {
        Log::Error("texture \"" + name_ + "\": " + std::to_string(width) + "x" +
                   std::to_string(height) + " needs " + std::to_string(want) + " bytes of " +
                   (format_ == Format::alpha ? "alpha" : "RGBA") + ", got " +
                   std::to_string(pixels_.size()) + "; missing pixels are transparent");
        pixels_.resize(want, 0);
    }
    Account(long(pixels_.size()));
}

Texture::Texture(int width, int height, Format format, Source source, std::string name,
                 std::vector<uint8_t> made)
    : width_(width > 0 ? width : 1),
      height_(height > 0 ? height : 1),
      format_(format),
      name_(std::move(name)),
      pixels_(std::move(made)),
      source_(std::move(source)) {
    // Pixels handed over that do not fit are made again by the source when needed.
    if (pixels_.size() != size_t(width_) * size_t(height_) * size_t(bytesPerPixel()))
        std::vector<uint8_t>().swap(pixels_);
    Account(long(pixels_.size()));
}

Texture::~Texture() {
    DropMipsLocked();
    // Takes back what this texture added to the totals; the mip levels were already taken off by
    // DropMipsLocked.
    Account(-long(pixels_.size()) - long(packed_.size()));
    g_glBytes.fetch_sub(long(glBytes_), std::memory_order_relaxed);
    // A name from a context that is gone was freed with it.
    if (gl_ && RenderSystem::HasContext() && glGeneration_ == RenderSystem::ContextGeneration())
        glDeleteTextures(1, &gl_);
}

void Texture::Account(long bytes) const {
    g_cpuBytes.fetch_add(bytes, std::memory_order_relaxed);
}

size_t Texture::CpuBytes() {
    // A total below zero reads as 0, because the cast would turn it into a huge size.
    const long b = g_cpuBytes.load(std::memory_order_relaxed);
    return b > 0 ? size_t(b) : 0;
}

size_t Texture::GlBytes() {
    const long b = g_glBytes.load(std::memory_order_relaxed);
    return b > 0 ? size_t(b) : 0;
}

// Leaves raw pixels in pixels_ by the cheapest way: those already there, then the packed copy,
// then the source. If unpacking fails, pixels_ stays empty for a texture with a source, and so the
// source is called.
void Texture::MakeLocked() const {
    if (pixels_.empty()) UnpackLocked();
    if (!pixels_.empty() || !source_) return;
    std::vector<uint8_t> made = source_();
    const size_t want = size_t(width_) * size_t(height_) * size_t(bytesPerPixel());
    if (made.size() != want) {
        Log::Error("texture \"" + name_ + "\": its source made " + std::to_string(made.size()) +
                   " bytes, not " + std::to_string(want) + "; missing pixels are transparent");
        made.resize(want, 0);
    }
    pixels_ = std::move(made);
    Account(long(pixels_.size()));
}

void Texture::MakeMipsLocked() const {
    // Only a texture with a source keeps its chain on the CPU; for others Upload makes the levels
    // one at a time. mips_[0] is level 1, half the full size.
    if (!source_ || pixels_.empty() || !mips_.empty() || !smooth || !mipmaps) return;
    const std::vector<uint8_t>* src = &pixels_;
    int w = width_, h = height_;
    while (w > 1 || h > 1) {
        int nw = 0, nh = 0;
        mips_.push_back(HalfSize(*src, w, h, bytesPerPixel(), nw, nh));
        Account(long(mips_.back().size()));
        src = &mips_.back();
        w = nw;
        h = nh;
    }
}

void Texture::DropMipsLocked() const {
    for (const auto& level : mips_) Account(-long(level.size()));
    std::vector<std::vector<uint8_t>>().swap(mips_);
}

// Swaps the raw pixels and their mip levels for one LZ4 buffer. All work is done in locals, so
// each early return leaves the raw form as it was. Without VELMORA_LZ4 this does nothing and the
// pixels stay raw.
void Texture::PackLocked() const {
#if defined(VELMORA_LZ4)
    if (pixels_.empty() || !packed_.empty()) return;
    // The mip levels count towards the size to beat: of 1000 raw bytes, a packed result of up to
    // 750 is kept.
    size_t raw = pixels_.size();
    for (const auto& level : mips_) raw += level.size();
    std::vector<uint8_t> packed;
    std::vector<uint32_t> ends;
    // Sized for the full picture, the largest level, so one block serves them all.
    std::vector<char> block(size_t(LZ4_compressBound(int(pixels_.size()))));
    auto add = [&](const std::vector<uint8_t>& level) {
        const int n = LZ4_compress_default(reinterpret_cast<const char*>(level.data()),
                                           block.data(), int(level.size()), int(block.size()));
        if (n <= 0) return false;
        packed.insert(packed.end(), block.begin(), block.begin() + n);
        // Ends are running totals: with ends 100 and 130, level 1 is bytes 100 to 129.
        ends.push_back(uint32_t(packed.size()));
        return true;
    };
    if (!add(pixels_)) return;
    for (const auto& level : mips_)
        if (!add(level)) return;
    // Pixels that hardly pack (noise, photographs) are held as they are.
    if (packed.size() > raw / 4 * 3) return;
    packed.shrink_to_fit();
    packed_ = std::move(packed);
    packedEnds_ = std::move(ends);
    Account(long(packed_.size()) - long(pixels_.size()));
    std::vector<uint8_t>().swap(pixels_);
    DropMipsLocked();
#endif
}

// Brings back pixels_ and mips_ from the packed buffer, which is freed whether or not that works.
// Both are empty beforehand, since PackLocked emptied them when it stored the packed form.
void Texture::UnpackLocked() const {
#if defined(VELMORA_LZ4)
    if (packed_.empty()) return;
    const int bpp = bytesPerPixel();
    std::vector<std::vector<uint8_t>> levels(packedEnds_.size());
    int w = width_, h = height_;
    uint32_t begin = 0;
    bool ok = true;
    for (size_t i = 0; i < levels.size() && ok; ++i) {
        // Level sizes are not stored but halved again as in HalfSize; the two must round alike, or
        // the length check below fails.
        levels[i].resize(size_t(w) * size_t(h) * size_t(bpp));
        const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(packed_.data() + begin),
                                          reinterpret_cast<char*>(levels[i].data()),
                                          int(packedEnds_[i] - begin), int(levels[i].size()));
        ok = n == int(levels[i].size());
        begin = packedEnds_[i];
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    Account(-long(packed_.size()));
    std::vector<uint8_t>().swap(packed_);
    std::vector<uint32_t>().swap(packedEnds_);
    if (!ok) {
        // Only damage in memory does this: the source makes them again, or they read empty.
        Log::Error("texture \"" + name_ + "\": its packed pixels do not unpack; " +
                   (source_ ? "making them again" : "they are transparent"));
        if (!source_) {
            pixels_.assign(size_t(width_) * size_t(height_) * size_t(bpp), 0);
            Account(long(pixels_.size()));
        }
        return;
    }
    pixels_ = std::move(levels[0]);
    Account(long(pixels_.size()));
    for (size_t i = 1; i < levels.size(); ++i) {
        Account(long(levels[i].size()));
        mips_.push_back(std::move(levels[i]));
    }
#endif
}

// Returns the member itself, not a copy: a later upload of a texture with a source empties it.
// Asking after such an upload makes the pixels again, and they stay held until the next one.
const std::vector<uint8_t>& Texture::pixels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    MakeLocked();
    return pixels_;
}

std::array<uint8_t, 4> Texture::PixelAt(int x, int y) const {
    const std::vector<uint8_t>& px = pixels();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // At x 3, y 2 in a picture 10 wide, i is 23: byte 23 for alpha, bytes 92 to 95 for RGBA.
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    if (format_ == Format::alpha) return {255, 255, 255, px[i]};
    return {px[4 * i], px[4 * i + 1], px[4 * i + 2], px[4 * i + 3]};
}

void Texture::Prepare(bool mipChain) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once uploaded, GL has the pixels and making them again would be wasted. A lost context
    // clears uploaded_ in glId, so this works again then.
    if (uploaded_ || !packed_.empty()) return;  // packed pixels are as good as made
    MakeLocked();
    if (mipChain) MakeMipsLocked();
}

void Texture::PrepareAhead(bool mipChain) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (uploaded_ || !packed_.empty()) return;
    MakeLocked();
    if (mipChain) MakeMipsLocked();
    // Packed last, once the chain exists, so that both are stored together while the texture waits
    // for its upload.
    PackLocked();
}

void Texture::PrepareInBackground(const std::shared_ptr<Texture>& texture) {
    // Without a source there is nothing to make. Without worker threads the pixels are made on
    // demand, at the latest by Upload.
    if (!texture || !texture->source_) return;
    if (kWorkerThreads) Preparer::Get().Add(texture);
}

std::vector<uint8_t>& Texture::mutablePixels() {
    std::lock_guard<std::mutex> lock(mutex_);
    MakeLocked();
    DropMipsLocked();
    // From here the caller's edits are the only copy. With the source gone, Upload keeps pixels_
    // instead of freeing them, and nothing can make the old picture over them. One call marks one
    // upload: edits made after that need another call.
    source_ = nullptr;
    dirty_ = true;
    return pixels_;
}

unsigned Texture::glId() {
    if (!RenderSystem::HasContext()) return 0;
    // The name belongs to a context that is gone, so it is forgotten rather than deleted, and its
    // bytes leave the GL total.
    if (gl_ && glGeneration_ != RenderSystem::ContextGeneration()) {
        gl_ = 0;
        dirty_ = true;
        g_glBytes.fetch_sub(long(glBytes_), std::memory_order_relaxed);
        glBytes_ = 0;
        // Held only to the end of this block: Upload takes the same mutex, which is not recursive.
        std::lock_guard<std::mutex> lock(mutex_);
        uploaded_ = false;
    }
    if (!gl_) {
        glGenTextures(1, &gl_);
        glGeneration_ = RenderSystem::ContextGeneration();
        dirty_ = true;
    }
    // Wrap and filter may be changed after the first upload (a scrolling texture); a mip
    // chain asked for later means uploading again.
    const int sampling = (repeat ? 1 : 0) | (smooth ? 2 : 0) | (mipmaps ? 4 : 0);
    // The other way round needs no upload: when mipmaps is turned off, the chain stays in GL and
    // only the filter changes.
    if (!dirty_ && smooth && mipmaps && !mipmapped_) dirty_ = true;
    if (!dirty_ && sampling != sampling_) {
        glBindTexture(GL_TEXTURE_2D, gl_);
        RenderSystem::ForgetBoundTexture();
        ApplySampling();
    }
    if (dirty_) Upload();
    return gl_;
}

void Texture::Upload() {
    glBindTexture(GL_TEXTURE_2D, gl_);
    RenderSystem::ForgetBoundTexture();
    // GL's default alignment of 4 would take a 5-pixel alpha row as 8 bytes and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::lock_guard<std::mutex> lock(mutex_);
    MakeLocked();
    TexLevel(0, format_, width_, height_, pixels_.data());
    size_t bytes = pixels_.size();
    // The mip chain is made on the CPU rather than by glGenerateMipmap: a software driver
    // renders that with a shader it compiles first, which costs more than the averaging.
    // A source's chain is made with its pixels (often on the worker, ahead of time).
    const bool mips = smooth && mipmaps;
    int levels = 1;
    if (mips) {
        MakeMipsLocked();
        std::vector<uint8_t> level;
        const std::vector<uint8_t>* src = &pixels_;
        int w = width_, h = height_;
        while (w > 1 || h > 1) {
            int nw = 0, nh = 0;
            // Level 1 is mips_[0], hence the offset. The chain is there only if the texture has a
            // source.
            if (size_t(levels - 1) < mips_.size()) {
                nw = w > 1 ? w / 2 : 1;
                nh = h > 1 ? h / 2 : 1;
                src = &mips_[size_t(levels - 1)];
            } else {
                // src may point at level itself. That works because HalfSize returns a new vector
                // before the old one is replaced.
                level = HalfSize(*src, w, h, bytesPerPixel(), nw, nh);
                src = &level;
            }
            TexLevel(levels++, format_, nw, nh, src->data());
            bytes += src->size();
            w = nw;
            h = nh;
        }
    }
    // An 8x4 picture has levels 8x4, 4x2, 2x1 and 1x1, so the last index is 3. Without a chain it
    // is 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
#if !defined(__EMSCRIPTEN__)
    if (format_ == Format::alpha) {
        // Coverage sits in the red channel; shaders then read white with that alpha, the same as
        // PixelAt returns.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
    }
#endif
    mipmapped_ = mips;
    uploaded_ = true;
    // Adds only the difference, so uploading again does not count the texture twice.
    g_glBytes.fetch_add(long(bytes) - long(glBytes_), std::memory_order_relaxed);
    glBytes_ = bytes;
    // Pixels that a source can make again are held once, by GL.
    DropMipsLocked();
    if (source_) {
        Account(-long(pixels_.size()));
        std::vector<uint8_t>().swap(pixels_);
    }
    // Has to follow the setting of mipmapped_, which decides the minifying filter.
    ApplySampling();
    dirty_ = false;
}

void Texture::ApplySampling() {
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // The last upload must have sent a chain; asking for mipmaps is not enough.
    const bool mips = smooth && mipmaps && mipmapped_;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mips ? GL_LINEAR_MIPMAP_LINEAR : smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    sampling_ = (repeat ? 1 : 0) | (smooth ? 2 : 0) | (mipmaps ? 4 : 0);
}

Vec2 Sprite::worldSize() const {
    if (!texture || pixelsPerUnit <= 0) return {};
    // uv is the sprite's share of the texture: half of a 200-pixel width at 100 pixels per unit is
    // 1 unit.
    return {texture->width() * uv.width / pixelsPerUnit,
            texture->height() * uv.height / pixelsPerUnit};
}

}  // namespace vm
