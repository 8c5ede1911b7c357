/*
 * Parses a JSON tuning file into a tree and hands out its fields as checked numbers, strings,
 * colours, gradients and curves. A constructor does the parsing; the getters then only read, each
 * reaching its field through Get, which proves the enclosing object and the key before type and
 * range are tested. The caller's path serves messages alone. A failed check ends in Fail, which
 * throws, so the code after a check may rely on it.
 */
#include "Assets.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vm {

std::string AssetDir() {
    // An empty VELMORA_ASSETS counts as unset; otherwise the folder would be "" and files would be
    // sought at the file system root.
    if (const char* env = std::getenv("VELMORA_ASSETS"); env && *env) return env;
    return VELMORA_ASSET_DIR;
}

namespace {
// How messages name a file: by the folder it was read from when that is not the shipped one.
std::string Label(const std::string& name) {
    // Must use the same test as AssetDir, or messages would name a folder the file was not read
    // from.
    if (const char* env = std::getenv("VELMORA_ASSETS"); env && *env)
        return std::string(env) + "/" + name;
    return "assets/" + name;
}

// No tuning value needs more; larger ones are typing slips that would overflow later.
constexpr double kMaxMagnitude = 1e6;
const char* kRangeRule = "must be between -1000000 and 1000000";

// Expects a number. The unsigned case comes first because the library also reports unsigned values
// as integers, and reading 18446744073709551615 as int64_t would give -1, which passes.
bool InRange(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t(kMaxMagnitude);
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        return i >= -int64_t(kMaxMagnitude) && i <= int64_t(kMaxMagnitude);
    }
    const double d = v.get<double>();
    return std::isfinite(d) && std::fabs(d) <= kMaxMagnitude;
}
}  // namespace

AssetFile::AssetFile(std::string name) : name_(std::move(name)) {
    std::ifstream f(AssetDir() + "/" + name_, std::ios::binary);
    if (!f) throw AssetError(Label(name_) + ": cannot be opened");
    std::stringstream ss;
    ss << f.rdbuf();
    try {
        root_ = nlohmann::json::parse(ss.str());
    } catch (const nlohmann::json::parse_error& e) {
        // Rethrown as AssetError so that loaders meet one exception type, with the parser's own
        // text kept.
        throw AssetError(Label(name_) + ": not valid JSON (" + e.what() + ")");
    }
}

AssetFile::AssetFile(std::string name, const std::string& text) : name_(std::move(name)) {
    try {
        root_ = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw AssetError(Label(name_) + ": not valid JSON (" + e.what() + ")");
    }
}

void AssetFile::Fail(const std::string& path, const std::string& field,
                     const std::string& rule) const {
    // An empty path means the field sits at the root. Path "rows[2]" with field "speed" gives
    // "rows[2].speed".
    std::string where = path.empty() ? field : path + "." + field;
    throw AssetError(Label(name_) + ": " + where + ": " + rule);
}

// Returns a reference into the caller's JSON tree, so it must not outlive that tree. A key holding
// null counts as present and is left to the caller's type check.
const nlohmann::json& AssetFile::Get(const nlohmann::json& obj, const std::string& path,
                                     const char* field) const {
    if (!obj.is_object()) Fail(path, field, "the enclosing value must be an object");
    auto it = obj.find(field);
    if (it == obj.end()) Fail(path, field, "is missing");
    return *it;
}

float AssetFile::Float(const nlohmann::json& obj, const std::string& path,
                       const char* field) const {
    const auto& v = Get(obj, path, field);
    // The type test goes first: InRange reads the value as a number, and the library would throw
    // its own exception for a string.
    if (!v.is_number()) Fail(path, field, "must be a number");
    if (!InRange(v)) Fail(path, field, kRangeRule);
    return v.get<float>();
}

float AssetFile::FloatAtLeast(const nlohmann::json& obj, const std::string& path,
                              const char* field, float min) const {
    float v = Float(obj, path, field);
    if (!(v >= min)) Fail(path, field, "must be at least " + std::to_string(min));
    return v;
}

float AssetFile::FloatAbove(const nlohmann::json& obj, const std::string& path,
                            const char* field, float min) const {
    float v = Float(obj, path, field);
    // The bound itself is refused, unlike in FloatAtLeast. The comparison comes after narrowing,
    // so 1e-50 has become 0 and fails a min of 0.
    if (!(v > min)) Fail(path, field, "must be greater than " + std::to_string(min));
    return v;
}

int AssetFile::Int(const nlohmann::json& obj, const std::string& path, const char* field) const {
    const auto& v = Get(obj, path, field);
    // A number written as 3.0 is parsed as floating point and refused here.
    if (!v.is_number_integer()) Fail(path, field, "must be an integer");
    if (!InRange(v)) Fail(path, field, kRangeRule);
    // The range check has already limited the value to a million either way, so narrowing to int
    // loses nothing.
    return static_cast<int>(v.get<int64_t>());
}

int AssetFile::IntAtLeast(const nlohmann::json& obj, const std::string& path, const char* field,
                          int min) const {
    int v = Int(obj, path, field);
    if (v < min) Fail(path, field, "must be at least " + std::to_string(min));
    return v;
}

bool AssetFile::Bool(const nlohmann::json& obj, const std::string& path, const char* field) const {
    const auto& v = Get(obj, path, field);
    if (!v.is_boolean()) Fail(path, field, "must be true or false");
    return v.get<bool>();
}

