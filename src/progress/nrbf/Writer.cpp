/*
 * Turns each call into bytes appended to one growing buffer, out_. Every record method writes its
 * type byte first and then its fields in a fixed order, through Int32 and Name, which themselves
 * end in that buffer. Nothing is buffered apart, checked against earlier records or patched
 * afterwards, so the order of calls is the order of the stream, and values for a class or array
 * must be written right after its record.
 */
#include "Writer.h"

namespace vm::nrbf {

void Writer::Int32(int32_t v) {
    // Low byte first, whatever the host's byte order. Shifting the unsigned copy brings in zeros,
    // so -1 gives four FF bytes.
    const auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) U8(static_cast<uint8_t>(u >> (8 * k)));
}

void Writer::Boolean(bool v) {
    U8(v ? 1 : 0);
}

// Length-prefixed: the byte count as 7-bit groups, low group first.
void Writer::Name(std::string_view s) {
    auto n = static_cast<uint32_t>(s.size());
    // The body runs at least once, so an empty name still writes its length byte 0. A length of
    // 300 gives AC 02: the low seven bits 2C with the continue bit set, then 2.
    do {
        uint8_t b = n & 0x7F;
        n >>= 7;
        if (n) b |= 0x80;
        U8(b);
    } while (n);
    out_.insert(out_.end(), s.begin(), s.end());
}

void Writer::Header(int32_t rootId, int32_t headerId) {
    U8(uint8_t(RecordType::SerializedStreamHeader));
    Int32(rootId);
    Int32(headerId);
    Int32(1);
    Int32(0);
}

void Writer::Library(int32_t libraryId, std::string_view name) {
    U8(uint8_t(RecordType::BinaryLibrary));
    Int32(libraryId);
    Name(name);
}

void Writer::Members(std::span<const MemberDef> members) {
    Int32(static_cast<int32_t>(members.size()));
    // Names, type bytes and extra type details are three separate runs in the stream, so these
    // loops can't be merged into one.
    for (const MemberDef& m : members) Name(m.name);
    for (const MemberDef& m : members) U8(uint8_t(m.type));
    for (const MemberDef& m : members) {
        switch (m.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                U8(uint8_t(m.primitive));
                break;
            case BinaryType::SystemClass:
                Name(m.className);
                break;
            case BinaryType::Class:
                Name(m.className);
                Int32(m.libraryId);
                break;
            // The remaining types are fully told by their type byte and add nothing here.
            default:
                break;
        }
    }
}

void Writer::ClassWithMembersAndTypes(int32_t objectId, std::string_view name,
                                      std::span<const MemberDef> members, int32_t libraryId) {
    U8(uint8_t(RecordType::ClassWithMembersAndTypes));
    Int32(objectId);
    Name(name);
    Members(members);
    Int32(libraryId);
}

void Writer::SystemClassWithMembersAndTypes(int32_t objectId, std::string_view name,
                                            std::span<const MemberDef> members) {
    U8(uint8_t(RecordType::SystemClassWithMembersAndTypes));
    Int32(objectId);
    Name(name);
    Members(members);
}

// Reuses the class layout of an earlier record, whose object id is metadataId; the values must
// follow in that record's member order.
void Writer::ClassWithId(int32_t objectId, int32_t metadataId) {
    U8(uint8_t(RecordType::ClassWithId));
    Int32(objectId);
    Int32(metadataId);
}

void Writer::String(int32_t objectId, std::string_view text) {
    U8(uint8_t(RecordType::BinaryObjectString));
    Int32(objectId);
    Name(text);
}

void Writer::BinaryArrayOfClass(int32_t objectId, int32_t length, std::string_view className,
                                int32_t libraryId) {
    U8(uint8_t(RecordType::BinaryArray));
    Int32(objectId);
    U8(uint8_t(BinaryArrayType::Single));
    Int32(1);  // rank
    Int32(length);
    U8(uint8_t(BinaryType::Class));
    Name(className);
    Int32(libraryId);
}

void Writer::MemberReference(int32_t id) {
    U8(uint8_t(RecordType::MemberReference));
    Int32(id);
}

void Writer::Nulls(int32_t count) {
    // Zero or negative counts write nothing. One slot takes one byte, 2 to 255 take two, and from
    // 256 on the count no longer fits a byte and takes a full Int32.
    if (count <= 0) return;
    if (count == 1) {
        U8(uint8_t(RecordType::ObjectNull));
    } else if (count <= 255) {
        U8(uint8_t(RecordType::ObjectNullMultiple256));
        U8(static_cast<uint8_t>(count));
    } else {
        U8(uint8_t(RecordType::ObjectNullMultiple));
        Int32(count);
    }
}

void Writer::MessageEnd() {
    U8(uint8_t(RecordType::MessageEnd));
}

}  // namespace vm::nrbf
