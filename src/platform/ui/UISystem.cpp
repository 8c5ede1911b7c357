/*
 * Draws a scene's canvases and turns touches and mouse input into control states and clicks. For
 * drawing, each root canvas is walked from parent to child, handing down a placement node and an
 * alpha, and a Painter turns graphics into textured triangles in pixels. For input, the same tree
 * is searched in reverse draw order, and the graphic found leads up to the control that owns it.
 * PollInput keeps the press, selection and hover between calls and compares touches with those of
 * the previous call, so it is meant to run once a frame.
 */
#include "UISystem.h"

#include <algorithm>
#include <cmath>

#include "../core/SceneObject.h"
#include "../core/Screen.h"
#include "../input/Input.h"
#include "Font.h"
#include "TextLayout.h"
#include "UIGeometry.h"

namespace vm {

namespace {

// Kept in order of construction; Instance searches from the back, so the newest system wins.
std::vector<UISystem*>& Systems() {
    static std::vector<UISystem*> systems;
    return systems;
}

constexpr float kPi = 3.14159265358979f;

// Made afresh for each canvas, because the pixel factor belongs to the canvas. It only refers to
// the draw list, which must outlive it.
struct Painter {
    DrawList& out;
    float cs;  // canvas units -> pixels

    Vec2 Px(const ui::Xform& x, Vec2 p) const { return x.Apply(p) * cs; }

    // Positions and texture corners run in the same order, from bottom left through bottom right.
    // Each corner is mapped by itself, so a negative scale mirrors the picture instead of being
    // put back in order.
    void Quad(const ui::Xform& x, Rect r, Rect uv, Color c) {
        const Vec2 p[4] = {Px(x, {r.x, r.y}), Px(x, {r.xMax(), r.y}), Px(x, {r.xMax(), r.yMax()}),
                           Px(x, {r.x, r.yMax()})};
        const Vec2 t[4] = {
            {uv.x, uv.y}, {uv.xMax(), uv.y}, {uv.xMax(), uv.yMax()}, {uv.x, uv.yMax()}};
        out.AddQuad(p, t, c);
    }

    void Image(const vm::Image& img, const ui::Node& n, Color c) {
        Rect r = n.rect;
        const Sprite& sp = img.sprite;
        const Rect uv = sp.texture ? sp.uv : Rect{0, 0, 1, 1};
        if (img.preserveAspect && sp.texture && r.width > 0 && r.height > 0) {
            const float sw = float(sp.texture->width()) * uv.width;
            const float sh = float(sp.texture->height()) * uv.height;
            if (sw > 0 && sh > 0) {
                // The smaller ratio fits the whole sprite inside the rect. A 200x100 sprite in a
                // 100x100 rect gets 0.5 and is drawn 100x50, with 25 units free above and below.
                const float k = std::min(r.width / sw, r.height / sh);
                const Vec2 ctr = r.center();
                r = {ctr.x - sw * k / 2, ctr.y - sh * k / 2, sw * k, sh * k};
            }
        }
        out.SetTexture(sp.texture);
        const float fill = std::clamp(img.fillAmount, 0.f, 1.f);
        switch (img.fillMethod) {
            case Image::FillMethod::None:
                // Slicing needs the texture's size, so an image without one is drawn as a plain
                // quad. The filled methods below ignore the border.
                if (img.sliced() && sp.texture)
                    Sliced(img, n.xform, r, uv, c);
                else
                    Quad(n.xform, r, uv, c);
                break;
            case Image::FillMethod::Horizontal:
                // The rect and the texture area are cut by the same fraction from the left, so the
                // picture is cropped and not squeezed.
                if (fill > 0)
                    Quad(n.xform, {r.x, r.y, r.width * fill, r.height},
                         {uv.x, uv.y, uv.width * fill, uv.height}, c);
                break;
            case Image::FillMethod::Radial360:
                if (fill > 0) Radial(n.xform, r, uv, c, fill, img.fillOrigin, img.fillClockwise);
                break;
        }
    }

