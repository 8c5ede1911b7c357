#pragma once
// A window with an OpenGL ES 3.0 context: the game, its benchmarks and its display tests
// open theirs the same way, so that they measure and check what players get.
#include <SDL2/SDL.h>

namespace vm {

// The context every window of the game asks SDL for: GLES 3.0, double-buffered, with no
// depth or stencil buffer (the game draws in order and never tests depth, and a 1920x1080
// depth buffer is 8 MB). Set before the window is made.
inline void RequestGlesContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// Creates the window and a current context as RequestGlesContext describes; false with both
// null and SDL's error set when neither path gives one. SDL's video must be initialised.
//
// On X11 SDL makes a GLES context through GLX when the driver offers one there (its
// GLX_EXT_create_context_es2_profile reaching 3.0) and through EGL otherwise. GLX is
// preferred: under Mesa's software rasteriser it hands a finished frame to the X server
// in shared memory, where EGL writes it down the X socket (an empty 1280x720 frame costs
// 1.3 ms against 5.6). Where GLX cannot be had at all (no libGL, no GLX on the server) or
// fails to make the context, video is started again over EGL (SDL reads that choice when
// video starts). Other video drivers (Wayland, Android, the browser) have EGL or their
// own; SDL_VIDEO_X11_FORCE_EGL=1 in the environment still forces EGL.
inline bool OpenGlesWindow(const char* title, int x, int y, int w, int h, Uint32 flags,
                           SDL_Window*& window, SDL_GLContext& gl) {
    auto open = [&] {
        RequestGlesContext();
        window = SDL_CreateWindow(title, x, y, w, h, flags | SDL_WINDOW_OPENGL);
        gl = window ? SDL_GL_CreateContext(window) : nullptr;
        if (gl) return true;
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    };
    if (open()) return true;
    const char* video = SDL_GetCurrentVideoDriver();
    if (!video || SDL_strcmp(video, "x11") != 0 ||
        SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE))
        return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_VIDEO)) {  // started more than once: not ours to stop
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    return open();
}

}  // namespace vm
