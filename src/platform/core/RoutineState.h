#pragma once
// Scheduler-side state of one started routine (internal to the core).
#include <coroutine>

#include "Object.h"
#include "Routine.h"

namespace vm {

struct RoutineState {
    enum class Wait { None, Frame, GameTime, RealTime };
    uint64_t id = 0;
    Handle owner;
    Routine::Handle root;
    std::coroutine_handle<> leaf;  // the innermost routine, the one to resume
    Wait wait = Wait::None;
    double wakeAt = 0;
    long suspendedFrame = 0;
    bool running = false;
    bool stopped = false;

    // The routine being resumed right now (awaiters register their wait on it).
    static inline RoutineState* current = nullptr;
};

}  // namespace vm
