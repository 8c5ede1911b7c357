#pragma once
// A list of callbacks called in the order they were added. Add returns a token for
// Remove. Safe when a callback adds or removes callbacks during a raise: callbacks added
// during a raise are first called by the next raise; a callback removed during a raise is
// not called afterwards. Removed callbacks are only destroyed once no raise is running,
// so a callback may remove itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vm {

using EventToken = uint64_t;

template <typename... Args>
class Event {
public:
    EventToken Add(std::function<void(Args...)> fn) {
        EventToken t = ++nextToken_;
        entries_.push_back(std::make_unique<Entry>(Entry{t, std::move(fn), true}));
        return t;
    }
    bool Remove(EventToken t) {
        for (auto& e : entries_) {
            if (e->token == t && e->alive) {
                e->alive = false;
                dirty_ = true;
                if (depth_ == 0) Compact();
                return true;
            }
        }
        return false;
    }
    void Clear() {
        for (auto& e : entries_) e->alive = false;
        dirty_ = true;
        if (depth_ == 0) Compact();
    }
    bool HasListeners() const {
        for (auto& e : entries_)
            if (e->alive) return true;
        return false;
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (auto& e : entries_) n += e->alive ? 1 : 0;
        return n;
    }
    void Raise(Args... args) {
        ++depth_;
        const size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i) {
            Entry* e = entries_[i].get();  // stable even if a callback adds entries
            if (e->alive) e->fn(args...);
        }
        if (--depth_ == 0 && dirty_) Compact();
    }
    void operator()(Args... args) { Raise(args...); }

private:
    struct Entry {
        EventToken token;
        std::function<void(Args...)> fn;
        bool alive;
    };
    void Compact() {
        std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->alive; });
        dirty_ = false;
    }
    std::vector<std::unique_ptr<Entry>> entries_;
    EventToken nextToken_ = 0;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace vm
