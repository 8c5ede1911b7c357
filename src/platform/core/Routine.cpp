/*
 * Supplies coroutine frames and the hand-over between routines and their scheduler. Awaiting a
 * nested routine makes it the leaf of the current RoutineState; when it ends, its parent becomes
 * the leaf again and runs on at once. The timed awaiters only record on that state what to wait
 * for, and control goes back to whoever resumed the leaf.
 */
#include "Routine.h"

#include <new>

#include "RoutineState.h"
#include "Time.h"

namespace vm {

namespace {
// Free frames by size class (multiples of kFrameGrain bytes); larger frames go to the heap.
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 32;
struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* g_freeFrames[kFrameClasses] = {};

std::size_t FrameClass(std::size_t size) {
    return (size + kFrameGrain - 1) / kFrameGrain;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    // A 100-byte frame is class 2 and takes 128 bytes. Operator delete derives the class from the
    // same size, so the rounding must match in both.
    const std::size_t c = FrameClass(size);
    if (c >= kFrameClasses) return ::operator new(size);
    if (FreeFrame* f = g_freeFrames[c]) {
        g_freeFrames[c] = f->next;
        return f;
    }
    return ::operator new(c* kFrameGrain);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t c = FrameClass(size);
    if (c >= kFrameClasses) {
        ::operator delete(p);
        return;
    }
    auto* f = static_cast<FreeFrame*>(p);
    f->next = g_freeFrames[c];
    g_freeFrames[c] = f;
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    if (auto parent = h.promise().parent) {
        if (RoutineState::current) RoutineState::current->leaf = parent;
        return parent;
    }
    // A root routine has no parent: control returns to the resumer, which can then see done() and
    // destroy the frame.
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<> parent) noexcept {
    h_.promise().parent = parent;
    if (RoutineState::current) RoutineState::current->leaf = h_;
    return h_;
}

static void Suspend(RoutineState::Wait w, double wakeAt) {
    RoutineState* s = RoutineState::current;
    if (!s) return;
    s->wait = w;
    s->wakeAt = wakeAt;
    // Keeps the scheduler from resuming the routine again within this frame.
    s->suspendedFrame = Time::frameCount;
}

void NextFrame::await_suspend(std::coroutine_handle<>) const noexcept {
    Suspend(RoutineState::Wait::Frame, 0);
}

void Seconds::await_suspend(std::coroutine_handle<>) const noexcept {
    Suspend(RoutineState::Wait::GameTime, Time::time + seconds);
}

void SecondsRealtime::await_suspend(std::coroutine_handle<>) const noexcept {
    Suspend(RoutineState::Wait::RealTime, Time::unscaledTime + seconds);
}

}  // namespace vm
