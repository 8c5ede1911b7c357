#include "Routine.h"

#include "RoutineState.h"
#include "Time.h"

namespace vm {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    if (auto parent = h.promise().parent) {
        if (RoutineState::current) RoutineState::current->leaf = parent;
        return parent;
    }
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
