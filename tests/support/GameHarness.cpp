/*
 * Runs the whole game scene headless, frame by frame, under a test's control. The constructor
 * resets process-wide state (options, input, screen, random seed) and then builds the scene; touch
 * calls only queue operations, which InputFeed passes to Input during the next frame. The rocket
 * accessors look the player up afresh on each call, so they follow its destruction.
 */
#include "GameHarness.h"

#include "platform/app/App.h"
#include "platform/app/Report.h"
#include "platform/storage/Prefs.h"
#include "platform/storage/Storage.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "scene/GameScene.h"

namespace vm::test {

// Resets the input, then runs the pilot (App::inputHook), the queued touches and the
// test's script, as a backend's poll would.
class GameHarness::InputFeed : public SceneSystem {
  public:
    explicit InputFeed(GameHarness& h) : h_(h) {}
    void PollInput() override {
        Input::BeginFrame();
        if (App::inputHook) App::inputHook();
        for (const TouchOp& op : h_.ops_) {
            switch (op.kind) {
                case TouchOp::Down:
                    Input::FeedTouchDown(op.finger, op.pos);
                    break;
                case TouchOp::Move:
                    Input::FeedTouchMove(op.finger, op.pos);
                    break;
                case TouchOp::Up:
                    Input::FeedTouchUp(op.finger, op.pos);
                    break;
            }
        }
        // Cleared before the script runs, so each touch is fed in one frame only and touches the
        // script queues wait for the next.
        h_.ops_.clear();
        if (h_.script_) h_.script_();
    }

  private:
    GameHarness& h_;
};

GameHarness::GameHarness(HarnessOptions options) : fingers_(10) {
    AppOptions app = options.app;
    app.seed = options.seed;
    app.headless = true;
    app.start = options.startGame ? "game" : "";
    app.pilot = options.pilot;
    app.dataDir = options.dataDir.empty() ? dir_.path() : options.dataDir;
    // A caller's directory must be in place, with the preferences reloaded from it, before the
    // scene is built.
    if (!options.dataDir.empty()) {
        Storage::SetDataDir(options.dataDir);
        Prefs::Reload();
    }
    App::SetOptions(app);
    // Cleared ahead of the build, so a hook left by an earlier harness is gone and one set during
    // the build survives.
    App::inputHook = nullptr;
    Report::Clear();
    Input::Reset();
    Screen::width = options.screenWidth;
    Screen::height = options.screenHeight;
    // Seeded before the build, so random draws made while building repeat too.
    Random::Seed(options.seed);
    ops_.reserve(16);
    scene_ = std::make_unique<Scene>();
    feed_ = scene_->EmplaceSystem<InputFeed>(*this);
    BuildGameScene(*scene_, app);
}

GameHarness::~GameHarness() {
    // The scene goes first, while the members its InputFeed refers to still exist.
    scene_.reset();
    App::inputHook = nullptr;
    Input::Reset();
}

void GameHarness::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        scene_->Frame(1.f / 60.f);
        ++frames_;
    }
}

bool GameHarness::RunUntil(const std::function<bool()>& pred, int maxFrames) {
    // The predicate is tested after each frame, so at least one frame runs even if it already
    // holds.
    for (int i = 0; i < maxFrames; ++i) {
        Frames(1);
        if (pred()) return true;
    }
    return false;
}

bool GameHarness::RunUntilDeath(int maxFrames) {
    Ref<PlayerMovement> r = rocket();
    // With no rocket at the start there is no death to wait for, so the answer is false.
    if (!r) return false;
    return RunUntil([&] { return !r || r->destroyed(); }, maxFrames);
}

void GameHarness::TouchDown(int finger, Vec2 p) {
    ops_.push_back({TouchOp::Down, finger, p});
    if (finger >= 0 && finger < 10) fingers_[static_cast<size_t>(finger)] = p;
}

void GameHarness::TouchMove(int finger, Vec2 p) {
    ops_.push_back({TouchOp::Move, finger, p});
    if (finger >= 0 && finger < 10) fingers_[static_cast<size_t>(finger)] = p;
}

void GameHarness::TouchUp(int finger) {
    // Lifts the finger where it was last placed; indices outside 0 to 9 are not remembered and
    // lift at the default position.
    Vec2 p = finger >= 0 && finger < 10 ? fingers_[static_cast<size_t>(finger)] : Vec2{};
    ops_.push_back({TouchOp::Up, finger, p});
}

void GameHarness::Drag(float dy, int frames, Vec2 at) {
    TouchDown(0, at);
    Frames(1);
    for (int i = 1; i <= frames; ++i) {
        // Moves in equal steps: dy 30 over 3 frames gives offsets 10, 20 and 30. With the press
        // and the release, a drag takes frames + 2 frames.
        TouchMove(0, {at.x, at.y + dy * static_cast<float>(i) / static_cast<float>(frames)});
        Frames(1);
    }
    TouchUp(0);
    Frames(1);
}

GameController* GameHarness::game() const {
    return GameController::Instance.Get();
}

PlayerMovement* GameHarness::rocket() const {
    GameController* g = game();
    PlayerMovement* pm = g ? g->playerMovement.Get() : nullptr;
    return pm && !pm->destroyed() ? pm : nullptr;
}

SceneObject* GameHarness::rocketObject() const {
    PlayerMovement* pm = rocket();
    return pm ? &pm->gameObject() : nullptr;
}

float GameHarness::RocketX() const {
    SceneObject* o = rocketObject();
    // Without a rocket the result is 0, which a real position can also be; check rocket() to tell
    // them apart.
    return o ? o->transform().position().x : 0.f;
}

float GameHarness::RocketY() const {
    SceneObject* o = rocketObject();
    return o ? o->transform().position().y : 0.f;
}

}  // namespace vm::test
