#include "Texture.h"

#include <GLES3/gl3.h>

#include <string>

#include "../core/Log.h"
#include "RenderSystem.h"

namespace vm {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, std::string name)
    : width_(width > 0 ? width : 1),
      height_(height > 0 ? height : 1),
      pixels_(std::move(rgba)),
      name_(std::move(name)) {
    const size_t want = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    if (width <= 0 || height <= 0 || pixels_.size() != want) {
        Log::Error("texture \"" + name_ + "\": " + std::to_string(width) + "x" +
                   std::to_string(height) + " needs " + std::to_string(want) +
                   " bytes of RGBA, got " + std::to_string(pixels_.size()) +
                   "; missing pixels are transparent");
        pixels_.resize(want, 0);
    }
}

Texture::~Texture() {
    // A name from a context that is gone was freed with it.
    if (gl_ && RenderSystem::HasContext() && glGeneration_ == RenderSystem::ContextGeneration())
        glDeleteTextures(1, &gl_);
}

unsigned Texture::glId() {
    if (!RenderSystem::HasContext()) return 0;
    if (gl_ && glGeneration_ != RenderSystem::ContextGeneration()) {
        gl_ = 0;
        dirty_ = true;
    }
    if (!gl_) {
        glGenTextures(1, &gl_);
        glGeneration_ = RenderSystem::ContextGeneration();
        dirty_ = true;
    }
    // Wrap and filter may be changed after the first upload (a scrolling texture).
    const int sampling = (repeat ? 1 : 0) | (smooth ? 2 : 0) | (mipmaps ? 4 : 0);
    if (!dirty_ && sampling != sampling_) {
        glBindTexture(GL_TEXTURE_2D, gl_);
        RenderSystem::ForgetBoundTexture();
        ApplySampling();
    }
    if (dirty_) {
        glBindTexture(GL_TEXTURE_2D, gl_);
        RenderSystem::ForgetBoundTexture();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels_.data());
        const bool mips = smooth && mipmaps;
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        mipmapped_ = mips;
        ApplySampling();
        dirty_ = false;
    }
    return gl_;
}

void Texture::ApplySampling() {
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const bool mips = smooth && mipmaps;
    if (mips && !mipmapped_) {
        glGenerateMipmap(GL_TEXTURE_2D);
        mipmapped_ = true;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mips ? GL_LINEAR_MIPMAP_LINEAR : smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    sampling_ = (repeat ? 1 : 0) | (smooth ? 2 : 0) | (mipmaps ? 4 : 0);
}

Vec2 Sprite::worldSize() const {
    if (!texture || pixelsPerUnit <= 0) return {};
    return {texture->width() * uv.width / pixelsPerUnit,
            texture->height() * uv.height / pixelsPerUnit};
}

}  // namespace vm
