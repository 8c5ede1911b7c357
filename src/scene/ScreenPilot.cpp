/*
 * Feeds made-up touches and keys into Input once per call of the app's input hook, either decided
 * from the screen in view or read from a script. Start puts the component's per-frame method on
 * App::inputHook behind whatever hangs there already. Drive follows the UIController state, waits
 * for the screen to settle and then puts a finger down, which the following call lifts. Parse
 * turns script text into steps sorted by frame, and Play works through them with a single index,
 * so it depends on that order. Button taps in both components aim at the point ElementCentre
 * finds.
 */
#include "scene/ScreenPilot.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Assets.h"
#include "menus/UIController.h"
#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/UI.h"
#include "progress/ShopController.h"

namespace vm {

// On false `centre` keeps its old value, so a caller has to test the result before using the
// point.
bool ElementCentre(const SceneObject& element, Vec2& centre) {
    const UIRect* r = element.GetComponent<UIRect>();
    if (!r) return false;
    const Rect s = r->screenRect();
    centre = s.center();
    return true;
}

namespace {

// Chains `fn` after whatever the input hook already does (the flight pilot's steering).
void ChainInputHook(std::function<void()> fn) {
    // The old hook is copied before the assignment below replaces it; the new closure keeps that
    // copy alive and calls it first. It is empty when nothing was hooked yet, hence the test
    // inside.
    std::function<void()> before = App::inputHook;
    App::inputHook = [before, fn] {
        if (before) before();
        fn();
    };
}

SceneObject* Menus(const Scene& scene) {
    return scene.Find("Menus");
}

// The button of the first open box of the given kind ("AlertMessage", "ConfirmMessage").
SceneObject* BoxButton(const Scene& scene, const char* kind, const char* button) {
    // Looks at direct children of Menus only. A box that is hidden or already marked for
    // destruction may still be in that list and is passed over, and so is a box without the wanted
    // button.
    SceneObject* menus = Menus(scene);
    if (!menus) return nullptr;
    for (Transform* t : menus->transform().children()) {
        SceneObject& o = t->gameObject();
        if (o.name() != kind || !o.activeInHierarchy() || o.destroyMarked()) continue;
        if (SceneObject* b = o.Find(std::string("Holder/") + button)) return b;
    }
    return nullptr;
}

// Counts as an empty wallet while there is no shop or no shop data, which sends the revive screen
// to the video.
int32_t Balance() {
    const ShopController* shop = ShopController::Instance.Get();
    return shop && shop->shopData ? shop->shopData->totalAura : 0;
}

const Text* TextAt(const Scene& scene, const char* path) {
    const SceneObject* o = scene.Find(path);
    return o ? o->GetComponent<Text>() : nullptr;
}

}  // namespace

// --- ScreenPilot ---

void ScreenPilot::Start() {
    // The hook holds a Ref and asks it on each call, so Drive is skipped once the Ref no longer
    // yields the pilot.
    Ref<ScreenPilot> self(this);
    ChainInputHook([self] {
        if (auto* p = self.Get()) p->Drive();
    });
}

void ScreenPilot::OnDestroy() {
    App::inputHook = nullptr;
}

// True means a touch was sent, not that a button reacted: hit testing comes later. The position is
// kept in at_ because the release must happen at the same point, and settled_ restarts so the next
// decision waits for the screen again.
bool ScreenPilot::TapObject(SceneObject* element) {
    if (!element || !element->activeInHierarchy()) return false;
    Vec2 c;
    if (!ElementCentre(*element, c)) return false;
    Input::FeedTouchDown(kFinger, c);
    at_ = c;
    upPending_ = true;
    ++taps_;
    settled_ = 0;
    return true;
}

bool ScreenPilot::Tap(const char* path) {
    return TapObject(scene().Find(path));
}

void ScreenPilot::Drive() {
    // The release has a call of its own, with no decision in it. With thinkFrames at 20, a touch
    // on frame 100 is lifted on 101, settled_ counts from 102, and the next touch can come on 121
    // at the earliest.
    if (upPending_) {
        Input::FeedTouchUp(kFinger, at_);
        upPending_ = false;
        return;
    }
    UIController* ui = UIController::Instance.Get();
    if (!ui) return;
    const UIState state = ui->UIStateProperty();
    const int s = static_cast<int>(state);
    if (s != lastState_) {
        // Coming back to the game from the revive offer continues the same run, so it is not
        // counted again.
        if (state == UIState::game && lastState_ != static_cast<int>(UIState::revive)) ++runs_;
        // The hangar's purchase flag and step budget belong to one visit and start afresh on
        // entering the screen.
        if (state == UIState::players) {
            boughtThisVisit_ = false;
            hangarSteps_ = 0;
        }
        lastState_ = s;
        settled_ = 0;
    }
    // Look at the screen only once it is still and takes touches.
    if (!ui->touchesOn() || ui->paused()) {
        settled_ = 0;
        return;
    }
    // Once the count is reached it keeps growing until a touch is sent, so a decision that finds
    // nothing to tap is tried again on the next frame.
    if (++settled_ < thinkFrames) return;

    const Scene& sc = scene();
    // An alert is dismissed before anything else, on whatever screen it appears.
    if (TapObject(BoxButton(sc, "AlertMessage", "OkButton"))) return;
    // The hangar comes before the general refusal below, because there a confirm box may be the
    // purchase the pilot asked for. On other screens confirm boxes are declined.
    if (state == UIState::players) {
        DriveHangar();
        return;
    }
    if (TapObject(BoxButton(sc, "ConfirmMessage", "NegativeButton"))) return;

    switch (state) {
        case UIState::main:
            // hangarDue_ is set on the final screen and used up here, so one trip home gives at
            // most one hangar visit.
            if (hangarDue_ && sc.Find("Menus/main/Hangar")) {
                hangarDue_ = false;
                Tap("Menus/main/Hangar");
            } else {
                Tap("Menus/main/Play");
            }
            break;
        case UIState::tutorial:
            Tap("Menus/tutorial/Start");
            break;
        case UIState::game:
            break;
        case UIState::revive:
            // Pays when it can, else tries the video (whose failures end the run).
            Tap(Balance() >= UIController::kRevivePrice ? "Menus/revive/Aura" : "Menus/revive/Ad");
            break;
        case UIState::final:
            if (ui->countingUp()) break;
            if (homeEvery > 0 && runs_ % homeEvery == 0) {
                // This is reached only on runs that go home, so a visit needs a run count
                // divisible by both settings. With homeEvery 3 and hangarEvery 2, run 3 goes home
                // without a visit and run 6 goes home with one.
                hangarDue_ = hangarEvery > 0 && runs_ % hangarEvery == 0;
                Tap("Menus/final/Home");
            } else {
                Tap("Menus/final/Replay");
            }
            break;
        case UIState::ad:
            Tap("Menus/ad/Close");
            break;
        default: {
            // Screens without a case of their own are left by their Back button, with the path
            // built from the state's name.
            const std::string back = std::string("Menus/") + UIStateName(state) + "/Back";
            Tap(back.c_str());
            break;
        }
    }
}

// Unlocks the first locked rocket the wallet can pay for, which the unlock also makes the
// flown one; then back home.
bool ScreenPilot::DriveHangar() {
    // Makes one move per call, so a purchase takes several decisions. Say the wallet holds 500,
    // rocket 0 is owned, rocket 1 costs 800 and rocket 2 costs 400: the target is 2, and from
    // rocket 0 the moves are Next, Next, Purchase, the box's yes, then Back.
    const Scene& sc = scene();
    const ShopController* shop = ShopController::Instance.Get();
    const SceneObject* purchase = sc.Find("Menus/players/Purchase");
    // The step limit ends a visit that makes no progress. An open confirm box is declined first,
    // and Back follows on a later call.
    if (++hangarSteps_ > 40 || !shop || !shop->shopData || !shop->rocketsData || !purchase) {
        if (SceneObject* no = BoxButton(sc, "ConfirmMessage", "NegativeButton"))
            return TapObject(no);
        return Tap("Menus/players/Back");
    }
    if (SceneObject* yes = BoxButton(sc, "ConfirmMessage", "PositiveButton")) {
        boughtThisVisit_ = true;
        return TapObject(yes);
    }
    int target = -1;
    const auto& items = shop->rocketsData->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] && !items[i]->ifBought && items[i]->price <= Balance()) {
            target = int(i);
            break;
        }
    // One purchase ends the visit even if the wallet could pay for another rocket.
    if (boughtThisVisit_ || target < 0) return Tap("Menus/players/Back");
    const int shown = shop->shopData->selectedAnyRocket;
    if (shown < target) return Tap("Menus/players/Next");
    if (shown > target) return Tap("Menus/players/Previous");
    const Text* label = TextAt(sc, "Menus/players/Purchase/PurchaseText");
    // The target is on show here, but a label other than the unlock offer means the button would
    // do something else, so the pilot leaves.
    if (label && label->text != "Unlock for") return Tap("Menus/players/Back");
    return Tap("Menus/players/Purchase");
}

