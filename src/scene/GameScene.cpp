#include "GameScene.h"

#include "Builders.h"

namespace vm {

void BuildGameScene(Scene& scene, const AppOptions& options) {
    SceneContext& ctx = *scene.EmplaceSystem<SceneContext>();
    ctx.options = options;
    BuildEngine(scene, ctx);
    BuildObjects(scene, ctx);
    BuildRockets(scene, ctx);
    BuildProgress(scene, ctx);
    BuildRun(scene, ctx);
    BuildAtmosphere(scene, ctx);
    BuildCave(scene, ctx);
    BuildScoring(scene, ctx);
    BuildMenus(scene, ctx);
    BuildHangar(scene, ctx);
    BuildServices(scene, ctx);
    StartRunFromOptions(scene, ctx);
}

}  // namespace vm
