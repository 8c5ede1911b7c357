// The menu canvas: the screen-flow controller and its eleven panels, built from the element
// tree in assets/ui.json ("menus"), with the buttons bound to the controller's handlers by
// name. The head-up display moves onto the game panel, so the fades cover it too.
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "Assets.h"
#include "Builders.h"
#include "MenuArt.h"
#include "atmosphere/SoundManager.h"
#include "menus/UIController.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/UI.h"
#include "progress/AuraUpdater.h"
#include "scene/ScreenPilot.h"
#include "scene/ScreenRecorder.h"

namespace vm {

namespace {

// Moves a toggle's knob to the side of its state and shows its fill while on.
class ToggleLook : public Component {
  public:
    Ref<Toggle> toggle;
    Ref<UIRect> knob;
    // Half the distance the knob covers between off and on; AddToggle derives it from the track's
    // size.
    float travel = 0;  // knob offset from the centre, UI units
    void LateUpdate() override {
        const Toggle* t = toggle.Get();
        // The side is worked out from isOn every frame rather than on a change event, so a state
        // set with SetIsOnWithoutNotify moves the knob as well. With a travel of 20 the knob sits
        // at x = 20 when on and x = -20 when off.
        if (UIRect* k = knob.Get(); t && k) k->anchoredPosition = {t->isOn ? travel : -travel, 0};
    }
};

// Moves an element up and down about where it was placed (the tutorial's finger), in real
// time so it moves on a slowed game too.
class BobLook : public Component {
  public:
    Ref<UIRect> rect;
    // baseY is the resting height and phase the seconds run so far. period is the length of one
    // full swing in seconds and must stay above 0, since LateUpdate divides by it;
    // MenuReader::Node checks that for values from the file.
    float amplitude = 0, period = 1, baseY = 0, phase = 0;
    void LateUpdate() override {
        // The factor below is two pi, so one period is one full sine wave. With a period of 2,
        // after 0.5 seconds phase / period is 0.25, the sine is 1 and the element is at baseY +
        // amplitude.
        phase += Time::unscaledDeltaTime;
        if (UIRect* r = rect.Get())
            r->anchoredPosition.y = baseY + amplitude * std::sin(phase / period * 6.2831853f);
    }
};

// The boxes of the screens in the menus' rounded style: a rounded panel and pill buttons
// (their layout and colours stay as the box templates made them).
void RoundBox(SceneObject& root) {
    // Works on a box its template has already built, and leaves a box without a "Holder" as it is.
    SceneObject* holder = root.Find("Holder");
    if (!holder) return;
    // Only a holder image with no sprite is restyled, so a box that brings its own art keeps it.
    if (auto* img = holder->GetComponent<Image>(); img && !img->sprite) {
        img->sprite = MenuArt::Get("panel");
        img->border = MenuArt::BorderOf("panel");
        // Scales the nine-slice border so a corner spans 40 UI units whatever the texture's size:
        // a border of 32 pixels gives 40 / 32 = 1.25.
        img->borderScale = 40.f / img->border.left;
        img->color.a = 1;  // nothing of the screen below shows through the question
    }
    if (SceneObject* accent = holder->Find("Accent")) accent->SetActive(false);
    // Only the holder's direct children are restyled; anything nested deeper keeps its look.
    for (Transform* t : holder->transform().children()) {
        SceneObject& o = t->gameObject();
        auto* img = o.GetComponent<Image>();
        auto* r = o.GetComponent<UIRect>();
        // Skips children with nothing to tint, such as plain texts, and those with a picture of
        // their own. The rect is required because the pill's scale is taken from its height.
        if (!img || img->sprite || !r) continue;
        // The loading ring is an arc of a thin ring, not a wedge of a disc.
        const char* art = o.name() == "Ring" ? "ring" : "circle";
        img->sprite = MenuArt::Get(o.GetComponent<Button>() ? "pill" : art);
        if (o.GetComponent<Button>()) {
            // Makes the top and bottom borders together fill the button's height, which gives
            // fully round ends. A height of 80 with a border of 32 gives 80 / 64 = 1.25, so each
            // border is 40 units, half the height.
            img->border = MenuArt::BorderOf("pill");
            img->borderScale = r->sizeDelta.y / (2 * img->border.left);
        }
    }
}

using Handler = std::function<void(UIController&)>;

// Maps the names a "button" field in ui.json may use to calls on the controller. The map is built
// on the first call and shared afterwards, so an iterator from one call can be compared with end()
// from another, as AddButton does. A name used in the file needs an entry here, or loading fails.
const std::map<std::string, Handler, std::less<>>& Handlers() {
    static const std::map<std::string, Handler, std::less<>> h = {
        {"ShowSettingsUI", [](UIController& u) { u.ShowSettingsUI(); }},
        {"GoToSettings", [](UIController& u) { u.GoToSettings(); }},
        {"ShowProgressUI", [](UIController& u) { u.ShowProgressUI(); }},
        {"ShowCreditsUI", [](UIController& u) { u.ShowCreditsUI(); }},
        {"ShowShopUI", [](UIController& u) { u.ShowShopUI(); }},
        {"ShowUpgradesUI", [](UIController& u) { u.ShowUpgradesUI(); }},
        {"BackPressed", [](UIController& u) { u.BackPressed(); }},
        {"ShowHomeUI", [](UIController& u) { u.ShowHomeUI(); }},
        {"GoToHome", [](UIController& u) { u.GoToHome(); }},
        {"StartGame", [](UIController& u) { u.StartGame(); }},
        {"TutorialShown", [](UIController& u) { u.TutorialShown(); }},
        {"GoToAd", [](UIController& u) { u.GoToAd(); }},
        {"ShowComingSoonUI", [](UIController& u) { u.ShowComingSoonUI(); }},
        {"ResetProgress", [](UIController& u) { u.ResetProgress(); }},
        {"OpenPrivacyPolicy", [](UIController& u) { u.OpenPrivacyPolicy(); }},
        {"SignInAndOut", [](UIController& u) { u.SignInAndOut(); }},
        {"ShowLeaderboardUI", [](UIController& u) { u.ShowLeaderboardUI(); }},
        {"ShowAchievementsUI", [](UIController& u) { u.ShowAchievementsUI(); }},
        {"SignOut", [](UIController& u) { u.SignOut(); }},
        {"HideServicesPanel", [](UIController& u) { u.HideServicesPanel(); }},
        {"ReviveUsingAds", [](UIController& u) { u.ReviveUsingAds(); }},
        {"ReviveUsingAura", [](UIController& u) { u.ReviveUsingAura(); }},
        {"ReviveEndPressed", [](UIController& u) { u.ReviveEndPressed(); }},
        {"ReplayFinalScore", [](UIController& u) { u.ReplayFinalScore(); }},
        {"GoToHomeFinalScore", [](UIController& u) { u.GoToHomeFinalScore(); }},
        {"ShareFinalScore", [](UIController& u) { u.ShareFinalScore(); }},
    };
    return h;
}

// The defaults here are what a text gets when it names no style and sets nothing itself: size 40,
// regular weight, white.
struct TextStyle {
    float size = 40;
    bool bold = false;
    Color color{1, 1, 1, 1};
};

// Reads the element tree: every node is an object with a name, a placement and optional
// image, text, button, toggle and children.
class MenuReader {
  public:
    // Reads the palette before the styles, because a style's colour may be a palette name and
    // ColorAt looks it up in colors_. The palette's own entries go straight to ColorOf, so they
    // are not looked up by name.
    MenuReader(const AssetFile& f, Scene& scene, SceneContext& ctx, UIController& ui)
        : f_(f), scene_(scene), ctx_(ctx), ui_(ui) {
        const auto& menus = f.Object(f.root(), "", "menus");
        const auto& colors = f.Object(menus, "menus", "colors");
        for (auto it = colors.begin(); it != colors.end(); ++it)
            colors_[it.key()] = f.ColorOf(colors, "menus.colors", it.key().c_str());
        const auto& styles = f.Object(menus, "menus", "styles");
        for (auto it = styles.begin(); it != styles.end(); ++it) {
            const std::string p = "menus.styles." + it.key();
            TextStyle s;
            s.size = f.FloatAbove(*it, p, "size", 0);
            s.bold = f.Bool(*it, p, "bold");
            s.color = ColorAt(*it, p, "color");
            styles_[it.key()] = s;
        }
    }

