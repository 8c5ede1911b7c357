/*
 * Turns backend events into state that holds for one frame. BeginFrame drops finished touches and
 * clears deltas and press flags; the Feed calls that follow set them again for readers. Held flags
 * and positions carry over until they are fed anew or Reset.
 */
#include "Input.h"

#include <algorithm>

namespace vm {

void Input::BeginFrame() {
    std::erase_if(touches_, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
    for (auto& t : touches_) {
        t.deltaPosition = {};
        t.phase = Touch::Phase::Stationary;
    }
    mouseDown_ = {};
    mouseUp_ = {};
    keyDown_ = {};
    mousePrev_ = mousePos_;
}

void Input::Reset() {
    touches_.clear();
    mouseHeld_ = mouseDown_ = mouseUp_ = {};
    keyHeld_ = keyDown_ = {};
    mousePos_ = mousePrev_ = {};
}

void Input::FeedMouseButton(int b, bool down) {
    if (b < 0 || b >= 3) return;
    // Only a change from up to down counts, so a repeated down while held reports no second press.
    if (down && !mouseHeld_[b]) mouseDown_[b] = true;
    if (!down && mouseHeld_[b]) mouseUp_[b] = true;
    mouseHeld_[b] = down;
}

void Input::FeedKey(Key k, bool down) {
    auto i = static_cast<size_t>(k);
    if (down && !keyHeld_[i]) keyDown_[i] = true;
    keyHeld_[i] = down;
}

// An ended touch stays listed until the next BeginFrame; skipping it lets a reused finger id start
// a new entry.
Touch* Input::FindTouch(int id) {
    for (auto& t : touches_)
        if (t.fingerId == id && t.phase != Touch::Phase::Ended) return &t;
    return nullptr;
}

void Input::FeedTouchDown(int id, Vec2 p) {
    if (Touch* t = FindTouch(id)) {
        t->position = p;
        return;
    }
    touches_.push_back({id, p, {}, Touch::Phase::Began});
}

void Input::FeedTouchMove(int id, Vec2 p) {
    Touch* t = FindTouch(id);
    if (!t) {
        FeedTouchDown(id, p);
        return;
    }
    t->deltaPosition += p - t->position;
    t->position = p;
    // Began outlasts a move in the same frame, or readers would miss the start.
    if (t->phase != Touch::Phase::Began) t->phase = Touch::Phase::Moved;
}

void Input::FeedTouchUp(int id, Vec2 p) {
    if (Touch* t = FindTouch(id)) {
        t->deltaPosition += p - t->position;
        t->position = p;
        t->phase = Touch::Phase::Ended;
    }
}

}  // namespace vm