std::string AssetFile::String(const nlohmann::json& obj, const std::string& path,
                              const char* field) const {
    const auto& v = Get(obj, path, field);
    if (!v.is_string()) Fail(path, field, "must be a string");
    return v.get<std::string>();
}

// Checks the list and its length only; the entries are left to the caller.
const nlohmann::json& AssetFile::Array(const nlohmann::json& obj, const std::string& path,
                                       const char* field, size_t minSize) const {
    const auto& v = Get(obj, path, field);
    if (!v.is_array()) Fail(path, field, "must be a list");
    if (v.size() < minSize)
        Fail(path, field, "must have at least " + std::to_string(minSize) + " entries");
    return v;
}

const nlohmann::json& AssetFile::Object(const nlohmann::json& obj, const std::string& path,
                                        const char* field) const {
    const auto& v = Get(obj, path, field);
    if (!v.is_object()) Fail(path, field, "must be an object");
    return v;
}

// Leaves out untouched when it returns false. "#ff8000" is read as 0xff8000, becomes 0xff8000ff,
// and yields red 1, green 128/255, blue 0, alpha 1.
static bool ParseHex(const std::string& s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    unsigned long v = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<unsigned long>(d);
    }
    // Six digits carry no alpha, so an opaque byte is appended to give both forms the same RGBA
    // layout.
    if (s.size() == 7) v = (v << 8) | 0xff;
    out = {((v >> 24) & 0xff) / 255.f, ((v >> 16) & 0xff) / 255.f, ((v >> 8) & 0xff) / 255.f,
           (v & 0xff) / 255.f};
    return true;
}

Color AssetFile::ColorOf(const nlohmann::json& obj, const std::string& path,
                         const char* field) const {
    const auto& v = Get(obj, path, field);
    Color c;
    // A string that does not parse falls past the list case to the final Fail, which names the
    // accepted forms.
    if (v.is_string() && ParseHex(v.get<std::string>(), c)) return c;
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // Alpha starts at 1, so a three-entry list is opaque.
        float ch[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) Fail(path, field, "colour channels must be numbers");
            // Tested before narrowing, since a double too large for float has no defined
            // conversion; the message gives the tighter rule that follows.
            if (!InRange(v[i])) Fail(path, field, "colour channels must be in 0..1");
            ch[i] = v[i].get<float>();
            if (ch[i] < 0 || ch[i] > 1) Fail(path, field, "colour channels must be in 0..1");
        }
        return {ch[0], ch[1], ch[2], ch[3]};
    }
    Fail(path, field, "must be a colour: \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
}

Vec2 AssetFile::Vec2Of(const nlohmann::json& obj, const std::string& path,
                       const char* field) const {
    const auto& v = Get(obj, path, field);
    // The size test must stay ahead of the indexing, because reading past the end of a const JSON
    // array is undefined.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        Fail(path, field, "must be [x, y]");
    if (!InRange(v[0]) || !InRange(v[1])) Fail(path, field, kRangeRule);
    return {v[0].get<float>(), v[1].get<float>()};
}

Gradient AssetFile::GradientOf(const nlohmann::json& obj, const std::string& path,
                               const char* field) const {
    const auto& g = Object(obj, path, field);
    // Extends the path so that a bad entry is named exactly, as in "trail.glow.colors[1].t".
    std::string sub = path.empty() ? field : path + "." + field;
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
    const auto& cs = Array(g, sub, "colors", 1);
    for (size_t i = 0; i < cs.size(); ++i) {
        std::string p = sub + ".colors[" + std::to_string(i) + "]";
        float t = Float(cs[i], p, "t");
        if (t < 0 || t > 1) Fail(p, "t", "must be in 0..1");
        colors.push_back({ColorOf(cs[i], p, "c"), t});
    }
    // Leaving alphas out is allowed, but a list that is present must have an entry.
    if (g.contains("alphas")) {
        const auto& as = Array(g, sub, "alphas", 1);
        for (size_t i = 0; i < as.size(); ++i) {
            std::string p = sub + ".alphas[" + std::to_string(i) + "]";
            float t = Float(as[i], p, "t");
            if (t < 0 || t > 1) Fail(p, "t", "must be in 0..1");
            alphas.push_back({Float(as[i], p, "a"), t});
        }
    } else {
        // One key of alpha 1 at time 0 stands in for the absent list.
        alphas.push_back({1.f, 0.f});
    }
    return Gradient(std::move(colors), std::move(alphas));
}

// Needs at least one key, kept in file order. Times are held to the general number range, not to
// 0..1 as in GradientOf.
Curve AssetFile::CurveOf(const nlohmann::json& obj, const std::string& path,
                         const char* field) const {
    const auto& ks = Array(obj, path, field, 1);
    std::string sub = path.empty() ? field : path + "." + field;
    std::vector<CurveKey> keys;
    for (size_t i = 0; i < ks.size(); ++i) {
        std::string p = sub + "[" + std::to_string(i) + "]";
        CurveKey k;
        k.time = Float(ks[i], p, "t");
        k.value = Float(ks[i], p, "v");
        // Tangents are optional one by one; an absent one is 0, which makes the curve flat on that
        // side of the key.
        k.inTangent = ks[i].contains("in") ? Float(ks[i], p, "in") : 0.f;
        k.outTangent = ks[i].contains("out") ? Float(ks[i], p, "out") : 0.f;
        keys.push_back(k);
    }
    return Curve(std::move(keys));
}

}  // namespace vm
