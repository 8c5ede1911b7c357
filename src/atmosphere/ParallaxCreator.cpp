/*
 * Keeps a row of pooled sprites filled and moving. Awake builds the pool, which Start then draws
 * on to lay out the row; each Update first replaces an object that has left on the left and then
 * shifts the row, but only while PlayerStarted is set. The parallaxes list holds the row in order,
 * and prevParallax marks its right end, where the next object goes.
 */
#include "atmosphere/ParallaxCreator.h"

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/render/Renderers.h"

namespace vm {

namespace {
void ReturnToPool(SceneObject* o, SceneObject* holder) {
    if (!o) return;
    o->transform().SetParent(holder ? &holder->transform() : nullptr, false);
    o->SetActive(false);
}
}  // namespace

void ParallaxCreator::Awake() {
    objectPool = std::make_unique<ObjectPool>(poolHolder.Get());
    std::vector<ObjectPool::PoolType> types;
    types.emplace_back("parallax", noOfObjects, layers);
    objectPool->AddPools(std::move(types));
    // A negative noOfObjects counts as zero here, since the cast to size_t would turn it into a
    // huge size.
    parallaxes.reserve(static_cast<size_t>(std::max(0, noOfObjects)) + 1);
    renderers_.reserve(parallaxes.capacity());
}

void ParallaxCreator::Start() {
    // Hands back objects of an earlier row, so the row is rebuilt from empty.
    for (const Ref<SceneObject>& o : parallaxes) ReturnToPool(o.Get(), poolHolder.Get());
    parallaxes.clear();
    prevParallax = nullptr;
    // The halving is in integers: 5 objects spaced 10 apart give 20, so the row stands at -20,
    // -10, 0, 10 and 20.
    startingPosition = displaceFactor * static_cast<float>(noOfObjects / 2);
    CreateParallax();
}

void ParallaxCreator::Update() {
    RecycleParallax();
    UpdateParallax();
}

void ParallaxCreator::CreateParallax() {
    while (static_cast<int32_t>(parallaxes.size()) < noOfObjects) {
        SceneObject* o = objectPool ? objectPool->GetPooledObject("parallax") : nullptr;
        // Without a pooled object the row stays short until the next call tries again.
        if (!o) return;
        if (auto* sr = o->GetComponent<SpriteRenderer>()) sr->color = Tint;
        Transform& t = o->transform();
        t.SetParent(&transform(), false);
        t.SetLocalScale({1, 1, 1});
        Vec3 p{-startingPosition, 0, 0};
        if (SceneObject* prev = prevParallax.Get())
            p = prev->transform().localPosition() + Vec3{displaceFactor, 0, 0};
        p.z = 0;
        t.SetLocalPosition(p);
        parallaxes.push_back(o);
        prevParallax = o;
    }
}

void ParallaxCreator::UpdateParallax() {
    if (!PlayerStarted) return;
    // The row's objects are this object's children: the world-space step is turned into
    // this object's space once, and each object moves by it locally.
    const Vec3 step{-passingVelocity * Time::deltaTime, 0, 0};
    const Transform& self = transform();
    // Subtracting the transformed origin removes this object's own position and leaves rotation
    // and scale: under a scale of 2, a step of -1 becomes -0.5.
    const Vec3 local = self.InverseTransformPoint(step) - self.InverseTransformPoint({});
    for (const Ref<SceneObject>& r : parallaxes)
        if (SceneObject* o = r.Get()) {
            Transform& t = o->transform();
            if (t.parent() == &self)
                t.SetLocalPosition(t.localPosition() + local);
            else
                t.Translate(step);
        }
}

void ParallaxCreator::RecycleParallax() {
    for (size_t i = 0; i < parallaxes.size(); ++i) {
        SceneObject* o = parallaxes[i].Get();
        // With a spacing of 10 the limit is -20, and an object exactly there stays. One at -20.1
        // goes, and with five in the row its successor lands at 29.9.
        if (!o || o->transform().localPosition().x >= -2.f * displaceFactor) continue;
        parallaxes.erase(parallaxes.begin() + static_cast<std::ptrdiff_t>(i));
        // Goes back before the refill, so the pool can hand out this same object again.
        ReturnToPool(o, poolHolder.Get());
        CreateParallax();
        // The erase has shifted the indices, so the loop ends here, with at most one object
        // replaced per frame.
        return;
    }
}

void ParallaxCreator::UpdateFogColor(Color fogColor) {
    const Color c = Lerp(Tint, fogColor, fogFactor);
    if (renderers_.size() < parallaxes.size()) renderers_.resize(parallaxes.size());
    for (size_t i = 0; i < parallaxes.size(); ++i) {
        SceneObject* o = parallaxes[i].Get();
        if (!o) continue;
        auto& [owner, renderer] = renderers_[i];
        // Recycling moves objects to other indices, so a cached renderer counts only while the
        // handle matches.
        if (owner != o->handle() || !renderer.Get()) {
            owner = o->handle();
            renderer = o->GetComponent<SpriteRenderer>();
        }
        // Fog changes the colour only; the alpha stays that of Tint.
        if (SpriteRenderer* sr = renderer.Get()) sr->color = {c.r, c.g, c.b, Tint.a};
    }
}

}  // namespace vm
