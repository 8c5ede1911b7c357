#include "Builders.h"

namespace vm {

void BuildCave(Scene&, SceneContext&) {}

}  // namespace vm
