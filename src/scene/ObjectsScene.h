#pragma once
// The hazard and pickup side of the scene: the templates that BuildObjects registers in
// ctx.templates ("aura", "asteroid", "shield", "missileBase", "missile", "missileDisabler",
// "meteor", "indicator") and the rocket's three trigger zones, tuned by assets/objects.json.
#include <string>
#include <vector>

#include "Assets.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"
#include "run/RocketData.h"

namespace vm {

struct TrailLook {
    float time = 0.5f, width = 0.5f;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 0};
};

// Everything assets/objects.json sets.
struct ObjectsTuning {
    struct {
        float factor = 1.5f, rotationRate = 2.f;
        Vec2 size{3, 1}, collider{2.6f, 0.7f};
        Color color{1, 1, 1, 1}, glowColor;
        float glowSize = 2.4f;
        TrailLook trail;
    } missile;
    struct {
        Vec2 size{220, 220};
        Color color{1, 0, 0, 1};
    } indicator;
    struct {
        float scale = 2, radius = 0.55f;
        Color color, glowColor;
        float glowSize = 2.6f;
        TrailLook trail;
    } meteor;
    struct {
        float radius = 0.45f, mass = 1, linearDamping = 0.05f;
        std::vector<Color> colors{Color{0.6f, 0.55f, 0.5f, 1}};
        Color haloColor;
        float haloSize = 1.5f;
    } asteroid;
    struct {
        float radius = 0.8f, size = 1.4f;
        Color color, ringColor, glowColor;
        float glowSize = 3;
    } aura;
    struct {
        float radius = 1.6f, size = 3.2f;
        Color color, glowColor;
        float glowSize = 5.5f;
    } shield;
    struct {
        Vec2 size{4, 2};
        Color color, lampColor;
        Vec2 zone{8, 140};
    } missileBase;
    struct {
        Vec2 zone{3, 90};
        Color baseColor, beamColor;
        float beamWidth = 2.2f, beamHeight = 70;
    } missileDisabler;
    struct {
        float shieldRadius = 1.6f, pickupRadius = 2.4f, collectorRadius = 9;
    } rocketZones;
};

// Reads and checks the tuning; throws AssetError naming the file, the field and the rule.
ObjectsTuning LoadObjectsTuning(const AssetFile& file);
// The tuning in use: the one BuildObjects loaded, or assets/objects.json read on first use.
const ObjectsTuning& CurrentObjectsTuning();

// Adds the rocket's trigger zones as children of `rocket`: the shield zone (ShieldScript),
// the pickup zone (AuraScript) and the collector zone (AuraCollector, the largest). Each
// relay finds the rocket's PlayerMovement on its own object or a parent. `data` is the
// rocket's description; the zones are sized for any rocket.
void BuildRocketZones(SceneObject& rocket, const RocketData& data);

}  // namespace vm
