#include "Builders.h"

namespace vm {

void BuildRockets(Scene&, SceneContext&) {}
void BuildRun(Scene&, SceneContext&) {}

}  // namespace vm

namespace vm {

void StartRunFromOptions(Scene&, SceneContext&) {}

}  // namespace vm
