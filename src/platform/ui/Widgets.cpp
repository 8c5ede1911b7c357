/*
 * Sizes labels, colours controls by their state, runs toggles and stacks children in a column. A
 * Selectable works out its state afresh on each Update from its own flags and the groups above it,
 * then moves its graphic's tint towards that state's colour, so code that changes a flag needs no
 * redraw call. Arrange runs in LateUpdate and overwrites the rectangles of the children it places.
 */
#include <algorithm>

#include "../core/SceneObject.h"
#include "../core/Time.h"
#include "Font.h"
#include "TextLayout.h"
#include "UI.h"
#include "UIGeometry.h"

namespace vm {

float Text::preferredWidth() const {
    const Font* f = Font::Get(bold);
    return f && !text.empty() ? ui::TextSize(*f, text, fontSize).x : 0.f;
}

float Text::preferredHeight() const {
    const Font* f = Font::Get(bold);
    return f && !text.empty() ? ui::TextSize(*f, text, fontSize).y : 0.f;
}

// --- Selectable ---

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    // The walk starts at the control's own object and ends at the root. One enabled CanvasGroup
    // with interactable off blocks everything below it, and a group further down cannot lift that.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (auto* g = CastComponent<CanvasGroup>(c.get());
                g && g->enabled() && !g->interactable)
                return false;
    return true;
}

Selectable::State Selectable::currentState() const {
    // The order is the priority: a control that is pressed, selected and hovered shows Pressed,
    // and a disabled one shows none of the three.
    if (!IsInteractable()) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (selected_) return State::Selected;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

Color Selectable::StateColor(State s) const {
    Color c = colors.normalColor;
    switch (s) {
        case State::Normal:
            c = colors.normalColor;
            break;
        case State::Highlighted:
            c = colors.highlightedColor;
            break;
        case State::Pressed:
            c = colors.pressedColor;
            break;
        case State::Selected:
            c = colors.selectedColor;
            break;
        case State::Disabled:
            c = colors.disabledColor;
            break;
    }
    return c * colors.colorMultiplier;
}

Graphic* Selectable::tintedGraphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    fadeStarted_ = false;
}

void Selectable::Start() {
    fadeStarted_ = false;
    Selectable::Update();
}

void Selectable::Update() {
    Graphic* g = tintedGraphic();
    if (!g) return;
    const Color target = StateColor(currentState());
    if (!fadeStarted_) {
        // The first state shows at once; later changes fade.
        fadeStarted_ = true;
        fadeFrom_ = fadeTo_ = g->tint = target;
        // Marks the fade as finished, so the next Update holds this colour.
        fadeElapsed_ = colors.fadeDuration;
        return;
    }
    if (!(target == fadeTo_)) {
        // Starts from the tint on screen, so a change in the middle of a fade does not jump. With
        // a duration of 0.1 and 0.04 elapsed, t is 0.4 and the tint is 60% old and 40% new.
        fadeFrom_ = g->tint;
        fadeTo_ = target;
        fadeElapsed_ = 0;
    }
    // Unscaled time: the colours keep fading while the game is slowed or stopped.
    fadeElapsed_ += Time::unscaledDeltaTime;
    // Also keeps a zero duration away from the division below.
    if (colors.fadeDuration <= 0 || fadeElapsed_ >= colors.fadeDuration) {
        g->tint = fadeTo_;
        return;
    }
    const float t = fadeElapsed_ / colors.fadeDuration;
    g->tint = fadeFrom_ * (1 - t) + fadeTo_ * t;
}

void Selectable::Click() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    anyClick.Raise();
    OnClick();
}

// --- Toggle ---

void Toggle::SetIsOn(bool on) {
    // Setting the present value raises nothing, so a listener may write the same value back
    // without a loop.
    if (on == isOn) return;
    isOn = on;
    ShowGraphic();
    onValueChanged.Raise(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn = on;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get(); g && g->enabled() != isOn) g->SetEnabled(isOn);
}

void Toggle::Update() {
    Selectable::Update();
    ShowGraphic();  // isOn may have been set directly
}

// --- VerticalLayoutGroup ---

void VerticalLayoutGroup::LateUpdate() {
    Arrange();
}

// Takes two passes, which must skip the same children or the total no longer fits the placement.
// With height 100, paddings of 10, spacing 4 and two children of height 20, the total is 44;
// Middle starts at 10 + (80 - 44) / 2 = 28 and the second child sits at 52.
void VerticalLayoutGroup::Arrange() {
    const Rect own = ui::NodeOf(gameObject()).rect;
    const float innerW = own.width - paddingLeft - paddingRight;
    const float innerH = own.height - paddingTop - paddingBottom;
    float total = 0;
    int count = 0;
    for (const Transform* ch : transform().children()) {
        const SceneObject& o = ch->gameObject();
        const UIRect* r = o.GetComponent<UIRect>();
        if (!o.activeSelf() || !r) continue;
        total += ui::PlaceRect(*r, own).height;
        ++count;
    }
    if (count == 0) return;
    total += spacing * float(count - 1);
    float top = paddingTop;  // distance from this rect's top edge
    if (childAlignment == Align::Middle) top += (innerH - total) / 2;
    if (childAlignment == Align::Bottom) top += innerH - total;
    for (const Transform* ch : transform().children()) {
        const SceneObject& o = ch->gameObject();
        UIRect* r = o.GetComponent<UIRect>();
        if (!o.activeSelf() || !r) continue;
        const Rect placed = ui::PlaceRect(*r, own);
        const float h = placed.height;
        const float w = childControlWidth ? innerW : placed.width;
        const float left = childControlWidth ? paddingLeft : paddingLeft + (innerW - w) / 2;
        // Anchor every child at the top-left corner, so its place is a plain offset.
        r->anchorMin = r->anchorMax = {0, 1};
        r->sizeDelta = {w, h};
        // The offset is that of the pivot and y points up: top 28, height 20 and pivot y 0.5 give
        // -28 - 10 = -38.
        r->anchoredPosition = {left + r->pivot.x * w, -top - (1 - r->pivot.y) * h};
        top += h + spacing;
    }
}

}  // namespace vm
