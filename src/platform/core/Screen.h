#pragma once
// The size of the drawable area in pixels. Set by the backend (the window's drawable size,
// or the headless run's nominal size).
namespace vm {

struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static float aspect() { return height > 0 ? float(width) / float(height) : 1.f; }
};

}  // namespace vm
