/*
 * Runs the scene without a window: RunHeadless adds an input system, steps fixed frames until the
 * frame limit or a quit request, then fills the report and finishes the audio. The windowed
 * backends end with the same FinishReport.
 */
#include <chrono>

#include "../../audio/AudioSystem.h"
#include "../../core/Log.h"
#include "../../core/Random.h"
#include "../../core/Time.h"
#include "../../input/Input.h"
#include "../App.h"
#include "../Report.h"

namespace vm {

namespace {
// Polls nothing: headless input comes from App::inputHook (pilots, scripts).
class HeadlessInput : public SceneSystem {
public:
    void PollInput() override {
        Input::BeginFrame();
        if (App::inputHook) App::inputHook();
    }
};
}  // namespace

void FinishReport(const AppOptions& options, double wallSeconds) {
    auto& r = Report::data();
    r["seed"] = Random::CurrentSeed();
    r["frames"] = Time::frameCount;
    r["gameSeconds"] = Time::time;
    r["wallSeconds"] = wallSeconds;
    if (!options.reportPath.empty()) Report::WriteTo(options.reportPath);
}

int RunHeadless(const AppOptions& options, const SceneSetup& setup) {
    App::SetOptions(options);
    if (!options.screenshotPath.empty())
        Log::Warning("--screenshot needs a window; a headless run draws nothing");
    // Taken before the scene is built, so wallSeconds includes the setup.
    auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    {
        Scene scene;
        HeadlessInput input;
        scene.AddSystem(&input);
        AttachAudio(scene, false, options.audioOut);
        if (setup) setup(scene);
        const float dt = 1.f / 60.f;
        // With --frames 2 this runs f = 0 and 1, or 2/60 s of steps; with no limit only a quit
        // request ends it.
        for (long f = 0; !options.frames || f < *options.frames; ++f) {
            if (App::quitRequested()) break;
            scene.Frame(dt);
        }
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        FinishReport(options, wall);
        FinishAudio(options.audioOut);
        // input is destroyed before scene, so it must be taken out while both still exist.
        scene.RemoveSystem(&input);
    }
    return status != 0 ? status : App::exitStatus();
}

}  // namespace vm
