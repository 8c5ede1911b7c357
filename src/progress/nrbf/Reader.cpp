/*
 * Turns the bytes of one stream into a Graph in a single forward pass, then checks it as a whole.
 * Read runs a Parser, whose one cursor moves over the header and then the top-level records until
 * MessageEnd. ReadObject reads a record and, through ReadValues or ReadMemberValues and ReadSlot,
 * the records nested in it, so the recursion follows the nesting of the stream. References stay
 * plain ids until Resolve has all objects and libraries at hand. A problem found on the way throws
 * Failure, which Read turns into an Error, so a caller gets a whole graph or none.
 */
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>

#include "Nrbf.h"

namespace vm::nrbf {

// The switch names every enumerator and has no default, so a compiler that warns about missing
// cases can point out a new one. A value outside the enum falls through to the last return.
std::string_view RecordTypeName(RecordType t) {
    switch (t) {
        case RecordType::SerializedStreamHeader:
            return "SerializedStreamHeader";
        case RecordType::ClassWithId:
            return "ClassWithId";
        case RecordType::SystemClassWithMembers:
            return "SystemClassWithMembers";
        case RecordType::ClassWithMembers:
            return "ClassWithMembers";
        case RecordType::SystemClassWithMembersAndTypes:
            return "SystemClassWithMembersAndTypes";
        case RecordType::ClassWithMembersAndTypes:
            return "ClassWithMembersAndTypes";
        case RecordType::BinaryObjectString:
            return "BinaryObjectString";
        case RecordType::BinaryArray:
            return "BinaryArray";
        case RecordType::MemberPrimitiveTyped:
            return "MemberPrimitiveTyped";
        case RecordType::MemberReference:
            return "MemberReference";
        case RecordType::ObjectNull:
            return "ObjectNull";
        case RecordType::MessageEnd:
            return "MessageEnd";
        case RecordType::BinaryLibrary:
            return "BinaryLibrary";
        case RecordType::ObjectNullMultiple256:
            return "ObjectNullMultiple256";
        case RecordType::ObjectNullMultiple:
            return "ObjectNullMultiple";
        case RecordType::ArraySinglePrimitive:
            return "ArraySinglePrimitive";
        case RecordType::ArraySingleObject:
            return "ArraySingleObject";
        case RecordType::ArraySingleString:
            return "ArraySingleString";
        case RecordType::MethodCall:
            return "MethodCall";
        case RecordType::MethodReturn:
            return "MethodReturn";
    }
    return "Unknown";
}

std::string_view PrimitiveTypeName(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::Boolean:
            return "Boolean";
        case PrimitiveType::Byte:
            return "Byte";
        case PrimitiveType::Char:
            return "Char";
        case PrimitiveType::Decimal:
            return "Decimal";
        case PrimitiveType::Double:
            return "Double";
        case PrimitiveType::Int16:
            return "Int16";
        case PrimitiveType::Int32:
            return "Int32";
        case PrimitiveType::Int64:
            return "Int64";
        case PrimitiveType::SByte:
            return "SByte";
        case PrimitiveType::Single:
            return "Single";
        case PrimitiveType::TimeSpan:
            return "TimeSpan";
        case PrimitiveType::DateTime:
            return "DateTime";
        case PrimitiveType::UInt16:
            return "UInt16";
        case PrimitiveType::UInt32:
            return "UInt32";
        case PrimitiveType::UInt64:
            return "UInt64";
        case PrimitiveType::Null:
            return "Null";
        case PrimitiveType::String:
            return "String";
    }
    return "Unknown";
}

std::string Error::ToString() const {
    return "offset " + std::to_string(offset) + ": " + message;
}

// Pairs the name at index i with the value at index i, and stops at the shorter of the two lists.
// The first match wins; a string or an array gives null. The pointer goes into the object's own
// vector, so it lasts only while that vector is left unchanged.
const Value* Object::Member(std::string_view name) const {
    if (kind != Kind::Class || !classInfo) return nullptr;
    for (size_t i = 0; i < classInfo->memberNames.size() && i < members.size(); ++i)
        if (classInfo->memberNames[i] == name) return &members[i];
    return nullptr;
}

// The result is a reference, so an object without class metadata, such as a string or an array,
// needs an empty string that outlives the call.
const std::string& Object::className() const {
    static const std::string empty;
    return classInfo ? classInfo->name : empty;
}