    // Cuts the rect and the texture at the borders into three by three cells. With left and right
    // borders of 10 pixels at scale 2, each takes 20 units; in a rect 30 wide they shrink by 0.75
    // to 15 each.
    void Sliced(const vm::Image& img, const ui::Xform& x, Rect r, Rect uv, Color c) {
        const auto& b = img.border;
        const float tw = float(img.sprite.texture->width()),
                    th = float(img.sprite.texture->height());
        float l = b.left * img.borderScale, rr = b.right * img.borderScale;
        float bt = b.bottom * img.borderScale, tp = b.top * img.borderScale;
        // Borders wider than the rect shrink together, so corners never overlap.
        if (l + rr > r.width && l + rr > 0) {
            const float k = r.width / (l + rr);
            l *= k;
            rr *= k;
        }
        if (bt + tp > r.height && bt + tp > 0) {
            const float k = r.height / (bt + tp);
            bt *= k;
            tp *= k;
        }
        const float xs[4] = {r.x, r.x + l, r.xMax() - rr, r.xMax()};
        const float ys[4] = {r.y, r.y + bt, r.yMax() - tp, r.yMax()};
        // Texture cuts use the unscaled border, so a shrunken corner still shows its whole
        // picture. A 16 pixel border in a texture 64 wide cuts 0.25 in from the edge.
        const float us[4] = {uv.x, uv.x + b.left / tw, uv.xMax() - b.right / tw, uv.xMax()};
        const float vs[4] = {uv.y, uv.y + b.bottom / th, uv.yMax() - b.top / th, uv.yMax()};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                // A zero border leaves cells without area. With left and right borders alone,
                // three of the nine cells are drawn.
                if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
                Quad(x, {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                     {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, c);
            }
    }

    // A fan from the centre, starting `origin` turns past the top and sweeping `fill` of
    // the full turn, its outer edge running along the rect's border (so the rect clips it).
    void Radial(const ui::Xform& x, Rect r, Rect uv, Color c, float fill, float origin,
                bool clockwise) {
        const Vec2 ctr = r.center();
        const float hw = r.width / 2, hh = r.height / 2;
        if (hw <= 0 || hh <= 0) return;
        // Angles run from the top; mirroring x makes them grow clockwise or counterclockwise
        // without any other change.
        const float sx = clockwise ? 1.f : -1.f;
        // Follows the direction until it meets the nearer pair of sides. Straight up, d.x is zero,
        // so tx becomes huge and ty decides: the point is the middle of the top edge.
        auto boundary = [&](float a) {
            const Vec2 d{sx * std::sin(a), std::cos(a)};
            const float tx = std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f;
            const float ty = std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f;
            const float t = std::min(tx, ty);
            return Vec2{ctr.x + d.x * t, ctr.y + d.y * t};
        };
        // Drops whole turns, also for negative values: -0.25 becomes 0.75. The start then lies
        // within the first turn and the end within the second, which the corner table covers.
        const float start = (origin - std::floor(origin)) * 2 * kPi;
        const float end = start + fill * 2 * kPi;
        // Angle from the top to the nearest corner, an eighth of a turn for a square. The other
        // corners follow by symmetry.
        const float corner = std::atan2(hw, hh);
        // The border's corners over two turns, so a fan that starts late still meets them.
        float corners[8];
        for (int k = 0; k < 2; ++k) {
            const float t = 2 * kPi * float(k);
            corners[4 * k] = t + corner;
            corners[4 * k + 1] = t + kPi - corner;
            corners[4 * k + 2] = t + kPi + corner;
            corners[4 * k + 3] = t + 2 * kPi - corner;
        }
        // Room for the start, at most five corners and the end. With the centre that makes eight
        // vertices, and seven rim points make six triangles, or 18 indices; these sizes must
        // change together.
        Vec2 pts[7];
        int np = 0;
        pts[np++] = boundary(start);
        // The corners are in rising order, so the rim points are too, as the fan needs. On a
        // square, a quarter from the top gives the top middle, one corner and the side middle: two
        // triangles. The limit of 6 keeps a place for the end point.
        for (float a : corners)
            if (a > start && a < end && np < 6) pts[np++] = boundary(a);
        pts[np++] = boundary(end);
        DrawVertex v[8];
        auto vertex = [&](Vec2 p) {
            // Texture coordinates follow the position in the rect, so the picture stands still
            // while the fill changes.
            const Vec2 t{uv.x + (p.x - r.x) / r.width * uv.width,
                         uv.y + (p.y - r.y) / r.height * uv.height};
            return DrawVertex{Px(x, p), t, c};
        };
        v[0] = vertex(ctr);
        for (int i = 0; i < np; ++i) v[i + 1] = vertex(pts[i]);
        uint32_t idx[18];
        size_t ni = 0;
        for (int i = 0; i + 1 < np; ++i) {
            idx[ni++] = 0;
            idx[ni++] = uint32_t(i + 1);
            idx[ni++] = uint32_t(i + 2);
        }
        out.AddTriangles(v, size_t(np + 1), idx, ni);
    }

    void Text(const vm::Text& t, const ui::Node& n, Color c) {
        if (t.text.empty() || t.fontSize <= 0) return;
        const Font* f = Font::Get(t.bold);
        if (!f) return;
        // The height in real pixels picks the atlas level, so text stays crisp under any canvas or
        // object scale. Font size 40 at object scale 1 and canvas factor 1.5 asks for 60. Negative
        // scales count by their size.
        const float px = t.fontSize * std::abs(n.xform.scale.y) * cs;
        if (px < 0.5f) return;
        const Font::Level& level = f->LevelFor(px);
        out.SetTexture(level.atlas);
        const float fs = t.fontSize;
        // Lays the text out anew for each pass instead of storing glyph positions, so an outlined
        // text costs nine passes.
        auto glyphs = [&](Vec2 offset, Color col) {
            ui::LayoutText(t, *f, n.rect, [&](int slot, Vec2 pen) {
                const Font::Glyph& g = level.glyphs[size_t(slot)];
                if (g.quad.width <= 0 || g.quad.height <= 0) return;  // spaces
                Quad(n.xform,
                     {pen.x + offset.x + g.quad.x * fs, pen.y + offset.y + g.quad.y * fs,
                      g.quad.width * fs, g.quad.height * fs},
                     g.uv, col);
            });
        };
        // The rim must come first, because later quads cover earlier ones.
        if (t.outlineWidth > 0 && t.outlineColor.a > 0) {
            // Eight shifted copies under the text make an even rim.
            Color rim = t.outlineColor;
            // c already holds the group fades, so the rim fades together with the text.
            rim.a *= c.a;
            // The diagonal step is shortened so that all eight copies lie at the same distance:
            // width 2 moves them about 1.41 on each axis.
            const float w = t.outlineWidth, d = w * 0.7071f;
            for (Vec2 o : {Vec2{w, 0}, Vec2{-w, 0}, Vec2{0, w}, Vec2{0, -w}, Vec2{d, d},
                           Vec2{-d, d}, Vec2{d, -d}, Vec2{-d, -d}})
                glyphs(o, rim);
        }
        glyphs({0, 0}, c);
    }
};

void DrawObject(const SceneObject& obj, const ui::Node& parent, float alpha, Painter& p,
                bool root) {
    // An inactive object hides its whole subtree, since the children are reached from here alone.
    if (!obj.activeInHierarchy()) return;
    const ui::Node n =
        root ? ui::CanvasNode(*obj.GetComponent<Canvas>()) : ui::ChildNode(parent, obj);
    // Groups are gathered before anything is drawn, so a group also fades graphics listed ahead of
    // it. Several multiply: two at 0.5 give 0.25. As alpha is passed by value, siblings are not
    // affected.
    for (const auto& c : obj.components())
        if (auto* g = CastComponent<CanvasGroup>(c.get()); g && g->enabled())
            alpha *= std::clamp(g->alpha, 0.f, 1.f);
    if (alpha <= 0) return;  // nothing below can show
    for (const auto& c : obj.components()) {
        auto* g = CastComponent<Graphic>(c.get());
        if (!g || !g->isActiveAndEnabled()) continue;
        Color col = g->color * g->tint;
        col.a *= alpha;
        if (col.a <= 0) continue;
        if (auto* img = CastComponent<Image>(g))
            p.Image(*img, n, col);
        else if (auto* txt = CastComponent<Text>(g))
            p.Text(*txt, n, col);
    }
    // Children come after the object's own graphics and so land on top. HitObject depends on this
    // order, and both must change together.
    for (const Transform* child : obj.transform().children())
        DrawObject(child->gameObject(), n, alpha, p, false);
}

// The topmost graphic under p (canvas units) in this subtree: children last to first, then
// the object itself, which is the reverse of the draw order.
Graphic* HitObject(const SceneObject& obj, const ui::Node& parent, Vec2 p, bool root) {
    if (!obj.activeInHierarchy()) return nullptr;
    // Gathering the kinds once lets objects without a group or graphic skip the casting loops
    // below.
    uint16_t kinds = 0;
    for (const auto& c : obj.components()) kinds |= c->kinds();
    // Returning null here lets the search go on with whatever lies beneath. A group that is merely
    // not interactable does not stop it, so its graphics still cover what is below.
    if (kinds & ui::kKindCanvasGroup)
        for (const auto& c : obj.components())
            if (auto* g = CastComponent<CanvasGroup>(c.get());
                g && g->enabled() && !g->blocksRaycasts)
                return nullptr;
    const auto& children = obj.transform().children();
    // A leaf without a graphic that takes touches cannot be hit: its rect is not needed.
    if (children.empty()) {
        bool target = false;
        if (kinds & ui::kKindGraphic)
            for (const auto& c : obj.components())
                if (auto* g = CastComponent<Graphic>(c.get());
                    g && g->isActiveAndEnabled() && g->raycastTarget)
                    target = true;
        if (!target) return nullptr;
    }
    const ui::Node n =
        root ? ui::CanvasNode(*obj.GetComponent<Canvas>()) : ui::ChildNode(parent, obj);
    // Children are tried without testing this object's rect first, so a child that reaches beyond
    // its parent can still be hit.
    for (size_t i = children.size(); i-- > 0;)
        if (Graphic* g = HitObject(children[i]->gameObject(), n, p, false)) return g;
    const auto& comps = obj.components();
    for (size_t i = comps.size(); i-- > 0;) {
        auto* g = CastComponent<Graphic>(comps[i].get());
        if (!g || !g->isActiveAndEnabled() || !g->raycastTarget) continue;
        // The test uses the whole rect, not the drawn shape: a partly filled image takes touches
        // over all of it, and alpha plays no part.
        const Rect r = n.xform.Apply(n.rect);
        if (r.width > 0 && r.height > 0 && r.Contains(p)) return g;
    }
    return nullptr;
}

}  // namespace

UISystem::UISystem(Scene& scene) : scene_(scene) {
    canvases_.reserve(8);
    knownTouches_.reserve(16);
    Systems().push_back(this);
    // The hook captures no system and looks one up at each call, so it follows a change of scene
    // and does not hold a destroyed system.
    Input::SetPointerOverControlHook([] {
        const UISystem* ui = UISystem::Instance();
        return ui && ui->PointerOverControl();
    });
}

UISystem::~UISystem() {
    std::erase(Systems(), this);
    // The hook is shared by all systems, so it stays until the last one goes.
    if (Systems().empty()) Input::SetPointerOverControlHook({});
}

// Prefers the newest system of the current scene, then the newest of any scene; null when there is
// none.
UISystem* UISystem::Instance() {
    auto& s = Systems();
    const Scene* current = Scene::Current();
    for (size_t i = s.size(); i-- > 0;)
        if (&s[i]->scene_ == current) return s[i];
    return s.empty() ? nullptr : s.back();
}

void UISystem::SortedCanvases(std::vector<Canvas*>& out) const {
    out.clear();
    for (Canvas* c : Canvas::all()) {
        if (&c->scene() != &scene_ || !c->isActiveAndEnabled()) continue;
        // A canvas inside another one is drawn as part of it.
        const Transform* p = c->transform().parent();
        // The search starts at the parent, since starting at the canvas itself would find that
        // very canvas. For a nested canvas, sortingOrder therefore has no effect.
        if (p && ui::CanvasOf(p->gameObject())) continue;
        out.push_back(c);
    }
    // Insertion sort: stable, in place (std::stable_sort may allocate), and there are few.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j - 1]->sortingOrder > out[j]->sortingOrder; --j)
            std::swap(out[j - 1], out[j]);
}

void UISystem::BuildDrawList(DrawList& out) {
    // canvases_ is a working list that Raycast refills too, so its contents must not be relied on
    // across calls.
    SortedCanvases(canvases_);
    for (Canvas* c : canvases_) {
        Painter p{out, c->scaleFactor()};
        DrawObject(c->gameObject(), {}, 1.f, p, true);
    }
}

Graphic* UISystem::Raycast(Vec2 screenPoint) const {
    SortedCanvases(canvases_);
    // Last drawn is topmost, hence the reverse order. Each canvas has its own factor, so the point
    // is converted for each: pixel 300 at factor 1.5 is unit 200.
    for (size_t i = canvases_.size(); i-- > 0;) {
        Canvas* c = canvases_[i];
        const float s = c->scaleFactor();
        if (Graphic* g = HitObject(c->gameObject(), {}, screenPoint / s, true)) return g;
    }
    return nullptr;
}

Selectable* UISystem::SelectableFor(Graphic* g) const {
    // Climbing from the graphic lets a touch on a button's label reach the button. Disabled
    // controls are passed over, and the canvas object is the last one examined.
    for (const SceneObject* o = g ? &g->gameObject() : nullptr; o;) {
        for (const auto& c : o->components())
            if (auto* s = CastComponent<Selectable>(c.get()); s && s->isActiveAndEnabled())
                return s;
        if (o->GetComponent<Canvas>()) break;
        const Transform* p = o->transform().parent();
        o = p ? &p->gameObject() : nullptr;
    }
    return nullptr;
}

Selectable* UISystem::SelectableAt(Vec2 screenPoint) const {
    // With no live control in the scene nothing can be pressed (a run's HUD has none).
    if (scene_.liveOfKind(ui::kKindSelectable) == 0) return nullptr;
    Selectable* s = SelectableFor(Raycast(screenPoint));
    // A control that is not interactable gives null, with no second search behind it, so it still
    // shields what it covers.
    return s && s->IsInteractable() ? s : nullptr;
}

bool UISystem::PointerOverControl() const {
    // The first touch takes precedence over the mouse position.
    const Vec2 p = Input::touchCount() > 0 ? Input::GetTouch(0).position : Input::mousePosition();
    return SelectableAt(p) != nullptr;
}

void UISystem::Press(Vec2 p, int finger) {
    // Set even when no control is hit, so a press that starts on empty space still keeps other
    // fingers from starting one.
    pressActive_ = true;
    pressFinger_ = finger;
    Selectable* s = SelectableAt(p);
    pressed_ = s;
    if (s) s->pressed_ = true;
    // The last pressed control stays selected until a press lands elsewhere.
    if (Selectable* old = selected_.Get(); old && old != s) old->selected_ = false;
    selected_ = s;
    if (s) s->selected_ = true;
}

void UISystem::Release(Vec2 p) {
    // The press is fully cleared before the handlers run, so they see no press in progress.
    pressActive_ = false;
    Selectable* s = pressed_.Get();
    pressed_.Reset();
    if (!s) return;
    s->pressed_ = false;
    // Searching again at the release point means that sliding off the control before letting go
    // cancels the click.
    if (SelectableAt(p) == s) {
        Selectable::anyClick.Raise();
        s->OnClick();
    }
}

bool UISystem::KnownTouch(int id) const {
    return std::find(knownTouches_.begin(), knownTouches_.end(), id) != knownTouches_.end();
}

void UISystem::PollInput() {
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch& t = Input::GetTouch(i);
        if (t.phase == Touch::Phase::Began) {
            // One press is followed at a time; further fingers are ignored while it lasts.
            if (!pressActive_) Press(t.position, t.fingerId);
        } else if (t.phase == Touch::Phase::Ended) {
            if (pressActive_ && pressFinger_ == t.fingerId) {
                // Finger 2 may land while finger 1 is pressing and lift after it. It is in
                // knownTouches_ by then, so its end is not mistaken for a tap in the branch below.
                Release(t.position);
            } else if (!pressActive_ && !KnownTouch(t.fingerId)) {
                // Down and up within one frame: a tap.
                Press(t.position, t.fingerId);
                Release(t.position);
            }
        }
    }
    // The mouse uses finger -1, so a touch cannot end its press, nor can the mouse button end a
    // touch's press.
    if (Input::GetMouseButtonDown(0) && !pressActive_) Press(Input::mousePosition(), -1);
    if (Input::GetMouseButtonUp(0) && pressActive_ && pressFinger_ == -1)
        Release(Input::mousePosition());

