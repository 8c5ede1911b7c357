// The rocket's flight on a small range: no cave builder, so the cave's middle height is
// the flight's fallback value, held constant.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

#include "atmosphere/SoundManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Renderers.h"
#include "platform/storage/Prefs.h"
#include "run/PlayerMovement.h"
#include "support/TempDir.h"

namespace vm {
namespace {

// The scene holds physics, scripted input and a sound manager, and moves on when a test calls
// Frames. Drags come from input scripts and contacts from direct calls, so each test decides
// exactly what the rocket meets and when.
class FlightRange : public ::testing::Test {
  protected:
    void SetUp() override {
        // The drag figures in the tests rest on this width: 128 pixels are 0.1 of it and move the
        // control value by 0.1.
        Screen::width = 1280;
        Screen::height = 720;
        Input::Reset();
        scene_ = std::make_unique<Scene>();
        scene_->EmplaceSystem<PhysicsWorld>(*scene_);
        input_ = scene_->EmplaceSystem<ScriptedInput>();
        sound_ = scene_->CreateObject("Sound")->AddComponent<SoundManager>();
        // The flight sets the pitch of this source, and EnginePitch reads it back.
        sound_->rocketEngine = scene_->CreateObject("Engine")->AddComponent<AudioSource>();
    }
    // Input is shared by the whole process, so it is reset on the way out as well; a finger or key
    // left down would steer the next test's rocket. The raw pointers below dangle once the scene
    // is gone.
    void TearDown() override {
        scene_.reset();
        Input::Reset();
    }

    // A rocket at `pos` over a cave whose middle is at height h.
    PlayerMovement* MakeRocket(Vec3 pos, float h, float agility = 1.f, float speed = 20.f) {
        SceneObject* o = scene_->CreateObject("Rocket");
        // The object stays inactive while its parts are added and its fields set, so that start-up
        // on activation finds the speed, the agility and the shield's parts in place.
        o->SetActive(false);
        o->transform().SetPosition(pos);
        o->SetTag("Player");
        auto* rb = o->AddComponent<Rigidbody2D>();
        // Without gravity the height comes from the steering alone, which the settling tests
        // depend on.
        rb->gravityScale = 0;
        o->AddComponent<BoxCollider2D>()->size = {2.4f, 0.8f};
        anim_ = o->AddComponent<Animator>();
        trail_ = scene_->CreateObject("Trail", o)->AddComponent<ParticleSystem>();
        // The trail starts switched off, so a trail seen emitting later was turned on by a shield.
        trail_->SetEmitting(false);
        auto* pm = o->AddComponent<PlayerMovement>();
        pm->data.speed = speed;
        pm->data.agility = agility;
        pm->fallbackCaveHeight = h;
        pm->surroundShieldAnim = anim_;
        pm->shieldTrail = trail_;
        o->SetActive(true);
        return pm;
    }
    // A collider with a tag, far from the rocket (contacts are handed in directly).
    Collider2D& Tagged(const char* tag) {
        SceneObject* o = scene_->CreateObject(tag);
        o->transform().SetPosition({-500, -500, 0});
        o->SetTag(tag);
        auto* c = o->AddComponent<CircleCollider2D>();
        c->isTrigger = true;
        return *c;
    }
    // Each frame lasts 1/60 s, so 60 frames are one second wherever the tests count time in
    // frames.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene_->Frame(1.f / 60.f);
    }
    static float Y(PlayerMovement* pm) { return pm->transform().position().y; }

