#include "ServiceQueue.h"

#include <algorithm>

#include "../core/Time.h"

namespace vm {

void ServiceQueue::Post(float delaySeconds, std::function<void()> fn) {
    items_.push_back(Item{Time::time + std::max(0.f, delaySeconds), nextSeq_++, std::move(fn)});
}

void ServiceQueue::Pump(double now) {
    if (items_.empty()) return;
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
    std::vector<Item> batch = std::move(running_);
    running_.clear();
    for (auto& i : batch) i.fn();
}

}  // namespace vm
