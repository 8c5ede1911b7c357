/*
 * Checks the reader against hand-built streams and the writer against exact bytes. Well-formed
 * streams go through ReadAll, and the resulting graph is inspected by following references;
 * malformed ones must fail with a given message part and byte offset. Further tests press on
 * nesting depth and input size. One writer test also feeds the writer's output back through the
 * reader.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "StreamBuilder.h"
#include "progress/nrbf/Nrbf.h"
#include "progress/nrbf/Writer.h"

using namespace vm;
using nrbf::PrimitiveType;
using nrbf::RecordType;
using test::StreamBuilder;

namespace {

nrbf::Result<nrbf::Graph> ReadAll(const StreamBuilder& s, bool rejectCycles = true) {
    nrbf::Limits l;
    l.rejectCycles = rejectCycles;
    return nrbf::Read(s.b, l);
}

// A holder class "Box" (id 1) with one object member "v" pointing at `target`.
StreamBuilder Box(int32_t target) {
    StreamBuilder s;
    // After the 17-byte header the library record takes bytes 17 to 25 and the class record starts
    // at 26. The reference is at 46 and anything appended goes at 51; the cycle and dangling cases
    // below rely on these positions.
    s.header(1).library(2, "Lib").objClass(1, "Box", {"v"}, 2).ref(target);
    return s;
}

}  // namespace

TEST(NrbfReader, ForwardReferencesAndIdsInAnyOrderResolve) {
    // The root refers to 9 (written later), 9 to 5 (written after it).
    StreamBuilder s;
    // Members a and b name ids 9 and 5 before either record appears, so they can only be resolved
    // once later records have been read.
    s.header(1).library(2, "Lib").objClass(1, "Pair", {"a", "b"}, 2).ref(9).ref(5);
    s.objClass(9, "Holder", {"x"}, 2).ref(5);
    s.string(5, "late").end();
    auto r = ReadAll(s);
    ASSERT_TRUE(r.ok()) << r.error.ToString();
    const auto& g = *r.value;
    const nrbf::Object* holder = g.Deref(*g.Root()->Member("a"));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->className(), "Holder");
    const nrbf::Object* str = g.Deref(*holder->Member("x"));
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(str->text, "late");
    // Pointer equality: both references to id 5 must lead to the same object, not to equal copies.
    EXPECT_EQ(g.Deref(*g.Root()->Member("b")), str);
    EXPECT_EQ(g.libraries.at(2), "Lib");
}

TEST(NrbfReader, ClassWithIdReusesMetadataAndInlineValuesNest) {
    StreamBuilder s;
    s.header(1).library(2, "Lib").objClass(1, "Two", {"p", "q"}, 2);
    // Point stands where a reference could, as member p, so its two ints are consumed before the
    // reader goes on to member q.
    s.intClass(3, "Point", {"x", "y"}, 2).i32(1).i32(2);  // inline member value
    // Object 4 takes its metadata from object 3, so no member names or types are repeated and x is
    // 7, y is 8.
    s.u8(1).i32(4).i32(3).i32(7).i32(8);                  // ClassWithId of Point
    s.end();
    auto r = ReadAll(s);
    ASSERT_TRUE(r.ok()) << r.error.ToString();
    const auto& g = *r.value;
    const nrbf::Object* q = g.Deref(*g.Root()->Member("q"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->className(), "Point");
    EXPECT_EQ(q->Member("y")->i, 8);
    // Index 4 follows the header, library, Two and Point, so inline records must be listed in
    // stream order too.
    EXPECT_EQ(g.records[4].type, RecordType::ClassWithId);
}

TEST(NrbfReader, ArraysOfEveryKind) {
    StreamBuilder s;
    s.header(1).library(2, "Lib");
    // One null record can fill several slots: 3 nulls take slots 0 to 2, -5 takes slot 3, one null
    // slot 4, and the rectangular array that follows inline takes slot 5.
    s.u8(16).i32(1).i32(6);  // ArraySingleObject of 6
    s.u8(14).i32(3);         // ObjectNullMultiple: 3 nulls
    s.u8(8).u8(8).i32(-5);   // MemberPrimitiveTyped Int32
    s.u8(13).u8(1);          // ObjectNullMultiple256 of 1
    // rectangular 2x3 Int32 with lower bounds
    s.u8(7).i32(10).u8(5).i32(2).i32(2).i32(3).i32(1).i32(-1).u8(0).u8(8);
    // Lengths 2 and 3 call for six values, 0 to 50. They are bare ints without record types
    // because the declared element type is primitive.
    for (int k = 0; k < 6; ++k) s.i32(k * 10);
    // jagged: array of two Int32 arrays
    s.u8(7).i32(11).u8(1).i32(1).i32(2).u8(7).u8(8);
    s.u8(15).i32(12).i32(2).u8(8).i32(1).i32(2);
    s.u8(10);
    // single-offset string array
    s.u8(7).i32(13).u8(3).i32(1).i32(1).i32(5).u8(1).string(14, "s");
    s.end();
    auto r = ReadAll(s);
    ASSERT_TRUE(r.ok()) << r.error.ToString();
    const auto& g = *r.value;
    const auto* root = g.Root();
    ASSERT_EQ(root->elements.size(), 6u);
    EXPECT_TRUE(root->elements[0].isNull() && root->elements[2].isNull());
    EXPECT_TRUE(root->elements[3].isPrimitive(PrimitiveType::Int32));
    EXPECT_EQ(root->elements[3].i, -5);
    EXPECT_TRUE(root->elements[4].isNull());
    const auto* rect = g.Deref(root->elements[5]);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->arrayType, nrbf::BinaryArrayType::RectangularOffset);
    EXPECT_EQ(rect->lengths, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(rect->lowerBounds, (std::vector<int32_t>{1, -1}));
    ASSERT_EQ(rect->elements.size(), 6u);
    EXPECT_EQ(rect->elements[5].i, 50);
    // The root does not refer to arrays 11 and 13, so they are looked up by id.
    const auto* jag = g.Find(11);
    ASSERT_NE(jag, nullptr);
    ASSERT_EQ(jag->elements.size(), 2u);
    EXPECT_EQ(g.Deref(jag->elements[0])->elements[1].i, 2);
    EXPECT_TRUE(jag->elements[1].isNull());
    EXPECT_EQ(g.Deref(g.Find(13)->elements[0])->text, "s");
}

TEST(NrbfReader, PrimitiveArraysOfEveryType) {
    struct Case {
        PrimitiveType type;
        std::vector<uint8_t> bytes;  // one element
        double expect;
    };
    const Case cases[] = {
        {PrimitiveType::Boolean, {1}, 1},
        {PrimitiveType::Byte, {250}, 250},
        {PrimitiveType::SByte, {0xFE}, -2},
        {PrimitiveType::Int16, {0xFE, 0xFF}, -2},
        {PrimitiveType::UInt16, {0xFE, 0xFF}, 65534},
        {PrimitiveType::Int32, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647},
        {PrimitiveType::UInt32, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {PrimitiveType::Int64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {PrimitiveType::UInt64, {1, 0, 0, 0, 0, 0, 0, 0}, 1},
        {PrimitiveType::TimeSpan, {10, 0, 0, 0, 0, 0, 0, 0}, 10},
        {PrimitiveType::DateTime, {20, 0, 0, 0, 0, 0, 0, 0}, 20},
        {PrimitiveType::Single, {0, 0, 0xC0, 0x3F}, 1.5},
        {PrimitiveType::Double, {0, 0, 0, 0, 0, 0, 0x04, 0x40}, 2.5},
    };
    for (const Case& c : cases) {
        StreamBuilder s;
        s.header(1).u8(15).i32(1).i32(2).u8(uint8_t(c.type));
        // Two copies of the element let the test read index 1, which goes wrong if the reader
        // steps by the wrong width.
        for (int k = 0; k < 2; ++k) s.b.insert(s.b.end(), c.bytes.begin(), c.bytes.end());
        s.end();
        auto r = ReadAll(s);
        ASSERT_TRUE(r.ok()) << nrbf::PrimitiveTypeName(c.type) << ": " << r.error.ToString();
        const nrbf::Value& v = r.value->Root()->elements.at(1);
        ASSERT_TRUE(v.isPrimitive(c.type));
        double got = 0;
        // The field depends on the type: unsigned integers are in u, floating point in d, and the
        // rest, including Boolean, TimeSpan and DateTime, in i. Every expected number is exact as
        // a double, so plain equality works.
        switch (c.type) {
            case PrimitiveType::Byte:
            case PrimitiveType::UInt16:
            case PrimitiveType::UInt32:
            case PrimitiveType::UInt64:
                got = double(v.u);
                break;
            case PrimitiveType::Single:
            case PrimitiveType::Double:
                got = v.d;
                break;
            default:
                got = double(v.i);
        }
        EXPECT_EQ(got, c.expect) << nrbf::PrimitiveTypeName(c.type);
    }
    // Char (UTF-8, 1 to 4 bytes) and Decimal (a string) carry text.
    StreamBuilder s;
    // The length 2 counts characters, not bytes: 'a' takes one byte and C3 A9 takes two.
    s.header(1).u8(15).i32(1).i32(2).u8(3).u8('a').u8(0xC3).u8(0xA9).end();
    auto r = ReadAll(s);
    ASSERT_TRUE(r.ok()) << r.error.ToString();
    EXPECT_EQ(r.value->Text(r.value->Root()->elements[1]), "\xC3\xA9");
    StreamBuilder d;
    d.header(1).u8(15).i32(1).i32(1).u8(5).str("12.50").end();
    auto rd = ReadAll(d);
    ASSERT_TRUE(rd.ok()) << rd.error.ToString();
    EXPECT_EQ(rd.value->Text(rd.value->Root()->elements[0]), "12.50");
}

TEST(NrbfReader, MalformedStreamsAreErrorsWithOffsets) {
    struct Case {
        const char* what;
        StreamBuilder s;
        const char* message;  // part of the error
        size_t offset;        // where the fault is: the header is bytes 0-16, the first
                              // record starts at 17 (counted field by field)
    };
    auto base = [] {
        StreamBuilder s;
        s.header(1);
        return s;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", StreamBuilder{}, "empty", 0});
    cases.push_back({"no header",
                     [] {
                         StreamBuilder s;
                         s.string(1, "x").end();
                         return s;
                     }(),
                     "header", 0});
    cases.push_back({"bad version",
                     [] {
                         StreamBuilder s;
                         s.u8(0).i32(1).i32(-1).i32(2).i32(0);
                         return s;
                     }(),
                     "version", 9});
    cases.push_back({"no message end",
                     [&] {
                         auto s = base();
                         s.string(1, "x");
                         return s;
                     }(),
                     "truncated", 24});
    cases.push_back({"huge string length",
                     [&] {
                         auto s = base();
                         // Five length bytes encode 0x7FFFFFFF: four groups of seven ones, then 7
                         // shifted by 28. The error points at 27, just after the prefix, where the
                         // text would begin.
                         s.u8(6).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x07);
                         return s;
                     }(),
                     "truncated", 27});
    cases.push_back({"huge member count",
                     [&] {
                         auto s = base();
                         s.u8(5).i32(1).str("C").i32(0x7FFFFFFF);
                         return s;
                     }(),
                     "member count", 24});
    cases.push_back({"huge primitive array",
                     [&] {
                         auto s = base();
                         // 0x100000 elements of eight bytes need 8 MiB, but only the end byte
                         // follows. The error points at 27, where the data would begin.
                         s.u8(15).i32(1).i32(0x100000).u8(9).end();
                         return s;
                     }(),
                     "truncated", 27});
    cases.push_back(
        {"huge rectangular array",
         [&] {
             auto s = base();
             // 100000 cubed is 10^15, which does not fit in 32 bits, so the reader must not
             // multiply the lengths in an int32. The fault is placed at the first length, byte 27.
             s.u8(7).i32(1).u8(2).i32(3).i32(100000).i32(100000).i32(100000).u8(2).u8(10).end();
             return s;
         }(),
         "elements", 27});
    cases.push_back({"negative length",
                     [&] {
                         auto s = base();
                         s.u8(16).i32(1).i32(-1).end();
                         return s;
                     }(),
                     "negative", 22});
    cases.push_back({"null run past the end",
                     [&] {
                         auto s = base();
                         // Three nulls for two slots: the fault is placed at the null record
                         // itself, byte 26, not at its count.
                         s.u8(16).i32(1).i32(2).u8(13).u8(3).end();
                         return s;
                     }(),
                     "overruns", 26});
    cases.push_back({"dangling reference",
                     [&] {
                         // The expected offset is that of the class record holding the reference,
                         // 26, not of the reference at 46.
                         auto s = Box(7);
                         s.end();
                         return s;
                     }(),
                     "missing object 7", 26});
    cases.push_back({"duplicate id",
                     [&] {
                         auto s = base();
                         s.u8(16).i32(1).i32(1).string(1, "x").end();
                         return s;
                     }(),
                     "duplicate object id 1", 27});
    cases.push_back({"missing root",
                     [&] {
                         StreamBuilder s;
                         s.header(4).string(1, "x").end();
                         return s;
                     }(),
                     "root", 0});
    cases.push_back({"self cycle",
                     [&] {
                         auto s = Box(1);
                         s.end();
                         return s;
                     }(),
                     "cycle", 26});
    cases.push_back({"two-object cycle",
                     [&] {
                         auto s = Box(3);
                         // Box at 26 refers to 3 and Back at 51 refers to 1. The cycle is reported
                         // at Back, whose reference closes the loop.
                         s.objClass(3, "Back", {"w"}, 2).ref(1).end();
                         return s;
                     }(),
                     "cycle", 51});
    cases.push_back({"unknown library",
                     [&] {
                         auto s = base();
                         s.intClass(1, "C", {"a"}, 9).i32(0).end();
                         return s;
                     }(),
                     "library", 32});
    cases.push_back({"unknown metadata",
                     [&] {
                         auto s = base();
                         s.u8(1).i32(1).i32(5).end();
                         return s;
                     }(),
                     "metadata", 22});
    cases.push_back({"unknown record",
                     [&] {
                         auto s = base();
                         s.u8(40);
                         return s;
                     }(),
                     "unknown record type", 17});
    cases.push_back({"method call",
                     [&] {
                         auto s = base();
                         s.u8(21);
                         return s;
                     }(),
                     "MethodCall", 17});
    cases.push_back({"bad primitive type",
                     [&] {
                         auto s = base();
                         s.u8(15).i32(1).i32(1).u8(4).end();
                         return s;
                     }(),
                     "primitive type", 26});
    for (auto& c : cases) {
        auto r = ReadAll(c.s);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.error.message.find(c.message), std::string::npos)
            << c.what << ": " << r.error.ToString();
        EXPECT_EQ(r.error.offset, c.offset) << c.what << ": " << r.error.ToString();
    }
}

TEST(NrbfReader, CyclesAreListedWhenAllowed) {
    // The same stream fails as the self cycle case above; only the rejectCycles flag differs.
    auto s = Box(1);
    s.end();
    EXPECT_TRUE(ReadAll(s, false).ok());
}

TEST(NrbfReader, DeepNestingIsBoundedNotRecursedForever) {
    // 10000 arrays each holding the next inline.
    StreamBuilder s;
    s.header(1);
    // Each array declares one element and the next array fills it. The stream then just stops, so
    // the depth error must come before the reader reaches the end of the input.
    for (int k = 1; k <= 10000; ++k) s.u8(16).i32(k).i32(1);
    auto r = ReadAll(s);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error.message.find("nested"), std::string::npos) << r.error.ToString();
}

TEST(NrbfReader, SizeLimitRefusesLargeStreams) {
    // One byte over 1 MiB, read with default limits. The zeros are no valid stream either, so the
    // message must name the limit to show that size was the reason.
    std::vector<uint8_t> big((1 << 20) + 1, 0);
    auto r = nrbf::Read(big);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error.message.find("limit"), std::string::npos);
}

TEST(NrbfWriter, NullFillerUsesTheShortestRecord) {
    struct Case {
        int32_t count;
        std::vector<uint8_t> bytes;
    };
    // One null takes the bare record 10, and 2 or 255 take record 13 with a one-byte count. 256 no
    // longer fits a byte, so record 14 carries a four-byte count, low byte first.
    const Case cases[] = {
        {0, {}}, {1, {10}}, {2, {13, 2}}, {255, {13, 255}}, {256, {14, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        nrbf::Writer w;
        w.Nulls(c.count);
        EXPECT_EQ(w.bytes(), c.bytes) << c.count;
    }
}

TEST(NrbfWriter, LengthPrefixUsesSevenBitGroups) {
    nrbf::Writer w;
    w.String(1, std::string(200, 'x'));
    // Bytes 0 to 4 are the record type and id, so the prefix is at 5 and 6; the assert keeps both
    // reads in range.
    ASSERT_GE(w.bytes().size(), 7u);
    EXPECT_EQ(w.bytes()[5], 0xC8);  // 200 = 0x48 | continuation
    EXPECT_EQ(w.bytes()[6], 0x01);
    auto s = StreamBuilder{};
    // The writer call emits only the string record, so the header and end record are added here to
    // make a whole stream.
    s.header(1);
    s.b.insert(s.b.end(), w.bytes().begin(), w.bytes().end());
    s.end();
    auto r = ReadAll(s);
    ASSERT_TRUE(r.ok()) << r.error.ToString();
    EXPECT_EQ(r.value->Root()->text.size(), 200u);
}
