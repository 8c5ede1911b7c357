#pragma once
// Turns SDL's events into the engine's input state (keys, mouse, touches) and keeps the
// screen size in step with the window. Shared by the desktop and the browser backends.
#include <SDL2/SDL.h>

#include "../../core/Scene.h"
#include "../../math/Vec.h"

namespace vm {

class SdlInput : public SceneSystem {
  public:
    void PollInput() override;
    // Reads the drawable size into Screen and the window-to-drawable scale.
    void RefreshSize();
    Vec2 ToScreen(int x, int y) const;
    SDL_Window* window = nullptr;
    // Whether losing and regaining the window's focus pauses and resumes the game. Off for
    // --fixed-step runs, whose frames must not depend on other windows.
    bool followFocus = true;
    float scaleX = 1, scaleY = 1;
};

}  // namespace vm