// byId holds positions in objects rather than pointers, because that vector grows during the read
// and may move its contents. The pointer returned here is lost in the same way if an object is
// added later.
const Object* Graph::Find(int32_t id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : &objects[it->second];
}

// Iterative depth-first search over references; a back edge is a cycle.
std::optional<Error> FindCycle(const Graph& g) {
    std::vector<uint8_t> state(g.objects.size(), 0);  // 0 new, 1 on the path, 2 done
    struct Frame {
        size_t object;
        size_t next;
    };
    // The path is kept in a vector and not on the call stack, because a chain of references can be
    // far longer than the nesting limit: top-level objects can refer to one another by id.
    std::vector<Frame> stack;
    auto edges = [&](size_t i) {
        return g.objects[i].members.size() + g.objects[i].elements.size();
    };
    // Numbers members and elements as one list, members first: with 2 members, k = 2 is
    // elements[0].
    auto edge = [&](size_t i, size_t k) -> const Value& {
        const Object& o = g.objects[i];
        return k < o.members.size() ? o.members[k] : o.elements[k - o.members.size()];
    };
    // Every object is tried as a start, not just the root, so a cycle that the root cannot reach
    // is found too. Objects met in an earlier search are skipped.
    for (size_t start = 0; start < g.objects.size(); ++start) {
        if (state[start]) continue;
        state[start] = 1;
        stack.push_back({start, 0});
        while (!stack.empty()) {
            // f refers into the stack, and the push_back below may move the frames. All use of f,
            // the step of f.next included, has to come before that push.
            Frame& f = stack.back();
            if (f.next == edges(f.object)) {
                state[f.object] = 2;
                stack.pop_back();
                continue;
            }
            const Value& v = edge(f.object, f.next++);
            if (!v.isRef()) continue;
            auto it = g.byId.find(v.id);
            if (it == g.byId.end()) continue;
            // State 1 means the target is on the present path, so this edge closes a loop. For 1
            // to 2 to 1, the reference held by object 2 finds object 1 in state 1, and the error
            // carries the offset of object 2. A target in state 2 is merely shared, which is
            // allowed.
            if (state[it->second] == 1)
                return Error{g.objects[f.object].offset,
                             "reference cycle through object " + std::to_string(v.id)};
            if (state[it->second] == 0) {
                state[it->second] = 1;
                stack.push_back({it->second, 0});
            }
        }
    }
    return std::nullopt;
}

namespace {

// Internal only: unwinds to Read, which turns it into an Error.
struct Failure {
    size_t offset;
    std::string message;
};

// A value read in a record position; a null record may stand for several slots.
struct Slot {
    Value value;
    uint32_t nulls = 0;  // > 0 for the null records: how many slots they fill
};

// Gives the fewest bytes a value of the type can take, which lets ReadValues check a primitive
// array against the remaining bytes before it reserves memory. Char and Decimal vary in length and
// count as 1, for the lead byte of the one and the length prefix of the other. A result of 0 marks
// the types that carry no value, and ReadValueType relies on that.
size_t MinPrimitiveSize(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        case PrimitiveType::Null:
        case PrimitiveType::String:
            return 0;
    }
    return 0;
}

// Holds the state of one read: the cursor, the element count and the tables filled on the way. It
// keeps only a view of the bytes, so they must outlive it, and Run moves the graph out, so a
// Parser serves for one Run.
class Parser {
  public:
    Parser(std::span<const uint8_t> bytes, const Limits& limits) : bytes_(bytes), limits_(limits) {}

    Graph Run() {
        ReadHeader();
        // Just libraries and objects may stand at top level; a null, a reference or a second
        // header is refused. The loop ends at MessageEnd or by a throw, so a stream that stops
        // short of MessageEnd fails in ReadRecordType.
        for (;;) {
            const size_t at = pos_;
            const RecordType rt = ReadRecordType();
            if (rt == RecordType::MessageEnd) {
                Note(rt, at);
                break;
            }
            if (rt == RecordType::BinaryLibrary) {
                ReadLibrary(at);
                continue;
            }
            if (!IsObjectRecord(rt))
                Fail(at, "unexpected " + std::string(RecordTypeName(rt)) + " record at top level");
            ReadObject(rt, at, 0);
        }
        // Bytes after MessageEnd are not looked at; size tells the caller where the stream ended.
        g_.size = pos_;
        Resolve();
        return std::move(g_);
    }

