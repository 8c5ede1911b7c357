/*
 * Checks the save codec in both directions and at the level of single records. Sample games go
 * through EncodeGameData and come back through DecodeSave, or through nrbf::Read where a test
 * looks at the records themselves. Streams the encoder does not produce are put together with
 * StreamBuilder or made by changing bytes of an encoded save. Failed decodes come in two kinds:
 * malformed for bytes that break off, not malformed for a sound stream that holds something other
 * than a save. The tests share helpers but no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "SaveFixtures.h"
#include "progress/SaveCodec.h"
#include "progress/nrbf/StreamBuilder.h"
#include "support/DotNetCorpus.h"

using namespace vm;
using nrbf::RecordType;
using test::SampleGame;
using test::StreamBuilder;

namespace {

// Uses EXPECT because gtest's ASSERT macros cannot return from a function that yields a value. A
// failed read is recorded and the caller goes on with an empty graph.
nrbf::Graph ReadGraph(const std::vector<uint8_t>& bytes) {
    auto r = nrbf::Read(bytes);
    EXPECT_TRUE(r.ok()) << r.error.ToString();
    return r.ok() ? std::move(*r.value) : nrbf::Graph{};
}

std::vector<RecordType> Types(const nrbf::Graph& g) {
    std::vector<RecordType> t;
    for (const auto& r : g.records) t.push_back(r.type);
    return t;
}

}  // namespace

TEST(SaveCodec, RoundTripGivesAnEqualRecord) {
    // The counts sit around the growth steps of the list: by the doubling rule they need
    // capacities 0, 4, 4, 8 and 16.
    for (size_t n : {0u, 1u, 4u, 5u, 9u}) {
        GameData g = SampleGame(n);
        SaveResult r = DecodeSave(EncodeGameData(g));
        ASSERT_TRUE(r.ok()) << n << ": " << r.error.ToString();
        EXPECT_EQ(r.value->kind, SaveKind::GameData);
        EXPECT_TRUE(r.value->game == g) << n << " rockets";
        EXPECT_EQ(r.value->game.rocketsData->capacity, g.rocketsData->capacity);
        EXPECT_EQ(r.value->game.rocketsData->version, int32_t(n));
        // Writing what was read gives the same bytes.
        EXPECT_EQ(EncodeGameData(r.value->game), EncodeGameData(g));
    }
}

namespace {
// The record order a save must have, worked out from the format's own rules rather than
// from the writer: header, the game library, GameData with three references, the list
// with a reference to its items, the wallet and the career in place, the items array (one
// reference a rocket, then the spare capacity as nulls: ObjectNull for one,
// ObjectNullMultiple256 for more), the rockets (the first with its metadata, the others
// pointing to it), each text as a string record unless the same text came before.
std::vector<RecordType> RecordsByTheRules(const GameData& g) {
    using R = RecordType;
    // These eleven records are the same for any rocket count. The list's _size and _version and
    // the numbers in the wallet and career are stored inside their class records, so they add no
    // records of their own.
    std::vector<R> r = {R::SerializedStreamHeader,
                        R::BinaryLibrary,
                        R::ClassWithMembersAndTypes,
                        R::MemberReference,
                        R::MemberReference,
                        R::MemberReference,
                        R::SystemClassWithMembersAndTypes,
                        R::MemberReference,
                        R::ClassWithMembersAndTypes,
                        R::ClassWithMembersAndTypes,
                        R::BinaryArray};
    const size_t n = g.rocketsData->size();
    // Worked out from the count instead of taken from g, so a wrong capacity in the sample or the
    // writer shows up as a difference. Five rockets go 0, 4, 8; an empty list stays at 0.
    size_t capacity = 0;
    while (capacity < n) capacity = capacity == 0 ? 4 : capacity * 2;
    for (size_t i = 0; i < n; ++i) r.push_back(R::MemberReference);
    if (capacity - n == 1) r.push_back(R::ObjectNull);
    // This record keeps its count in one byte, so the helper holds for gaps up to 255. Doubling
    // stays within that up to 512 rockets; 513 would leave 511 free slots.
    if (capacity - n > 1) r.push_back(R::ObjectNullMultiple256);
    std::vector<std::string> texts;
    for (size_t i = 0; i < n; ++i) {
        r.push_back(i == 0 ? R::ClassWithMembersAndTypes : R::ClassWithId);
        for (const std::string& t : {g.rocketsData->items[i]->name,
                                     g.rocketsData->items[i]->description}) {
            // The search covers the texts of earlier rockets as well as this rocket's own name,
            // because sharing works across the whole stream and not per rocket.
            const bool again = std::find(texts.begin(), texts.end(), t) != texts.end();
            r.push_back(again ? R::MemberReference : R::BinaryObjectString);
            texts.push_back(t);
        }
    }
    r.push_back(R::MessageEnd);
    return r;
}
}  // namespace

TEST(SaveCodec, WrittenLayoutFollowsTheRecordOrder) {
    for (size_t rockets : {0u, 1u, 3u, 5u}) {
        SCOPED_TRACE(rockets);
        // SampleGame is called once for each side, so it must give equal data for equal counts.
        EXPECT_EQ(Types(ReadGraph(EncodeGameData(SampleGame(rockets)))),
                  RecordsByTheRules(SampleGame(rockets)));
    }
    // The five sample rockets: Kestrel's text is Swift's again, so the stream holds 33
    // records; the list's eight slots end in one run of three nulls.
    const auto bytes = EncodeGameData(SampleGame(5));
    const nrbf::Graph g = ReadGraph(bytes);
    // Eleven fixed records, 5 references, 1 null run, 5 rockets, 10 texts and the end record make
    // 33. A repeated text swaps a string record for a reference, so it does not change the sum.
    EXPECT_EQ(g.records.size(), 33u);
    // Header: root 1, header -1, version 1.0.
    const std::vector<uint8_t> header = {0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                         1, 0, 0, 0, 0, 0,    0,    0};
    // The type byte and four little-endian 32-bit numbers make 17 bytes; only that prefix of the
    // stream is compared.
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    EXPECT_EQ(g.libraries.at(2), kGameLibraryName);
    const auto nulls = std::find_if(g.records.begin(), g.records.end(), [](const auto& r) {
        return r.type == RecordType::ObjectNullMultiple256;
    });
    ASSERT_NE(nulls, g.records.end());
    // For a run of nulls the graph keeps the length as text in name. Eight slots less five rockets
    // leave 3.
    EXPECT_EQ(nulls->name, "3");  // three nulls
    EXPECT_EQ(g.Root()->className(), kGameDataClass);
    // The root holds references, not the parts themselves, so each step down goes through Member
    // and then Deref.
    const nrbf::Object* list = g.Deref(*g.Root()->Member("rocketsData"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->className(), RocketListClassName());
    // The list is one of .NET's own classes, so its record names no library.
    EXPECT_TRUE(list->classInfo->system);
    EXPECT_EQ(list->classInfo->memberTypes[0].className,
              "SaveDataController+GameData+RocketSaveData[]");
    const nrbf::Object* items = g.Deref(*list->Member("_items"));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->lengths, std::vector<int32_t>{8});
    EXPECT_EQ(items->elementType.className, kRocketSaveDataClass);
    // Every rocket after the first points at the first one's metadata.
    const nrbf::Object* first = g.Deref(items->elements[0]);
    ASSERT_NE(first, nullptr);
    for (size_t i = 1; i < 5; ++i) {
        const nrbf::Object* rocket = g.Deref(items->elements[i]);
        ASSERT_NE(rocket, nullptr) << i;
        // Compares pointers, not contents: two equal but separate descriptions would fail. This is
        // what shows that the later rockets reuse the metadata.
        EXPECT_EQ(rocket->classInfo, first->classInfo) << i;
    }
    const nrbf::Object* shop = g.Deref(*g.Root()->Member("shopData"));
    // C# names the hidden field of an automatic property this way; the angle brackets are part of
    // the stored name and must match exactly.
    EXPECT_EQ(shop->classInfo->memberNames[2], "<totalAura>k__BackingField");
    EXPECT_EQ(shop->Member("<totalAura>k__BackingField")->i, 777);
}

TEST(SaveCodec, ItemsArrayLengthFollowsTheCapacityRule) {
    struct Case {
        size_t rockets;
        int32_t length;
        // Empty when the rockets fill the array exactly and no null record may follow them.
        std::optional<RecordType> filler;
    };
    const Case cases[] = {
        {0, 0, std::nullopt},
        {1, 4, RecordType::ObjectNullMultiple256},
        {3, 4, RecordType::ObjectNull},
        {4, 4, std::nullopt},
        {5, 8, RecordType::ObjectNullMultiple256},
        {8, 8, std::nullopt},
        {9, 16, RecordType::ObjectNullMultiple256},
    };
    for (const Case& c : cases) {
        const nrbf::Graph g = ReadGraph(EncodeGameData(SampleGame(c.rockets)));
        const nrbf::Object* list = g.Deref(*g.Root()->Member("rocketsData"));
        const nrbf::Object* items = g.Deref(*list->Member("_items"));
        EXPECT_EQ(items->lengths[0], c.length) << c.rockets;
        // _size counts the rockets in use, while the array length above also counts the spare
        // slots.
        EXPECT_EQ(list->Member("_size")->i, int64_t(c.rockets));
        // The record right after the element references.
        size_t at = 0;
        while (g.records[at].type != RecordType::BinaryArray) ++at;
        // The array record is followed by one reference per rocket. With 3 rockets the array is
        // record 10, the references are 11 to 13 and the filler is 14.
        const RecordType next = g.records[at + 1 + c.rockets].type;
        if (c.filler) {
            EXPECT_EQ(next, *c.filler) << c.rockets;
        } else {
            // With a full array the next record is the first rocket, or the end of the stream when
            // there are no rockets.
            EXPECT_TRUE(next != RecordType::ObjectNull && next != RecordType::ObjectNullMultiple256)
                << c.rockets;
        }
    }
}

// A save as .NET may write it: another library name, ids in another order, references to
// objects written later, strings shared across rockets, ObjectNullMultiple filler, an
// absent list entry inside _size, and members in another order.
TEST(SaveCodec, ReadsFormsOtherWritersProduce) {
    const std::string lib =
        "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    StreamBuilder s;
    s.header(100).library(7, lib);
    s.objClass(100, "SaveDataController+GameData", {"progressData", "shopData", "rocketsData"}, 7);
    // The references follow the member order just declared: career 50, wallet 40, list 30. Parts
    // therefore have to be matched by member name, not by position, and none of the three objects
    // has been read yet.
    s.ref(50).ref(40).ref(30);
    s.intClass(50, "SaveDataController+GameData+ProgressData",
               {"nearDeath", "rockSmashed", "auraCollected", "missileDodged", "totalDistance",
                "totalScore", "gamesPlayed", "bestDistanceTravelled", "bestScore"},
               7);
    // Nine different values, so a swapped pair of members cannot go unnoticed: nearDeath gets 9
    // and bestScore gets 1.
    for (int32_t v : {9, 8, 7, 6, 5, 4, 3, 2, 1}) s.i32(v);
    // The rocket list refers to an array written after the rockets.
    s.u8(2).i32(30).str(
        "System.Collections.Generic.List`1[[SaveDataController+GameData+RocketSaveData, " + lib +
        "]]");
    s.i32(3).str("_items").str("_size").str("_version");
    // This class record carries no member types, so _size 3 and _version 42 each come as a typed
    // record.
    s.ref(31).u8(8).u8(8).i32(3).u8(8).u8(8).i32(42);
    // Rockets as ClassWithMembers (no types): values are typed records.
    s.u8(3).i32(61).str("SaveDataController+GameData+RocketSaveData").i32(4);
    s.str("name").str("description").str("price").str("ifBought").i32(7);
    s.string(70, "A").string(71, "shared").u8(8).u8(8).i32(10).u8(8).u8(1).u8(1);
    // The second rocket takes its metadata from object 61 and its description from text 71, which
    // belongs to the first rocket.
    s.u8(1).i32(62).i32(61).string(72, "B").ref(71).u8(8).u8(8).i32(20).u8(8).u8(1).u8(0);
    // Rocket 61, one null, rocket 62 and a run of 597 nulls fill the 600 slots. A run that long
    // does not fit the one-byte count of ObjectNullMultiple256.
    s.u8(16).i32(31).i32(600).ref(61).u8(10).ref(62).u8(14).i32(597);
    s.intClass(40, "SaveDataController+GameData+ShopData",
               {"<totalAura>k__BackingField", "<selectedRocket>k__BackingField",
                "<selectedAnyRocket>k__BackingField"},
               7);
    s.i32(55).i32(0).i32(1);
    s.end();
    SaveResult r = DecodeSave(s.b);
    ASSERT_TRUE(r.ok()) << r.error.ToString();
    const GameData& g = r.value->game;
    // The absent entry counts too: it keeps its place, so the second rocket stays at index 2.
    ASSERT_EQ(g.rocketsData->size(), 3u);
    // Taken from the array's real length; the doubling rule would give 4 for three entries.
    EXPECT_EQ(g.rocketsData->capacity, 600);
    EXPECT_EQ(g.rocketsData->version, 42);
    EXPECT_EQ(g.rocketsData->items[0]->name, "A");
    EXPECT_FALSE(g.rocketsData->items[1].has_value());
    EXPECT_EQ(g.rocketsData->items[2]->description, "shared");
    EXPECT_EQ(g.rocketsData->items[2]->price, 20);
    EXPECT_FALSE(g.rocketsData->items[2]->ifBought);
    // The stream holds 55, 0, 1 with the balance first, while the struct takes the balance last.
    EXPECT_EQ(*g.shopData, (ShopData{0, 1, 55}));
    EXPECT_EQ(g.progressData->bestScore, 1);
    EXPECT_EQ(g.progressData->nearDeath, 9);
    // Written again: the stored capacity stays, 597 nulls plus one become a single run.
    const nrbf::Graph again = ReadGraph(EncodeGameData(g));
    EXPECT_EQ(again.Deref(*again.Deref(*again.Root()->Member("rocketsData"))->Member("_items"))
                  ->lengths[0],
              600);
    EXPECT_TRUE(DecodeSave(EncodeGameData(g)).value->game == g);
}

TEST(SaveCodec, OlderFilesDecodeToTheirPart) {
    GameData g = SampleGame(2);
    // Cut each part out of a current save: make a stream whose root is that part.
    struct Case {
        SaveKind kind;
        int32_t rootId;
    };
    const Case cases[] = {
        {SaveKind::RocketList, 3}, {SaveKind::ShopData, 4}, {SaveKind::ProgressData, 5}};
    for (const Case& c : cases) {
        auto bytes = EncodeGameData(g);
        // Byte 1 is the low byte of the header's root id. The other three are zero, so one byte is
        // enough to point the root at object 3, 4 or 5. The GameData object is still in the
        // stream, so the decoder has to go by the root alone.
        bytes[1] = uint8_t(c.rootId);
        SaveResult r = DecodeSave(bytes);
        ASSERT_TRUE(r.ok()) << SaveKindName(c.kind) << ": " << r.error.ToString();
        EXPECT_EQ(r.value->kind, c.kind);
        const GameData& d = r.value->game;
        // Exactly one part may be set; the other two must stay null and not be filled with
        // defaults.
        EXPECT_EQ(bool(d.rocketsData), c.kind == SaveKind::RocketList);
        EXPECT_EQ(bool(d.shopData), c.kind == SaveKind::ShopData);
        EXPECT_EQ(bool(d.progressData), c.kind == SaveKind::ProgressData);
        if (d.rocketsData) {
            EXPECT_EQ(*d.rocketsData, *g.rocketsData);
        }
        if (d.shopData) {
            EXPECT_EQ(*d.shopData, *g.shopData);
        }
        if (d.progressData) {
            EXPECT_EQ(*d.progressData, *g.progressData);
        }
    }
}

TEST(SaveCodec, NotASave) {
    struct Case {
        const char* what;
        StreamBuilder s;
        // A piece of the expected error text, so that each case fails for its own reason and not
        // for another one.
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"another class",
                     [] {
                         StreamBuilder s;
                         s.header(1).library(2, "X").intClass(1, "Foo", {"a"}, 2).i32(1).end();
                         return s;
                     }(),
                     "root is class Foo"});
    cases.push_back({"a string root",
                     [] {
                         StreamBuilder s;
                         s.header(1).string(1, "hi").end();
                         return s;
                     }(),
                     "root is a string"});
    cases.push_back({"missing member",
                     [] {
                         StreamBuilder s;
                         s.header(1)
                             .library(2, "X")
                             .intClass(1, "SaveDataController+GameData+ShopData",
                                       {"<totalAura>k__BackingField"}, 2)
                             .i32(1)
                             .end();
                         return s;
                     }(),
                     "has no member"});
    cases.push_back({"part of the wrong class",
                     [] {
                         // The root class and its members are right, but shopData holds a string
                         // where an object of the wallet class is needed.
                         StreamBuilder s;
                         s.header(1)
                             .library(2, "X")
                             .objClass(1, "SaveDataController+GameData",
                                       {"rocketsData", "shopData", "progressData"}, 2)
                             .u8(10)
                             .string(3, "x")
                             .u8(10)
                             .end();
                         return s;
                     }(),
                     "where SaveDataController+GameData+ShopData belongs"});
    cases.push_back(
        {"_size beyond _items",
         [] {
             StreamBuilder s;
             s.header(1)
                 .u8(4)
                 .i32(1)
                 .str(RocketListClassName())
                 .i32(3)
                 .str("_items")
                 .str("_size")
                 .str("_version");
             // The array stands in place inside the list and has a single slot, while _size claims
             // 5.
             s.u8(2).u8(0).u8(0).u8(8).u8(8).u8(16).i32(2).i32(1).u8(10).i32(5).i32(0).end();
             return s;
         }(),
         "_size 5"});
    for (auto& c : cases) {
        SaveResult r = DecodeSave(c.s.b);
        ASSERT_FALSE(r.ok()) << c.what;
        // These streams can be read to the end; it is their content that does not fit. Cut streams
        // are expected to report malformed instead.
        EXPECT_FALSE(r.error.malformed) << c.what;
        EXPECT_NE(r.error.ToString().find(c.message), std::string::npos)
            << c.what << ": " << r.error.ToString();
    }
}

TEST(SaveCodec, AbsentPartsDecodeAsAbsent) {
    StreamBuilder s;
    s.header(1).library(2, "X").objClass(1, "SaveDataController+GameData",
                                         {"rocketsData", "shopData", "progressData"}, 2);
    // One run of three nulls stands for all three members, so a single record has to fill several
    // of them.
    s.u8(13).u8(3).end();
    SaveResult r = DecodeSave(s.b);
    ASSERT_TRUE(r.ok()) << r.error.ToString();
    EXPECT_FALSE(r.value->game.rocketsData || r.value->game.shopData || r.value->game.progressData);
    // and they are written as nulls
    SaveResult again = DecodeSave(EncodeGameData(r.value->game));
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value->game == r.value->game);
}

TEST(SaveCodec, TruncationAndBitFlipsNeverCrash) {
    const auto good = EncodeGameData(SampleGame(5));
    // Covers every proper prefix, from empty input to a stream lacking just its last byte, the end
    // record.
    for (size_t n = 0; n < good.size(); ++n) {
        SaveResult r = DecodeSave(std::span(good.data(), n));
        ASSERT_FALSE(r.ok()) << "cut at " << n;
        EXPECT_TRUE(r.error.malformed) << "cut at " << n;
        // The reported position has to lie within the bytes that were passed in.
        EXPECT_LE(r.error.offset, n);
    }
    size_t accepted = 0;
    for (size_t bit = 0; bit < good.size() * 8; ++bit) {
        // A fresh copy each time keeps it to one flipped bit. Bit 13, for example, is bit 5 of
        // byte 1.
        auto bytes = good;
        bytes[bit / 8] ^= uint8_t(1u << (bit % 8));
        SaveResult r = DecodeSave(bytes);
        if (r.ok()) {
            ++accepted;  // a flipped value byte still reads; it must write back the same way
            EXPECT_TRUE(DecodeSave(EncodeGameData(r.value->game)).value->game == r.value->game);
        } else {
            EXPECT_FALSE(r.error.message.empty());
        }
    }
    // Shows that the branch for accepted streams really ran; without this, a decoder refusing
    // every flip would pass.
    EXPECT_GT(accepted, 0u);
}

TEST(SaveCodec, DotNetCorpusIsNotASave) {
    const auto corpus = test::LoadDotNetCorpus();
    for (const test::DotNetBlob& b : corpus) {
        SaveResult r = DecodeSave(b.bytes);
        ASSERT_FALSE(r.ok()) << b.label;
        EXPECT_FALSE(r.error.malformed) << b.label << ": " << r.error.ToString();
        // rfind with position 0 matches at the start only, so this checks the beginning of the
        // message.
        EXPECT_EQ(r.error.ToString().rfind("not a save", 0), 0u) << r.error.ToString();
    }
    // An empty or shortened corpus would pass the loop with little or nothing checked; the fixed
    // count rules that out and has to change along with the corpus.
    EXPECT_EQ(corpus.size(), 1147u);
}
