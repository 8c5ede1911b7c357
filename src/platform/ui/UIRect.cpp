/*
 * Works out where each UI element lies, in canvas units and in screen pixels, and keeps the list
 * of living canvases. The central value is a node: a rect in local space plus the scale and offset
 * that carry it to canvas units. NodeOf climbs to the canvas and composes ChildNode on the way
 * back, while a walk from the root can call ChildNode directly and get the same placement. Nothing
 * is cached, so a query reflects the current anchors, parents and screen size, and its cost grows
 * with depth.
 */
#include <algorithm>
#include <cmath>

#include "../core/Scene.h"
#include "../core/Screen.h"
#include "UIGeometry.h"

namespace vm {

namespace {
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
}  // namespace

// Returns 1 when either height is not positive, so the divisions in size() and ScreenToCanvas
// never meet zero. A 2560x1440 screen with reference height 1080 gives 1.333, and size() is then
// 1920x1080.
float Canvas::scaleFactor() const {
    if (referenceResolution.y <= 0 || Screen::height <= 0) return 1.f;
    return float(Screen::height) / referenceResolution.y;
}

Vec2 Canvas::size() const {
    const float s = scaleFactor();
    return {float(Screen::width) / s, float(Screen::height) / s};
}

const std::vector<Canvas*>& Canvas::all() {
    return Registry();
}

void Canvas::Awake() {
    auto& r = Registry();
    // A second Awake must not add a second entry, or the canvas would be drawn twice.
    if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Canvas::OnDestroy() {
    std::erase(Registry(), this);
}

// Also on plain destruction, so the list never holds a dead canvas.
Canvas::~Canvas() {
    std::erase(Registry(), this);
}

namespace ui {

// Two opposite corners are enough without rotation. With scale -1 and no offset, x 10 to 30 maps
// to -10 and -30, which is stored as x -30, width 20.
Rect Xform::Apply(Rect r) const {
    const Vec2 a = Apply(Vec2{r.x, r.y});
    const Vec2 b = Apply(Vec2{r.xMax(), r.yMax()});
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
}

Node CanvasNode(const Canvas& c) {
    const Vec2 s = c.size();
    return {{0, 0, s.x, s.y}, {}};
}

// Across a parent 1000 wide, anchors 0 and 1 with sizeDelta -40 and a central pivot give size 960,
// a reference point at 500 and a left edge at 20.
Rect PlaceRect(const UIRect& u, const Rect& p) {
    const Vec2 aMin{p.x + u.anchorMin.x * p.width, p.y + u.anchorMin.y * p.height};
    const Vec2 aMax{p.x + u.anchorMax.x * p.width, p.y + u.anchorMax.y * p.height};
    const Vec2 size{aMax.x - aMin.x + u.sizeDelta.x, aMax.y - aMin.y + u.sizeDelta.y};
    // The anchored position offsets the pivot from the point of the anchors' span that
    // sits under the pivot.
    const Vec2 ref{aMin.x + (aMax.x - aMin.x) * u.pivot.x, aMin.y + (aMax.y - aMin.y) * u.pivot.y};
    const Vec2 pivotPos = ref + u.anchoredPosition;
    return {pivotPos.x - u.pivot.x * size.x, pivotPos.y - u.pivot.y * size.y, size.x, size.y};
}

Node ChildNode(const Node& parent, const SceneObject& obj) {
    // A nested canvas starts afresh with its own full rect and an identity mapping, so the
    // parent's node and the object's own scale are ignored.
    if (auto* c = obj.GetComponent<Canvas>()) return CanvasNode(*c);
    const UIRect* u = obj.GetComponent<UIRect>();
    const Rect r = u ? PlaceRect(*u, parent.rect) : parent.rect;
    const Vec2 pv = u ? Vec2{r.x + u->pivot.x * r.width, r.y + u->pivot.y * r.height} : r.center();
    const Vec3 s3 = obj.transform().localScale();
    const Vec2 s{s3.x, s3.y};
    Node n;
    n.rect = r;
    // x -> parent(pv + s (x - pv))
    n.xform.scale = {parent.xform.scale.x * s.x, parent.xform.scale.y * s.y};
    // This offset keeps the pivot fixed while scaling. Under an identity parent, pivot 100 and
    // scale 2 give offset -100: x 100 stays at 100 and x 110 goes to 120.
    n.xform.offset = parent.xform.Apply(Vec2{pv.x - s.x * pv.x, pv.y - s.y * pv.y});
    return n;
}

Node NodeOf(const SceneObject& obj) {
    if (auto* c = obj.GetComponent<Canvas>()) return CanvasNode(*c);
    const Transform* parent = obj.transform().parent();
    if (!parent) {
        // Not under a canvas: the screen in pixels stands in for the parent rect.
        Node screen{{0, 0, float(Screen::width), float(Screen::height)}, {}};
        return ChildNode(screen, obj);
    }
    // The parent's node must be complete first, because both the placement and the scale build on
    // it.
    return ChildNode(NodeOf(parent->gameObject()), obj);
}

// The search includes the object itself, so a canvas object yields its own canvas.
Canvas* CanvasOf(const SceneObject& obj) {
    for (const SceneObject* o = &obj; o;) {
        if (auto* c = o->GetComponent<Canvas>()) return c;
        const Transform* p = o->transform().parent();
        o = p ? &p->gameObject() : nullptr;
    }
    return nullptr;
}

}  // namespace ui

Rect UIRect::canvasRect() const {
    const ui::Node n = ui::NodeOf(gameObject());
    return n.xform.Apply(n.rect);
}

Rect UIRect::screenRect() const {
    const Rect r = canvasRect();
    const Canvas* c = canvas();
    // Without a canvas the root rect was already in pixels, hence the factor 1.
    const float s = c ? c->scaleFactor() : 1.f;
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

void UIRect::SetParent(Transform* parent, bool keepPlacement) {
    if (!keepPlacement) {
        transform().SetParent(parent, false);
        return;
    }
    // Must be taken before the parent changes, since NodeOf follows the current parent chain.
    const ui::Node before = ui::NodeOf(gameObject());
    const Vec2 pivotLocal{before.rect.x + pivot.x * before.rect.width,
                          before.rect.y + pivot.y * before.rect.height};
    const Vec2 pivotCanvas = before.xform.Apply(pivotLocal);
    const Vec2 worldScale = before.xform.scale;
    transform().SetParent(parent, false);

    const ui::Node p = parent ? ui::NodeOf(parent->gameObject())
                              : ui::Node{{0, 0, float(Screen::width), float(Screen::height)}, {}};
    // A scale close to zero cannot be undone, so the value is passed through undivided and the
    // results stay finite.
    auto ratio = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : a; };
    const Vec3 old = transform().localScale();
    const Vec2 s{ratio(worldScale.x, p.xform.scale.x), ratio(worldScale.y, p.xform.scale.y)};
    transform().SetLocalScale({s.x, s.y, old.z});
    // Same local size, whatever the anchors span in the new parent.
    const Vec2 span{(anchorMax.x - anchorMin.x) * p.rect.width,
                    (anchorMax.y - anchorMin.y) * p.rect.height};
    // PlaceRect adds the anchors' span back. An element 200 wide whose anchors span a 500 wide
    // parent gets -300.
    sizeDelta = {before.rect.width - span.x, before.rect.height - span.y};
    // The pivot lands where it was on the canvas.
    const Vec2 pv{ratio(pivotCanvas.x - p.xform.offset.x, p.xform.scale.x),
                  ratio(pivotCanvas.y - p.xform.offset.y, p.xform.scale.y)};
    const Vec2 aMin{p.rect.x + anchorMin.x * p.rect.width, p.rect.y + anchorMin.y * p.rect.height};
    const Vec2 anchorRef{aMin.x + span.x * pivot.x, aMin.y + span.y * pivot.y};
    // Reverses the pivot step of PlaceRect; it works because an element's own scale leaves its
    // pivot in place.
    anchoredPosition = pv - anchorRef;
}

Canvas* UIRect::canvas() const {
    return ui::CanvasOf(gameObject());
}

// Ancestors without a UIRect are skipped, and the climb does not stop at a canvas.
UIRect* UIRect::parentRect() const {
    for (const Transform* p = transform().parent(); p; p = p->parent())
        if (auto* r = p->gameObject().GetComponent<UIRect>()) return r;
    return nullptr;
}

}  // namespace vm
