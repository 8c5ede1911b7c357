#pragma once
// Reading back what the GL context shows, and writing it as PNG.
#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// The default framebuffer (the frame about to be presented) as RGBA8, top row first,
// alpha forced to opaque. False without a GL context.
bool ReadFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height);
// Writes the default framebuffer to `path` as PNG. False (with a logged reason) when there
// is no GL context or the file cannot be written.
bool SaveScreenshot(const std::string& path);
// Writes RGBA8 pixels (top row first) as PNG.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace vm
