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

    // The live object behind a handle, or null.
    static Object* Resolve(Handle h);

private:
    Handle handle_;
};

}  // namespace vm
