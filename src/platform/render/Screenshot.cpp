/*
 * Reads the current frame back from GL, turns it top row first and encodes it as PNG through
 * stb_image_write, whose implementation is compiled here and so belongs in no other source file.
 * SaveScreenshot chains the other two functions, handing the pixels and their size from one to the
 * next. A failed step returns false and ends the chain.
 */
#include "Screenshot.h"

#include <GLES3/gl3.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "../core/Log.h"
#include "../core/Screen.h"
#include "RenderSystem.h"

namespace vm {

bool ReadFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!RenderSystem::HasContext()) return false;
    width = Screen::width;
    height = Screen::height;
    if (width <= 0 || height <= 0) return false;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw(row * static_cast<size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, RenderSystem::ScreenFramebuffer());
    // Rows in raw lie back to back. An alignment of 8 would pad a 3-pixel row from 12 bytes to 16
    // and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL rows run bottom-up; images run top-down.
    rgba.resize(raw.size());
    for (int y = 0; y < height; ++y) {
        // With height 3, output row 0 comes from GL row 2 and row 2 from GL row 0.
        const uint8_t* src = raw.data() + static_cast<size_t>(height - 1 - y) * row;
        uint8_t* dst = rgba.data() + static_cast<size_t>(y) * row;
        for (size_t i = 0; i < row; i += 4) {
            dst[i] = src[i];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i + 2];
            dst[i + 3] = 255;
        }
    }
    return true;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    // The encoder gets a bare pointer, so the length must be checked here.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        Log::Error("screenshot " + path + ": no picture to write");
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Error("screenshot " + path + ": cannot write the file");
        return false;
    }
    return true;
}

bool SaveScreenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadFramebuffer(rgba, w, h)) {
        Log::Error("screenshot " + path + ": no frame to read (no window)");
        return false;
    }
    return WritePng(path, rgba, w, h);
}

}  // namespace vm
