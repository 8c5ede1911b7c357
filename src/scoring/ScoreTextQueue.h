#pragma once
// The floating labels of one run ("2 x aura"). Labels of the same text merge into one with
// a count; all labels share one hold timer, so they fade in, stay and fade out together.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/ui/UI.h"

namespace vm {

class ScoreTextQueue {
  public:
    class ScoreText {
      public:
        // The shared hold timer. It outlives a queue: a burst cut off by the end of a run
        // carries into the next one.
        static inline float currentTime = 0;            // since the first label of the burst
        static inline float holdTime = 0;               // fade in or stay until this time
        static inline float transitionTime = 0.5f;      // a full fade in or out
        static inline bool holdTimeIntialized = false;  // a burst is on screen

        static constexpr float kFirstHold = 3.f;  // the first label of a burst holds this long
        static constexpr float kExtraHold = 2.f;  // each further new label, and a repeat

        ScoreText(SceneObject& labelObject, std::string_view text);

        Ref<SceneObject> labelObject;
        int count = 1;
        std::string text;
        Ref<Text> textObj;

        void Increment();
        void IncrementColor();
        void DecrementColor();
        void Destroy();
        bool CompareText(std::string_view other) const { return text == other; }
        float alpha() const;

        static void UpdateTime();
        static bool IsLessThanHoldTime() { return currentTime < holdTime; }
        static bool IfTimeUp() { return currentTime > holdTime + transitionTime; }
        static void ResetHold();

      private:
        void WriteText();
        void SetAlpha(float a);
    };

    std::vector<ScoreText> texts;  // oldest first

    // Merges into the first label with this text, or places a new label under parent.
    void Add(std::string_view text, const Template& labelTemplate, SceneObject& parent);
    // One frame of fading; ends the burst once the fade-out is over.
    void Advance();
    // Destroys every label object; the entries stay until the caller empties the list.
    void Clear();
};

using ScoreText = ScoreTextQueue::ScoreText;

}  // namespace vm
