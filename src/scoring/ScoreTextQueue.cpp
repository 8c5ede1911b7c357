/*
 * Add raises the count of a matching label or instantiates a new one; Advance moves the shared
 * clock and fades all labels by it. The clock is static, so one label's hold applies to the whole
 * burst.
 */
#include "scoring/ScoreTextQueue.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace vm {

ScoreText::ScoreText(SceneObject& object, std::string_view label)
    : labelObject(&object), text(label), textObj(object.GetComponentInChildren<Text>(true)) {
    SetAlpha(0);
    count = 1;
    // Different labels stack their holds: the first sets 3 s, a second moves it to 5, a third to
    // 7.
    if (holdTimeIntialized) {
        holdTime += kExtraHold;
    } else {
        currentTime = 0;
        holdTime = kFirstHold;
        holdTimeIntialized = true;
    }
    WriteText();
}

void ScoreText::WriteText() {
    if (auto* t = textObj.Get()) {
        t->text = std::to_string(count);
        t->text += " x ";
        t->text += text;
    }
}

float ScoreText::alpha() const {
    auto* t = textObj.Get();
    return t ? t->color.a : 0.f;
}

void ScoreText::SetAlpha(float a) {
    if (auto* t = textObj.Get()) t->color = Color{1, 1, 1, a};
}

// From a 3 s hold, a repeat at 0.5 s cuts it to 2.5 and one at 2 s extends it to 4. During the
// fade-out it turns the fade back in.
void ScoreText::Increment() {
    ++count;
    WriteText();
    // Replaces the hold, so a repeat may also shorten a longer one.
    holdTime = currentTime + kExtraHold;
}

void ScoreText::IncrementColor() {
    SetAlpha(std::min(1.f, alpha() + Time::deltaTime / transitionTime));
}

void ScoreText::DecrementColor() {
    SetAlpha(std::max(0.f, alpha() - Time::deltaTime / transitionTime));
}

void ScoreText::Destroy() {
    // Unqualified, Destroy would find this member, which takes no argument.
    if (auto* o = labelObject.Get()) vm::Destroy(o);
}

void ScoreText::UpdateTime() {
    if (holdTimeIntialized) currentTime += Time::deltaTime;
}

void ScoreText::ResetHold() {
    holdTimeIntialized = false;
    holdTime = 0;
    transitionTime = 0.5f;
}

void ScoreTextQueue::Add(std::string_view label, const Template& labelTemplate,
                         SceneObject& parent) {
    for (auto& t : texts) {
        if (t.CompareText(label)) {
            t.Increment();
            return;
        }
    }
    SceneObject* obj = parent.scene().Instantiate(labelTemplate, {}, {}, &parent);
    texts.emplace_back(*obj, label);
}

void ScoreTextQueue::Advance() {
    // Without labels the clock stands still.
    if (texts.empty()) return;
    ScoreText::UpdateTime();
    if (ScoreText::IsLessThanHoldTime()) {
        for (auto& t : texts) t.IncrementColor();
    } else {
        for (auto& t : texts) t.DecrementColor();
    }
    if (ScoreText::IfTimeUp()) {
        Clear();
        // Must follow Clear: a leftover entry would absorb later events of the same text into a
        // destroyed label.
        texts.clear();
        ScoreText::ResetHold();
    }
}

void ScoreTextQueue::Clear() {
    for (auto& t : texts) t.Destroy();
}

}  // namespace vm
