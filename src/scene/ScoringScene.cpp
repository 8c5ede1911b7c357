#include "Builders.h"

namespace vm {

void BuildScoring(Scene&, SceneContext&) {}

}  // namespace vm