    // Accepts either a palette name or a literal colour. A non-empty string that does not start
    // with '#' must be a key of menus.colors, so "knob" is looked up there; all other values, a
    // missing field included, go to ColorOf.
    Color ColorAt(const nlohmann::json& obj, const std::string& path, const char* field) const {
        // One arm of the choice is a temporary, so v holds a copy that the const reference keeps
        // alive until the function ends. A missing field becomes a null value, which is not a
        // string and falls through to ColorOf.
        const auto& v = obj.contains(field) ? obj[field] : nlohmann::json();
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            if (!s.empty() && s[0] != '#') {
                auto it = colors_.find(s);
                // Fail must not return: the line after the check dereferences the iterator. The
                // other checks in this reader count on the same.
                if (it == colors_.end())
                    f_.Fail(path, field, "names no colour of menus.colors: '" + s + "'");
                return it->second;
            }
        }
        return f_.ColorOf(obj, path, field);
    }

    // Builds one node and, by recursion, everything below it. The order matters: the rect comes
    // first because later steps read it, the image comes before button and toggle so they can use
    // it as their touch target, and the text comes before the aura tag that looks for it.
    SceneObject& Node(const nlohmann::json& n, const std::string& path, SceneObject* parent) {
        if (!n.is_object()) f_.Fail(path, "", "must be an object");
        const std::string name = f_.String(n, path, "name");
        // A slash is refused because elements are found later by paths such as
        // "final/Lines/Distance", where it separates the levels.
        if (name.empty() || name.find('/') != std::string::npos)
            f_.Fail(path, "name", "must be a non-empty name without '/'");
        SceneObject& o = *scene_.CreateObject(name, parent);
        Place(o, n, path);
        // The whole node goes along with its image part because the border scale depends on the
        // node's own size and stretch fields.
        if (n.contains("image")) AddImage(o, f_.Object(n, path, "image"), path + ".image", n);
        if (n.contains("text")) AddText(o, f_.Object(n, path, "text"), path + ".text");
        if (n.contains("button")) AddButton(o, f_.String(n, path, "button"), path);
        if (n.contains("toggle")) AddToggle(o, n, path);
        if (n.contains("bob")) {
            const Vec2 b = f_.Vec2Of(n, path, "bob");
            // Written as a negated comparison so that a NaN period is refused too, not just zero
            // and negative ones.
            if (!(b.y > 0)) f_.Fail(path, "bob", "must be [amplitude, period] with a period above 0");
            auto* bob = o.AddComponent<BobLook>();
            bob->rect = o.GetComponent<UIRect>();
            bob->amplitude = b.x;
            bob->period = b.y;
            // Taken after Place has run, so the swing is centred on the position given in the
            // file.
            bob->baseY = o.GetComponent<UIRect>()->anchoredPosition.y;
        }
        // The tag has an effect only on a node that also has a text; on any other node it is
        // ignored.
        if (n.contains("aura") && f_.Bool(n, path, "aura"))
            if (auto* t = o.GetComponent<Text>()) o.AddComponent<AuraUpdater>()->auraText = t;
        if (n.contains("children")) {
            const auto& kids = f_.Array(n, path, "children");
            // The path grows with each level, for example "menus.panels[0].children[2]", so an
            // error message points at the exact node in the file.
            for (size_t i = 0; i < kids.size(); ++i)
                Node(kids[i], path + ".children[" + std::to_string(i) + "]", &o);
        }
        // Done last, once the children, toggles and button bindings exist, so a node that starts
        // hidden is still fully built and can be shown later.
        if (n.contains("active") && !f_.Bool(n, path, "active")) o.SetActive(false);
        return o;
    }

