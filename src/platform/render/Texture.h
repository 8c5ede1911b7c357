#pragma once
// Textures are RGBA8 pixel buffers kept on the CPU and uploaded to GL on first draw (so
// headless runs can make them too). Art is drawn by code at start-up (ProceduralArt.h).
// Rows are stored bottom row first (row 0 is v = 0), as GL samples them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../math/Rect.h"
#include "../math/Vec.h"

namespace vm {

class Texture {
  public:
    Texture(int width, int height, std::vector<uint8_t> rgba, std::string name = {});
    ~Texture();
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    bool repeat = false;  // wrap mode: repeat (scrolling textures) or clamp
    bool smooth = true;   // linear filtering
    // With smooth: a mip chain for drawing smaller than the pixels. Off for art that is
    // only ever magnified (a third less memory, and cheaper to sample).
    bool mipmaps = true;
    // The GL texture name, uploading first if needed; 0 without a GL context.
    unsigned glId();
    void MarkDirty() { dirty_ = true; }
    std::vector<uint8_t>& mutablePixels() {
        dirty_ = true;
        return pixels_;
    }

  private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
    std::string name_;
    unsigned gl_ = 0;
    uint32_t glGeneration_ = 0;  // the GL context the name belongs to
    int sampling_ = -1;          // repeat/smooth as last given to GL
    bool mipmapped_ = false;
    void ApplySampling();
    bool dirty_ = true;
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
