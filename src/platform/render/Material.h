#pragma once
// A shader with named parameters. Shaders live in assets/shaders as NAME.vert / NAME.frag
// (GLSL ES 3.00). Parameters are set by name; the renderer binds the ones the shader
// declares as uniforms. "_Color" is the main colour, "_MainTex" the main texture.
#include <map>
#include <memory>
#include <string>

#include "../math/Color.h"
#include "../math/Vec.h"
#include "Texture.h"

namespace vm {

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

class Material {
  public:
    explicit Material(std::string shader = "sprite") : shader_(std::move(shader)) {}
    // A new material that adds its light onto what is behind (glows, flashes, sparks).
    static std::shared_ptr<Material> Additive(std::string shader = "sprite") {
        auto m = std::make_shared<Material>(std::move(shader));
        m->additive = true;
        return m;
    }
    const std::string& shader() const { return shader_; }

    void SetColor(const std::string& name, Color c) { colors_[name] = c; }
    Color GetColor(const std::string& name) const;
    void SetVector(const std::string& name, Vec4 v) { vectors_[name] = v; }
    Vec4 GetVector(const std::string& name) const;
    void SetFloat(const std::string& name, float f) { floats_[name] = f; }
    float GetFloat(const std::string& name) const;
    bool HasFloat(const std::string& name) const { return floats_.count(name) != 0; }

    std::shared_ptr<Texture> mainTexture;
    Vec2 mainTextureOffset{0, 0};
    Vec2 mainTextureScale{1, 1};
    Color color{1, 1, 1, 1};  // same as "_Color"
    bool additive = false;    // blend mode: additive or alpha
    bool opaque = false;      // no blending at all (covers what is behind; cheapest fill)

    const std::map<std::string, Color>& colors() const { return colors_; }
    const std::map<std::string, Vec4>& vectors() const { return vectors_; }
    const std::map<std::string, float>& floats() const { return floats_; }

  private:
    std::string shader_;
    // The render system's program for shader_, in the context of that generation.
    friend class RenderSystem;
    mutable void* program_ = nullptr;
    mutable uint32_t programGeneration_ = 0;
    std::map<std::string, Color> colors_;
    std::map<std::string, Vec4> vectors_;
    std::map<std::string, float> floats_;
};

}  // namespace vm