  private:
    // Two ways to place a node: "stretch" fills the parent, optionally less an inset, and
    // otherwise the node has a fixed size around one anchor point. A stretched node returns early,
    // so its at, pivot, pos and size are not used for placement.
    void Place(SceneObject& o, const nlohmann::json& n, const std::string& path) {
        auto* r = o.AddComponent<UIRect>();
        if (n.contains("stretch") && f_.Bool(n, path, "stretch")) {
            r->Stretch();
            if (n.contains("inset")) {
                const auto& in = f_.Array(n, path, "inset", 4);
                if (in.size() != 4) f_.Fail(path, "inset", "must be [left, bottom, right, top]");
                float v[4];
                for (size_t i = 0; i < 4; ++i) {
                    if (!in[i].is_number()) f_.Fail(path, "inset", "must hold numbers");
                    v[i] = in[i].get<float>();
                }
                // The size shrinks by the sum of opposite insets and the centre shifts by half
                // their difference. An inset of [10, 20, 30, 40] gives a sizeDelta of (-40, -60)
                // and a position of (-10, -10), which leaves 10 free on the left and 30 on the
                // right.
                r->sizeDelta = {-(v[0] + v[2]), -(v[1] + v[3])};
                r->anchoredPosition = {(v[0] - v[2]) * 0.5f, (v[1] - v[3]) * 0.5f};
            }
            return;
        }
        const Vec2 at = n.contains("at") ? f_.Vec2Of(n, path, "at") : Vec2{0.5f, 0.5f};
        if (at.x < 0 || at.x > 1 || at.y < 0 || at.y > 1) f_.Fail(path, "at", "must lie in [0, 1]");
        // Equal anchors pin the node to a single point of the parent, so sizeDelta is its real
        // size and does not follow the parent's.
        r->anchorMin = r->anchorMax = at;
        // The pivot defaults to the anchor point, so a node at [1, 1] with no pos has its own
        // corner on the parent's corner and lies inside it rather than straddling the edge.
        r->pivot = n.contains("pivot") ? f_.Vec2Of(n, path, "pivot") : at;
        r->anchoredPosition = n.contains("pos") ? f_.Vec2Of(n, path, "pos") : Vec2{};
        r->sizeDelta = f_.Vec2Of(n, path, "size");
        if (!(r->sizeDelta.x > 0 && r->sizeDelta.y > 0))
            f_.Fail(path, "size", "both sizes must be greater than 0");
    }

