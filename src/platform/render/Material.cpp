#include "Material.h"

namespace vm {

// Unset parameters read as the shader would see them: zero, except "_Color", which is the
// material's main colour.
Color Material::GetColor(const std::string& name) const {
    auto it = colors_.find(name);
    if (it != colors_.end()) return it->second;
    if (name == "_Color") return color;
    return Color::Clear();
}

Vec4 Material::GetVector(const std::string& name) const {
    auto it = vectors_.find(name);
    return it != vectors_.end() ? it->second : Vec4{};
}

float Material::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it != floats_.end() ? it->second : 0.f;
}

}  // namespace vm
