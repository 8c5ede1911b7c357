#pragma once
// Writes MS-NRBF records one by one, in the order the caller gives them. The caller owns
// the layout (which record comes when, which ids); this class gets every byte of each
// record right.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Nrbf.h"

namespace vm::nrbf {

struct MemberDef {
    std::string_view name;
    BinaryType type;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive, PrimitiveArray
    std::string_view className = {};                // SystemClass, Class
    int32_t libraryId = 0;                          // Class
};

class Writer {
  public:
    void Header(int32_t rootId, int32_t headerId = -1);
    void Library(int32_t libraryId, std::string_view name);
    // Class metadata; the member values follow with the value calls below.
    void ClassWithMembersAndTypes(int32_t objectId, std::string_view name,
                                  std::span<const MemberDef> members, int32_t libraryId);
    void SystemClassWithMembersAndTypes(int32_t objectId, std::string_view name,
                                        std::span<const MemberDef> members);
    void ClassWithId(int32_t objectId, int32_t metadataId);
    void String(int32_t objectId, std::string_view text);
    // A single-dimensional BinaryArray of class elements; the elements follow.
    void BinaryArrayOfClass(int32_t objectId, int32_t length, std::string_view className,
                            int32_t libraryId);
    void MemberReference(int32_t id);
    // Null filler for `count` slots: ObjectNull, ObjectNullMultiple256 or ObjectNullMultiple.
    void Nulls(int32_t count);
    void MessageEnd();

    // Primitive values written in place.
    void Int32(int32_t v);
    void Boolean(bool v);

    const std::vector<uint8_t>& bytes() const { return out_; }
    std::vector<uint8_t> Take() { return std::move(out_); }

  private:
    void U8(uint8_t v) { out_.push_back(v); }
    void Name(std::string_view s);
    void Members(std::span<const MemberDef> members);
    std::vector<uint8_t> out_;
};

}  // namespace vm::nrbf