    void AddImage(SceneObject& o, const nlohmann::json& im, const std::string& path,
                  const nlohmann::json& node) {
        auto* img = o.AddComponent<Image>();
        img->color = im.contains("color") ? ColorAt(im, path, "color") : Color{1, 1, 1, 1};
        // Pictures let touches through unless the file asks otherwise; AddButton and AddToggle
        // switch this on for their own images afterwards.
        img->raycastTarget = im.contains("raycast") ? f_.Bool(im, path, "raycast") : false;
        if (im.contains("sprite")) {
            const std::string s = f_.String(im, path, "sprite");
            if (s == "selectedRocket") {
                // The first rocket's picture in its tint (the career and hangar screens
                // show the flown one).
                if (!ctx_.rockets.empty()) {
                    img->sprite = ctx_.rockets.front().sprite;
                    // Multiplied rather than assigned, so a colour given in the file still dims or
                    // tints the rocket on top of its own tint.
                    img->color = img->color * ctx_.rockets.front().tint;
                }
                img->preserveAspect = true;
            } else if (MenuArt::Has(s)) {
                img->sprite = MenuArt::Get(s);
                const Image::Border b = MenuArt::BorderOf(s);
                // Icons have a zero border and stay plain images; the check also keeps the
                // divisions below from dividing by zero.
                if (b.left > 0) {
                    img->border = b;
                    // Pills take round ends at their height; panels take the corner radius.
                    const float h = node.contains("size") ? f_.Vec2Of(node, path, "size").y : 96;
                    const float radius =
                        im.contains("radius") ? f_.FloatAbove(im, path, "radius", 0) : 0;
                    // An explicit radius wins over the height. With a border of 32, a radius of 24
                    // gives 24 / 32 = 0.75, while no radius and a height of 96 gives 96 / 64 =
                    // 1.5.
                    img->borderScale = radius > 0 ? radius / b.left : h / (2 * b.left);
                    // A stretched node's height is not known from the file, so without a radius
                    // its border is drawn unscaled.
                    if (radius <= 0 && node.contains("stretch")) img->borderScale = 1;
                }
            } else {
                f_.Fail(path, "sprite", "names no menu picture: '" + s + "'");
            }
        }
        if (im.contains("fill")) {
            const std::string fill = f_.String(im, path, "fill");
            if (fill == "radial")
                img->fillMethod = Image::FillMethod::Radial360;
            else if (fill == "horizontal")
                img->fillMethod = Image::FillMethod::Horizontal;
            else
                f_.Fail(path, "fill", "must be \"radial\" or \"horizontal\"");
        }
        // Read last, so the file can also override the aspect setting made for the rocket picture
        // above.
        if (im.contains("aspect")) img->preserveAspect = f_.Bool(im, path, "aspect");
    }