  private:
    [[noreturn]] void Fail(size_t at, std::string message) {
        throw Failure{at, std::move(message)};
    }

    size_t Remaining() const { return bytes_.size() - pos_; }
    // Compares n with what remains instead of adding it to pos_, so a huge n cannot wrap around.
    // Each advance of pos_ follows a Need that covers it, so pos_ does not pass the end and
    // Remaining cannot wrap either.
    void Need(size_t n, const char* what) {
        if (n > Remaining())
            Fail(pos_, std::string("truncated stream: ") + what + " needs " + std::to_string(n) +
                           " bytes, " + std::to_string(Remaining()) + " remain");
    }
    uint8_t U8(const char* what = "byte") {
        Need(1, what);
        return bytes_[pos_++];
    }
    // Little-endian on the wire, as on every host we build for.
    template <typename T>
    T Fixed(const char* what) {
        Need(sizeof(T), what);
        T out;
        // The cursor can stand at any alignment, so the bytes are copied and not read through a T
        // pointer.
        std::memcpy(&out, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return out;
    }
    int32_t I32(const char* what) { return Fixed<int32_t>(what); }

    // A count or length that must not be negative and whose items need at least
    // `minItemBytes` each of what remains.
    int32_t Count(const char* what, size_t minItemBytes) {
        const size_t at = pos_;
        const int32_t n = I32(what);
        if (n < 0) Fail(at, std::string("negative ") + what + " " + std::to_string(n));
        // The product is taken in 64 bits so that it cannot overflow. With 10 bytes left, a count
        // of 6 at 2 bytes each needs 12 and is refused before the caller reserves memory for it.
        if (minItemBytes > 0 && uint64_t(n) * minItemBytes > Remaining())
            Fail(at, std::string(what) + " " + std::to_string(n) + " exceeds the " +
                         std::to_string(Remaining()) + " bytes that remain");
        return n;
    }

    // Reads a length in groups of seven bits, lowest first, where the high bit of a byte says that
    // another follows, and then that many bytes of text. The prefix AC 02 gives 0x2C + (2 << 7) =
    // 44 + 256 = 300. The length counts bytes, not characters.
    std::string String(const char* what) {
        const size_t at = pos_;
        uint32_t len = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 28) Fail(at, std::string("bad length prefix of ") + what);
            const uint8_t b = U8(what);
            // The fifth byte can supply bits 28 to 30 and no more. A higher bit would mean a
            // length above 2^31 - 1 or a sixth byte, so it is refused.
            if (shift == 28 && (b & 0xF8)) Fail(at, std::string("bad length prefix of ") + what);
            len |= uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (len > uint32_t(std::numeric_limits<int32_t>::max()))
            Fail(at, std::string("bad length of ") + what);
        // Checked before the string is built, so a false length costs no memory.
        Need(len, what);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
        pos_ += len;
        return s;
    }

    RecordType ReadRecordType() {
        const size_t at = pos_;
        const uint8_t b = U8("record type");
        // Codes 18 to 20 and those above 22 have no enumerator, so they are refused before the
        // cast. MethodCall and MethodReturn pass here, but the callers refuse them because they
        // are not object records.
        if (b > 17 && b != 21 && b != 22) Fail(at, "unknown record type " + std::to_string(b));
        return static_cast<RecordType>(b);
    }

