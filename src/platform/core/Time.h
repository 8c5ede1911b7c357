#pragma once
// The frame clock. One game runs at a time, so these are process-wide; Scene resets them.
// Inside FixedUpdate and the contact hooks after a physics step, deltaTime reads the fixed
// step, so "the current step's delta" is right from either loop.
namespace vm {

struct Time {
    static inline float deltaTime = 0;           // scaled frame (or fixed step) delta
    static inline float unscaledDeltaTime = 0;   // real frame delta, capped
    static inline float fixedDeltaTime = 1.f / 60.f;
    static inline float timeScale = 1;
    static inline double time = 0;               // game time since start
    static inline double unscaledTime = 0;
    static inline double fixedTime = 0;
    static inline long frameCount = 0;
    static inline int targetFrameRate = 60;
    static inline bool inFixedStep = false;
    static constexpr float kMaxDelta = 1.f / 3.f;

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0;
        fixedDeltaTime = 1.f / 60.f;
        timeScale = 1;
        time = unscaledTime = fixedTime = 0;
        frameCount = 0;
        targetFrameRate = 60;
        inFixedStep = false;
    }
};

}  // namespace vm
