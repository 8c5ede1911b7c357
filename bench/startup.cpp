// The floor of the game's windowed start-up and memory: a bare SDL window with an
// OpenGL ES 3.0 context under the same driver, from process start to the first frame on
// screen, then 60 cleared frames; prints the time to the first frame and the peak resident
// memory. With --draw every frame also draws one textured, blended quad with one shader
// program: what any picture at all costs under the driver (a software driver compiles the
// shader and its draw paths at the first draw). The game's own figures are in its report
// (--report: "startup"). Needs an X display. Arguments: --window WxH (default 1920x1080),
// --draw; others are ignored.
#include <SDL2/SDL.h>

#include <GLES3/gl3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/sdl/GlesWindow.h"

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

GLuint Shader(GLenum type, const char* src) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

// One program, one 64x64 texture and a quad over the middle of the screen.
struct Quad {
    GLuint program = 0, texture = 0, vao = 0, vbo = 0;
    void Make() {
        program = glCreateProgram();
        glAttachShader(program, Shader(GL_VERTEX_SHADER,
                                       "#version 300 es\n"
                                       "layout(location = 0) in vec2 p;\n"
                                       "out vec2 uv;\n"
                                       "void main() { uv = p * 0.5 + 0.5; gl_Position = "
                                       "vec4(p * 0.5, 0.0, 1.0); }\n"));
        glAttachShader(program, Shader(GL_FRAGMENT_SHADER,
                                       "#version 300 es\n"
                                       "precision mediump float;\n"
                                       "uniform sampler2D tex;\n"
                                       "in vec2 uv;\n"
                                       "out vec4 color;\n"
                                       "void main() { color = texture(tex, uv) * vec4(1.0, "
                                       "0.8, 0.6, 0.9); }\n"));
        glLinkProgram(program);
        std::vector<unsigned char> px(64 * 64 * 4);
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 7);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    void Draw() const {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program);
        glBindVertexArray(vao);
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};

int main(int argc, char** argv) {
    int w = 1920, h = 1080;
    bool draw = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc)
            std::sscanf(argv[i + 1], "%dx%d", &w, &h);
        if (std::strcmp(argv[i], "--draw") == 0) draw = true;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_startup: no display (%s)\n", SDL_GetError());
        return 0;  // nothing to measure here; not a failure of the program
    }
    // The game's own way to a context (GLX where the driver offers GLES there, else EGL),
    // so that the floor stands on the same path.
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    if (!vm::OpenGlesWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                            SDL_WINDOW_ALLOW_HIGHDPI, window, gl)) {
        std::fprintf(stderr, "bench_startup: no GLES 3.0 context (%s)\n", SDL_GetError());
        SDL_Quit();
        return 0;
    }
    SDL_GL_SetSwapInterval(0);
    Quad quad;
    if (draw) quad.Make();
    double firstMs = 0;
    for (int f = 0; f < 60; ++f) {
        glClearColor(0.05f, 0.07f, 0.15f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (draw) quad.Draw();
        SDL_GL_SwapWindow(window);
        if (f == 0) {
            glFinish();
            firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                kProcessStart)
                          .count();
        }
    }
    std::printf("{\"window\": \"%dx%d\", \"draw\": %s, \"firstFrameMs\": %.1f, \"peakMiB\": "
                "%.1f}\n",
                w, h, draw ? "true" : "false", firstMs, PeakMiB());
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
