#include "Object.h"

namespace vm {

namespace {
struct Table {
    std::vector<Object::Slot> slots{Object::Slot{}};  // slot 0 is never used
    std::vector<uint32_t> free;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

Object::Object() {
    Table& t = table();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
        slots_ = t.slots.data();
        slotCount_ = static_cast<uint32_t>(t.slots.size());
        // Room for every slot in the free list, so that a death (often mid-frame) never
        // allocates.
        if (t.free.capacity() < t.slots.capacity()) t.free.reserve(t.slots.capacity());
    }
    t.slots[index].object = this;
    handle_ = {index, t.slots[index].generation};
}

Object::~Object() {
    Table& t = table();
    Slot& s = t.slots[handle_.index];
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;
    t.free.push_back(handle_.index);
}

}  // namespace vm
