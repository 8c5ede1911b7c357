/*
 * Works out whether a scene object is effectively active and tells the scene about its components.
 * SetActive, and a reparent in Transform, feed the parent's state into RefreshActive, which hands
 * the components to Scene::Activate or Deactivate on a change and then recurses into the children.
 * Attach registers a new component and activates it if the object is already active.
 */
#include "SceneObject.h"

#include <algorithm>

#include "Scene.h"

namespace vm {

SceneObject::SceneObject(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    Transform* p = transform_.parent_;
    RefreshActive(p ? p->owner_->activeInHierarchy_ : true);
}

void SceneObject::RefreshActive(bool parentActive) {
    // An object switched on under an inactive parent still gives false here, so the early return
    // leaves its components and children alone.
    const bool now = activeSelf_ && !suspended_ && !dying_ && parentActive;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Hooks may add components or children, or flip this object again: index loops, and
    // stop as soon as the state we are spreading is no longer true.
    for (size_t i = 0; i < components_.size(); ++i) {
        if (activeInHierarchy_ != now) return;
        Component* c = components_[i].get();
        if (now)
            scene_->Activate(c);
        else
            scene_->Deactivate(c);
    }
    auto& kids = transform_.children_;
    for (size_t i = 0; i < kids.size(); ++i) {
        if (activeInHierarchy_ != now) return;
        kids[i]->owner_->RefreshActive(now);
    }
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    components_.push_back(std::move(c));
    // Registration comes first, so the scene has been told of the component before Activate
    // handles it.
    scene_->Register(raw);
    if (activeInHierarchy_) scene_->Activate(raw);
}

void SceneObject::DetachRoot() { std::erase(scene_->roots_, this); }
void SceneObject::AttachRoot() { scene_->roots_.push_back(this); }

SceneObject* SceneObject::Find(std::string_view path) const {
    Transform* t = transform_.Find(path);
    return t ? &t->gameObject() : nullptr;
}

SceneObject* SceneObject::FindDeep(std::string_view name) const {
    Transform* t = transform_.FindDeep(name);
    return t ? &t->gameObject() : nullptr;
}

}  // namespace vm