    // Settings are layered: the TextStyle defaults, then the named style, then the node's own
    // fields. A style of size 60 in bold with "bold": false on the node gives size 60 in regular
    // weight.
    void AddText(SceneObject& o, const nlohmann::json& t, const std::string& path) {
        auto* text = o.AddComponent<Text>();
        TextStyle s;
        if (t.contains("style")) {
            const std::string name = f_.String(t, path, "style");
            auto it = styles_.find(name);
            if (it == styles_.end()) f_.Fail(path, "style", "names no style of menus.styles");
            // A copy, so the overrides below do not leak into other texts that use the same style.
            s = it->second;
        }
        if (t.contains("size")) s.size = f_.FloatAbove(t, path, "size", 0);
        if (t.contains("bold")) s.bold = f_.Bool(t, path, "bold");
        if (t.contains("color")) s.color = ColorAt(t, path, "color");
        text->fontSize = s.size;
        text->bold = s.bold;
        text->color = s.color;
        // The text may be left out; the label then starts empty.
        text->text = t.contains("text") ? f_.String(t, path, "text") : "";
        if (t.contains("align")) {
            const std::string a = f_.String(t, path, "align");
            if (a == "left")
                text->align = Text::Align::Left;
            else if (a == "right")
                text->align = Text::Align::Right;
            else if (a == "center")
                text->align = Text::Align::Center;
            else
                f_.Fail(path, "align", "must be left, center or right");
        }
    }

    // Binds a node to the controller method named in the file. It runs after AddImage, so a node
    // with a picture uses that picture as its touch target.
    void AddButton(SceneObject& o, const std::string& handler, const std::string& path) {
        auto it = Handlers().find(handler);
        if (it == Handlers().end())
            f_.Fail(path, "button", "names no handler of the screen flow: '" + handler + "'");
        auto* img = o.GetComponent<Image>();
        if (!img) {
            img = o.AddComponent<Image>();
            img->color = {1, 1, 1, 0};  // an invisible touch area
        }
        // Set whatever the image's own "raycast" field says, since a button has to receive
        // touches.
        img->raycastTarget = true;
        auto* b = o.AddComponent<Button>();
        b->targetGraphic = img;
        // The callback holds a Ref and its own copy of the handler, so a press after the
        // controller is gone does nothing.
        Ref<UIController> ui(&ui_);
        Handler h = it->second;
        b->onClick.Add([ui, h] {
            if (auto* u = ui.Get()) h(*u);
        });
    }

