#include "Builders.h"

namespace vm {

void BuildProgress(Scene&, SceneContext&) {}

}  // namespace vm
