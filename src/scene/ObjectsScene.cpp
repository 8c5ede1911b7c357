#include "Builders.h"

namespace vm {

void BuildObjects(Scene&, SceneContext&) {}

}  // namespace vm