    // Builds a switch from the node itself as the track, plus a "Fill" and a "Knob" child. The
    // node must give a size, even when it is stretched, because the knob and its travel are
    // computed from it.
    void AddToggle(SceneObject& o, const nlohmann::json& n, const std::string& path) {
        const Vec2 size = f_.Vec2Of(n, path, "size");
        auto* track = o.GetComponent<Image>();
        if (!track) {
            track = o.AddComponent<Image>();
            track->sprite = MenuArt::Get("pill");
            track->border = MenuArt::BorderOf("pill");
            track->borderScale = size.y / (2 * track->border.left);
            track->color = colors_.count("toggleOff") ? colors_.at("toggleOff") : Color{};
        }
        track->raycastTarget = true;
        SceneObject& fillObj = *scene_.CreateObject("Fill", &o);
        fillObj.AddComponent<UIRect>()->Stretch();
        auto* fill = fillObj.AddComponent<Image>();
        // The fill copies the track's sprite and border, so the two outlines match even when the
        // file gave the track its own image.
        fill->sprite = track->sprite;
        fill->border = track->border;
        fill->borderScale = track->borderScale;
        fill->color = colors_.count("toggleOn") ? colors_.at("toggleOn") : Color{};
        fill->raycastTarget = false;
        SceneObject& knobObj = *scene_.CreateObject("Knob", &o);
        auto* kr = knobObj.AddComponent<UIRect>();
        // Leaves 6 units between knob and track above and below, so the track has to be higher
        // than 12 units.
        const float k = size.y - 12;
        kr->sizeDelta = {k, k};
        auto* knob = knobObj.AddComponent<Image>();
        knob->sprite = MenuArt::Get("circle");
        knob->color = colors_.count("knob") ? colors_.at("knob") : Color{1, 1, 1, 1};
        // Neither the fill nor the knob takes touches, so the track is the one target for the
        // whole switch.
        knob->raycastTarget = false;
        auto* t = o.AddComponent<Toggle>();
        t->targetGraphic = track;
        t->graphic = fill;
        auto* look = o.AddComponent<ToggleLook>();
        look->toggle = t;
        look->knob = kr;
        // Keeps the same 6 unit gap at the ends. A track of 100 by 60 has a knob of 48 and a
        // travel of 20, so the knob's edge reaches 20 + 24 = 44 of the 50 units from the centre.
        look->travel = (size.x - size.y) * 0.5f;
        // Keyed by the name in the file; if a name is repeated, the later switch replaces the
        // earlier one here.
        toggles_[f_.String(n, path, "toggle")] = t;
    }

  public:
    // Public because BuildMenus picks the settings switches out of it by name once the panels are
    // built.
    std::map<std::string, Ref<Toggle>> toggles_;

  private:
    // The reader keeps references only, so the file, scene, context and controller must outlive
    // it; BuildMenus uses it as a local.
    const AssetFile& f_;
    Scene& scene_;
    SceneContext& ctx_;
    UIController& ui_;
    std::map<std::string, Color> colors_;
    std::map<std::string, TextStyle> styles_;
};

// The music and sound switches belong to the sound controller when it has them; otherwise
// they keep the stored preferences themselves.
template <typename S = SoundManager>
void BindSoundToggles(Toggle* music, Toggle* sfx) {
    // Decided at compile time: the branch exists only if the sound class has both toggle members
    // and both setters. This is why the function is a template, as the unused branch is then
    // dropped instead of failing to compile.
    if constexpr (requires(S& s) {
                      s.musicToggle = Ref<Toggle>();
                      s.sfxToggle = Ref<Toggle>();
                      s.SetMusicValue();
                      s.SetSfxValue();
                  }) {
        // With no sound controller in the scene, control falls through to the loop below, which
        // works on the preferences alone.
        if (S* s = S::Instance.Get()) {
            Ref<S> sound(s);
            // The switches show the stored state; the controller reads them from now on.
            if (music) music->SetIsOnWithoutNotify(Prefs::GetInt("music", 1) == 1);
            // A preference that was never stored counts as on. The state is set before the
            // listeners are added and without notifying, so showing it does not trigger a change.
            if (sfx) sfx->SetIsOnWithoutNotify(Prefs::GetInt("sfx", 1) == 1);
            if (music) {
                // Handed over before the listener is added, because SetMusicValue takes no
                // argument and the listener drops the new value it is given.
                s->musicToggle = music;
                music->onValueChanged.Add([sound](bool) {
                    if (auto* p = sound.Get()) p->SetMusicValue();
                });
            }
            if (sfx) {
                s->sfxToggle = sfx;
                sfx->onValueChanged.Add([sound](bool) {
                    if (auto* p = sound.Get()) p->SetSfxValue();
                });
            }
            // Leaves here so the switches do not also get the listeners below, which write the
            // preferences directly.
            return;
        }
    }
    for (auto [toggle, key] : {std::pair{music, "music"}, std::pair{sfx, "sfx"}}) {
        if (!toggle) continue;
        toggle->SetIsOnWithoutNotify(Prefs::GetInt(key, 1) == 1);
        std::string k = key;
        toggle->onValueChanged.Add([k](bool on) { Prefs::SetInt(k, on ? 1 : 0); });
    }
}

}  // namespace

