#pragma once
// The scene system behind the screen-space UI: after the backend fed Input for the frame,
// it hit-tests the pointer against every canvas (topmost first) and turns a press and a
// release on the same control into a click. It also builds the draw list of all canvases
// in screen pixels (origin bottom-left, y up), which the renderer draws over the world.
#include <vector>

#include "../core/Ref.h"
#include "../core/Scene.h"
#include "../render/DrawList.h"
#include "UI.h"

namespace vm {

class UISystem : public SceneSystem {
  public:
    explicit UISystem(Scene& scene);
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The system of the current scene (else the newest one; null when there is none).
    static UISystem* Instance();

    // Hit testing and clicks, once per frame after the backend polled input.
    void PollInput() override;
    // Appends every canvas, in sortingOrder, in pixel space.
    void BuildDrawList(DrawList& out);

    // The topmost element under a screen point that takes touches, or null. Elements that
    // are not interactable still block what is under them.
    Graphic* Raycast(Vec2 screenPoint) const;
    // The interactable Selectable under a screen point (what a press there would press).
    Selectable* SelectableAt(Vec2 screenPoint) const;
    // Whether the pointer (mouse, or first touch) is over an interactable control.
    bool PointerOverControl() const;

    // The nearest enabled Selectable on the graphic's object or above it (up to its canvas).
    Selectable* SelectableFor(Graphic* g) const;

  private:
    void SortedCanvases(std::vector<Canvas*>& out) const;
    void Press(Vec2 p, int finger);
    void Release(Vec2 p);
    bool KnownTouch(int id) const;

    Scene& scene_;
    Ref<Selectable> pressed_, hovered_, selected_;
    bool pressActive_ = false;       // a pointer went down and has not come up
    int pressFinger_ = -1;           // finger that pressed, or -1 for the mouse
    std::vector<int> knownTouches_;  // fingers down at the end of the last poll
    mutable std::vector<Canvas*> canvases_;
};

}  // namespace vm
