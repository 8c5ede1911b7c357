#pragma once
// Runs the game's scene with one of the backends. `setup` builds the scene; it runs once
// the backend is ready (window, GL context and audio for the SDL backend).
#include <functional>

#include "../core/Scene.h"
#include "Options.h"

namespace vm {

class App {
public:
    static void RequestQuit() { quit_ = true; }
    static bool quitRequested() { return quit_; }
    static const AppOptions& options() { return options_; }
    static void SetOptions(const AppOptions& o) { options_ = o; }
    // Called after the backend polled its events each frame (pilots, scripted input).
    static inline std::function<void()> inputHook;

private:
    static inline bool quit_ = false;
    static inline AppOptions options_;
};

using SceneSetup = std::function<void(Scene&)>;

// No window and no sound; fixed 1/60 s frames. Returns the process exit status.
int RunHeadless(const AppOptions& options, const SceneSetup& setup);
// The SDL window with OpenGL ES 3.0. Returns the process exit status.
int RunWindowed(const AppOptions& options, const SceneSetup& setup);

// Fills the report's common fields (seed, frames, gameSeconds, wallSeconds) and writes it
// when a path was given.
void FinishReport(const AppOptions& options, double wallSeconds);

}  // namespace vm
