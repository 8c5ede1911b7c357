// Templates of the hazards and pickups, and the rocket's trigger zones, tuned by
// assets/objects.json.
#include "ObjectsScene.h"

#include <cmath>
#include <memory>
#include <optional>

#include "Builders.h"
#include "cave/ObjectPooler.h"
#include "objects/AuraCollector.h"
#include "objects/AuraMovement.h"
#include "objects/AuraScript.h"
#include "objects/IndicatorScript.h"
#include "objects/LockRotation.h"
#include "objects/MeteorScript.h"
#include "objects/MissileBaseScript.h"
#include "objects/MissileScript.h"
#include "objects/ObstacleMovementScript.h"
#include "objects/ShieldScript.h"
#include "objects/TrailResizer.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/ProceduralArt.h"
#include "platform/render/Renderers.h"
#include "platform/ui/UI.h"

namespace vm {

namespace {

// Turns the tuning file into templates: named functions that fit out a given scene object with
// body, collider, sprites and scripts. BuildObjects loads the tuning into the static optional
// returned here, then registers one template per kind. A template copies its own section of the
// tuning, so it can run later without reading this shared state. BuildRocketZones reads the same
// optional through CurrentObjectsTuning, which loads the file itself if nothing has done so yet.
// Values are checked while loading, so a bad file throws before anything is stored or registered.
std::optional<ObjectsTuning>& Loaded() {
    static std::optional<ObjectsTuning> tuning;
    return tuning;
}

// Extends the path with ".trail" before reading, so an error in a missile's trail is reported
// under "missile.trail" and not under the meteor's section, which has the same field names.
TrailLook ReadTrail(const AssetFile& f, const nlohmann::json& obj, const std::string& path) {
    const auto& t = f.Object(obj, path, "trail");
    const std::string p = path + ".trail";
    TrailLook out;
    out.time = f.FloatAbove(t, p, "time", 0);
    out.width = f.FloatAbove(t, p, "width", 0);
    out.startColor = f.ColorOf(t, p, "startColor");
    out.endColor = f.ColorOf(t, p, "endColor");
    return out;
}

// The tests are written as !(v > 0) rather than v <= 0 so that a NaN, for which every comparison
// is false, is refused as well. A size of (3, 0) fails on its second component.
Vec2 PositiveVec2(const AssetFile& f, const nlohmann::json& obj, const std::string& path,
                  const char* field) {
    const Vec2 v = f.Vec2Of(obj, path, field);
    if (!(v.x > 0) || !(v.y > 0)) f.Fail(path, field, "both components must be above 0");
    return v;
}

// Returns the renderer so that callers can adjust what the parameters don't cover: ambient light,
// material or pivot. Within the shared "Default" layer the order alone decides what covers what,
// so the numbers passed by the templates must be kept consistent with one another.
SpriteRenderer* AddSprite(SceneObject& obj, const char* art, Vec2 size, Color color,
                          int order = 0) {
    auto* sr = obj.AddComponent<SpriteRenderer>();
    sr->sprite = ProceduralArt::MakeSprite(art, size.y);
    sr->size = size;
    sr->color = color;
    sr->sortingLayerName = "Default";
    sr->sortingOrder = order;
    return sr;
}

// The child is created in the parent's own scene and its position is relative to the parent, so it
// follows wherever the parent is placed. The scene holds the object; the reference returned is for
// fitting it out further.
SceneObject& Child(SceneObject& parent, const char* name, Vec3 localPosition = {}) {
    SceneObject* c = parent.scene().CreateObject(name, &parent);
    c->transform().SetLocalPosition(localPosition);
    return *c;
}

// Pickups, bases and disablers are placed by writing their transform; a kinematic body
// carries their triggers along and meets the rocket's dynamic body.
void AddKinematicBody(SceneObject& obj) {
    auto* rb = obj.AddComponent<Rigidbody2D>();
    rb->bodyType = BodyType::Kinematic;
    rb->gravityScale = 0;
}

// Moving hazards must meet the static cave walls, so their bodies are dynamic; the game
// writes their pose directly, so the body never turns on its own.
Rigidbody2D* AddDynamicBody(SceneObject& obj, float mass) {
    auto* rb = obj.AddComponent<Rigidbody2D>();
    rb->bodyType = BodyType::Dynamic;
    rb->gravityScale = 0;
    rb->mass = mass;
    rb->fixedRotation = true;
    return rb;
}

// The resizer goes on the same object as the renderer. MeteorTemplate fetches that renderer again
// after this call to switch it off, so the component has to exist by the time this returns.
void AddTrail(SceneObject& obj, const TrailLook& look, int order) {
    auto* trail = obj.AddComponent<TrailRenderer>();
    trail->time = look.time;
    trail->width = look.width;
    trail->startColor = look.startColor;
    trail->endColor = look.endColor;
    trail->minVertexDistance = 0.25f;
    trail->sortingLayerName = "Default";
    trail->sortingOrder = order;
    obj.AddComponent<TrailResizer>();
}

// The lambda captures the missile section by value. A reference would be left pointing at tuning
// that a later BuildObjects overwrites, and missiles may be made long after this function has
// returned.
Template MissileTemplate(const ObjectsTuning& t) {
    return Template{"missile", [m = t.missile](SceneObject& root) {
                        // Pilot picks missiles out of the cave's list by this tag and forecasts
                        // their flight from MissileScript, so the two belong together.
                        root.SetTag("Missile");
                        auto* script = root.AddComponent<MissileScript>();
                        script->factor = m.factor;
                        script->rotationRate = m.rotationRate;
                        AddDynamicBody(root, 1.f);
                        auto* box = root.AddComponent<BoxCollider2D>();
                        box->size = m.collider;
                        // The missile points along its local +x, so glow and trail sit at negative
                        // x, toward the tail. With a length of 3 the glow is at -1.35 and the
                        // trail starts at -1.5, right at the rear edge. Orders 3, 4 and 6 stack
                        // trail, glow and body from back to front.
                        AddSprite(Child(root, "Glow", {-m.size.x * 0.45f, 0, 0}), "glow",
                                  {m.glowSize, m.glowSize}, m.glowColor, 4)
                            ->receivesAmbient = false;
                        AddSprite(root, "missile", m.size, m.color, 6);
                        AddTrail(Child(root, "Trail", {-m.size.x * 0.5f, 0, 0}), m.trail, 3);
                    }};
}

// Builds a dynamic body with a glow and a trail, like the missile, but with the whole object
// scaled.
Template MeteorTemplate(const ObjectsTuning& t) {
    return Template{
        "meteor", [m = t.meteor](SceneObject& root) {
            root.SetTag("Meteor");
            // The scale also applies to the children, so the sizes below are in local units: at
            // scale 2 the 1.2 wide rock is drawn 2.4 wide. Pilot takes half of this scale as the
            // meteor's radius when it judges how much room to leave.
            root.transform().SetLocalScale({m.scale, m.scale, 1});
            root.AddComponent<MeteorScript>();
            AddDynamicBody(root, 1.f);
            auto* circle = root.AddComponent<CircleCollider2D>();
            circle->radius = m.radius;
            SceneObject& glow = Child(root, "Glow");
            AddSprite(glow, "glow", {m.glowSize, m.glowSize}, m.glowColor, 4)->receivesAmbient =
                false;
            // The glow is a child of the turning root; the lock keeps it from turning along.
            glow.AddComponent<LockRotation>();
            AddSprite(root, "rock", {1.2f, 1.2f}, m.color, 6);
            SceneObject& trail = Child(root, "Trail");
            AddTrail(trail, m.trail, 3);
            // A meteor starts its trail itself, once it flies.
            trail.GetComponent<TrailRenderer>()->emitting = false;
        }};
}

// Rocks are the one kind here whose mass and damping come from the tuning, as they are left to
// drift and collide. The rock sprite is one unit wide, so the object's scale is its width in the
// world.
Template AsteroidTemplate(const ObjectsTuning& t) {
    return Template{"asteroid", [a = t.asteroid](SceneObject& root) {
                        // Pilot recognises rocks by "Obstacle" and follows the velocity of their
                        // Rigidbody2D, so it needs both on the root.
                        root.SetTag("Obstacle");
                        root.AddComponent<ObstacleMovementScript>();
                        auto* rb = AddDynamicBody(root, a.mass);
                        rb->linearDamping = a.linearDamping;
                        auto* circle = root.AddComponent<CircleCollider2D>();
                        circle->radius = a.radius;
                        // A faint warning halo that stays lit from the same side as the rock
                        // spins under it.
                        SceneObject& halo = Child(root, "Halo");
                        AddSprite(halo, "glow", {a.haloSize, a.haloSize}, a.haloColor, 1);
                        halo.AddComponent<LockRotation>();
                        // The object's index picks the tint, which varies the rocks without a
                        // random draw: with 3 colours, index 7 gets colours[1]. The list must not
                        // be empty, since the remainder by zero is undefined.
                        const Color tint = a.colors[size_t(root.handle().index) % a.colors.size()];
                        AddSprite(root, "rock", {1, 1}, tint, 2);
                    }};
}

// An aura is a trigger on a kinematic body, so it reports the rocket's touch without pushing it.
Template AuraTemplate(const ObjectsTuning& t) {
    return Template{
        "aura", [a = t.aura](SceneObject& root) {
            root.SetTag("Aura");
            root.AddComponent<ObjectPooler>();
            root.AddComponent<AuraMovement>();
            AddKinematicBody(root);
            auto* circle = root.AddComponent<CircleCollider2D>();
            circle->radius = a.radius;
            circle->isTrigger = true;
            // Auras give off their own light: the night's ambient must not dull them.
            for (SpriteRenderer* r :
                 {AddSprite(Child(root, "Glow"), "glow", {a.glowSize, a.glowSize}, a.glowColor, 0),
                  AddSprite(root, "softCircle", {a.size * 0.7f, a.size * 0.7f}, a.color, 1),
                  AddSprite(Child(root, "Ring"), "ring", {a.size, a.size}, a.ringColor, 2)})
                r->receivesAmbient = false;
        }};
}

// Built like the aura, with an emblem on top. The braced list below is evaluated left to right, so
// the three sprites exist before the loop takes them out of the ambient light.
Template ShieldTemplate(const ObjectsTuning& t) {
    return Template{
        "shield", [s = t.shield](SceneObject& root) {
            // Pilot looks for this tag to be drawn toward a shield pickup; without it the shield
            // would be passed over as neither rock nor pickup.
            root.SetTag("Shield");
            root.AddComponent<ObjectPooler>();
            AddKinematicBody(root);
            auto* circle = root.AddComponent<CircleCollider2D>();
            circle->radius = s.radius;
            circle->isTrigger = true;
            for (SpriteRenderer* r :
                 {AddSprite(Child(root, "Glow"), "glow", {s.glowSize, s.glowSize}, s.glowColor, 0),
                  AddSprite(root, "bubble", {s.size, s.size}, s.color, 2),
                  AddSprite(Child(root, "Emblem"), "shieldIcon", {s.size * 0.58f, s.size * 0.58f},
                            Color::White(), 3)})
                r->receivesAmbient = false;
        }};
}

// The root carries only the pooler and the body. The look and the trigger zone are children, so
// each can have its own offset from the ground point where the root is placed.
Template MissileBaseTemplate(const ObjectsTuning& t) {
    return Template{"missileBase", [b = t.missileBase](SceneObject& root) {
                        root.AddComponent<ObjectPooler>();
                        AddKinematicBody(root);
                        // Sunk a little, so the skirt sits in the ground between the
                        // cave's points instead of over a gap.
                        const float sink = b.size.y * 0.1f;
                        // For a base 2 high, sink is 0.2, which puts the lamp at 1.4 and the
                        // centre of the dome at 0.8. Order 0 keeps the lamp's glow behind the
                        // dome.
                        auto* lamp =
                            AddSprite(Child(root, "Lamp", {0, b.size.y * 0.8f - sink, 0}), "glow",
                                      {b.size.y * 1.6f, b.size.y * 1.6f}, b.lampColor, 0);
                        lamp->receivesAmbient = false;
                        AddSprite(Child(root, "Dome", {0, b.size.y * 0.5f - sink, 0}),
                                  "missileBase", b.size, b.color, 1);
                        // The zone reaches from the ground through any cave's height, so
                        // the rocket cannot fly over it.
                        SceneObject& zone = Child(root, "Zone");
                        zone.AddComponent<MissileBaseScript>();
                        auto* box = zone.AddComponent<BoxCollider2D>();
                        box->size = b.zone;
                        // A box is centred on its offset, so half the height lifts its lower edge
                        // to the root: a zone 140 high reaches from 0 to 140 instead of from -70
                        // to 70.
                        box->offset = {0, b.zone.y * 0.5f};
                        box->isTrigger = true;
                    }};
}

// One additive material shared by the machines' glows.
std::shared_ptr<Material> SharedAdditive() {
    // Created on the first call and then shared by all disablers, so a change made to this
    // material through one glow would show on the others too.
    static const auto m = Material::Additive();
    return m;
}

// The disabler at work: its core and column of light breathe, brighter and dimmer about
// once a second, from the game time (a paused game holds still).
class DisablerPulse : public Component {
  public:
    struct Part {
        // A Ref rather than a plain pointer, so LateUpdate can skip a renderer that is gone.
        Ref<SpriteRenderer> renderer;
        // The colour at full strength. The pulse is computed from this and not from the renderer's
        // current colour, or the dimming would add up from frame to frame.
        Color color;
        float depth;  // how much of the alpha the pulse takes away at its lowest
    };
    std::vector<Part> parts;