    // Rebuilt only now, because the loop above needs the fingers that were down at the previous
    // poll.
    knownTouches_.clear();
    bool fingerHeld = false;
    Vec2 fingerPos;
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch& t = Input::GetTouch(i);
        // Leaving ended touches out means a later touch that reuses the id counts as new.
        if (t.phase == Touch::Phase::Ended) continue;
        knownTouches_.push_back(t.fingerId);
        if (t.fingerId == pressFinger_) {
            fingerHeld = true;
            fingerPos = t.position;
        }
    }
    // A press whose finger vanished without an end (input reset) is dropped.
    if (pressActive_ && pressFinger_ >= 0 && !fingerHeld) {
        // Ends the press without a click and frees the system for the next one. Mouse presses are
        // exempt, as they have no touch to look for.
        pressActive_ = false;
        if (Selectable* s = pressed_.Get()) s->pressed_ = false;
        pressed_.Reset();
    }
    // Shown pressed only while the pointer stays on the control.
    if (Selectable* s = pressed_.Get()) {
        // fingerPos is set whenever it is read here, because a press without its finger was
        // dropped just above.
        const Vec2 at = pressFinger_ >= 0 ? fingerPos : Input::mousePosition();
        // Just the shown state changes; pressed_ keeps the control, so sliding back on shows it
        // pressed again and a release there clicks.
        s->pressed_ = SelectableAt(at) == s;
    }
    // Hover highlight follows the mouse while no finger is down.
    Selectable* h = Input::touchCount() == 0 ? SelectableAt(Input::mousePosition()) : nullptr;
    // The old control loses its highlight also when h is null, as when a finger comes down.
    if (Selectable* old = hovered_.Get(); old && old != h) old->hovered_ = false;
    hovered_ = h;
    if (h) h->hovered_ = true;
}

}  // namespace vm
