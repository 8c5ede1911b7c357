#pragma once
// Delivers the outside clients' callbacks on the main thread: a request posts its answer
// here with a delay of game time, and the services system runs what is due once per
// frame, in the order of their due times (posting order among equals).
#include <cstdint>
#include <functional>
#include <vector>

namespace vm {

class ServiceQueue {
  public:
    // Runs fn once, at the first pump at least `delaySeconds` of game time from now (never
    // during the pump that is running).
    void Post(float delaySeconds, std::function<void()> fn);
    // Runs everything due at game time `now` that was posted before this call.
    void Pump(double now);
    size_t pending() const { return items_.size(); }
    void Clear() { items_.clear(); }

  private:
    struct Item {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    std::vector<Item> items_;
    std::vector<Item> running_;
    std::vector<Item> batch_;  // swapped with running_, so neither buffer is given away
    bool pumping_ = false;
    uint64_t nextSeq_ = 1;
};

}  // namespace vm
