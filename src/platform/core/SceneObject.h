/*
 * Defines the named, tagged node of the scene tree: it owns its components, embeds its Transform,
 * and offers typed lookups over itself and its subtree. The tree's links live in the Transform, so
 * searches below walk transform children and come back through gameObject(). Adding a component
 * passes ownership to Attach, while the flags near the end feed RefreshActive, which decides
 * whether the components are activated.
 */
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Component.h"
#include "Object.h"
#include "Transform.h"

namespace vm {

class Scene;

class SceneObject : public Object {
public:
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs OnEnable / OnDisable on the subtree's components whose state changes.
    void SetActive(bool on);
    bool destroyMarked() const { return destroyMarked_; }

    // Adds a component. On an active object its Awake and OnEnable run at once.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        // Set before Attach, which may activate the component at once. The concrete type T is
        // known here but not in Attach, which sees a plain Component.
        raw->skips_ = Component::DefaultHooksOf<T>();
        Attach(std::move(c));
        return raw;
    }
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* p = CastComponent<T>(c.get())) return p;
        return nullptr;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // A descendant by path ("Progress/Current") or null.
    SceneObject* Find(std::string_view path) const;
    // The first descendant with this name, depth first, or null.
    SceneObject* FindDeep(std::string_view name) const;

private:
    friend class Scene;
    friend class Transform;
    SceneObject(Scene* scene, std::string name);
    void Attach(std::unique_ptr<Component> c);
    void RefreshActive(bool parentActive);
    void DetachRoot();
    void AttachRoot();

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    // Holds this object's address, so the object must stay where it was built for as long as its
    // transform is used.
    Transform transform_{this};
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    // Starts false although activeSelf_ is true, so the first RefreshActive under an active parent
    // counts as a change and reaches the components.
    bool activeInHierarchy_ = false;
    bool suspended_ = false;  // being built from a template: hooks wait until it is done
    bool destroyMarked_ = false;
    bool dying_ = false;
    uint32_t sceneIndex_ = 0;
};

template <typename T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

template <typename T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    // Without includeInactive, an inactive object ends the search of its whole branch; its
    // children are not visited.
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* p = GetComponent<T>()) return p;
    for (Transform* child : transform_.children())
        if (auto* p = child->gameObject().GetComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
}

template <typename T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    // Matches are appended to out, which is not cleared, so one vector can gather several
    // subtrees; an object's own matches come before its children's.
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (auto* p = CastComponent<T>(c.get())) out.push_back(p);
    for (Transform* child : transform_.children())
        child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
}

}  // namespace vm
