#pragma once
// Screen-space user interface. A Canvas (on a root object) is drawn over the world; it
// scales a reference resolution to the screen by the screen's height. Every element under
// it has a UIRect: anchors (normalised corners in the parent rect), pivot, size, anchored
// position; the object's local scale applies too. Elements drawn later are on top
// (children after parents, siblings in order).
#include <functional>
#include <string>
#include <vector>

#include "../core/Component.h"
#include "../core/Event.h"
#include "../core/Ref.h"
#include "../math/Color.h"
#include "../math/Rect.h"
#include "../math/Vec.h"
#include "../render/Texture.h"

namespace vm {

// The UI's component kinds (Component::kinds), tested by the hit test and the draw list at
// every element of every frame.
namespace ui {
enum : uint16_t {
    kKindCanvas = 1 << 0,
    kKindUIRect = 1 << 1,
    kKindGraphic = 1 << 2,
    kKindImage = 1 << 3,
    kKindText = 1 << 4,
    kKindCanvasGroup = 1 << 5,
    kKindSelectable = 1 << 6,
};
}  // namespace ui

class Canvas : public Component {
  public:
    static constexpr uint16_t kComponentKind = ui::kKindCanvas;
    Canvas() { AddKind(kComponentKind); }
    Vec2 referenceResolution{1920, 1080};
    int sortingOrder = 0;  // canvases draw in this order, over the world
    // UI units -> pixels: screen height / reference height.
    float scaleFactor() const;
    // The canvas size in UI units (reference height; width follows the screen's aspect).
    Vec2 size() const;
    // A screen point in pixels as canvas units (for placing elements over world points).
    Vec2 ScreenToCanvas(Vec2 pixels) const { return pixels / scaleFactor(); }
    static const std::vector<Canvas*>& all();
    ~Canvas() override;
    void Awake() override;
    void OnDestroy() override;
};

class UIRect : public Component {
  public:
    static constexpr uint16_t kComponentKind = ui::kKindUIRect;
    UIRect() { AddKind(kComponentKind); }
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // pivot offset from the anchor reference point
    Vec2 sizeDelta{100, 100};     // size beyond the anchors' span
    // Fills the parent rect.
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }
    // The rect in canvas units (origin bottom-left of the canvas), scale applied.
    Rect canvasRect() const;
    // The rect in screen pixels.
    Rect screenRect() const;
    Canvas* canvas() const;
    UIRect* parentRect() const;
    // Moves the element under another parent. With keepPlacement the element keeps its
    // rect on the canvas (anchored position, size and scale are recomputed against the new
    // parent); without it, it keeps its own values and is placed afresh in the new parent.
    void SetParent(Transform* parent, bool keepPlacement);
};

// Something drawn in a UIRect.
class Graphic : public Component {
  public:
    static constexpr uint16_t kComponentKind = ui::kKindGraphic;
    Graphic() { AddKind(kComponentKind); }
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;  // may receive touches
    // The state tint of a Selectable that targets this graphic; multiplies `color`, so the
    // colour set never overwrites the colour an element was given.
    Color tint{1, 1, 1, 1};
};

class Image : public Graphic {
  public:
    static constexpr uint16_t kComponentKind = ui::kKindImage;
    Image() { AddKind(kComponentKind); }
    enum class FillMethod { None, Horizontal, Radial360 };
    Sprite sprite;  // white when empty
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.f;  // 0..1
    bool fillClockwise = true;
    float fillOrigin = 0.f;  // where a radial fill starts, in turns from the top
    bool preserveAspect = false;
    // Nine-slice drawing: with a border set (texture pixels at each edge), the corners keep
    // their size, edges stretch along one axis and the middle in both; `borderScale` is
    // UI units per texture pixel. Rounded boxes and buttons keep round corners at any size.
    struct Border {
        float left = 0, bottom = 0, right = 0, top = 0;
    } border;
    float borderScale = 1.f;
    bool sliced() const {
        return border.left > 0 || border.bottom > 0 || border.right > 0 || border.top > 0;
    }
};

