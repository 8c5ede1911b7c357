#pragma once
// A curve of keys with in and out tangents, evaluated by cubic Hermite interpolation
// between neighbouring keys and held constant beyond the first and last keys.
#include <vector>

namespace vm {

struct CurveKey {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys);
    static Curve Linear(float t0, float v0, float t1, float v1);
    static Curve Constant(float v) { return Curve({{0, v, 0, 0}}); }
    float Evaluate(float t) const;
    const std::vector<CurveKey>& keys() const { return keys_; }

private:
    std::vector<CurveKey> keys_;
};

}  // namespace vm
