#include "ServiceQueue.h"

#include <algorithm>

#include "../core/Time.h"

namespace vm {

void ServiceQueue::Post(float delaySeconds, std::function<void()> fn) {
    items_.push_back(Item{Time::time + std::max(0.f, delaySeconds), nextSeq_++, std::move(fn)});
}

void ServiceQueue::Pump(double now) {
    // A callback that pumps again would run its own batch in the middle of this one.
    if (items_.empty() || pumping_) return;
    const uint64_t limit = nextSeq_;
    running_.clear();
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->due <= now + 1e-9 && it->seq < limit) {
            running_.push_back(std::move(*it));
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(running_.begin(), running_.end(), [](const Item& a, const Item& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    // A callback may post more; those wait for the next pump.
    pumping_ = true;
    batch_.swap(running_);
    for (auto& i : batch_) i.fn();
    batch_.clear();
    pumping_ = false;
}

}  // namespace vm
