// The browser backend: the same SDL window, events and OpenGL ES 3.0 renderer as the
// desktop (WebGL 2 in the page), with the loop turned inside out. The browser calls one
// frame per animation frame (requestAnimationFrame), so the scene lives on the heap for
// the page's whole life. The data folder is IndexedDB-backed (mounted and loaded by the
// page before main runs); every change to it is written back to IndexedDB at once.
#include <SDL2/SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <string>

#include "../../audio/AudioSystem.h"
#include "../../core/Log.h"
#include "../../core/Scene.h"
#include "../../core/Screen.h"
#include "../../core/Time.h"
#include "../../render/RenderSystem.h"
#include "../../storage/Storage.h"
#include "../../ui/UI.h"
#include "../App.h"
#include "../Report.h"
#include "../sdl/GlesWindow.h"
#include "../sdl/SdlInput.h"

namespace vm {

namespace {

// Where the page mounts the IndexedDB file system (pre.js), the default data folder.
constexpr const char* kDataDir = "/data";

struct WebLoop {
    AppOptions options;
    SDL_Window* window = nullptr;
    Scene scene;
    SdlInput input;
    double startMs = 0;
    double lastMs = 0;
    long frame = 0;
    bool finished = false;
    // The page was hidden: the next frame is an ordinary step, not the whole time away.
    bool resumed = false;
    // Durations of the most recent frames' work in milliseconds (benchmark hook).
    std::array<float, 1024> workMs{};
};

WebLoop* loop = nullptr;

void Finish(WebLoop& l) {
    l.finished = true;
    emscripten_cancel_main_loop();
    FinishReport(l.options, (emscripten_get_now() - l.startMs) / 1000.0);
    FinishAudio(l.options.audioOut);
    Log::Debug("the game stopped");
    // A page cannot close its own tab: it says that the game has ended.
    EM_ASM({
        if (Module.velmoraStopped) Module.velmoraStopped();
    });
}

void Frame(void* arg) {
    WebLoop& l = *static_cast<WebLoop*>(arg);
    if (l.finished) return;
    if (App::quitRequested() || (l.options.frames && l.frame >= *l.options.frames)) {
        Finish(l);
        return;
    }
    const double now = emscripten_get_now();
    // Displays faster than the target rate skip callbacks until 0.6 of its period has
    // passed: 120 and 144 Hz phones draw every other one (60, 72 fps), 60 and 90 Hz all.
    // The canvas keeps the last picture.
    if (l.frame > 0 && Time::targetFrameRate > 0 && now - l.lastMs < 600.0 / Time::targetFrameRate)
        return;
    float dt = static_cast<float>((now - l.lastMs) / 1000.0);
    if (l.frame == 0 || l.resumed) dt = 1.f / 60.f;
    l.resumed = false;
    l.lastMs = now;
    l.scene.Frame(dt);
    l.workMs[static_cast<size_t>(l.frame) % l.workMs.size()] =
        static_cast<float>(emscripten_get_now() - now);
    ++l.frame;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* arg) {
    // A hidden tab is a game in the background: it pauses as on focus loss. The browser
    // stops animation frames meanwhile, so the first frame back is an ordinary step.
    App::SetFocused(!e->hidden);
    if (!e->hidden) static_cast<WebLoop*>(arg)->resumed = true;
    return EM_FALSE;
}

// Writes the in-memory data folder back to IndexedDB; a change made while a write-back is
// under way is written by one more round when it ends.
void Persist() {
    EM_ASM({
        if (Module.velmoraPersist) Module.velmoraPersist();
    });
}

}  // namespace

int RunWindowed(const AppOptions& options, const SceneSetup& setup) {
    App::SetOptions(options);
    // The default data folder is the one the page keeps in IndexedDB.
    if (Storage::DataDir().rfind(kDataDir, 0) == 0) Storage::onChanged = Persist;
    if (!options.screenshotPath.empty())
        Log::Warning("--screenshot is not available in the browser");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("cannot start SDL video: ") + SDL_GetError());
        return 1;
    }
    RequestGlesContext();
    // The page sizes the canvas (it fills the window); the window follows its CSS size.
    // CSS pixels, not device pixels: a phone's 3x screen would triple the fill cost.
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    int w = cssW >= 64 ? static_cast<int>(cssW) : options.windowWidth;
    int h = cssH >= 64 ? static_cast<int>(cssH) : options.windowHeight;
    SDL_Window* window =
        SDL_CreateWindow("Velmora", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window) {
        Log::Error(std::string("cannot make the canvas a window: ") + SDL_GetError());
        return 1;
    }
    if (!SDL_GL_CreateContext(window)) {
        Log::Error(std::string("cannot create a WebGL 2 context: ") + SDL_GetError());
        return 1;
    }
    // Lives as long as the page: the browser owns the loop from here on.
    loop = new WebLoop;
    loop->options = options;
    loop->window = window;
    loop->input.window = window;
    loop->input.RefreshSize();
    loop->scene.AddSystem(&loop->input);
    loop->scene.EmplaceSystem<RenderSystem>(loop->scene);
    // The page lets the sound start on the first touch (browsers hold it until then).
    AttachAudio(loop->scene, true, options.audioOut);
    App::openUrl = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
    if (setup) setup(loop->scene);
    loop->startMs = loop->lastMs = emscripten_get_now();
    emscripten_set_visibilitychange_callback(loop, EM_FALSE, OnVisibility);
    EM_ASM({
        if (Module.velmoraStarted) Module.velmoraStarted();
    });
    // 0: at the display's rate, from requestAnimationFrame. Does not return.
    emscripten_set_main_loop_arg(Frame, loop, 0, EM_TRUE);
    return 0;
}

}  // namespace vm

