#include "GameScene.h"

namespace vm {

void BuildGameScene(Scene& scene, const AppOptions& options) {
    (void)scene;
    (void)options;
}

}  // namespace vm
