#include "Builders.h"

namespace vm {

void BuildEngine(Scene&, SceneContext&) {}

}  // namespace vm
