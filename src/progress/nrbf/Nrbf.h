#pragma once
// The MS-NRBF binary stream format: record and type codes, the object graph a stream
// describes, and the reader. The reader treats every byte as untrusted: declared lengths
// are checked against the bytes that remain before anything is allocated, nesting is
// bounded, and references are resolved once the whole stream is read. Nothing throws out
// of this API; failures come back as an Error with the byte offset where reading stopped.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vm::nrbf {

enum class RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};
std::string_view RecordTypeName(RecordType t);

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};
std::string_view PrimitiveTypeName(PrimitiveType t);

enum class BinaryArrayType : uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

struct Error {
    size_t offset = 0;
    std::string message;
    std::string ToString() const;  // "offset N: message"
};

// A value held by a class member or an array element: nothing, a primitive, or a
// reference to an object of the graph (strings, classes and arrays are all objects).
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Reference };
    Kind kind = Kind::Null;
    PrimitiveType type = PrimitiveType::Null;  // for Primitive
    union {
        int64_t i;   // Boolean, signed integers, TimeSpan, DateTime (raw 64 bits)
        uint64_t u;  // unsigned integers; Char and Decimal: index into Graph::texts
        double d;    // Double, Single
        int32_t id;  // Reference: object id
    };
    Value() : i(0) {}

    static Value Null() { return {}; }
    static Value Ref(int32_t objectId) {
        Value v;
        v.kind = Kind::Reference;
        v.id = objectId;
        return v;
    }
    bool isNull() const { return kind == Kind::Null; }
    bool isRef() const { return kind == Kind::Reference; }
    bool isPrimitive(PrimitiveType t) const { return kind == Kind::Primitive && type == t; }
};

struct MemberType {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive, PrimitiveArray
    std::string className;                          // SystemClass, Class
    int32_t libraryId = 0;                          // Class
};

// Class metadata, shared by every object written with ClassWithId after the first.
struct ClassInfo {
    std::string name;
    int32_t libraryId = 0;  // 0 for system classes
    bool system = false;
    bool hasTypes = false;
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;  // empty when !hasTypes
};

struct Object {
    enum class Kind : uint8_t { Class, String, Array };
    Kind kind = Kind::Class;
    int32_t id = 0;
    size_t offset = 0;  // where its record starts
    // Class
    std::shared_ptr<const ClassInfo> classInfo;
    std::vector<Value> members;  // in classInfo->memberNames order
    // String
    std::string text;
    // Array
    RecordType arrayRecord = RecordType::BinaryArray;
    BinaryArrayType arrayType = BinaryArrayType::Single;
    std::vector<int32_t> lengths;
    std::vector<int32_t> lowerBounds;
    MemberType elementType;
    std::vector<Value> elements;  // row-major

    // The value of a class member by name, or null when there is no such member.
    const Value* Member(std::string_view name) const;
    const std::string& className() const;
};

// One record as it appeared in the stream (for listing).
struct RecordInfo {
    RecordType type;
    size_t offset;
    std::optional<int32_t> objectId;
    std::string name;  // class or library name, where the record carries one
};

struct Graph {
    int32_t rootId = 0;
    int32_t headerId = 0;
    std::vector<Object> objects;  // stream order
    std::unordered_map<int32_t, size_t> byId;
    std::map<int32_t, std::string> libraries;
    std::vector<std::string> texts;  // Char and Decimal primitive values
    std::vector<RecordInfo> records;
    size_t size = 0;  // bytes consumed, up to and including MessageEnd

    const Object* Find(int32_t id) const;
    const Object* Root() const { return Find(rootId); }
    // The object a value refers to, or null for anything else.
    const Object* Deref(const Value& v) const { return v.isRef() ? Find(v.id) : nullptr; }
    const std::string& Text(const Value& v) const { return texts.at(v.u); }
};

struct Limits {
    size_t maxBytes = 1 << 20;      // a larger stream is refused before reading
    size_t maxDepth = 64;           // nested inline records
    size_t maxElements = 1u << 22;  // total array elements, null runs included
    // .NET writes graphs with cycles (an object that refers back to its owner); a save
    // never has one, so readers of saves refuse them and general listings allow them.
    bool rejectCycles = true;
};

template <typename T>
struct Result {
    std::optional<T> value;
    Error error;
    bool ok() const { return value.has_value(); }
};

Result<Graph> Read(std::span<const uint8_t> bytes, const Limits& limits = {});
// The first reference cycle of a graph read with cycles allowed, if there is one.
std::optional<Error> FindCycle(const Graph& graph);

}  // namespace vm::nrbf
