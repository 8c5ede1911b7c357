#pragma once
// Internal: how UI rects are placed. Each element has a rect in its own local space (the
// space of its parent's rect before the element's scale) and a mapping from that space to
// canvas units. UI elements are never rotated, so the mapping is a per-axis scale plus an
// offset, and a child's mapping is its parent's composed with its own scale about its pivot.
#include "../math/Rect.h"
#include "../math/Vec.h"
#include "UI.h"

namespace vm::ui {

struct Xform {
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
    Vec2 Apply(Vec2 p) const { return {offset.x + scale.x * p.x, offset.y + scale.y * p.y}; }
    // The image of a rect, with min and max in order even for negative scales.
    Rect Apply(Rect r) const;
};

struct Node {
    Rect rect;  // local
    Xform xform;
};

// A canvas's own node: its full rect in canvas units.
Node CanvasNode(const Canvas& c);
// The node of an element whose parent has node `parent`. Without a UIRect the element takes
// its parent's rect (its local scale still applies, about the rect's centre).
Node ChildNode(const Node& parent, const SceneObject& obj);
// The rect of `r` placed in parent rect `p` (before the element's scale).
Rect PlaceRect(const UIRect& r, const Rect& p);
// The node of any object, walking up to its canvas (identity when there is none).
Node NodeOf(const SceneObject& obj);
// The nearest Canvas on the object or an ancestor.
Canvas* CanvasOf(const SceneObject& obj);

}  // namespace vm::ui
