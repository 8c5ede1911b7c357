#include "ProgressBarController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"

namespace vm {

namespace {

// The track's own size: its size delta when its anchors meet, else its laid-out rect.
Vec2 TrackSize(const UIRect& r) {
    if (r.anchorMin.x == r.anchorMax.x && r.anchorMin.y == r.anchorMax.y) return r.sizeDelta;
    const Rect c = r.canvasRect();
    return {c.width, c.height};
}

// Segments grow from the left end of the track.
void SetSegment(UIRect& r, float x, Vec2 size) {
    r.anchorMin = r.anchorMax = {0, 0.5f};
    r.pivot = {0, 0.5f};
    r.anchoredPosition = {x, 0};
    r.sizeDelta = size;
}

}  // namespace

void ProgressBarController::UpdateProgress(std::string_view value, std::string_view uText,
                                           float currentFillPercentage,
                                           float upgradeFillPercentage) {
    SceneObject& self = gameObject();
    SceneObject* track = self.Find("Progress");
    UIRect* trackRect = track ? track->GetComponent<UIRect>() : nullptr;
    const bool better = upgradeFillPercentage >= 0;
    const Color tone = better ? betterColor : worseColor;
    if (trackRect) {
        const Vec2 size = TrackSize(*trackRect);
        const float w = size.x, h = size.y;
        // When the shown rocket is worse the current segment shrinks to its value; the
        // difference then covers the part the flown rocket has over it.
        const float current = CalculateDeltaSize(
            w, std::min(currentFillPercentage, currentFillPercentage + upgradeFillPercentage));
        const float delta = CalculateDeltaSize(w, std::fabs(upgradeFillPercentage));
        if (SceneObject* c = self.Find("Progress/Current"))
            if (auto* r = c->GetComponent<UIRect>()) SetSegment(*r, 0, {current, h});
        if (SceneObject* u = self.Find("Progress/Upgraded")) {
            if (auto* r = u->GetComponent<UIRect>()) SetSegment(*r, current, {delta, h});
            if (auto* img = u->GetComponent<Image>()) img->color = tone;
        }
    }
    if (SceneObject* v = self.Find("Value"))
        if (auto* t = v->GetComponent<Text>()) t->text = value;
    if (SceneObject* v = self.Find("UpgradeValue"))
        if (auto* t = v->GetComponent<Text>()) {
            t->text.clear();
            if (better) t->text += '+';
            t->text += uText;
            t->color = tone;
        }
}

}  // namespace vm