    // Members are destroyed in reverse order, so the directory outlives the scene even if TearDown
    // has not released it.
    test::TempDir dir_;
    std::unique_ptr<Scene> scene_;
    // The scene owns the objects behind these four pointers; they are valid only as long as it
    // lives.
    ScriptedInput* input_ = nullptr;
    SoundManager* sound_ = nullptr;
    Animator* anim_ = nullptr;
    ParticleSystem* trail_ = nullptr;
};

TEST_F(FlightRange, WithoutInputSettlesOnTheMidlineWhileFlyingAtItsSpeed) {
    PlayerMovement* pm = MakeRocket({0, -4, 0}, 17.5f, 1.f, 24.f);
    Frames(1);
    // The start position is taken after the first frame, which keeps start-up out of the measured
    // distance.
    const float x0 = pm->transform().position().x;
    // Five seconds in all give the rocket time to climb the 21.5 units from -4 to 17.5 and level
    // out. The climb must not cost forward speed, or the distance below would fall short.
    Frames(299);
    EXPECT_FLOAT_EQ(pm->currentYPosition, 0.5f);
    EXPECT_FLOAT_EQ(pm->heightFactor, 0.f);
    EXPECT_NEAR(Y(pm), 17.5f, 0.01f);
    // 299 steps of 1/60 s at 24 units a second.
    EXPECT_NEAR(pm->transform().position().x - x0, 24.f * 299.f / 60.f, 0.05f);
    // Level flight: the nose points along x.
    EXPECT_NEAR(pm->transform().right().x, 1.f, 1e-3f);
}

// With the control value held, the rocket settles where the baseline rule's fixed point
// lies: h + (500/9) f.
struct HeldCase {
    // The expected factor is (control - 0.5) * 4, held between -1 and 1, times the agility.
    // Control 0.6 at agility 0.5 gives 0.4 * 0.5 = 0.2; control 0.9 at agility 0.6 gives 1.6, cut
    // to 1, so 0.6.
    float agility, control, expectedFactor;
};
// GoogleTest prints a parameter through this operator, so a failing case shows its values instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const HeldCase& c) {
    return os << "agility " << c.agility << " control " << c.control;
}
class HeldHeightFactor : public FlightRange, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldHeightFactor, SettlesAtTheFixedPoint) {
    const HeldCase& c = GetParam();
    SCOPED_TRACE(testing::Message() << "agility " << c.agility << " control " << c.control);
    PlayerMovement* pm = MakeRocket({0, 10, 0}, 10.f, c.agility);
    Frames(1);
    // The value is written after the start-up frame, and with no input script nothing moves it
    // during the 600 frames that follow.
    pm->currentYPosition = c.control;
    Frames(600);
    EXPECT_NEAR(pm->heightFactor, c.expectedFactor, 1e-5f);
    // A factor of 0.2 over a middle height of 10 settles at 10 + 11.11 = 21.11, and -0.6 at 10 -
    // 33.33 = -23.33.
    EXPECT_NEAR(Y(pm), 10.f + 500.f / 9.f * c.expectedFactor, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(FlightRange, HeldHeightFactor,
                         ::testing::Values(HeldCase{1.f, 0.75f, 1.f}, HeldCase{1.f, 0.25f, -1.f},
                                           HeldCase{0.5f, 0.6f, 0.2f}, HeldCase{0.6f, 0.9f, 0.6f},
                                           HeldCase{0.6f, 0.1f, -0.6f},
                                           HeldCase{0.f, 0.75f, 0.f}));

TEST_F(FlightRange, DraggingPastTheTopDescendsOnlyBelowThreeQuarters) {
    PlayerMovement* pm = MakeRocket({0, 0, 0}, 0.f, 0.5f);
    Frames(1);
    // Half the screen's width sweeps the whole range; a full width moves the value by 1.
    input_->SetScript([] {
        // The script runs anew in each frame, so the finger's height has to be static to carry
        // over. One frame's 16 pixels are worth 16 / 1280 = 0.0125, and 80 of them lift the value
        // from 0.5 to 1.5.
        static float y = 100;
        Input::FeedTouchDown(0, {600, y});
        y += 16.f;
        Input::FeedTouchMove(0, {600, y});
    });
    Frames(80);  // 80 x 16 px = 1280 px up
    input_->SetScript({});
    Input::Reset();
    // A drag may push the value past 0.75, unlike a held key, while the factor stops at the
    // agility of 0.5. The surplus has to be dragged back before the rocket reacts.
    EXPECT_NEAR(pm->currentYPosition, 1.5f, 1e-4f);
    Frames(240);
    const float top = Y(pm);
    EXPECT_NEAR(top, 500.f / 9.f * 0.5f, 0.05f);

    // Does one complete drag in a single frame, then clears the script and the input so that the
    // next call starts with a fresh touch. The distance is in pixels: 640 take 0.5 off the control
    // value.
    auto dragDown = [&](float px) {
        input_->SetScript([px] {
            Input::FeedTouchDown(1, {600, 400});
            Input::FeedTouchMove(1, {600, 400 - px});
        });
        Frames(1);
        input_->SetScript({});
        Input::Reset();
    };
    dragDown(640.f);  // 1.5 -> 1.0
    Frames(60);
    EXPECT_NEAR(pm->currentYPosition, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(pm->heightFactor, 0.5f);
    EXPECT_NEAR(Y(pm), top, 0.05f);
    dragDown(300.f);  // -> 0.7656, still above
    Frames(60);
    EXPECT_NEAR(Y(pm), top, 0.05f);
    dragDown(40.f);  // -> 0.7344, below 0.75: the rocket comes down
    Frames(60);
    EXPECT_LT(pm->heightFactor, 0.5f);
    // 0.7344 gives a factor of 0.9375 * 0.5 = 0.469, which rests at about 26.0 instead of 27.8. A
    // fall of more than one unit is therefore due.
    EXPECT_LT(Y(pm), top - 1.f);
}

class InvertedControls : public FlightRange, public ::testing::WithParamInterface<int> {};

TEST_P(InvertedControls, TurnAnUpwardDragIntoADescentWhenOn) {
    const int invert = GetParam();
    // The setting is stored before the rocket is made, so it is already there when the rocket
    // starts up.
    Prefs::SetInt("invert", invert);
    PlayerMovement* pm = MakeRocket({0, 0, 0}, 0.f);
    input_->SetScript([] {
        Input::FeedTouchDown(0, {600, 300});
        Input::FeedTouchMove(0, {600, 428});  // 0.1 of the width up
    });
    Frames(1);
    input_->SetScript({});
    Input::Reset();
    Frames(120);
    EXPECT_EQ(pm->invertControls, invert ? -1 : 1);
    EXPECT_NEAR(pm->currentYPosition, invert ? 0.4f : 0.6f, 1e-5f);
    // The sign folds both cases into one check: more than 5 units up normally, more than 5 down
    // when inverted.
    EXPECT_GT(Y(pm) * (invert ? -1.f : 1.f), 5.f);
}

INSTANTIATE_TEST_SUITE_P(FlightRange, InvertedControls, ::testing::Values(0, 1));

// A drag is counted once per frame, whatever the number of physics steps in that frame
// (three in a long frame, none in slowed time); the mouse steers like a finger.
struct DragCase {
    const char* name;
    float frameSeconds, timeScale;
    bool mouse;
};
std::ostream& operator<<(std::ostream& os, const DragCase& c) { return os << c.name; }
class EachFramesDrag : public FlightRange, public ::testing::WithParamInterface<DragCase> {};

TEST_P(EachFramesDrag, CountsOnceWhateverTheStepCount) {
    const DragCase& c = GetParam();
    SCOPED_TRACE(c.name);
    PlayerMovement* pm = MakeRocket({0, 0, 0}, 0.f);
    Frames(1);
    const bool mouse = c.mouse;
    input_->SetScript([mouse] {
        if (mouse) {
            Input::FeedMouseMove({600, 300});
            Input::FeedMouseButton(0, true);
        } else {
            Input::FeedTouchDown(0, {600, 300});
        }
    });
    // The press gets a frame of its own, so the whole 128 pixels of movement fall into the next
    // one.
    Frames(1);
    input_->SetScript([mouse] {
        if (mouse)
            Input::FeedMouseMove({600, 428});
        else
            Input::FeedTouchMove(0, {600, 428});  // 0.1 of the width up
    });
    Time::timeScale = c.timeScale;
    scene_->Frame(c.frameSeconds);
    input_->SetScript({});
    // A second frame without new movement would reveal a drag counted twice, and gives a drag from
    // a frame without a physics step the chance to be lost or repeated.
    scene_->Frame(c.frameSeconds);
    // The time scale is global, so it must go back to 1 or later tests would run in slow motion.
    Time::timeScale = 1.f;
    EXPECT_NEAR(pm->currentYPosition, 0.6f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(FlightRange, EachFramesDrag,
                         ::testing::Values(DragCase{"three steps", 3.f / 60.f, 1.f, false},
                                           DragCase{"no step", 1.f / 60.f, 0.01f, false},
                                           DragCase{"mouse", 1.f / 60.f, 1.f, true}));

TEST_F(FlightRange, KeysMoveTheControlValueWithinTheRange) {
    PlayerMovement* pm = MakeRocket({0, 0, 0}, 0.f);
    Frames(1);
    input_->SetScript([] { Input::FeedKey(Key::Up, true); });
    // A held key sweeps the whole range (0.25 to 0.75) in 0.6 s: from the middle, 0.15 s
    // is a quarter of it and 0.3 s half of it, which reaches the top.
    Frames(9);
    EXPECT_NEAR(pm->currentYPosition, 0.625f, 1e-3f);
    Frames(9);
    EXPECT_NEAR(pm->currentYPosition, 0.75f, 1e-3f);
    Frames(60);  // held on: stops at the top of the range, not beyond
    EXPECT_FLOAT_EQ(pm->currentYPosition, 0.75f);
    input_->SetScript([] {
        // A key stays down until its release is fed, so Up has to be let go before S can pull the
        // value down alone.
        Input::FeedKey(Key::Up, false);
        Input::FeedKey(Key::S, true);
    });
    // Two seconds are well over the 0.6 s that the sweep from top to bottom takes, so the value
    // must stop at 0.25 and not run on.
    Frames(120);
    EXPECT_FLOAT_EQ(pm->currentYPosition, 0.25f);
}

// The first step's steering target decides the engine pitch: level (d.x = 1) gives 1.5, a
// target 80 units up and 80 ahead gives 1 + 0.5 * 0.7071.
struct PitchCase {
    // A drag of 320 pixels is a quarter of the width and takes the control value from 0.5 to 0.75,
    // the full factor at agility 1. Together with a middle height of 33.3 it puts the target 80
    // units up.
    float h, dragPixels, pitch;
};
std::ostream& operator<<(std::ostream& os, const PitchCase& c) {
    return os << "height " << c.h << " drag " << c.dragPixels;
}
class EnginePitch : public FlightRange, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(EnginePitch, FollowsTheSteeringDirection) {
    const PitchCase& c = GetParam();
    SCOPED_TRACE(c.h);
    PlayerMovement* pm = MakeRocket({0, 0, 0}, c.h);
    const float px = c.dragPixels;
    input_->SetScript([px] {
        Input::FeedTouchDown(0, {600, 100});
        Input::FeedTouchMove(0, {600, 100 + px});
    });
    // One frame is enough and more would spoil the figures: as the rocket moves and turns, the
    // steering direction changes and the pitch with it.
    Frames(1);
    // The rocket starts at height 0, so the target's height is also the climb still ahead.
    EXPECT_NEAR(pm->screenPos.y - 0.f, c.dragPixels > 0 ? 80.f : 0.f, 1e-3f);
    EXPECT_NEAR(sound_->rocketEngine->pitch, c.pitch, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(FlightRange, EnginePitch,
                         ::testing::Values(PitchCase{0.f, 0.f, 1.5f},
                                           PitchCase{100.f / 3.f, 320.f,
                                                     1.f + 0.5f * std::sqrt(0.5f)}));

struct ContactCase {
    const char* tag;
    // shield says whether one is up before the contact, and viaShieldZone whether the contact
    // arrives through ShieldTrigger instead of OnCollisionEnter. dies is the expected outcome.
    bool shield, viaShieldZone, dies;
};
std::ostream& operator<<(std::ostream& os, const ContactCase& c) {
    return os << c.tag << (c.shield ? " shielded" : "") << (c.viaShieldZone ? " via the zone" : "");
}
class Contacts : public FlightRange, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(Contacts, ByTagWithAndWithoutShield) {
    const ContactCase& c = GetParam();
    SCOPED_TRACE(testing::Message() << c.tag << (c.shield ? " shielded" : ""));
    PlayerMovement* pm = MakeRocket({0, 0, 0}, 0.f);
    Frames(1);
    if (c.shield) pm->ActivateShield();
    int deaths = 0, smashes = 0;
    std::vector<int> near;
    pm->OnPlayerDeath.Add([&] {
        ++deaths;
        EXPECT_TRUE(near.empty());  // the death comes before the near-death report
    });
    pm->OnRockSmashed.Add([&] { ++smashes; });
    pm->OnNearDeath.Add([&](int v) { near.push_back(v); });
    Collider2D& other = Tagged(c.tag);
    if (c.viaShieldZone)
        pm->ShieldTrigger(other);
    else
        pm->OnCollisionEnter(other);
    // The Ref goes empty once the rocket is destroyed, so it can be tested after the frame. In the
    // deadly cases pm dangles by then and must not be used.
    Ref<SceneObject> rocket = &pm->gameObject();
    Frames(1);
    EXPECT_EQ(deaths, c.dies ? 1 : 0);
    EXPECT_EQ(!rocket, c.dies);
    const bool obstacle = std::string_view(c.tag) == "Obstacle";
    // A smash needs both an obstacle and a shield; a meteor met under a shield is survived without
    // being reported as one.
    EXPECT_EQ(smashes, obstacle && c.shield ? 1 : 0);
    // Death on an obstacle reports -1, while an exit through AuraTriggerExit reports 1. Deaths on
    // the other tags report nothing here.
    EXPECT_EQ(near, obstacle && !c.shield ? std::vector<int>{-1} : std::vector<int>{});
    // A smashed obstacle goes away (back to its pool); one that killed stays.
    if (obstacle) {
        EXPECT_EQ(other.gameObject().activeSelf(), !c.shield);
    }
}

// The table fixes what a shield is good for: it saves the rocket from a meteor or an obstacle, but
// not from Cave, Path or Missile. The last three rows are contacts that must do no harm even
// without a shield.
INSTANTIATE_TEST_SUITE_P(FlightRange, Contacts, ::testing::Values(
        ContactCase{"Cave", false, false, true},
        ContactCase{"Cave", true, false, true},
        ContactCase{"Path", true, false, true},
        ContactCase{"Missile", true, false, true},
        ContactCase{"Meteor", false, false, true},
        ContactCase{"Meteor", true, false, false},
        ContactCase{"Obstacle", false, true, true},
        ContactCase{"Obstacle", true, true, false},
        ContactCase{"Aura", false, false, false},
        ContactCase{"Untagged", false, false, false},
        ContactCase{"MissileDisabler", false, true, false}));

TEST_F(FlightRange, TwoContactsInOneStepEndTheRunOnce) {
    PlayerMovement* pm = MakeRocket({0, 0, 0}, 0.f);
    Frames(1);
    int deaths = 0;
    pm->OnPlayerDeath.Add([&] { ++deaths; });
    pm->OnCollisionEnter(Tagged("Cave"));
    // No frame runs between the two contacts, so the rocket still exists and has to ignore the
    // second by itself. The tag of the first one must survive, as it names the cause of death.
    pm->OnCollisionEnter(Tagged("Missile"));
    EXPECT_EQ(deaths, 1);
    EXPECT_STREQ(pm->hitTag(), "Cave");
}

TEST_F(FlightRange, PickupsAndExitsRaiseTheirEvents) {
    PlayerMovement* pm = MakeRocket({0, 0, 0}, 0.f);
    Frames(1);
    std::vector<int> auras, near;
    pm->OnAuraCollected.Add([&](int v) { auras.push_back(v); });
    pm->OnNearDeath.Add([&](int v) { near.push_back(v); });
    Collider2D& aura = Tagged("Aura");
    pm->AuraTrigger(aura);
    // An obstacle in the aura zone is no pickup: it must add nothing to auras, nor to near, whose
    // single 1 comes from the exit below.
    pm->AuraTrigger(Tagged("Obstacle"));
    pm->AuraTriggerExit();
    EXPECT_EQ(auras, std::vector<int>{1});
    // A collected pickup is switched off, not destroyed, so the reference to it is still valid
    // here.
    EXPECT_FALSE(aura.gameObject().activeSelf());
    EXPECT_EQ(near, std::vector<int>{1});
    Collider2D& shield = Tagged("Shield");
    pm->ShieldTrigger(shield);
    EXPECT_TRUE(pm->ifShieldIsActive);
    EXPECT_FALSE(shield.gameObject().activeSelf());
}

// Two pickups 3 s apart: the first routine decides both ends (bubble at 5 s, protection
// and trail at 7.25 s); the second one's own steps at 8 s and 10.25 s change nothing more.
TEST_F(FlightRange, OverlappingShieldsFollowTheFirstPickup) {
    PlayerMovement* pm = MakeRocket({0, 0, 0}, 0.f);
    Frames(1);
    // This animator flag shows the bubble. It drops before ifShieldIsActive does, so the two are
    // sampled separately.
    const int hash = Animator::StringToHash("SurroundShield");
    pm->ActivateShield();
    // At 60 frames a second the bubble ends at frame 300 and the protection at 435. The samples
    // lie three frames to either side, which leaves room for rounding; 483 and 620 follow the
    // second routine's own steps at 480 and 615.
    struct Sample {
        int frame;  // after the first pickup
        bool bubble, active;
    } samples[] = {{1, true, true},     {297, true, true},   {303, false, true},
                   {432, false, true},  {438, false, false}, {483, false, false},
                   {620, false, false}, {700, false, false}};
    int at = 0;
    for (const Sample& s : samples) {
        // The run from sample 1 to sample 297 crosses the second pickup, so it is split: 179
        // frames up to 180, the pickup, then the other 117.
        if (at < 180 && s.frame >= 180) {
            Frames(180 - at);
            at = 180;
            pm->ActivateShield();  // the second pickup, 3 s later
        }
        Frames(s.frame - at);
        at = s.frame;
        SCOPED_TRACE(s.frame);
        EXPECT_EQ(anim_->GetBool(hash), s.bubble);
        EXPECT_EQ(pm->ifShieldIsActive, s.active);
        // The trail goes with the protection, not with the bubble: at frame 303 the bubble is gone
        // and the trail still emits.
        EXPECT_EQ(trail_->emitting(), s.active);
    }
}

TEST_F(FlightRange, RevivalShieldIsUpFromTheFirstFrameFor725Seconds) {
    PlayerMovement* pm = MakeRocket({0, 0, 0}, 0.f);
    // The request comes before the rocket's first frame. It waits in revivalShield until that
    // frame raises the shield and clears the flag, so it cannot raise another one later.
    pm->SetShieldWhenReady();
    Frames(1);
    EXPECT_TRUE(pm->ifShieldIsActive);
    EXPECT_FALSE(pm->revivalShield);
    // 432 frames are 7.2 s and six more make 7.3 s, so the end at 7.25 s falls between the two
    // checks.
    Frames(432);
    EXPECT_TRUE(pm->ifShieldIsActive);
    Frames(6);
    EXPECT_FALSE(pm->ifShieldIsActive);
}

}  // namespace
}  // namespace vm
