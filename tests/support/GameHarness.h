#pragma once
// The real game scene, headless, for integration tests: BuildGameScene with a seed, a
// fresh data folder, scripted touch input and helpers to run frames.
//
//   vm::test::HarnessOptions o;
//   o.seed = 7;
//   vm::test::GameHarness h(o);     // a run has begun (startGame)
//   h.Drag(0, 120.f, 10);           // a finger moves 120 px up over 10 frames
//   h.RunUntilDeath(60 * 60);       // at most a minute of game time
//   EXPECT_GT(h.RocketX(), 100.f);
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/app/Options.h"
#include "platform/core/Scene.h"
#include "platform/math/Vec.h"

namespace vm {
class GameController;
class PlayerMovement;
class SceneObject;
}  // namespace vm

namespace vm::test {

struct HarnessOptions {
    uint64_t seed = 1;
    bool startGame = true;       // --start game: a run begins at once
    std::string pilot = "none";  // "none" or "auto"
    int screenWidth = 1280, screenHeight = 720;
    // A data folder that outlives the harness (another session of the same installation);
    // empty: a fresh one removed with the harness.
    std::string dataDir;
    // Extra command-line style options (report path, ...); seed, start and pilot above win.
    AppOptions app;
};

class GameHarness {
  public:
    explicit GameHarness(HarnessOptions options = {});
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    Scene& scene() { return *scene_; }
    const TempDir& dataDir() const { return dir_; }

    // Runs n frames of 1/60 s.
    void Frames(int n);
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }
    // Runs until the current rocket is destroyed (or maxFrames). True when it died.
    bool RunUntilDeath(int maxFrames);
    // Runs until pred() holds (checked after each frame) or maxFrames. True when it held.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames);

    // Scripted touches, applied at the start of the next frame (after the input reset).
    void TouchDown(int finger, Vec2 pixels);
    void TouchMove(int finger, Vec2 pixels);
    void TouchUp(int finger);
    // A finger goes down at `at`, moves up by dy pixels evenly over `frames` frames, and
    // lifts; runs those frames.
    void Drag(float dy, int frames, Vec2 at = {640.f, 360.f});
    // Called every frame after the input reset, to feed any input (keys, mouse).
    void SetScript(std::function<void()> script) { script_ = std::move(script); }

    GameController* game() const;
    PlayerMovement* rocket() const;  // the live rocket's flight, or null
    SceneObject* rocketObject() const;
    float RocketX() const;
    float RocketY() const;

    long framesRun() const { return frames_; }

  private:
    class InputFeed;
    struct TouchOp {
        enum Kind { Down, Move, Up } kind;
        int finger;
        Vec2 pos;
    };
    TempDir dir_;
    std::unique_ptr<Scene> scene_;
    InputFeed* feed_ = nullptr;
    std::vector<TouchOp> ops_;
    std::vector<Vec2> fingers_;  // last position by finger id (0..9)
    std::function<void()> script_;
    long frames_ = 0;
};

}  // namespace vm::test