    void LateUpdate() override {
        // Maps the sine from -1..1 to 0..1. At 1 a part has its full alpha; at 0 it keeps 1 -
        // depth of it, so an alpha of 0.3 with depth 0.5 swings between 0.3 and 0.15. One cycle
        // takes 2 pi / 7.5, about 0.84 seconds.
        const float wave = 0.5f + 0.5f * std::sin(static_cast<float>(Time::time) * 7.5f);
        for (const Part& p : parts)
            if (SpriteRenderer* r = p.renderer.Get())
                r->color = p.color.WithAlpha(p.color.a * (1.f - p.depth * (1.f - wave)));
    }
};

// A machine, not a shape: a pylon with a bright cyan core that sends a column of light up
// through the cave and rings of light out around it. The column and rings are painted in
// a saturated cyan so they read on a pale sky; added glows light them up in the dark.
Template MissileDisablerTemplate(const ObjectsTuning& t) {
    return Template{
        "missileDisabler", [d = t.missileDisabler](SceneObject& root) {
            root.SetTag("MissileDisabler");
            root.AddComponent<ObjectPooler>();
            AddKinematicBody(root);
            // The trigger stands on the root and reaches upward from it, its offset being half its
            // height.
            auto* box = root.AddComponent<BoxCollider2D>();
            box->size = d.zone;
            box->offset = {0, d.zone.y * 0.5f};
            box->isTrigger = true;
            constexpr float kSize = 3.4f, kSink = 0.25f;
            // The shared origin of beam, halo, shine and rings: -0.25 + 3.4 * 0.56 = 1.654 above
            // the root. It is derived from the same size and sink as the emitter sprite, so
            // changing either constant moves the lights along with the machine.
            const Vec3 core{0, -kSink + kSize * 0.56f, 0};
            // The beam's hue made opaque, so that each glow can set an alpha of its own. Only the
            // beam itself keeps the alpha from the tuning.
            const Color glow = d.beamColor.WithAlpha(1.f);

            auto* beamGlow =
                AddSprite(Child(root, "BeamGlow", core), "beam", {d.beamWidth * 2.2f, d.beamHeight},
                          glow.WithAlpha(0.3f), -1);
            // The pivot at the bottom centre makes the column start at the core and rise from
            // there. Pivoted at its middle, a beam 70 high would reach 35 below the core.
            beamGlow->sprite.pivot = {0.5f, 0.f};
            beamGlow->material = SharedAdditive();
            auto* beam = AddSprite(Child(root, "Beam", core), "beam", {d.beamWidth, d.beamHeight},
                                   d.beamColor, 0);
            beam->sprite.pivot = {0.5f, 0.f};
            auto* halo = AddSprite(Child(root, "Halo", core), "glow", {kSize * 1.9f, kSize * 1.9f},
                                   glow.WithAlpha(0.55f), 0);
            auto* shine = AddSprite(Child(root, "Shine", core), "glow",
                                    {kSize * 1.5f, kSize * 1.5f}, glow.WithAlpha(0.7f), 2);
            shine->material = SharedAdditive();
            // The emitter added further down is left out on purpose: it is the machine's body, and
            // the ambient light should still shade it.
            for (SpriteRenderer* r : {beamGlow, beam, halo, shine}) r->receivesAmbient = false;

            auto* rings = Child(root, "Pings", core).AddComponent<ParticleSystem>();
            // Rings live in the object's own space, so they move with a disabler that is placed
            // elsewhere instead of staying behind.
            rings->worldSpace = false;
            rings->rateOverTime = 1.6f;
            rings->maxParticles = 4;
            rings->startLifetime = 1.1f;
            // With no speed the rings stay on the core, and the growth over their lifetime alone
            // makes them spread: from 1.7 to 1.7 * 3.2 = 5.44 across while they fade out. At 1.6 a
            // second for 1.1 seconds about two are alive at once, below the cap of 4.
            rings->startSpeed = 0.f;
            rings->startSize = kSize * 0.5f;
            rings->sizeOverLifetime = Curve::Linear(0.f, 1.f, 1.f, 3.2f);
            rings->startColor = glow;
            rings->colorOverLifetime = Gradient({{Color::White(), 0.f}}, {{0.9f, 0.f}, {0.f, 1.f}});
            rings->sprite = ProceduralArt::MakeSprite("ring");
            rings->receivesAmbient = false;
            rings->sortingLayerName = "Default";
            rings->sortingOrder = 1;

            AddSprite(Child(root, "Emitter", {0, kSize * 0.5f - kSink, 0}), "missileDisabler",
                      {kSize, kSize}, d.baseColor, 3);
            auto* pulse = root.AddComponent<DisablerPulse>();
            // The base colours are read back from the renderers, so this must come after they have
            // been given their alphas. The deeper the value, the stronger the flicker: shine drops
            // to 0.45 of its alpha, the halo only to 0.7.
            pulse->parts = {{beam, beam->color, 0.35f},
                            {beamGlow, beamGlow->color, 0.5f},
                            {halo, halo->color, 0.3f},
                            {shine, shine->color, 0.55f}};
        }};
}

// A UI element, not a world object: it has a UIRect and an Image in place of body, collider and
// sprite renderer.
Template IndicatorTemplate(const ObjectsTuning& t) {
    return Template{"indicator", [ind = t.indicator](SceneObject& root) {
                        auto* rect = root.AddComponent<UIRect>();
                        rect->sizeDelta = ind.size;
                        auto* img = root.AddComponent<Image>();
                        img->sprite = ProceduralArt::MakeSprite("arrow");
                        img->color = ind.color;
                        // Keeps the arrow from catching touches meant for what lies beneath it.
                        img->raycastTarget = false;
                        // Pilot finds meteors through this script's target, so the indicator
                        // matters to steering as well as to the display.
                        root.AddComponent<IndicatorScript>();
                    }};
}

}  // namespace

// Fills a local value and returns it only when every section has passed. The first bad field
// throws, so callers never see a half-read tuning.
ObjectsTuning LoadObjectsTuning(const AssetFile& f) {
    const auto& root = f.root();
    if (!root.is_object()) f.Fail("", "(root)", "must be an object");
    ObjectsTuning t;
    {
        const auto& m = f.Object(root, "", "missile");
        const std::string p = "missile";
        t.missile.factor = f.FloatAbove(m, p, "factor", 0);
        // Zero is allowed here, unlike for the sizes: it means a missile that flies straight on.
        t.missile.rotationRate = f.FloatAtLeast(m, p, "rotationRate", 0);
        t.missile.size = PositiveVec2(f, m, p, "size");
        t.missile.collider = PositiveVec2(f, m, p, "collider");
        t.missile.color = f.ColorOf(m, p, "color");
        t.missile.glowColor = f.ColorOf(m, p, "glowColor");
        t.missile.glowSize = f.FloatAbove(m, p, "glowSize", 0);
        t.missile.trail = ReadTrail(f, m, p);
    }
    {
        const auto& i = f.Object(root, "", "indicator");
        t.indicator.size = PositiveVec2(f, i, "indicator", "size");
        t.indicator.color = f.ColorOf(i, "indicator", "color");
    }
    {
        const auto& m = f.Object(root, "", "meteor");
        const std::string p = "meteor";
        t.meteor.scale = f.FloatAbove(m, p, "scale", 0);
        t.meteor.radius = f.FloatAbove(m, p, "radius", 0);
        t.meteor.color = f.ColorOf(m, p, "color");
        t.meteor.glowColor = f.ColorOf(m, p, "glowColor");
        t.meteor.glowSize = f.FloatAbove(m, p, "glowSize", 0);
        t.meteor.trail = ReadTrail(f, m, p);
    }
    {
        const auto& a = f.Object(root, "", "asteroid");
        const std::string p = "asteroid";
        t.asteroid.radius = f.FloatAbove(a, p, "radius", 0);
        t.asteroid.mass = f.FloatAbove(a, p, "mass", 0);
        t.asteroid.linearDamping = f.FloatAtLeast(a, p, "linearDamping", 0);
        const auto& colors = f.Array(a, p, "colors", 1);
        // The struct starts with one default colour. Without the clear it would stay in front of
        // those from the file, and two listed colours would make three.
        t.asteroid.colors.clear();
        for (size_t i = 0; i < colors.size(); ++i) {
            // Wrapped so the message names the element: "asteroid.colors[1]".
            const std::string field = "colors[" + std::to_string(i) + "]";
            // ColorOf looks a field up by name, and an array element has none, so the element is
            // put into a small object under the name "colors[i]".
            const nlohmann::json wrap = {{field, colors[i]}};
            t.asteroid.colors.push_back(f.ColorOf(wrap, p, field.c_str()));
        }
        t.asteroid.haloColor = f.ColorOf(a, p, "haloColor");
        t.asteroid.haloSize = f.FloatAbove(a, p, "haloSize", 0);
    }
    {
        const auto& a = f.Object(root, "", "aura");
        const std::string p = "aura";
        t.aura.radius = f.FloatAbove(a, p, "radius", 0);
        t.aura.size = f.FloatAbove(a, p, "size", 0);
        t.aura.color = f.ColorOf(a, p, "color");
        t.aura.ringColor = f.ColorOf(a, p, "ringColor");
        t.aura.glowColor = f.ColorOf(a, p, "glowColor");
        t.aura.glowSize = f.FloatAbove(a, p, "glowSize", 0);
    }
    {
        const auto& s = f.Object(root, "", "shield");
        const std::string p = "shield";
        t.shield.radius = f.FloatAbove(s, p, "radius", 0);
        t.shield.size = f.FloatAbove(s, p, "size", 0);
        t.shield.color = f.ColorOf(s, p, "color");
        t.shield.glowColor = f.ColorOf(s, p, "glowColor");
        t.shield.glowSize = f.FloatAbove(s, p, "glowSize", 0);
    }
    {
        const auto& b = f.Object(root, "", "missileBase");
        const std::string p = "missileBase";
        t.missileBase.size = PositiveVec2(f, b, p, "size");
        t.missileBase.color = f.ColorOf(b, p, "color");
        t.missileBase.lampColor = f.ColorOf(b, p, "lampColor");
        t.missileBase.zone = PositiveVec2(f, b, p, "zone");
    }
    {
        const auto& d = f.Object(root, "", "missileDisabler");
        const std::string p = "missileDisabler";
        t.missileDisabler.zone = PositiveVec2(f, d, p, "zone");
        t.missileDisabler.baseColor = f.ColorOf(d, p, "baseColor");
        t.missileDisabler.beamColor = f.ColorOf(d, p, "beamColor");
        t.missileDisabler.beamWidth = f.FloatAbove(d, p, "beamWidth", 0);
        t.missileDisabler.beamHeight = f.FloatAbove(d, p, "beamHeight", 0);
    }
    {
        const auto& z = f.Object(root, "", "rocketZones");
        const std::string p = "rocketZones";
        t.rocketZones.shieldRadius = f.FloatAbove(z, p, "shieldRadius", 0);
        t.rocketZones.pickupRadius = f.FloatAbove(z, p, "pickupRadius", 0);
        // The check that follows refuses equal radii too: pickup 2.4 with collector 9 passes, 2.4
        // with 2.4 fails.
        t.rocketZones.collectorRadius = f.FloatAbove(z, p, "collectorRadius", 0);
        // Auras are drawn in before they can be picked up, and obstacles pass through the
        // collector zone on their way to the hull.
        if (t.rocketZones.collectorRadius <= t.rocketZones.pickupRadius ||
            t.rocketZones.collectorRadius <= t.rocketZones.shieldRadius)
            f.Fail(p, "collectorRadius", "must be larger than shieldRadius and pickupRadius");
    }
    return t;
}

// Lets BuildRocketZones run before BuildObjects. If the load throws, the optional stays empty and
// the next call tries again. The reference points into the static, so after a later BuildObjects
// it shows the new values.
const ObjectsTuning& CurrentObjectsTuning() {
    auto& t = Loaded();
    if (!t) t = LoadObjectsTuning(AssetFile("objects.json"));
    return *t;
}

void BuildObjects(Scene&, SceneContext& ctx) {
    // Reads the file anew even if a tuning is already held, so a rebuilt scene picks up edits. The
    // assignment happens after the load has succeeded; a throw leaves the earlier tuning in place.
    Loaded() = LoadObjectsTuning(AssetFile("objects.json"));
    const ObjectsTuning& t = *Loaded();
    ctx.templates["aura"] = AuraTemplate(t);
    ctx.templates["asteroid"] = AsteroidTemplate(t);
    ctx.templates["shield"] = ShieldTemplate(t);
    ctx.templates["missileBase"] = MissileBaseTemplate(t);
    ctx.templates["missile"] = MissileTemplate(t);
    ctx.templates["missileDisabler"] = MissileDisablerTemplate(t);
    ctx.templates["meteor"] = MeteorTemplate(t);
    ctx.templates["indicator"] = IndicatorTemplate(t);
}

// The zones are children of the rocket so that they travel with it and their scripts can find
// PlayerMovement on a parent. Three separate objects keep the triggers apart: each script answers
// for one radius.
void BuildRocketZones(SceneObject& rocket, const RocketData&) {
    const auto& z = CurrentObjectsTuning().rocketZones;
    // Zones keep the default tag: only the rocket's own collider is "Player", so a base's
    // zone sees one entry per rocket.
    auto zone = [&](const char* name, float radius) -> SceneObject& {
        SceneObject& obj = Child(rocket, name);
        auto* circle = obj.AddComponent<CircleCollider2D>();
        circle->radius = radius;
        circle->isTrigger = true;
        return obj;
    };
    zone("ShieldZone", z.shieldRadius).AddComponent<ShieldScript>();
    zone("PickupZone", z.pickupRadius).AddComponent<AuraScript>();
    zone("CollectorZone", z.collectorRadius).AddComponent<AuraCollector>();
}

}  // namespace vm