// --- ScriptPlayer ---

namespace {

// The match is exact and case-sensitive: "up" is found, "Up" gives -1, which Parse reports as an
// unknown key.
int KeyByName(const std::string& n) {
    static const std::pair<const char*, Key> keys[] = {
        {"up", Key::Up},       {"down", Key::Down},     {"left", Key::Left},
        {"right", Key::Right}, {"w", Key::W},           {"s", Key::S},
        {"a", Key::A},         {"d", Key::D},           {"space", Key::Space},
        {"return", Key::Return}, {"escape", Key::Escape}, {"back", Key::Escape}};
    for (const auto& [name, key] : keys)
        if (n == name) return static_cast<int>(key);
    return -1;
}

}  // namespace

std::vector<ScriptPlayer::Step> ScriptPlayer::Parse(const std::string& text,
                                                    const std::string& name) {
    std::vector<Step> steps;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        throw AssetError("script " + name + " line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        // The cut is made at the first '#' wherever it stands, so an element path cannot contain
        // one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string frameWord, verb;
        // A blank or comment-only line still went into the count above, which keeps the numbers in
        // messages equal to those in the file.
        if (!(words >> frameWord)) continue;
        Step s;
        s.line = number;
        try {
            size_t used = 0;
            s.frame = std::stol(frameWord, &used);
            // stol stops at the first character it cannot use: for "12x" it returns 12 with used
            // at 2, and the length of 3 exposes the leftover. A number too large for long throws
            // and ends in the same message.
            if (used != frameWord.size() || s.frame < 1) throw std::invalid_argument("");
        } catch (const std::exception&) {
            fail("a step starts with its frame number (1 or more), not '" + frameWord + "'");
        }
        if (!(words >> verb)) fail("the frame number needs a step: tap, back, key, drag or focus");
        std::string arg;
        if (verb == "tap") {
            s.kind = Step::Kind::Tap;
            if (!(words >> s.path)) fail("tap needs the path of an element");
        } else if (verb == "back") {
            s.kind = Step::Kind::Back;
        } else if (verb == "key") {
            s.kind = Step::Kind::Key;
            if (!(words >> arg)) fail("key needs a key name");
            s.key = KeyByName(arg);
            if (s.key < 0)
                fail("unknown key '" + arg +
                     "' (up, down, left, right, w, s, a, d, space, return, escape)");
        } else if (verb == "drag") {
            s.kind = Step::Kind::Drag;
            if (!(words >> s.dy >> s.frames) || s.frames < 1)
                fail("drag needs a distance in pixels and a number of frames (1 or more)");
        } else if (verb == "focus") {
            s.kind = Step::Kind::Focus;
            if (!(words >> arg) || (arg != "on" && arg != "off")) fail("focus takes on or off");
            s.on = arg == "on";
        } else {
            fail("unknown step '" + verb + "' (tap, back, key, drag, focus)");
        }
        // Also catches half-read numbers: in "drag 120 2.5" the frame count reads as 2 and ".5" is
        // left over here.
        if (words >> arg) fail("unexpected '" + arg + "' after the step");
        steps.push_back(std::move(s));
    }
    // Steps for the same frame keep their order in the file. Frames 30, 10, 30 become 10, then the
    // two 30s as written.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.frame < b.frame; });
    return steps;
}

