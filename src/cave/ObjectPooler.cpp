/*
 * Parks a pooled object; without a holder it is only deactivated.
 */
#include "ObjectPooler.h"

namespace vm {

void ObjectPooler::ReturnToPool() {
    if (auto* holder = pool.Get()) transform().SetParent(&holder->transform());
    gameObject().SetActive(false);
}

}  // namespace vm
