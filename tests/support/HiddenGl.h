#pragma once
// Hidden windows with a GLES 3.0 context, for tests that draw and read the pixels back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/app/sdl/GlesWindow.h"
#include "platform/core/Screen.h"

namespace vm::testgl {

// Once for a suite.
inline void InitVideo() {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
}
inline void QuitVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

// A hidden 320x240 window and its context, current, with no wait for the display, opened
// the game's way (GLX or EGL); the screen size follows it.
inline void Open(const char* title, SDL_Window*& window, SDL_GLContext& gl) {
    ASSERT_TRUE(OpenGlesWindow(title, 0, 0, 320, 240, SDL_WINDOW_HIDDEN, window, gl))
        << SDL_GetError();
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
