/*
 * Makes scene objects up front and hands them out by tag in a circle. AddPools builds one ring per
 * tag in the map, then a flat index of pointers into it; GetPooledObject searches that index
 * through Find, so AddPools has to run first. RingSize and RingObjects read the map itself and
 * move no head.
 */
#include "ObjectPool.h"

#include "ObjectPooler.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"

namespace vm {

void ObjectPool::AddPools(std::vector<PoolType> declarations) {
    collection = {};
    index_.clear();
    SceneObject* holder = poolHolder.Get();
    Scene* scene = holder ? &holder->scene() : Scene::Current();
    for (PoolType& d : declarations) {
        if (collection.count(d.tag) != 0) {
            Log::Error("ObjectPool: the tag \"" + d.tag +
                       "\" is declared twice; the second is ignored");
            continue;
        }
        Ring ring;
        std::vector<const Template*> usable;
        for (const Template& t : d.templates)
            if (t) usable.push_back(&t);
        if (usable.empty() && d.size > 0) {
            Log::Error("ObjectPool: no template for \"" + d.tag + "\"; its pool stays empty");
        } else if (d.size > 0) {
            ring.items.reserve(static_cast<size_t>(d.size));
            bool warned = false;
            for (int32_t i = 0; i < d.size; ++i) {
                // Drawn over the whole declared array, as an editor list would be.
                const int pick = Random::Range(0, static_cast<int>(d.templates.size()));
                // An empty slot that is drawn falls back to the first usable template: with {A,
                // empty, B}, picks 0 and 1 give A and pick 2 gives B.
                const Template* t = d.templates[static_cast<size_t>(pick)]
                                        ? &d.templates[static_cast<size_t>(pick)]
                                        : usable.front();
                SceneObject* obj = scene->Instantiate(*t, {}, {}, holder);
                if (auto* pooler = obj->GetComponent<ObjectPooler>()) {
                    pooler->pool = holder;
                } else if (!warned) {
                    warned = true;
                    Log::Error("ObjectPool: template \"" + t->name + "\" of \"" + d.tag +
                               "\" has no ObjectPooler; its objects cannot return to the pool");
                }
                obj->SetActive(false);
                ring.items.push_back(obj);
            }
        }
        // Emplaced even when empty, so the tag counts as known. The key is copied from d.tag,
        // which must happen before d is moved from below.
        collection.emplace(d.tag, std::move(ring));
        pools.push_back(std::move(d));
    }
    // The map's keys and nodes stay where they are until the next AddPools.
    for (auto& [tag, ring] : collection) index_.emplace_back(tag, &ring);
}

ObjectPool::Ring* ObjectPool::Find(std::string_view tag) {
    for (auto& [name, ring] : index_)
        if (name == tag) return ring;
    return nullptr;
}

SceneObject* ObjectPool::GetPooledObject(std::string_view tag) {
    Ring* found = Find(tag);
    if (!found) {
        Log::Error("ObjectPool: no pool is tagged \"" + std::string(tag) + "\"");
        return nullptr;
    }
    Ring& ring = *found;
    // Returns without a log line, and keeps the modulo below from dividing by zero.
    if (ring.items.empty()) return nullptr;
    SceneObject* obj = ring.items[ring.head].Get();
    // Three items give heads 0, 1, 2, 0. The head moves on even if the object is gone, so a dead
    // entry costs one null per lap and does not block the ring.
    ring.head = (ring.head + 1) % ring.items.size();
    if (obj) obj->SetActive(true);
    return obj;
}

size_t ObjectPool::RingSize(std::string_view tag) const {
    auto it = collection.find(tag);
    return it == collection.end() ? 0 : it->second.items.size();
}

std::vector<SceneObject*> ObjectPool::RingObjects(std::string_view tag) const {
    std::vector<SceneObject*> out;
    auto it = collection.find(tag);
    if (it == collection.end()) return out;
    const Ring& ring = it->second;
    // With head 2 of 3 items the order is 2, 0, 1; entries whose object is gone come out as null.
    for (size_t i = 0; i < ring.items.size(); ++i)
        out.push_back(ring.items[(ring.head + i) % ring.items.size()].Get());
    return out;
}

}  // namespace vm