void ScriptPlayer::Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError("script " + file + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    SetSteps(Parse(text.str(), file), file);
}

// Starts again at the first step. Steps whose frame has already passed are all due on the next
// Play.
void ScriptPlayer::SetSteps(std::vector<Step> steps, std::string name) {
    steps_ = std::move(steps);
    name_ = std::move(name);
    next_ = 0;
}

void ScriptPlayer::Start() {
    Ref<ScriptPlayer> self(this);
    ChainInputHook([self] {
        if (auto* p = self.Get()) p->Play();
    });
}

void ScriptPlayer::OnDestroy() {
    App::inputHook = nullptr;
}

void ScriptPlayer::Play() {
    // Releases and drag moves come before the failure check, so a finger that is down when a step
    // fails is still lifted by later calls.
    if (tapUp_) {
        Input::FeedTouchUp(kTapFinger, tapAt_);
        tapUp_ = false;
    }
    if (dragDown_) {
        // A drag of 10 frames put down on frame 50 moves on frames 51 to 60 and lifts on 61.
        if (dragLeft_ > 0) {
            dragAt_.y += dragStep_;
            Input::FeedTouchMove(kDragFinger, dragAt_);
            --dragLeft_;
        } else {
            Input::FeedTouchUp(kDragFinger, dragAt_);
            dragDown_ = false;
        }
    }
    if (failed_) return;
    const long frame = Time::frameCount;
    // Runs whatever is due, including steps whose exact frame was skipped, and stops at the first
    // step that lies ahead.
    while (next_ < steps_.size() && steps_[next_].frame <= frame) {
        const Step& s = steps_[next_++];
        switch (s.kind) {
            case Step::Kind::Tap: {
                SceneObject* o = scene().Find(s.path);
                Vec2 c;
                if (!o || !ElementCentre(*o, c)) {
                    Log::Error("script " + name_ + " line " + std::to_string(s.line) +
                               ": no element '" + s.path + "'");
                    // Quitting is a request, so the flag keeps later calls from running further
                    // steps. next_ has already moved on, which makes stepsDone count the failed
                    // step too.
                    failed_ = true;
                    App::SetExitStatus(1);
                    App::RequestQuit();
                    return;
                }
                // Two taps due in one call share a finger, so the first is lifted before the
                // second goes down.
                if (tapUp_) Input::FeedTouchUp(kTapFinger, tapAt_);
                Input::FeedTouchDown(kTapFinger, c);
                tapAt_ = c;
                tapUp_ = true;
                break;
            }
            case Step::Kind::Back:
                Input::FeedKey(Key::Escape, true);
                Input::FeedKey(Key::Escape, false);
                break;
            case Step::Kind::Key:
                Input::FeedKey(static_cast<Key>(s.key), true);
                Input::FeedKey(static_cast<Key>(s.key), false);
                break;
            case Step::Kind::Drag:
                // A new drag ends one still under way at the point it had reached, then starts
                // over from the centre.
                if (dragDown_) Input::FeedTouchUp(kDragFinger, dragAt_);
                dragAt_ = {float(Screen::width) * 0.5f, float(Screen::height) * 0.5f};
                Input::FeedTouchDown(kDragFinger, dragAt_);
                dragDown_ = true;
                dragLeft_ = s.frames;
                // 120 pixels over 10 frames gives 12 a frame; a negative distance moves the finger
                // down.
                dragStep_ = s.dy / float(s.frames);
                break;
            case Step::Kind::Focus:
                App::SetFocused(s.on);
                break;
        }
    }
}

}  // namespace vm
