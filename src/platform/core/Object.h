#pragma once
// Base of everything a Ref can point at. Each live object owns a slot in a process-wide
// handle table; the slot's generation changes when the object dies, so stale handles are
// detected rather than dereferenced.
#include <cstdint>
#include <vector>

namespace vm {

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object
    bool operator==(const Handle&) const = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    Handle handle() const { return handle_; }

    // The live object behind a handle, or null. Inline: every Ref read comes through here.
    static Object* Resolve(Handle h) {
        if (h.index == 0 || h.index >= slotCount_) return nullptr;
        const Slot& s = slots_[h.index];
        return s.generation == h.generation ? s.object : nullptr;
    }

    // A slot of the handle table.
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };

private:
    Handle handle_;
    // The table's slots as it last left them (they move only when a slot is added).
    static inline const Slot* slots_ = nullptr;
    static inline uint32_t slotCount_ = 0;
};

}  // namespace vm
