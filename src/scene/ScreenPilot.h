#pragma once
// Driving the screens without hands.
//
// ScreenPilot (--pilot auto, --pilot menus) goes round the whole loop as a player would,
// through the real widgets: it touches a button's centre and lets the UI's hit testing
// decide what is hit, so a covered, faded-out or disabled button does not react. Home:
// play (and the tutorial's button); revive offer: pays with auras when the wallet holds
// enough, otherwise lets the countdown run out; final screen: waits for the count-up, then
// replays (every few runs it goes home instead); every few runs it visits the hangar and
// unlocks the next rocket it can afford, then flies it. Steering in a run is the flight
// pilot's (--pilot auto); with --pilot menus the rocket flies unsteered.
//
// ScriptPlayer (--script FILE) replays scripted input, one step a line:
//   FRAME tap PATH          touch the element at scene path PATH at its centre (down on
//                           FRAME, up on the next frame)
//   FRAME back              the back key
//   FRAME key NAME          a key: up down left right w s a d space return escape
//   FRAME drag DY FRAMES    a finger at the screen's centre moves DY pixels (up is
//                           positive) evenly over FRAMES frames, then lifts
//   FRAME focus off|on      the window loses or regains the focus
//   # comment               (also after a step); blank lines are skipped
// FRAME counts the program's frames from 1. A path that names no element when its step
// comes is an error naming the line: the program logs it and ends with status 1.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Vec.h"

namespace vm {

class SceneObject;

// The centre of an element in screen pixels; false when it has no rect.
bool ElementCentre(const SceneObject& element, Vec2& centre);

class ScreenPilot : public Component {
  public:
    static constexpr int kFinger = 8;
    // Frames the pilot looks at a settled screen before it touches anything (a player
    // takes about a third of a second too).
    int thinkFrames = 20;
    // A hangar visit every this many runs.
    int hangarEvery = 3;
    // Going home instead of replaying every this many runs.
    int homeEvery = 3;

    void Start() override;
    void OnDestroy() override;
    // One frame of decisions; called from the input hook after the steering.
    void Drive();

    int runsStarted() const { return runs_; }
    int taps() const { return taps_; }

  private:
    bool Tap(const char* path);
    bool TapObject(SceneObject* element);
    bool DriveHangar();

    int runs_ = 0;
    int taps_ = 0;
    int settled_ = 0;       // frames the screen has been still and touchable
    int lastState_ = -1;
    bool upPending_ = false;
    Vec2 at_;
    bool hangarDue_ = false;
    bool boughtThisVisit_ = false;
    int hangarSteps_ = 0;
};

class ScriptPlayer : public Component {
  public:
    struct Step {
        long frame = 0;
        enum class Kind { Tap, Back, Key, Drag, Focus } kind = Kind::Tap;
        std::string path;  // tap
        int key = 0;       // key
        float dy = 0;      // drag
        int frames = 1;    // drag
        bool on = true;    // focus
        int line = 0;
    };
    static constexpr int kTapFinger = 8;
    static constexpr int kDragFinger = 9;

    // Reads the script; throws AssetError naming the file and line on a bad step.
    void Load(const std::string& file);
    // Parses script text (tests); `name` is used in messages.
    static std::vector<Step> Parse(const std::string& text, const std::string& name);
    void SetSteps(std::vector<Step> steps, std::string name);

    void Start() override;
    void OnDestroy() override;
    void Play();

    bool failed() const { return failed_; }
    size_t stepsDone() const { return next_; }

  private:
    std::vector<Step> steps_;
    std::string name_;
    size_t next_ = 0;
    bool failed_ = false;
    bool tapUp_ = false;
    Vec2 tapAt_;
    // The drag under way.
    int dragLeft_ = 0;
    float dragStep_ = 0;
    Vec2 dragAt_;
    bool dragDown_ = false;
};

}  // namespace vm
