// The floor of the game's windowed start-up and memory: a bare SDL window with an
// OpenGL ES 3.0 context under the same driver, from process start to the first frame on
// screen, then 60 cleared frames; prints the time to the first frame and the peak resident
// memory. The game's own figures are in its report (--report: "startup"). Needs an X
// display. Arguments: --window WxH (default 1920x1080); others are ignored.
#include <SDL2/SDL.h>

#include <GLES3/gl3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {
const auto kProcessStart = std::chrono::steady_clock::now();

double PeakMiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    int w = 1920, h = 1080;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--window") == 0) std::sscanf(argv[i + 1], "%dx%d", &w, &h);
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_startup: no display (%s)\n", SDL_GetError());
        return 0;  // nothing to measure here; not a failure of the program
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!gl) {
        std::fprintf(stderr, "bench_startup: no GLES 3.0 context (%s)\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
    }
    SDL_GL_SetSwapInterval(0);
    double firstMs = 0;
    for (int f = 0; f < 60; ++f) {
        glClearColor(0.05f, 0.07f, 0.15f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        if (f == 0) {
            glFinish();
            firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                kProcessStart)
                          .count();
        }
    }
    std::printf("{\"window\": \"%dx%d\", \"firstFrameMs\": %.1f, \"peakMiB\": %.1f}\n", w, h,
                firstMs, PeakMiB());
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
