#pragma once
// Builds the game's scene from assets/: the controllers, the templates and the start-up
// order. Called once the backend is ready.
#include "platform/app/Options.h"
#include "platform/core/Scene.h"

namespace vm {

void BuildGameScene(Scene& scene, const AppOptions& options);

}  // namespace vm
