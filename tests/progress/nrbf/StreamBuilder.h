/*
 * Builds byte streams by appending to one growing vector. The small methods append a byte, a
 * little-endian integer or a length-prefixed string, and the record methods chain them. Each
 * returns the builder, so call order is byte order, and nothing checks that the result is valid.
 */
#pragma once
// Raw MS-NRBF bytes for tests: records the writer never produces, and broken ones.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vm::test {

struct StreamBuilder {
    std::vector<uint8_t> b;
    StreamBuilder& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    StreamBuilder& i32(int32_t v) {
        // Shifting the unsigned value puts the low byte first on any host: 256 gives 00 01 00 00.
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
        return *this;
    }
    template <typename T>
    StreamBuilder& raw(T v) {
        uint8_t tmp[sizeof(T)];
        std::memcpy(tmp, &v, sizeof(T));
        b.insert(b.end(), tmp, tmp + sizeof(T));
        return *this;
    }
    StreamBuilder& str(std::string_view s) {
        uint32_t n = uint32_t(s.size());
        // Seven bits per byte, low group first, top bit set while more follow: 200 gives C8 01. An
        // empty string still gets one 0 byte.
        do {
            uint8_t c = n & 0x7F;
            n >>= 7;
            u8(n ? c | 0x80 : c);
        } while (n);
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    StreamBuilder& header(int32_t root) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    StreamBuilder& library(int32_t id, std::string_view name) { return u8(12).i32(id).str(name); }
    StreamBuilder& string(int32_t id, std::string_view s) { return u8(6).i32(id).str(s); }
    StreamBuilder& ref(int32_t id) { return u8(9).i32(id); }
    StreamBuilder& end() { return u8(11); }
    // ClassWithMembersAndTypes whose members are all Int32; values follow.
    StreamBuilder& intClass(int32_t id, std::string_view name,
                            std::initializer_list<std::string_view> members, int32_t library) {
        u8(5).i32(id).str(name).i32(int32_t(members.size()));
        for (auto m : members) str(m);
        for (size_t k = 0; k < members.size(); ++k) u8(0);
        // All member type codes (0, primitive) must come before the Int32 codes (8), so these two
        // loops cannot be merged.
        for (size_t k = 0; k < members.size(); ++k) u8(8);
        return i32(library);
    }
    // ClassWithMembersAndTypes whose members are all Object (values are records).
    StreamBuilder& objClass(int32_t id, std::string_view name,
                            std::initializer_list<std::string_view> members, int32_t library) {
        u8(5).i32(id).str(name).i32(int32_t(members.size()));
        for (auto m : members) str(m);
        for (size_t k = 0; k < members.size(); ++k) u8(2);
        return i32(library);
    }
};

}  // namespace vm::test