    // True for the records that define an object with an id. The list has to agree with the cases
    // of ReadObject, or a record let through here ends in its default branch.
    static bool IsObjectRecord(RecordType rt) {
        switch (rt) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::BinaryObjectString:
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return true;
            default:
                return false;
        }
    }

    // A record is noted before the values nested in it are read, so the list follows the stream
    // with a parent ahead of its children, unlike the objects of the graph.
    void Note(RecordType rt, size_t at, std::optional<int32_t> id = {}, std::string name = {}) {
        g_.records.push_back(RecordInfo{rt, at, id, std::move(name)});
    }

    // The size limit is tested before anything is read. The header itself takes 17 bytes: the type
    // byte and four Int32 values. The root id is only stored here, since its object has not been
    // read yet.
    void ReadHeader() {
        if (bytes_.size() > limits_.maxBytes)
            Fail(0, "stream of " + std::to_string(bytes_.size()) + " bytes exceeds the limit of " +
                        std::to_string(limits_.maxBytes));
        if (bytes_.empty()) Fail(0, "empty stream");
        const RecordType rt = ReadRecordType();
        if (rt != RecordType::SerializedStreamHeader)
            Fail(0, "stream does not start with a header");
        g_.rootId = I32("root id");
        g_.headerId = I32("header id");
        const size_t at = pos_;
        const int32_t major = I32("major version");
        const int32_t minor = I32("minor version");
        if (major != 1 || minor != 0)
            Fail(at, "unsupported version " + std::to_string(major) + "." + std::to_string(minor));
        Note(rt, 0, g_.rootId);
    }

    void ReadLibrary(size_t at) {
        const size_t idAt = pos_;
        const int32_t id = I32("library id");
        std::string name = String("library name");
        // emplace does not replace an existing entry, so a second definition of an id is refused,
        // even one with the same name.
        if (!g_.libraries.emplace(id, name).second)
            Fail(idAt, "duplicate library id " + std::to_string(id));
        Note(RecordType::BinaryLibrary, at, id, std::move(name));
    }

    // Takes an id as soon as its record starts, so a nested record cannot reuse the id of the
    // record around it. byId could not show that clash, because the outer object is entered there
    // only once it is complete. Negative ids are accepted.
    int32_t NewId(const char* what) {
        const size_t at = pos_;
        const int32_t id = I32(what);
        if (id == 0) Fail(at, "object id 0");
        if (!ids_.insert(id).second) Fail(at, "duplicate object id " + std::to_string(id));
        return id;
    }

    // Runs when a record has been read to its end, so in objects the nested ones come before the
    // one that holds them. The position is entered before the push, while size() is still the
    // index the object is about to get.
    int32_t AddObject(Object&& o) {
        const int32_t id = o.id;
        g_.byId.emplace(id, g_.objects.size());
        g_.objects.push_back(std::move(o));
        return id;
    }

    PrimitiveType ReadPrimitiveType() {
        const size_t at = pos_;
        const uint8_t b = U8("primitive type");
        const auto t = static_cast<PrimitiveType>(b);
        // 0 and 4 have no enumerator. Null and String, 17 and 18, pass here and are refused by
        // ReadValueType where a value must follow.
        if (b == 0 || b == 4 || b > 18) Fail(at, "unknown primitive type " + std::to_string(b));
        return t;
    }
    // A primitive type that can carry a value.
    PrimitiveType ReadValueType() {
        const size_t at = pos_;
        const PrimitiveType t = ReadPrimitiveType();
        if (MinPrimitiveSize(t) == 0)
            Fail(at, "primitive type " + std::string(PrimitiveTypeName(t)) + " has no value");
        return t;
    }

    // Reads one bare value with no record type in front. The type comes from class metadata, an
    // array header or a MemberPrimitiveTyped record, and in each case ReadValueType has already
    // turned away Null and String.
    Value Primitive(PrimitiveType t) {
        Value v;
        v.kind = Value::Kind::Primitive;
        v.type = t;
        switch (t) {
            case PrimitiveType::Boolean:
                // Any nonzero byte counts as true and is stored as 1.
                v.i = U8("Boolean") != 0;
                break;
            case PrimitiveType::Byte:
                v.u = U8("Byte");
                break;
            case PrimitiveType::SByte:
                // The cast gives the byte its sign before it is widened: FF becomes -1 here, while
                // as a Byte it stays 255.
                v.i = static_cast<int8_t>(U8("SByte"));
                break;
            case PrimitiveType::Int16:
                v.i = Fixed<int16_t>("Int16");
                break;
            case PrimitiveType::UInt16:
                v.u = Fixed<uint16_t>("UInt16");
                break;
            case PrimitiveType::Int32:
                v.i = Fixed<int32_t>("Int32");
                break;
            case PrimitiveType::UInt32:
                v.u = Fixed<uint32_t>("UInt32");
                break;
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                v.i = Fixed<int64_t>("Int64");
                break;
            case PrimitiveType::UInt64:
                v.u = Fixed<uint64_t>("UInt64");
                break;
            case PrimitiveType::Single:
                v.d = Fixed<float>("Single");
                break;
            case PrimitiveType::Double:
                v.d = Fixed<double>("Double");
                break;
            case PrimitiveType::Decimal:
                // The index is taken before the push, so it names the slot about to be filled:
                // with 2 texts stored, u is 2 and the new text becomes texts[2]. Char below does
                // the same.
                v.u = g_.texts.size();
                g_.texts.push_back(String("Decimal"));
                break;
            case PrimitiveType::Char: {
                const size_t at = pos_;
                const uint8_t lead = U8("Char");
                // The lead byte alone gives the length of the UTF-8 sequence: E2 >> 4 is 14, so
                // three bytes. A byte such as 82 fits none of the patterns, gives 0 and is
                // refused.
                size_t n = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
                if (n == 0) Fail(at, "bad UTF-8 lead byte of Char");
                Need(n - 1, "Char");
                std::string s(1, char(lead));
                s.append(reinterpret_cast<const char*>(bytes_.data() + pos_), n - 1);
                pos_ += n - 1;
                v.u = g_.texts.size();
                g_.texts.push_back(std::move(s));
                break;
            }
            case PrimitiveType::Null:
            case PrimitiveType::String:
                Fail(pos_, "primitive type has no value");
        }
        return v;
    }

    // Reads the data that belongs to a type code: a value type, a class name, a class name with
    // its library id, or nothing at all for String, Object and the object and string arrays.
    MemberType ReadAdditionalInfo(BinaryType bt) {
        MemberType m;
        m.binaryType = bt;
        switch (bt) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                m.primitive = ReadValueType();
                break;
            case BinaryType::SystemClass:
                m.className = String("class name");
                break;
            case BinaryType::Class:
                m.className = String("class name");
                m.libraryId = I32("library id");
                // The library may be defined later in the stream, so the id is only recorded for
                // Resolve. The cursor is already past the four bytes of the id, hence pos_ - 4 for
                // its offset.
                libraryUses_.push_back({m.libraryId, pos_ - 4});
                break;
            default:
                break;
        }
        return m;
    }

    BinaryType ReadBinaryType() {
        const size_t at = pos_;
        const uint8_t b = U8("binary type");
        if (b > 7) Fail(at, "unknown binary type " + std::to_string(b));
        return static_cast<BinaryType>(b);
    }

    // Counts elements over the whole stream and not per array, because a null run lets a few bytes
    // stand for millions of elements, which the checks against the remaining bytes do not catch.
    // The first test stops a huge n before it is added, where the sum could wrap.
    void Budget(uint64_t n, size_t at) {
        if (n > limits_.maxElements || elements_ + n > limits_.maxElements)
            Fail(at, "arrays hold more than " + std::to_string(limits_.maxElements) + " elements");
        elements_ += n;
    }

    // Reads the record in a value position (a member or an element).
    Slot ReadSlot(size_t depth) {
        // A library record may stand in front of a value. It fills no slot, so the loop goes on to
        // the next record, and a row of them adds no recursion.
        for (;;) {
            const size_t at = pos_;
            const RecordType rt = ReadRecordType();
            switch (rt) {
                case RecordType::BinaryLibrary:
                    ReadLibrary(at);
                    continue;
                case RecordType::MemberPrimitiveTyped: {
                    Note(rt, at);
                    const PrimitiveType t = ReadValueType();
                    return Slot{Primitive(t)};
                }
                case RecordType::MemberReference: {
                    const int32_t id = I32("reference id");
                    Note(rt, at, id);
                    // The id is not looked up here, since the object may come later in the stream;
                    // Resolve checks it.
                    return Slot{Value::Ref(id)};
                }
                case RecordType::ObjectNull:
                    Note(rt, at);
                    return Slot{Value::Null(), 1};
                case RecordType::ObjectNullMultiple256: {
                    const uint8_t n = U8("null count");
                    Note(rt, at, {}, std::to_string(n));
                    if (n == 0) Fail(at, "null run of 0");
                    return Slot{Value::Null(), n};
                }
                case RecordType::ObjectNullMultiple: {
                    const int32_t n = I32("null count");
                    Note(rt, at, {}, std::to_string(n));
                    if (n <= 0) Fail(at, "null run of " + std::to_string(n));
                    return Slot{Value::Null(), uint32_t(n)};
                }
                default:
                    if (!IsObjectRecord(rt))
                        Fail(at, "unexpected " + std::string(RecordTypeName(rt)) +
                                     " record in a value");
                    // Bounds the recursion from ReadSlot through ReadObject and back. Top-level
                    // records have depth 0, so with a maxDepth of 64 an object 64 levels down is
                    // read and one at level 65 is refused.
                    if (depth + 1 > limits_.maxDepth)
                        Fail(at, "records nested deeper than " + std::to_string(limits_.maxDepth));
                    // The nested object joins the graph on its own and the slot keeps its id, so a
                    // value written inline and one written as a reference look the same to users
                    // of the graph.
                    return Slot{Value::Ref(ReadObject(rt, at, depth + 1))};
            }
        }
    }

    // Fills `out` with `n` values: primitives in place when `inlineType` is set, else records.
    void ReadValues(std::vector<Value>& out, uint64_t n, std::optional<PrimitiveType> inlineType,
                    size_t depth, const char* what) {
        if (inlineType) {
            // The whole block is checked at once, so the reserve below is backed by bytes that are
            // there. Callers have passed n through Budget first.
            Need(n * MinPrimitiveSize(*inlineType), what);
            out.reserve(out.size() + n);
            for (uint64_t k = 0; k < n; ++k) out.push_back(Primitive(*inlineType));
            return;
        }
        // Here n is just a claim, so the reserve goes no further than the bytes that remain, as
        // each record takes at least one. Null runs can fill more slots than that, and the vector
        // then grows as needed.
        out.reserve(out.size() + std::min<uint64_t>(n, Remaining()));
        uint64_t k = 0;
        while (k < n) {
            const size_t at = pos_;
            Slot s = ReadSlot(depth);
            if (s.nulls > 0) {
                // A run has to end within the array: with n = 5 and k = 3, a run of 2 fits and one
                // of 3 is refused. This is what makes out gain exactly n values.
                if (s.nulls > n - k)
                    Fail(at, "null run of " + std::to_string(s.nulls) + " overruns the " + what);
                out.insert(out.end(), s.nulls, Value::Null());
                k += s.nulls;
            } else {
                out.push_back(s.value);
                ++k;
            }
        }
    }

    // Fills members so that position k belongs to memberNames[k]. A member typed as primitive lies
    // bare in the stream; the others, and all members of a class without types, come as records.
    void ReadMemberValues(Object& o, size_t depth) {
        const ClassInfo& ci = *o.classInfo;
        const size_t n = ci.memberNames.size();
        o.members.reserve(n);
        for (size_t k = 0; k < n;) {
            if (ci.hasTypes && ci.memberTypes[k].binaryType == BinaryType::Primitive) {
                o.members.push_back(Primitive(ci.memberTypes[k].primitive));
                ++k;
                continue;
            }
            const size_t at = pos_;
            Slot s = ReadSlot(depth);
            if (s.nulls > 0) {
                if (s.nulls > n - k) Fail(at, "null run overruns the members of " + ci.name);
                // k moves on with each null, so every member the run covers is tested. A primitive
                // member has to have a value in the stream and cannot be skipped by a run.
                for (uint32_t j = 0; j < s.nulls; ++j, ++k) {
                    if (ci.hasTypes && ci.memberTypes[k].binaryType == BinaryType::Primitive)
                        Fail(at, "null run covers a primitive member of " + ci.name);
                    o.members.push_back(Value::Null());
                }
            } else {
                o.members.push_back(s.value);
                ++k;
            }
        }
    }

    // The reads follow the order of the stream: id, name, member names, all type codes together,
    // then the extra data of each type, and last the library id of a class that is not a system
    // class. The id goes back through the parameter; the member values are left to
    // ReadMemberValues.
    std::shared_ptr<ClassInfo> ReadClassInfo(bool system, bool withTypes, int32_t& id) {
        auto ci = std::make_shared<ClassInfo>();
        id = NewId("object id");
        ci->name = String("class name");
        ci->system = system;
        ci->hasTypes = withTypes;
        // Each member needs at least a one-byte name (and a type byte when typed).
        const int32_t count = Count("member count", withTypes ? 2 : 1);
        ci->memberNames.reserve(count);
        for (int32_t k = 0; k < count; ++k) ci->memberNames.push_back(String("member name"));
        if (withTypes) {
            std::vector<BinaryType> types;
            types.reserve(count);
            for (int32_t k = 0; k < count; ++k) types.push_back(ReadBinaryType());
            ci->memberTypes.reserve(count);
            for (int32_t k = 0; k < count; ++k)
                ci->memberTypes.push_back(ReadAdditionalInfo(types[k]));
        }
        if (!system) {
            ci->libraryId = I32("library id");
            libraryUses_.push_back({ci->libraryId, pos_ - 4});
        }
        return ci;
    }

    // Reads one object whose type byte is already consumed; at is the offset of that byte. The
    // object is built locally, since nested records add their own objects to the graph meanwhile,
    // and the id is returned for the slot that holds it.
    int32_t ReadObject(RecordType rt, size_t at, size_t depth) {
        Object o;
        o.offset = at;
        switch (rt) {
            case RecordType::ClassWithId: {
                o.id = NewId("object id");
                const size_t mAt = pos_;
                const int32_t metadataId = I32("metadata id");
                // Only records that carry metadata are entered in classes_, so the id has to be
                // that of such a record earlier in the stream, not that of another ClassWithId
                // object.
                auto it = classes_.find(metadataId);
                if (it == classes_.end())
                    Fail(mAt, "ClassWithId refers to unknown class metadata " +
                                  std::to_string(metadataId));
                o.classInfo = it->second;
                Note(rt, at, o.id, o.classInfo->name);
                ReadMemberValues(o, depth);
                break;
            }
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes: {
                const bool system = rt == RecordType::SystemClassWithMembers ||
                                    rt == RecordType::SystemClassWithMembersAndTypes;
                const bool typed = rt == RecordType::SystemClassWithMembersAndTypes ||
                                   rt == RecordType::ClassWithMembersAndTypes;
                auto ci = ReadClassInfo(system, typed, o.id);
                // Entered before the members are read, because a member may hold an object of the
                // same class, written as ClassWithId with this id.
                classes_[o.id] = ci;
                o.classInfo = ci;
                Note(rt, at, o.id, ci->name);
                ReadMemberValues(o, depth);
                break;
            }
            case RecordType::BinaryObjectString:
                o.kind = Object::Kind::String;
                o.id = NewId("object id");
                o.text = String("string");
                Note(rt, at, o.id);
                break;
            case RecordType::BinaryArray:
                ReadBinaryArray(o, at, depth);
                break;
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                o.kind = Object::Kind::Array;
                o.arrayRecord = rt;
                o.id = NewId("object id");
                const size_t lAt = pos_;
                // The length is not held against the remaining bytes here, because a null run can
                // fill many elements from a few bytes. Budget limits it, and ReadValues checks the
                // bytes when the elements are primitives.
                const int32_t len = I32("array length");
                if (len < 0) Fail(lAt, "negative array length " + std::to_string(len));
                o.lengths = {len};
                std::optional<PrimitiveType> inl;
                if (rt == RecordType::ArraySinglePrimitive) {
                    inl = ReadValueType();
                    o.elementType.binaryType = BinaryType::Primitive;
                    o.elementType.primitive = *inl;
                } else {
                    o.elementType.binaryType = rt == RecordType::ArraySingleString
                                                   ? BinaryType::String
                                                   : BinaryType::Object;
                }
                Note(rt, at, o.id);
                Budget(uint64_t(len), lAt);
                ReadValues(o.elements, uint64_t(len), inl, depth, "array");
                break;
            }
            default:
                Fail(at, "not an object record");
        }
        return AddObject(std::move(o));
    }

    // Reads the general array record: kind, rank, one length for each dimension, lower bounds for
    // the offset kinds, then the element type. The elements follow as one flat row whatever the
    // rank.
    void ReadBinaryArray(Object& o, size_t at, size_t depth) {
        o.kind = Object::Kind::Array;
        o.arrayRecord = RecordType::BinaryArray;
        o.id = NewId("object id");
        const size_t tAt = pos_;
        const uint8_t type = U8("array type");
        if (type > 5) Fail(tAt, "unknown array type " + std::to_string(type));
        o.arrayType = static_cast<BinaryArrayType>(type);
        const size_t rAt = pos_;
        const int32_t rank = I32("rank");
        if (rank < 1 || rank > 32) Fail(rAt, "bad array rank " + std::to_string(rank));
        // A jagged array has rank 1 as well, because its inner arrays are elements with records of
        // their own.
        const bool single = o.arrayType == BinaryArrayType::Single ||
                            o.arrayType == BinaryArrayType::SingleOffset ||
                            o.arrayType == BinaryArrayType::Jagged ||
                            o.arrayType == BinaryArrayType::JaggedOffset;
        if (single && rank != 1) Fail(rAt, "array of this type must have rank 1");
        uint64_t total = 1;
        const size_t lAt = pos_;
        for (int32_t k = 0; k < rank; ++k) {
            const size_t at1 = pos_;
            const int32_t len = I32("array length");
            if (len < 0) Fail(at1, "negative array length " + std::to_string(len));
            o.lengths.push_back(len);
            // Lengths 3 and 4 give a total of 12. A zero length makes the total 0, whatever the
            // others are, and the array is empty.
            total *= uint64_t(len);
            if (total > limits_.maxElements) Budget(total, lAt);  // fails before overflowing
        }
        if (o.arrayType == BinaryArrayType::SingleOffset ||
            o.arrayType == BinaryArrayType::JaggedOffset ||
            o.arrayType == BinaryArrayType::RectangularOffset)
            for (int32_t k = 0; k < rank; ++k) o.lowerBounds.push_back(I32("lower bound"));
        const BinaryType bt = ReadBinaryType();
        o.elementType = ReadAdditionalInfo(bt);
        Note(RecordType::BinaryArray, at, o.id, o.elementType.className);
        Budget(total, lAt);
        std::optional<PrimitiveType> inl;
        // Only primitive elements lie bare in the stream. Strings, objects and inner arrays come
        // as records, so inl stays empty for them.
        if (bt == BinaryType::Primitive) inl = o.elementType.primitive;
        ReadValues(o.elements, total, inl, depth, "array");
    }

    // Runs after MessageEnd, because a reference or a library id may come before what it names.
    // Once it returns, every reference in the graph leads to an object and the root exists. Values
    // keep no offset of their own, so a missing object is reported at the record that refers to
    // it.
    void Resolve() {
        for (auto& [id, at] : libraryUses_)
            if (!g_.libraries.count(id)) Fail(at, "unknown library id " + std::to_string(id));
        for (const Object& o : g_.objects) {
            auto check = [&](const Value& v) {
                if (v.isRef() && !g_.byId.count(v.id))
                    Fail(o.offset, "reference to missing object " + std::to_string(v.id));
            };
            for (const Value& v : o.members) check(v);
            for (const Value& v : o.elements) check(v);
        }
        if (!g_.Root()) Fail(0, "root object " + std::to_string(g_.rootId) + " is missing");
        // Comes last, when all ids are known to lead somewhere. With cycles allowed, a caller can
        // still run FindCycle on the finished graph.
        if (limits_.rejectCycles)
            if (auto e = FindCycle(g_)) Fail(e->offset, e->message);
    }

    std::span<const uint8_t> bytes_;
    Limits limits_;
    size_t pos_ = 0;
    // Array elements claimed so far in the whole stream; Budget keeps it within the limit.
    uint64_t elements_ = 0;
    Graph g_;
    // Class metadata by the id of the object whose record carried it.
    std::unordered_map<int32_t, std::shared_ptr<ClassInfo>> classes_;
    // Each use of a library id with the offset of that use, so that Resolve can report the exact
    // place.
    std::vector<std::pair<int32_t, size_t>> libraryUses_;
    std::unordered_set<int32_t> ids_;  // taken when a record starts, before its children
};

}  // namespace

// The value is set only when Run returns, so after a failure it stays empty and ok() is false.
// bad_alloc derives from std::exception and has to be caught ahead of it. Failures from the
// standard library have no position in the stream and are reported at offset 0.
Result<Graph> Read(std::span<const uint8_t> bytes, const Limits& limits) {
    Result<Graph> r;
    try {
        Parser p(bytes, limits);
        r.value = p.Run();
    } catch (const Failure& f) {
        r.error = Error{f.offset, f.message};
    } catch (const std::bad_alloc&) {
        r.error = Error{0, "out of memory"};
    } catch (const std::exception& e) {
        r.error = Error{0, e.what()};
    }
    return r;
}

}  // namespace vm::nrbf
