#include "menus/BoxGrowth.h"

#include "platform/core/Time.h"

namespace vm {

Routine GrowBoxHolder(Ref<SceneObject> holder, float seconds) {
    const float step = Time::unscaledDeltaTime / seconds;
    if (auto* h = holder.Get()) h->transform().SetLocalScale({0, 0, 0});
    while (auto* h = holder.Get()) {
        Vec3 s = h->transform().localScale();
        if (s.x > 1.f) break;  // ends slightly above full size, as it lands
        h->transform().SetLocalScale({s.x + step, s.y + step, s.z + step});
        co_await NextFrame{};
    }
}

}  // namespace vm