class Text : public Graphic {
  public:
    static constexpr uint16_t kComponentKind = ui::kKindText;
    enum class Align { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };
    std::string text;
    float fontSize = 40;  // UI units (cap height roughly 0.7 of it)
    bool bold = false;
    Align align = Align::Center;
    VAlign valign = VAlign::Middle;
    // A dark rim around the glyphs (width in UI units; none when zero or clear), so the
    // text reads over any background. Its alpha follows the text's.
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;
    Text() {
        AddKind(kComponentKind);
        raycastTarget = false;
    }
    // The laid-out size of the text in UI units (widest line; lines × line height);
    // zero when the font is missing.
    float preferredWidth() const;
    float preferredHeight() const;
};

// A colour set for interactive elements.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.f;
    float fadeDuration = 0.1f;
};

// The touch switch over a subtree: with `interactable` or `blocksRaycasts` off, nothing
// below receives touches or clicks. With `interactable` off the subtree still covers what is
// under it (its controls show disabled); with `blocksRaycasts` off touches pass through it.
// `alpha` multiplies the subtree's colours. A disabled group switches nothing.
class CanvasGroup : public Component {
  public:
    static constexpr uint16_t kComponentKind = ui::kKindCanvasGroup;
    CanvasGroup() { AddKind(kComponentKind); }
    bool interactable = true;
    bool blocksRaycasts = true;
    float alpha = 1.f;
};

class Selectable : public Component {
  public:
    static constexpr uint16_t kComponentKind = ui::kKindSelectable;
    Selectable() { AddKind(kComponentKind); }
    bool interactable = true;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;  // tinted by the colour set (this object's Graphic if empty)
    // Interactable and not switched off by a CanvasGroup above.
    bool IsInteractable() const;
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };
    State currentState() const;
    void OnEnable() override;  // the next state colour shows at once, without a fade
    void Start() override;     // shows the state colour at once
    void Update() override;    // fades the target graphic toward the state colour
    // The graphic the colour set tints (targetGraphic, else this object's Graphic).
    Graphic* tintedGraphic() const;
    // Simulates a press and release (keyboard, tests): clicks when interactable.
    void Click();
    // Raised before any control acts on a click (the click sound listens here).
    static inline Event<> anyClick;

  protected:
    friend class UISystem;
    virtual void OnClick() {}
    Color StateColor(State s) const;
    bool hovered_ = false, pressed_ = false, selected_ = false;
    Color fadeFrom_{1, 1, 1, 1}, fadeTo_{1, 1, 1, 1};
    float fadeElapsed_ = 0;
    bool fadeStarted_ = false;
};

class Button : public Selectable {
  public:
    // Click actions, called in the order added; adding keeps earlier ones.
    Event<> onClick;

  protected:
    void OnClick() override { onClick.Raise(); }
};

class Toggle : public Selectable {
  public:
    bool isOn = false;
    Event<bool> onValueChanged;
    Ref<Graphic> graphic;   // shown while on
    void SetIsOn(bool on);  // raises onValueChanged when it changes
    void SetIsOnWithoutNotify(bool on);
    void Update() override;

  protected:
    void OnClick() override { SetIsOn(!isOn); }
    void ShowGraphic();
};

// Stacks the active children's rects top to bottom inside this rect (after padding), with
// `spacing` between them; the stack sits at the top, middle or bottom. Children keep their
// heights; with childControlWidth they take the inner width, else they keep their width and
// are centred. Arranged every LateUpdate (so before the frame is drawn).
class VerticalLayoutGroup : public Component {
  public:
    float spacing = 0;
    float paddingTop = 0, paddingBottom = 0, paddingLeft = 0, paddingRight = 0;
    bool childControlWidth = true;  // children take this rect's width
    enum class Align { Top, Middle, Bottom } childAlignment = Align::Top;
    void LateUpdate() override;
    void Arrange();
};

}  // namespace vm
