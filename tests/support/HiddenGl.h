#pragma once
// Hidden windows with a GLES 3.0 context, for tests that draw and read the pixels back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/core/Screen.h"

namespace vm::testgl {

// Once for a suite: SDL's video over EGL, which the software driver under Xvfb provides.
inline void InitVideo() {
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
}
inline void QuitVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

// A hidden 320x240 window and its context, current, with no wait for the display; the
// screen size follows it.
inline void Open(const char* title, SDL_Window*& window, SDL_GLContext& gl) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window = SDL_CreateWindow(title, 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gl = SDL_GL_CreateContext(window);
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    SDL_GL_SetSwapInterval(0);
    Screen::width = 320;
    Screen::height = 240;
}

inline void Close(SDL_Window*& window, SDL_GLContext& gl) {
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    gl = nullptr;
    window = nullptr;
}

}  // namespace vm::testgl
