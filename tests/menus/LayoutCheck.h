#pragma once
// Checks a screen from its layout: every text fits its box, nothing a player reads or
// touches leaves the screen, and no two of them overlap (a text or icon may sit on the
// button it belongs to).
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Screen.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"
#include "platform/ui/UIGeometry.h"

namespace vm::test {

struct LayoutItem {
    enum Kind { Text, Icon, Control } kind;
    Rect r;  // screen pixels
    const SceneObject* obj;
    std::string path;
};

inline std::string PathOf(const SceneObject& o) {
    std::string p = o.name();
    for (const Transform* t = o.transform().parent(); t; t = t->parent())
        p = t->gameObject().name() + "/" + p;
    return p;
}

inline bool IsAncestor(const SceneObject* a, const SceneObject* b) {
    for (const Transform* t = b->transform().parent(); t; t = t->parent())
        if (&t->gameObject() == a) return true;
    return false;
}

inline void CollectLayout(const SceneObject& o, const SceneObject* skip,
                          std::vector<LayoutItem>& out) {
    if (!o.activeInHierarchy() || &o == skip) return;
    const Canvas* canvas = ui::CanvasOf(o);
    const float cs = canvas ? canvas->scaleFactor() : 1.f;
    if (o.GetComponent<UIRect>()) {
        const ui::Node n = ui::NodeOf(o);
        const Rect box = n.xform.Apply(n.rect);
        const Rect px{box.x * cs, box.y * cs, box.width * cs, box.height * cs};
        if (const auto* t = o.GetComponent<vm::Text>(); t && t->enabled() && !t->text.empty()) {
            const float w = t->preferredWidth() * std::abs(n.xform.scale.x) * cs;
            const float h = t->preferredHeight() * 0.9f * std::abs(n.xform.scale.y) * cs;
            float x = px.center().x - w / 2;
            if (t->align == vm::Text::Align::Left) x = px.x;
            if (t->align == vm::Text::Align::Right) x = px.xMax() - w;
            out.push_back({LayoutItem::Text, {x, px.center().y - h / 2, w, h}, &o, PathOf(o)});
            // The box's own width is what the text must fit in.
            if (w > px.width + 2)
                out.push_back({LayoutItem::Text, {-1e6f, 0, 0, 0}, &o, PathOf(o) + " (wider than its box)"});
        }
        if (o.GetComponent<Selectable>())
            out.push_back({LayoutItem::Control, px, &o, PathOf(o)});
        else if (o.name() == "Icon" && o.GetComponent<vm::Image>())
            out.push_back({LayoutItem::Icon, px, &o, PathOf(o)});
    }
    for (const Transform* c : o.transform().children()) CollectLayout(c->gameObject(), skip, out);
}

inline bool Overlap(const Rect& a, const Rect& b) {
    const float w = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
    const float h = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
    return w > 1.f && h > 1.f;
}

// The problems found on the subtree at `root` (`skip`: a subtree left out, such as a popup
// checked on its own).
inline std::vector<std::string> LayoutProblems(const SceneObject& root,
                                               const SceneObject* skip = nullptr) {
    std::vector<LayoutItem> items;
    CollectLayout(root, skip, items);
    std::vector<std::string> problems;
    const float W = float(Screen::width), H = float(Screen::height);
    for (const LayoutItem& i : items) {
        if (i.r.x < -1e5f) {
            problems.push_back(i.path);
            continue;
        }
        if (i.r.x < -1 || i.r.y < -1 || i.r.xMax() > W + 1 || i.r.yMax() > H + 1)
            problems.push_back(i.path + " leaves the screen");
    }
    for (size_t a = 0; a < items.size(); ++a)
        for (size_t b = a + 1; b < items.size(); ++b) {
            const LayoutItem &p = items[a], &q = items[b];
            if (p.kind == LayoutItem::Icon && q.kind == LayoutItem::Icon) continue;
            if (p.obj == q.obj || p.r.x < -1e5f || q.r.x < -1e5f) continue;
            // What sits on a control belongs to it.
            if (p.kind == LayoutItem::Control && IsAncestor(p.obj, q.obj)) continue;
            if (q.kind == LayoutItem::Control && IsAncestor(q.obj, p.obj)) continue;
            if (Overlap(p.r, q.r)) problems.push_back(p.path + " overlaps " + q.path);
        }
    return problems;
}

// How an icon and the text beside it sit in their element (a button or a chip), in canvas
// units: the space from the icon's right edge to where the text is drawn, and how far the
// icon and text together are off the element's centre.
struct IconLabel {
    float iconWidth = 0, gap = 0, offCentre = 0, width = 0;
};

inline Rect CanvasBox(const SceneObject& o) {
    const ui::Node n = ui::NodeOf(o);
    return n.xform.Apply(n.rect);
}

inline bool MeasureIconLabel(const SceneObject& element, const std::string& icon,
                             const std::string& label, IconLabel& out) {
    const SceneObject *i = nullptr, *l = nullptr;
    for (const Transform* c : element.transform().children()) {
        if (c->gameObject().name() == icon) i = &c->gameObject();
        if (c->gameObject().name() == label) l = &c->gameObject();
    }
    const auto* t = l ? l->GetComponent<vm::Text>() : nullptr;
    if (!i || !t) return false;
    const ui::Node n = ui::NodeOf(*l);
    const Rect box = n.xform.Apply(n.rect);
    const float w = t->preferredWidth() * std::abs(n.xform.scale.x);
    float x = box.center().x - w / 2;
    if (t->align == vm::Text::Align::Left) x = box.x;
    if (t->align == vm::Text::Align::Right) x = box.xMax() - w;
    const Rect ib = CanvasBox(*i), eb = CanvasBox(element);
    out.iconWidth = ib.width;
    out.gap = x - ib.xMax();
    out.offCentre = (ib.x + x + w) / 2 - eb.center().x;
    out.width = eb.width;
    return true;
}

}  // namespace vm::test
