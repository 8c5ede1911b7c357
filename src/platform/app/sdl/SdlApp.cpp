#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "../../audio/AudioSystem.h"
#include "../../core/Log.h"
#include "../../core/Memory.h"
#include "../../core/Screen.h"
#include "../../core/Time.h"
#include "../../input/Input.h"
#include "../../render/RenderSystem.h"
#include "../../render/Screenshot.h"
#include "../../render/Texture.h"
#include "../../ui/Font.h"
#include "../App.h"
#include "../Report.h"
#include "GlesWindow.h"
#include "SdlInput.h"

namespace vm {

namespace {
// Start-up is measured from here (static initialisation, before main).
const auto kProcessStart = std::chrono::steady_clock::now();

double SecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The peak resident memory of the process (0 where /proc is not there).
double PeakMiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Where linked shader programs are kept between runs: the user's cache folder, shared by
// every data folder as the driver's own shader cache is. VELMORA_PROGRAM_CACHE names
// another folder, or none when it is empty.
std::string ProgramCacheFolder() {
    if (const char* chosen = std::getenv("VELMORA_PROGRAM_CACHE")) return chosen;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::string(xdg) + "/velmora/programs";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/velmora/programs";
    return {};
}
}  // namespace

int RunWindowed(const AppOptions& options, const SceneSetup& setup) {
    // Each step of start-up goes into the report, in milliseconds since the step before
    // (the first since the process started).
    auto lap = kProcessStart;
    auto step = [&lap](const char* name) {
        const auto now = std::chrono::steady_clock::now();
        Report::data()["startup"]["stepsMs"][name] =
            std::chrono::duration<double, std::milli>(now - lap).count();
        lap = now;
    };
    step("process");
    Memory::UseGameAllocatorSettings();
#if defined(__linux__) && !defined(__ANDROID__)
    // SDL opens an X input method, whose local fallback parses the locale's whole compose
    // table (some 15 ms in a UTF-8 locale). The game takes no text input, so it gets an
    // empty table; the variable goes again after start-up, so programs opened later (a
    // browser for a link) keep the user's.
    const bool emptyCompose =
        !std::getenv("XCOMPOSEFILE") && setenv("XCOMPOSEFILE", "/dev/null", 0) == 0;
#endif
    // The glyph atlases are baked while the window and the GL context come up.
    Font::PreloadInBackground();
    App::SetOptions(options);
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("cannot start SDL video: ") + SDL_GetError());
        return 1;
    }
#if defined(__linux__) && !defined(__ANDROID__)
    if (emptyCompose) unsetenv("XCOMPOSEFILE");
#endif
    step("sdl");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // GLX on X11 where the driver makes GLES contexts there, EGL otherwise (GlesWindow.h).
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    if (!OpenGlesWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                        options.windowWidth, options.windowHeight, flags, window, gl)) {
        Log::Error(std::string("cannot open a window with an OpenGL ES 3.0 context: ") +
                   SDL_GetError());
        SDL_Quit();
        return 1;
    }
    step("window");
    // Vsync when the display offers it; the loop also paces itself to the target frame
    // rate, which covers displays (and Xvfb) where swapping does not wait.
    // With --fixed-step every frame is 1/60 s of game time and nothing waits for the
    // display, so a seed and a frame count give the same picture every time.
    if (SDL_GL_SetSwapInterval(options.fixedStep ? 0 : 1) != 0)
        Log::Debug(std::string("no vsync: ") + SDL_GetError() + "; pacing by the clock");
    App::openUrl = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
    step("context");
    auto t0 = std::chrono::steady_clock::now();
    {
        Scene scene;
        SdlInput input;
        input.window = window;
        input.followFocus = !options.fixedStep;
        input.RefreshSize();
        scene.AddSystem(&input);
        // The renderer exists before the game's setup, which never needs to know about GL.
        RenderSystem::SetProgramCacheDirectory(ProgramCacheFolder());
        scene.EmplaceSystem<RenderSystem>(scene);
        step("renderer");
        AttachAudio(scene, true, options.audioOut);
        step("audio");
        const auto built = std::chrono::steady_clock::now();
        Report::data()["startup"]["windowSeconds"] = SecondsSince(kProcessStart);
        if (setup) setup(scene);
        const double sceneSeconds = SecondsSince(built);
        step("scene");
        auto last = std::chrono::steady_clock::now();
        for (long f = 0; !options.frames || f < *options.frames; ++f) {
            if (App::quitRequested()) break;
            auto now = std::chrono::steady_clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            scene.Frame(f == 0 || options.fixedStep ? 1.f / 60.f : dt);
            SDL_GL_SwapWindow(window);
            if (f == 0) {
                step("firstFrame");
                auto& startup = Report::data()["startup"];
                startup["sceneSeconds"] = sceneSeconds;
                startup["firstFrameSeconds"] = SecondsSince(kProcessStart);
            }
            if (Time::targetFrameRate > 0 && !options.fixedStep) {
                const auto period = std::chrono::duration<double>(1.0 / Time::targetFrameRate);
                const auto spent = std::chrono::steady_clock::now() - now;
                if (spent < period)
                    std::this_thread::sleep_for(
                        std::chrono::duration_cast<std::chrono::microseconds>(period - spent));
            }
        }
        if (!options.screenshotPath.empty()) {
            // The back buffer is undefined after a swap: draw the final state once more
            // (nothing advances) and read it before presenting.
            if (auto* rs = RenderSystem::Current()) {
                rs->SetCapture(true);
                rs->Render();
            }
            if (!SaveScreenshot(options.screenshotPath))
                Log::Error("--screenshot " + options.screenshotPath + ": not written");
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        Report::data()["startup"]["peakMiB"] = PeakMiB();
        // What the textures hold at the end: pixels still on the CPU (made, not yet drawn)
        // and what was uploaded (with mip chains; the driver keeps about that much).
        Report::data()["startup"]["textureCpuMiB"] = double(Texture::CpuBytes()) / 1048576.0;
        Report::data()["startup"]["textureGlMiB"] = double(Texture::GlBytes()) / 1048576.0;
        FinishReport(options, wall);
        FinishAudio(options.audioOut);
        scene.RemoveSystem(&input);
    }
    App::openUrl = nullptr;
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return App::exitStatus();
}

}  // namespace vm
