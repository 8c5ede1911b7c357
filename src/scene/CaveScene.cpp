// The cave: the difficulty controller first (the cave builder sizes its pools from its
// table), then the cave builder with its ground and ceiling templates, its pools' holder,
// the parent of placed objects and the layer that receives the off-screen indicators.
#include <cmath>
#include <string>

#include "Assets.h"
#include "Builders.h"
#include "cave/PathCreator.h"
#include "cave/PathProgression.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Renderers.h"
#include "platform/ui/UI.h"

namespace vm {

namespace {

struct CaveSettings {
    int resolution = 8;
    float heightVariation = 0.5f;
    float sensitivity = 30.f;
    Vec3 noneHeightRange, normalHeightRange, narrowHeightRange;
    CaveLook look;
};

// [lowest, highest, largest change per segment].
Vec3 HeightRangeOf(const AssetFile& f, const nlohmann::json& root, const char* field) {
    const auto& a = f.Array(root, "", field);
    if (a.size() != 3 || !a[0].is_number() || !a[1].is_number() || !a[2].is_number())
        f.Fail("", field, "must be [lowest, highest, largest change], three numbers");
    // The same bound as every other numeric tuning value: a larger one is a typing slip that
    // would overflow the cave's heights later.
    for (size_t i = 0; i < 3; ++i) {
        const double v = a[i].get<double>();
        if (!std::isfinite(v) || std::fabs(v) > 1e6)
            f.Fail("", std::string(field) + "[" + std::to_string(i) + "]",
                   "must be between -1000000 and 1000000");
    }
    const Vec3 r{a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
    if (!(r.x > 0)) f.Fail("", field, "the lowest cave height must be greater than 0");
    if (!(r.x <= r.y)) f.Fail("", field, "the lowest cave height must not exceed the highest");
    if (!(r.z >= 0)) f.Fail("", field, "the largest change must be at least 0");
    return r;
}

int WeightOf(const AssetFile& f, const nlohmann::json& obj, const std::string& path,
             const char* field) {
    return f.IntAtLeast(obj, path, field, 0);
}

}  // namespace

// Reads and checks assets/difficulty.json.
PathProgressionParameters LoadDifficultyTable(const AssetFile& f) {
    const auto& root = f.root();
    PathProgressionParameters p;
    p.alongX = f.FloatAbove(root, "", "alongX", 0);
    p.alongY = f.FloatAtLeast(root, "", "alongY", 0);
    p.segmentPerScreen = f.IntAtLeast(root, "", "segmentPerScreen", 11);
    // The flat starting tunnel (11 segments from x = -60) must reach past the rocket's start.
    if (!(11.f * p.alongX > 60.f))
        f.Fail("", "alongX", "11 segments must reach past the origin (alongX > 60/11)");
    // 100 units are kept behind the rocket; the rest must cover the view ahead.
    if (!(static_cast<float>(p.segmentPerScreen) * p.alongX >= 200.f))
        f.Fail("", "segmentPerScreen",
               "segmentPerScreen * alongX must be at least 200 (100 behind the rocket and a "
               "view ahead)");
    const auto& ct = f.Object(root, "", "caveType");
    p.caveType.none = WeightOf(f, ct, "caveType", "none");
    p.caveType.normal = WeightOf(f, ct, "caveType", "normal");
    p.caveType.narrow = WeightOf(f, ct, "caveType", "narrow");
    if (p.caveType.GetLength() <= 0)
        f.Fail("caveType", "none", "the weights must sum to more than 0");
    const auto& rows = f.Array(root, "", "parameters", 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string path = "parameters[" + std::to_string(i) + "]";
        PathProgressionParameters::LevelObjectType row;
        row.density = f.FloatAtLeast(rows[i], path, "density", 0);
        if (row.density > 1) f.Fail(path, "density", "must be at most 1");
        row.asteroid = WeightOf(f, rows[i], path, "asteroid");
        row.shield = WeightOf(f, rows[i], path, "shield");
        row.missile = WeightOf(f, rows[i], path, "missile");
        row.meteor = WeightOf(f, rows[i], path, "meteor");
        if (row.GetLength() <= 0)
            f.Fail(path, "asteroid", "the four weights must sum to more than 0");
        p.parameters.push_back(row);
    }
    return p;
}

namespace {

CaveSettings LoadCaveSettings(const AssetFile& f) {
    const auto& root = f.root();
    CaveSettings s;
    s.resolution = f.IntAtLeast(root, "", "resolution", 1);
    s.heightVariation = f.FloatAtLeast(root, "", "heightVariation", 0);
    s.sensitivity = f.FloatAtLeast(root, "", "sensitivity", 0);
    s.noneHeightRange = HeightRangeOf(f, root, "noneHeightRange");
    s.normalHeightRange = HeightRangeOf(f, root, "normalHeightRange");
    s.narrowHeightRange = HeightRangeOf(f, root, "narrowHeightRange");
    const auto& look = f.Object(root, "", "look");
    s.look.edgeColor = f.ColorOf(look, "look", "edgeColor");
    s.look.deepColor = f.ColorOf(look, "look", "deepColor");
    s.look.rimColor = f.ColorOf(look, "look", "rimColor");
    s.look.narrowRimColor = f.ColorOf(look, "look", "narrowRimColor");
    s.look.rimWidth = f.FloatAtLeast(look, "look", "rimWidth", 0);
    s.look.faceDepth = f.FloatAtLeast(look, "look", "faceDepth", 0);
    s.look.faceAlpha = f.FloatAtLeast(look, "look", "faceAlpha", 0);
    if (s.look.faceAlpha > 1) f.Fail("look", "faceAlpha", "must be at most 1");
    return s;
}

// Ground and ceiling: a dark vertex-coloured rock mesh, a lit face strip and a glowing rim
// strip on top of it, and the edge collider. Which deadly tag each carries is a template setting.
Template ShapeTemplate(const char* name, const char* tag) {
    return Template{name, [tag](SceneObject& o) {
                        o.SetTag(tag);
                        auto* body = o.AddComponent<MeshRenderer>();
                        body->sortingLayerName = "Path";
                        body->sortingOrder = 0;
                        body->material = std::make_shared<Material>("sprite");
                        o.AddComponent<EdgeCollider2D>();
                        SceneObject* face = o.scene().CreateObject("Face", &o);
                        auto* lit = face->AddComponent<MeshRenderer>();
                        lit->sortingLayerName = "Path";
                        lit->sortingOrder = 1;
                        lit->material = std::make_shared<Material>("sprite");
                        SceneObject* rim = o.scene().CreateObject("Rim", &o);
                        auto* glow = rim->AddComponent<MeshRenderer>();
                        glow->sortingLayerName = "Path";
                        glow->sortingOrder = 2;
                        // Light on rock, not paint over it.
                        glow->material = Material::Additive("sprite");
                    }};
}

std::vector<Template> TemplateList(const SceneContext& ctx, const char* name) {
    std::vector<Template> out;
    if (const Template* t = ctx.FindTemplate(name)) out.push_back(*t);
    return out;
}

Template TemplateOrEmpty(const SceneContext& ctx, const char* name) {
    const Template* t = ctx.FindTemplate(name);
    if (!t) Log::Warning(std::string("cave: no \"") + name + "\" template; none will be placed");
    return t ? *t : Template{};
}

}  // namespace

void BuildCave(Scene& scene, SceneContext& ctx) {
    // Both files are checked before anything is made.
    const PathProgressionParameters table = LoadDifficultyTable(AssetFile("difficulty.json"));
    const CaveSettings settings = LoadCaveSettings(AssetFile("cave.json"));

    SceneObject* progressionObject = scene.CreateObject("PathProgression");
    auto* progression = progressionObject->AddComponent<PathProgression>();
    progression->parameters = table;

    SceneObject* objectParent = scene.CreateObject("CaveObjects");
    SceneObject* poolHolder = scene.CreateObject("PoolHolder");
    SceneObject* indicatorLayer = scene.CreateObject("IndicatorLayer");
    auto* canvas = indicatorLayer->AddComponent<Canvas>();
    // One UI unit per pixel, so indicator offsets in pixels need no conversion.
    canvas->referenceResolution = {static_cast<float>(Screen::width),
                                   static_cast<float>(Screen::height)};
    canvas->sortingOrder = 5;
    indicatorLayer->AddComponent<UIRect>()->Stretch();

    // Inactive while it is configured: its Awake makes the pools from these settings.
    SceneObject* caveObject = scene.CreateObject("PathCreator");
    caveObject->SetActive(false);
    auto* cave = caveObject->AddComponent<PathCreator>();
    PathPrefabCollection& p = cave->pathPrefabCollection;
    p.pathPrefab = ShapeTemplate("Ground", "Path");
    p.cavePrefab = ShapeTemplate("Ceiling", "Cave");
    p.auraPrefab = TemplateOrEmpty(ctx, "aura");
    p.shieldPrefab = TemplateOrEmpty(ctx, "shield");
    p.missileBasePrefab = TemplateOrEmpty(ctx, "missileBase");
    p.missileDisablerPrefab = TemplateOrEmpty(ctx, "missileDisabler");
    p.indicatorPrefab = TemplateOrEmpty(ctx, "indicator");
    p.asteroidPrefabs = TemplateList(ctx, "asteroid");
    p.missilePrefabs = TemplateList(ctx, "missile");
    p.meteorPrefabs = TemplateList(ctx, "meteor");
    for (const char* name : {"asteroid", "missile", "meteor"})
        if (!ctx.FindTemplate(name))
            Log::Warning(std::string("cave: no \"") + name + "\" template; none will be placed");
    cave->resolution = settings.resolution;
    cave->heightVariation = settings.heightVariation;
    cave->sensitivity = settings.sensitivity;
    cave->noneHeightRange = settings.noneHeightRange;
    cave->normalHeightRange = settings.normalHeightRange;
    cave->narrowHeightRange = settings.narrowHeightRange;
    cave->look = settings.look;
    cave->objectParent = objectParent;
    cave->poolHolder = poolHolder;
    cave->indicatorLayer = indicatorLayer;
    caveObject->SetActive(true);
}

}  // namespace vm
