#pragma once
// A recipe for an object subtree: `build` adds the components and children and sets their
// fields. Instantiate runs it with the hooks held back, so Awake sees a configured object.
#include <functional>
#include <string>

namespace vm {

class SceneObject;

struct Template {
    std::string name;
    std::function<void(SceneObject&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

}  // namespace vm
