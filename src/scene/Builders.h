#pragma once
// The scene builders, one per subsystem, called by BuildGameScene in this order:
//   engine systems (physics world, UI input)            BuildEngine
//   hazard and pickup templates, effect templates       BuildObjects
//   rocket templates (ctx.rockets)                      BuildRockets
//   save store, wallet, career record                   BuildProgress
//   camera, game controller, sound and screen stand-ins BuildRun
//   sky, theme cycle, parallax rows, weather, glow       BuildAtmosphere
//   difficulty controller, then the cave builder        BuildCave
//   score keeper, head-up display, boxes                BuildScoring
//   menu canvas, screen flow, screen pilot or script    BuildMenus
//   hangar and career screen content (after the menus)  BuildHangar
//   local services, game services, ads, sharing         BuildServices
// Each may throw AssetError while reading assets/.
#include "SceneContext.h"
#include "platform/core/Scene.h"

namespace vm {

void BuildEngine(Scene& scene, SceneContext& ctx);
void BuildObjects(Scene& scene, SceneContext& ctx);
void BuildRockets(Scene& scene, SceneContext& ctx);
void BuildProgress(Scene& scene, SceneContext& ctx);
void BuildRun(Scene& scene, SceneContext& ctx);
void BuildAtmosphere(Scene& scene, SceneContext& ctx);
// The sound controller, its mixers, sources and one-shot templates (called by BuildRun).
void BuildSound(Scene& scene, SceneContext& ctx);
void BuildCave(Scene& scene, SceneContext& ctx);
void BuildScoring(Scene& scene, SceneContext& ctx);
// The menu canvas "Menus" with its eleven panels "Menus/main" .. "Menus/ad" in the order
// of the screens, and the screen-flow controller.
void BuildMenus(Scene& scene, SceneContext& ctx);
void BuildHangar(Scene& scene, SceneContext& ctx);
void BuildServices(Scene& scene, SceneContext& ctx);
// After everything exists: what the options ask for (--start game, --pilot auto).
void StartRunFromOptions(Scene& scene, SceneContext& ctx);

}  // namespace vm
