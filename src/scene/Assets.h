#pragma once
// Loading the tuning data in assets/. Every asset is checked on load: a bad asset stops
// start-up with a message that names the file, the field and the rule it breaks.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "platform/math/Color.h"
#include "platform/math/Curve.h"
#include "platform/math/Gradient.h"
#include "platform/math/Vec.h"

namespace vm {

// Thrown only inside the scene layer while loading; main turns it into a message and a
// non-zero exit before anything runs.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AssetFile {
public:
    // Reads assets/NAME (the folder is VELMORA_ASSET_DIR, or $VELMORA_ASSETS when set).
    explicit AssetFile(std::string name);
    // Parses text as if it were the file `name` (tests).
    AssetFile(std::string name, const std::string& text);
    const nlohmann::json& root() const { return root_; }
    const std::string& name() const { return name_; }

    // A field of `obj` at `path` (for messages, like "rows[2]"), with the rule checks.
    float Float(const nlohmann::json& obj, const std::string& path, const char* field) const;
    float FloatAtLeast(const nlohmann::json& obj, const std::string& path, const char* field,
                       float min) const;
    float FloatAbove(const nlohmann::json& obj, const std::string& path, const char* field,
                     float min) const;
    int Int(const nlohmann::json& obj, const std::string& path, const char* field) const;
    int IntAtLeast(const nlohmann::json& obj, const std::string& path, const char* field,
                   int min) const;
    bool Bool(const nlohmann::json& obj, const std::string& path, const char* field) const;
    std::string String(const nlohmann::json& obj, const std::string& path,
                       const char* field) const;
    const nlohmann::json& Array(const nlohmann::json& obj, const std::string& path,
                                const char* field, size_t minSize = 0) const;
    const nlohmann::json& Object(const nlohmann::json& obj, const std::string& path,
                                 const char* field) const;
    // "#rrggbb" / "#rrggbbaa" or [r, g, b, a] in 0..1.
    Color ColorOf(const nlohmann::json& obj, const std::string& path, const char* field) const;
    Vec2 Vec2Of(const nlohmann::json& obj, const std::string& path, const char* field) const;
    // {"colors": [{"t":0,"c":"#.."}...], "alphas": [{"t":0,"a":1}...]}
    Gradient GradientOf(const nlohmann::json& obj, const std::string& path,
                        const char* field) const;
    // [{"t":0,"v":0,"in":0,"out":0}, ...]
    Curve CurveOf(const nlohmann::json& obj, const std::string& path, const char* field) const;

    // Throws AssetError "assets/NAME: PATH.FIELD: RULE".
    [[noreturn]] void Fail(const std::string& path, const std::string& field,
                           const std::string& rule) const;

private:
    const nlohmann::json& Get(const nlohmann::json& obj, const std::string& path,
                              const char* field) const;
    std::string name_;
    nlohmann::json root_;
};

std::string AssetDir();

}  // namespace vm
