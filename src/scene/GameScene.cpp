#include "GameScene.h"

#include <chrono>

#include "Builders.h"
#include "platform/app/Report.h"

namespace vm {

void BuildGameScene(Scene& scene, const AppOptions& options) {
    SceneContext& ctx = *scene.EmplaceSystem<SceneContext>();
    ctx.options = options;
    // Windowed, each builder's time goes into the report (start-up is measured there;
    // headless reports stay free of timings, so that one seed gives one report).
    auto build = [&](const char* name, void (*builder)(Scene&, SceneContext&)) {
        const auto t0 = std::chrono::steady_clock::now();
        builder(scene, ctx);
        if (options.headless) return;
        Report::data()["startup"]["buildMs"][name] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
    };
    build("engine", BuildEngine);
    build("objects", BuildObjects);
    build("rockets", BuildRockets);
    build("progress", BuildProgress);
    build("run", BuildRun);
    build("atmosphere", BuildAtmosphere);
    build("cave", BuildCave);
    build("scoring", BuildScoring);
    build("menus", BuildMenus);
    build("hangar", BuildHangar);
    build("services", BuildServices);
    build("start", StartRunFromOptions);
}

}  // namespace vm