// Test and benchmark hooks, called from the page.
extern "C" {

// The run report as JSON, filled in as of now.
EMSCRIPTEN_KEEPALIVE const char* velmora_report_json() {
    static std::string text;
    if (vm::Report::refresh) vm::Report::refresh();
    auto& r = vm::Report::data();
    r["frames"] = vm::Time::frameCount;
    r["gameSeconds"] = vm::Time::time;
    text = r.dump();
    return text.c_str();
}

// Where the user-interface element at `path` ("Menus/main/Play") is on the page, in CSS
// pixels from the top-left corner, as JSON: {"x", "y", "w", "h", "active"}; null when there
// is no such element.
EMSCRIPTEN_KEEPALIVE const char* velmora_ui_rect_json(const char* path) {
    static std::string text;
    nlohmann::json out = nullptr;
    vm::Scene* scene = vm::Scene::Current();
    vm::SceneObject* o = scene && path ? scene->Find(path) : nullptr;
    if (vm::UIRect* ui = o ? o->GetComponent<vm::UIRect>() : nullptr) {
        // The canvas is as many pixels as CSS pixels (see RunWindowed).
        const vm::Rect r = ui->screenRect();
        out = {{"x", r.x},
               {"y", static_cast<float>(vm::Screen::height) - r.yMax()},
               {"w", r.width},
               {"h", r.height},
               {"active", o->activeInHierarchy()}};
    }
    text = out.dump();
    return text.c_str();
}

// The work time of the last `count` frames (at most 1024) in milliseconds, oldest
// first, as a JSON array.
EMSCRIPTEN_KEEPALIVE const char* velmora_frame_times_json(int count) {
    static std::string text;
    nlohmann::json times = nlohmann::json::array();
    if (vm::loop) {
        auto& l = *vm::loop;
        const long have = std::min<long>(l.frame, static_cast<long>(l.workMs.size()));
        const long n = std::min<long>(have, std::max(count, 0));
        for (long f = l.frame - n; f < l.frame; ++f)
            times.push_back(l.workMs[static_cast<size_t>(f) % l.workMs.size()]);
    }
    text = times.dump();
    return text.c_str();
}
}
