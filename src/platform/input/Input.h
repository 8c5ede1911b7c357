#pragma once
// Touches, the primary pointer (the mouse on the desktop), keys and the back key, as seen
// this frame. Screen positions are in pixels with the origin at the bottom-left corner.
// Backends (SDL events, or scripted input in headless runs) feed the state through the
// Feed* calls between BeginFrame() calls.
#include <array>
#include <functional>
#include <vector>

#include "../core/Scene.h"
#include "../math/Vec.h"

namespace vm {

enum class Key { Up, Down, Left, Right, W, S, A, D, Space, Return, Escape, Count };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // pixels
    Vec2 deltaPosition;  // pixels moved since the last frame
    enum class Phase { Began, Moved, Stationary, Ended } phase = Phase::Began;
};

class Input {
public:
    static int touchCount() { return static_cast<int>(touches_.size()); }
    static const Touch& GetTouch(int i) { return touches_[static_cast<size_t>(i)]; }

    static bool GetMouseButton(int b) { return b >= 0 && b < 3 && mouseHeld_[b]; }
    static bool GetMouseButtonDown(int b) { return b >= 0 && b < 3 && mouseDown_[b]; }
    static bool GetMouseButtonUp(int b) { return b >= 0 && b < 3 && mouseUp_[b]; }
    static Vec2 mousePosition() { return mousePos_; }
    static Vec2 mouseDelta() { return mousePos_ - mousePrev_; }

    static bool GetKey(Key k) { return keyHeld_[static_cast<size_t>(k)]; }
    static bool GetKeyDown(Key k) { return keyDown_[static_cast<size_t>(k)]; }
    // The back key went down this frame (Escape; Android's back arrives as the same key).
    static bool BackPressed() { return GetKeyDown(Key::Escape); }

    // Whether the primary pointer (or the first touch) is over an interactive control.
    static bool IsPointerOverControl() { return overControl_ ? overControl_() : false; }
    static void SetPointerOverControlHook(std::function<bool()> hook) {
        overControl_ = std::move(hook);
    }

    // --- backend side ---
    // Clears the per-frame flags and deltas; touches that ended last frame go away.
    static void BeginFrame();
    static void Reset();
    static void FeedMouseButton(int button, bool down);
    static void FeedMouseMove(Vec2 position) { mousePos_ = position; }
    static void FeedKey(Key k, bool down);
    // Someone handled this frame's press of the key: GetKeyDown reads false from now on.
    static void ConsumeKeyDown(Key k) { keyDown_[static_cast<size_t>(k)] = false; }
    static void FeedTouchDown(int fingerId, Vec2 position);
    static void FeedTouchMove(int fingerId, Vec2 position);
    static void FeedTouchUp(int fingerId, Vec2 position);

private:
    static Touch* FindTouch(int id);
    static inline std::vector<Touch> touches_;
    static inline std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
    static inline Vec2 mousePos_, mousePrev_;
    static inline std::array<bool, static_cast<size_t>(Key::Count)> keyHeld_{}, keyDown_{};
    static inline std::function<bool()> overControl_;
};

// Scripted input for headless runs: a function called at the start of each frame that
// feeds the state (a pilot, a test script).
class ScriptedInput : public SceneSystem {
public:
    explicit ScriptedInput(std::function<void()> script = {}) : script_(std::move(script)) {}
    void SetScript(std::function<void()> s) { script_ = std::move(s); }
    void PollInput() override {
        Input::BeginFrame();
        if (script_) script_();
    }

private:
    std::function<void()> script_;
};

}  // namespace vm
