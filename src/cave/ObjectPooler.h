#pragma once
// Carried by every pooled object: parks the object again under its pool holder. The ring
// of the pool is not touched, since the object never left it.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

namespace vm {

class ObjectPooler : public Component {
  public:
    // The pool holder the object returns to (set by the pool when it makes the object).
    Ref<SceneObject> pool;

    // Makes `pool` the parent again and deactivates the object.
    virtual void ReturnToPool();
};

}  // namespace vm
