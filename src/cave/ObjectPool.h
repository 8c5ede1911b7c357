#pragma once
// Tag-keyed rings of pre-made scene objects. Every object is made in AddPools, parked
// (inactive, under the pool holder); GetPooledObject hands the objects of a tag out in
// creation order, over and over, whether or not they were returned in between. Nothing is
// created after AddPools, and handing out never allocates.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"

namespace vm {

class ObjectPool {
  public:
    struct PoolType {
        std::string tag;
        int32_t size = 0;
        std::vector<Template> templates;  // each object is made from one, picked at random

        PoolType(std::string tag_, int32_t size_, Template t)
            : tag(std::move(tag_)), size(size_), templates{std::move(t)} {}
        PoolType(std::string tag_, int32_t size_, std::vector<Template> ts)
            : tag(std::move(tag_)), size(size_), templates(std::move(ts)) {}
    };

    explicit ObjectPool(SceneObject* pool) : poolHolder(pool) {}
    // The index points into the rings: a copy would point into the original's.
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Builds the rings. A second call replaces the rings of the first.
    void AddPools(std::vector<PoolType> declarations);
    // The next object of the tag's ring, active; null (and a log line) for a tag that was
    // never declared or whose ring is empty.
    SceneObject* GetPooledObject(std::string_view tag);

    // How many objects the tag's ring holds (0 for an unknown tag).
    size_t RingSize(std::string_view tag) const;
    // The ring's objects in hand-out order from its current head (tests, tools).
    std::vector<SceneObject*> RingObjects(std::string_view tag) const;

    Ref<SceneObject> poolHolder;
    std::vector<PoolType> pools;

  private:
    // A queue kept as a vector and a head index: cycling it never allocates.
    struct Ring {
        std::vector<Ref<SceneObject>> items;
        size_t head = 0;
    };
    std::map<std::string, Ring, std::less<>> collection;
    // The rings by tag in one short list: handing out looks a tag up in it rather than in
    // the map, whose nodes are far apart in memory.
    std::vector<std::pair<std::string_view, Ring*>> index_;
    Ring* Find(std::string_view tag);};

}  // namespace vm