// Builds the canvas, controller and panels, then hands the controller its elements. Required
// elements are checked here, so a wrong ui.json fails while loading rather than when a screen is
// first shown. The lookups by path have to come after the panel loop that creates the objects.
void BuildMenus(Scene& scene, SceneContext& ctx) {
    const AssetFile file("ui.json");
    const auto& menus = file.Object(file.root(), "", "menus");

    SceneObject& root = *scene.CreateObject("Menus");
    auto* canvas = root.AddComponent<Canvas>();
    canvas->sortingOrder = file.Int(menus, "menus", "sortingOrder");
    root.AddComponent<UIRect>()->Stretch();
    auto* group = root.AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;  // until the opening fade from black has ended

    SceneObject& uiObj = *scene.CreateObject("UIController");
    // Created before the reader, because each button's callback takes a reference to the
    // controller while the panels are being read.
    auto* ui = uiObj.AddComponent<UIController>();
    MenuReader reader(file, scene, ctx, *ui);

    const auto& panels = file.Array(menus, "menus", "panels", kUIStateCount);
    if (panels.size() != size_t(kUIStateCount))
        file.Fail("menus", "panels", "must hold one panel per screen, " +
                                         std::to_string(kUIStateCount) + " in all");
    // A panel's index is the numeric value of its UIState, and the controller's states array is
    // filled by that index. The name check catches a file whose order no longer matches the enum,
    // so a change to one needs the same change to the other.
    for (int i = 0; i < kUIStateCount; ++i) {
        const std::string path = "menus.panels[" + std::to_string(i) + "]";
        const std::string want = UIStateName(static_cast<UIState>(i));
        if (file.String(panels[size_t(i)], path, "name") != want)
            file.Fail(path, "name", "must be \"" + want + "\" (panels follow the screens' order)");
        SceneObject& panel = reader.Node(panels[size_t(i)], path, &root);
        ui->states[size_t(i)] = &panel;
        // Applies to each panel whatever its own "active" field says.
        panel.SetActive(false);  // the controller shows the home screen at start
    }

    SceneObject& fade = *scene.CreateObject("Transition", &root);
    fade.AddComponent<UIRect>()->Stretch();
    auto* fadeImg = fade.AddComponent<Image>();
    fadeImg->color = {0, 0, 0, 1};  // the game opens from black
    // The black image does not catch touches itself; the canvas group above blocks them during the
    // opening fade.
    fadeImg->raycastTarget = false;

    ui->canvasGroup = group;
    ui->canvas = &root;
    ui->transistionImage = fadeImg;
    // Adds the rounded style to the shared box templates. A template that is absent or has no
    // build function is left alone.
    for (const char* name : {"alertBox", "confirmBox", "loadingPanel", "loadingPanelSmall"}) {
        auto it = ctx.templates.find(name);
        if (it == ctx.templates.end() || !it->second.build) continue;
        // The old build function is copied into the lambda before being replaced, and runs first
        // because RoundBox looks for the holder it creates.
        it->second.build = [inner = it->second.build](SceneObject& root) {
            inner(root);
            RoundBox(root);
        };
    }
    // Looked up after the wrapping above, so the controller gets the versions that round their
    // boxes.
    ui->alertBoxTemplate = ctx.FindTemplate("alertBox");
    ui->confirmBoxTemplate = ctx.FindTemplate("confirmBox");
    ui->loadingPanelTemplate = ctx.FindTemplate("loadingPanel");
    ui->smallLoadingPanelTemplate = ctx.FindTemplate("loadingPanelSmall");

    // Finds an element by its path below the "Menus" root, or stops loading with that path in the
    // message; callers can therefore use the result without a null check.
    auto need = [&](const char* path) -> SceneObject& {
        SceneObject* o = root.Find(path);
        if (!o) file.Fail("menus.panels", path, "the screens need this element");
        return *o;
    };
    auto needText = [&](const char* path) -> Text* {
        auto* t = need(path).GetComponent<Text>();
        if (!t) file.Fail("menus.panels", path, "must have a text");
        return t;
    };
    // These are only checked, not stored: the reader has already bound their handlers. The check
    // catches an element that was renamed or lost its "button" field.
    for (const char* b : {"main/Play", "final/Replay", "final/Home", "revive/Aura", "revive/Ad",
                          "revive/GiveUp", "tutorial/Start", "settings/Back"})
        if (!need(b).GetComponent<Button>()) file.Fail("menus.panels", b, "must be a button");
    ui->servicesPanel = &need("main/ServicesPanel");
    ui->reviveCircle = need("revive/Circle").GetComponent<Image>();
    if (!ui->reviveCircle) file.Fail("menus.panels", "revive/Circle", "must have an image");
    ui->newBest = &need("final/NewBest");
    ui->finalScore = needText("final/Score");
    ui->distanceTravelled = needText("final/Lines/Distance");
    ui->auraCollected = needText("final/Lines/Auras");
    ui->missilesDodged = needText("final/Lines/Missiles");
    ui->rockSmashed = needText("final/Lines/Rocks");
    ui->nearDeath = needText("final/Lines/NearDeath");

    // count is tested first so that operator[] does not add an empty entry for a missing name.
    for (const char* t : {"invert", "music", "sfx"})
        if (!reader.toggles_.count(t) || !reader.toggles_[t])
            file.Fail("menus.panels", std::string("toggle ") + t,
                      "the settings screen needs this switch");
    Toggle* invert = reader.toggles_["invert"].Get();
    // Set before the listener is added, since SetInvertValue is called without the new value.
    ui->invertToggle = invert;
    Ref<UIController> uiRef(ui);
    invert->onValueChanged.Add([uiRef](bool) {
        if (auto* u = uiRef.Get()) u->SetInvertValue();
    });
    BindSoundToggles(reader.toggles_["music"].Get(), reader.toggles_["sfx"].Get());

    // The head-up display lives on the game panel.
    if (SceneObject* hud = scene.Find("HUDCanvas/InGameUI")) {
        // Needs the game panel, so it comes after the panel loop. From here on the display is
        // found under "Menus/game" and no longer under "HUDCanvas".
        hud->transform().SetParent(&need("game").transform(), false);
        // The plate in the menus' rounded style.
        if (SceneObject* plate = hud->Find("Plate"))
            if (auto* img = plate->GetComponent<Image>(); img && !img->sprite) {
                img->sprite = MenuArt::Get("pill");
                img->border = MenuArt::BorderOf("pill");
                // The same height rule as for the pill buttons: a plate 64 high with a border of
                // 32 gets a scale of 64 / 64 = 1.
                if (auto* r = plate->GetComponent<UIRect>())
                    img->borderScale = r->sizeDelta.y / (2 * img->border.left);
            }
    }

    scene.CreateObject("ScreenRecorder")->AddComponent<ScreenRecorder>();
    // A script takes precedence over the pilot option, so at most one of the two drives the
    // screens; with no script and any other pilot value, neither is created.
    if (!ctx.options.scriptPath.empty()) {
        auto* player = scene.CreateObject("ScriptPlayer")->AddComponent<ScriptPlayer>();
        player->Load(ctx.options.scriptPath);
    } else if (ctx.options.pilot == "auto" || ctx.options.pilot == "menus") {
        scene.CreateObject("ScreenPilot")->AddComponent<ScreenPilot>();
    }
}

}  // namespace vm
