#include "Builders.h"

namespace vm {

void BuildRun(Scene&, SceneContext&) {}

}  // namespace vm

namespace vm {

void StartRunFromOptions(Scene&, SceneContext&) {}

}  // namespace vm
