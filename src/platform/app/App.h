#pragma once
// Runs the game's scene with one of the backends. `setup` builds the scene; it runs once
// the backend is ready (window, GL context and audio for the SDL backend).
#include <functional>
#include <string>

#include "../core/Scene.h"
#include "Options.h"

namespace vm {

class App {
public:
    static void RequestQuit() { quit_ = true; }
    static bool quitRequested() { return quit_; }
    // Forgets a quit request (tests that run several games in one process).
    static void CancelQuit() { quit_ = false; }
    // The process exit status the backend returns (0 unless something set it).
    static void SetExitStatus(int status) { exitStatus_ = status; }
    static int exitStatus() { return exitStatus_; }
    static const AppOptions& options() { return options_; }
    static void SetOptions(const AppOptions& o) { options_ = o; }
    // Called after the backend polled its events each frame (pilots, scripted input).
    static inline std::function<void()> inputHook;
    // Whether the window has the focus (the app is in front); the backend keeps it.
    static void SetFocused(bool focused) { focused_ = focused; }
    static bool focused() { return focused_; }
    // Opens an address with the system's default handler; the windowed backend sets it.
    // False when nothing could open it.
    static inline std::function<bool(const std::string&)> openUrl;

private:
    static inline bool quit_ = false;
    static inline bool focused_ = true;
    static inline int exitStatus_ = 0;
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
