/*
 * Converts between the save records and an object graph in the .NET binary format. Decoding parses
 * the bytes into a graph, then walks it from the root, checking class names and member types; the
 * first mismatch throws and comes back as an error in the result. Encoding goes the other way
 * without a graph: it hands out all object ids first, then writes the records in a fixed order, so
 * a reference may name an object that is written later. Both directions share the member name
 * tables, whose order therefore matters.
 */
#include "SaveCodec.h"

#include <unordered_map>

#include "progress/nrbf/Writer.h"

namespace vm {

using nrbf::BinaryType;
using nrbf::PrimitiveType;

namespace {

constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";
constexpr std::string_view kArrayClass = "SaveDataController+GameData+RocketSaveData[]";

// Shop reads these by index and EncodeGameData writes the three values in this same order, so
// reordering the table means changing both.
const char* kShopMembers[] = {"<selectedRocket>k__BackingField",
                              "<selectedAnyRocket>k__BackingField", "<totalAura>k__BackingField"};
// Entry i names the field that ProgressField returns for i. The two lists must stay in step, or
// values would be stored under the wrong names.
const char* kProgressMembers[] = {"bestScore",     "bestDistanceTravelled", "gamesPlayed",
                                  "totalScore",    "totalDistance",         "missileDodged",
                                  "auraCollected", "rockSmashed",           "nearDeath"};

// Gives reading and writing one loop over the career fields. The index must be below 9, and the
// pointer is valid only as long as the record.
int32_t* ProgressField(ProgressData& p, size_t i) {
    int32_t* f[] = {&p.bestScore,     &p.bestDistanceTravelled, &p.gamesPlayed,
                    &p.totalScore,    &p.totalDistance,         &p.missileDodged,
                    &p.auraCollected, &p.rockSmashed,           &p.nearDeath};
    return f[i];
}

// Accepts the list whatever library follows the element class. The check after that class name
// demands a comma or the closing brackets, so a longer name that merely begins the same, such as
// one ending in RocketSaveData[], is refused.
bool IsListClass(std::string_view name) {
    if (!name.starts_with(kListPrefix)) return false;
    name.remove_prefix(kListPrefix.size());
    if (!name.starts_with(kRocketSaveDataClass)) return false;
    name.remove_prefix(kRocketSaveDataClass.size());
    return name.starts_with(",") || name.starts_with("]]");
}

// Thrown by Fail and caught in DecodeSave. It does not derive from std::exception, so it needs its
// own catch clause there.
struct NotASave {
    size_t offset;
    std::string message;
};

// Holds the graph by reference, so the graph must outlive the decoder. The records it returns own
// their data and do not point back into the graph.
class Decoder {
  public:
    explicit Decoder(const nrbf::Graph& g) : g_(g) {}

    SaveFile Root() {
        const nrbf::Object* root = g_.Root();
        SaveFile f;
        const std::string what = Describe(*root);
        if (root->kind != nrbf::Object::Kind::Class) Fail(*root, "root is " + what);
        const std::string& name = root->className();
        if (name == kGameDataClass) {
            f.kind = SaveKind::GameData;
            f.game.rocketsData = Part<RocketList>(*root, "rocketsData");
            f.game.shopData = Part<ShopData>(*root, "shopData");
            f.game.progressData = Part<ProgressData>(*root, "progressData");
            return f;
        }
        // An older file carries one part, so the parts a fresh GameData may bring are dropped
        // first; a caller can then tell an absent part from an empty one.
        f.game.rocketsData.reset();
        f.game.shopData.reset();
        f.game.progressData.reset();
        if (IsListClass(name)) {
            f.kind = SaveKind::RocketList;
            f.game.rocketsData = std::make_shared<RocketList>(List(*root));
        } else if (name == kShopDataClass) {
            f.kind = SaveKind::ShopData;
            f.game.shopData = std::make_shared<ShopData>(Shop(*root));
        } else if (name == kProgressDataClass) {
            f.kind = SaveKind::ProgressData;
            f.game.progressData = std::make_shared<ProgressData>(Progress(*root));
        } else {
            Fail(*root, "root is " + what);
        }
        return f;
    }

  private:
    [[noreturn]] void Fail(const nrbf::Object& o, std::string message) {
        throw NotASave{o.offset, std::move(message)};
    }

    static std::string Describe(const nrbf::Object& o) {
        switch (o.kind) {
            case nrbf::Object::Kind::String:
                return "a string";
            case nrbf::Object::Kind::Array:
                return "an array";
            case nrbf::Object::Kind::Class:
                break;
        }
        return "class " + o.className();
    }

    const nrbf::Value& Member(const nrbf::Object& o, const char* name) {
        const nrbf::Value* v = o.Member(name);
        if (!v) Fail(o, o.className() + " has no member " + name);
        return *v;
    }

    // The declared type is checked before the value is narrowed, so a member stored with another
    // integer width is an error and is not silently cut to 32 bits.
    int32_t Int(const nrbf::Object& o, const char* name) {
        const nrbf::Value& v = Member(o, name);
        if (!v.isPrimitive(PrimitiveType::Int32))
            Fail(o, o.className() + "." + name + " is not an Int32");
        return static_cast<int32_t>(v.i);
    }

    bool Bool(const nrbf::Object& o, const char* name) {
        const nrbf::Value& v = Member(o, name);
        if (!v.isPrimitive(PrimitiveType::Boolean))
            Fail(o, o.className() + "." + name + " is not a Boolean");
        return v.i != 0;
    }

    std::string Text(const nrbf::Object& o, const char* name) {
        const nrbf::Value& v = Member(o, name);
        // A null string reads as an empty one; a missing member or another type still fails.
        if (v.isNull()) return {};
        const nrbf::Object* s = g_.Deref(v);
        if (!s || s->kind != nrbf::Object::Kind::String)
            Fail(o, o.className() + "." + name + " is not a string");
        return s->text;
    }

    // A member that refers to a class object of the expected name (or is null).
    const nrbf::Object* ClassRef(const nrbf::Object& o, const nrbf::Value& v, std::string_view what,
                                 bool (*matches)(std::string_view)) {
        // A null pointer returned from here means only that the stream holds null. Every mismatch
        // throws, so callers need no second check.
        if (v.isNull()) return nullptr;
        const nrbf::Object* t = g_.Deref(v);
        if (!t || t->kind != nrbf::Object::Kind::Class || !matches(t->className()))
            Fail(o, o.className() + " holds " + (t ? Describe(*t) : std::string("a value")) +
                        " where " + std::string(what) + " belongs");
        return t;
    }

    // The record type picks the expected class and the reader at compile time. A null member gives
    // an empty pointer, which the store later fills with a default part, while a wrong class
    // rejects the whole save.
    template <typename T>
    std::shared_ptr<T> Part(const nrbf::Object& root, const char* name) {
        const nrbf::Value& v = Member(root, name);
        if constexpr (std::is_same_v<T, RocketList>) {
            const nrbf::Object* o = ClassRef(root, v, "the rocket list", IsListClass);
            return o ? std::make_shared<RocketList>(List(*o)) : nullptr;
        } else if constexpr (std::is_same_v<T, ShopData>) {
            const nrbf::Object* o = ClassRef(
                root, v, kShopDataClass, [](std::string_view n) { return n == kShopDataClass; });
            return o ? std::make_shared<ShopData>(Shop(*o)) : nullptr;
        } else {
            const nrbf::Object* o = ClassRef(root, v, kProgressDataClass, [](std::string_view n) {
                return n == kProgressDataClass;
            });
            return o ? std::make_shared<ProgressData>(Progress(*o)) : nullptr;
        }
    }

    ShopData Shop(const nrbf::Object& o) {
        ShopData s;
        s.selectedRocket = Int(o, kShopMembers[0]);
        s.selectedAnyRocket = Int(o, kShopMembers[1]);
        s.totalAura = Int(o, kShopMembers[2]);
        return s;
    }

    ProgressData Progress(const nrbf::Object& o) {
        ProgressData p;
        for (size_t i = 0; i < 9; ++i) *ProgressField(p, i) = Int(o, kProgressMembers[i]);
        return p;
    }

    RocketSaveData Rocket(const nrbf::Object& o) {
        RocketSaveData r;
        r.name = Text(o, "name");
        r.description = Text(o, "description");
        r.price = Int(o, "price");
        r.ifBought = Bool(o, "ifBought");
        return r;
    }

    // The stream holds the list as its backing array plus a count of used slots. With an _items of
    // 4 and a _size of 3, three entries are read, the fourth slot is ignored and capacity becomes
    // 4, so that encoding can write an array of the same length.
    RocketList List(const nrbf::Object& o) {
        RocketList list;
        const int32_t size = Int(o, "_size");
        list.version = Int(o, "_version");
        const nrbf::Value& itemsRef = Member(o, "_items");
        const nrbf::Object* items = g_.Deref(itemsRef);
        if (!items || items->kind != nrbf::Object::Kind::Array || items->lengths.size() != 1)
            Fail(o, "the rocket list's _items is not an array");
        // Keeps the loop below inside the array's length and keeps a negative count away from
        // reserve.
        if (size < 0 || size > items->lengths[0])
            Fail(*items, "the rocket list's _size " + std::to_string(size) +
                             " does not fit its _items of " + std::to_string(items->lengths[0]));
        list.capacity = items->lengths[0];
        list.items.reserve(size);
        for (int32_t i = 0; i < size; ++i) {
            const nrbf::Value& e = items->elements[i];
            const nrbf::Object* r =
                ClassRef(*items, e, kRocketSaveDataClass,
                         [](std::string_view n) { return n == kRocketSaveDataClass; });
            // A null entry keeps its slot, because dropping it would shift the index of every
            // rocket after it.
            if (r)
                list.items.emplace_back(Rocket(*r));
            else
                list.items.emplace_back(std::nullopt);
        }
        return list;
    }

    const nrbf::Graph& g_;
};

}  // namespace

const char* SaveKindName(SaveKind k) {
    switch (k) {
        case SaveKind::GameData:
            return "GameData";
        case SaveKind::RocketList:
            return "RocketList";
        case SaveKind::ShopData:
            return "ShopData";
        case SaveKind::ProgressData:
            return "ProgressData";
    }
    return "?";
}

std::string SaveError::ToString() const {
    if (malformed) return "malformed stream at offset " + std::to_string(offset) + ": " + message;
    return "not a save: " + message;
}

std::string RocketListClassName() {
    return std::string(kListPrefix) + std::string(kRocketSaveDataClass) + ", " +
           std::string(kGameLibraryName) + "]]";
}

// Looks only at classes and members; the search for cycles is left to the overload that takes
// bytes. Errors from here are never marked malformed, and those not raised by Fail carry offset 0.
SaveResult DecodeSave(const nrbf::Graph& graph) {
    SaveResult r;
    try {
        r.value = Decoder(graph).Root();
    } catch (const NotASave& e) {
        r.error = SaveError{false, e.offset, e.message};
    } catch (const std::exception& e) {
        r.error = SaveError{false, 0, e.what()};
    }
    return r;
}

SaveResult DecodeSave(std::span<const uint8_t> bytes) {
    // Any .NET graph may hold cycles; one that is not a save is "not a save", and a save
    // with a cycle is malformed.
    nrbf::Limits general;
    general.rejectCycles = false;
    auto g = nrbf::Read(bytes, general);
    if (!g.ok()) {
        SaveResult r;
        r.error = SaveError{true, g.error.offset, g.error.message};
        return r;
    }
    SaveResult r = DecodeSave(*g.value);
    // Only a graph that decoded as a save is searched for cycles. A hit clears the value as well,
    // since ok() looks at nothing else.
    if (r.ok())
        if (auto cycle = nrbf::FindCycle(*g.value)) {
            r.value.reset();
            r.error = SaveError{true, cycle->offset, cycle->message};
        }
    return r;
}

std::vector<uint8_t> EncodeGameData(const GameData& data) {
    constexpr int32_t kRoot = 1, kLibrary = 2;
    const std::string listClass = RocketListClassName();
    // The order of each member table is the order in which the values must be written further
    // down. The list is declared as a system class without a library id, as its name already
    // carries the game library.
    const nrbf::MemberDef gameMembers[] = {
        {"rocketsData", BinaryType::SystemClass, PrimitiveType::Null, listClass},
        {"shopData", BinaryType::Class, PrimitiveType::Null, kShopDataClass, kLibrary},
        {"progressData", BinaryType::Class, PrimitiveType::Null, kProgressDataClass, kLibrary},
    };
    const nrbf::MemberDef listMembers[] = {
        {"_items", BinaryType::Class, PrimitiveType::Null, kArrayClass, kLibrary},
        {"_size", BinaryType::Primitive, PrimitiveType::Int32},
        {"_version", BinaryType::Primitive, PrimitiveType::Int32},
    };
    const nrbf::MemberDef rocketMembers[] = {
        {"name", BinaryType::String},
        {"description", BinaryType::String},
        {"price", BinaryType::Primitive, PrimitiveType::Int32},
        {"ifBought", BinaryType::Primitive, PrimitiveType::Boolean},
    };
    nrbf::MemberDef shopMembers[3], progressMembers[9];
    for (size_t i = 0; i < 3; ++i)
        shopMembers[i] = {kShopMembers[i], BinaryType::Primitive, PrimitiveType::Int32};
    for (size_t i = 0; i < 9; ++i)
        progressMembers[i] = {kProgressMembers[i], BinaryType::Primitive, PrimitiveType::Int32};

    // Ids in the order objects are met: the root, the library, the root's parts, the
    // items array, the rockets, then strings as they are written.
    int32_t next = kLibrary + 1;
    // Id 0 marks an absent part or rocket. With all parts and two rockets the list gets 3, the
    // shop 4, the progress 5, the items array 6, the rockets 7 and 8, and the first string 9.
    const int32_t listId = data.rocketsData ? next++ : 0;
    const int32_t shopId = data.shopData ? next++ : 0;
    const int32_t progressId = data.progressData ? next++ : 0;
    const int32_t itemsId = data.rocketsData ? next++ : 0;
    std::vector<int32_t> rocketIds;
    if (data.rocketsData)
        for (const auto& r : data.rocketsData->items) rocketIds.push_back(r ? next++ : 0);

    nrbf::Writer w;
    w.Header(kRoot);
    w.Library(kLibrary, kGameLibraryName);
    w.ClassWithMembersAndTypes(kRoot, kGameDataClass, gameMembers, kLibrary);
    for (int32_t id : {listId, shopId, progressId}) {
        if (id)
            w.MemberReference(id);
        else
            w.Nulls(1);
    }
    if (const RocketList* list = data.rocketsData.get()) {
        w.SystemClassWithMembersAndTypes(listId, listClass, listMembers);
        w.MemberReference(itemsId);
        w.Int32(static_cast<int32_t>(list->items.size()));
        w.Int32(list->version);
    }
    if (const ShopData* s = data.shopData.get()) {
        w.ClassWithMembersAndTypes(shopId, kShopDataClass, shopMembers, kLibrary);
        w.Int32(s->selectedRocket);
        w.Int32(s->selectedAnyRocket);
        w.Int32(s->totalAura);
    }
    if (ProgressData* p = data.progressData.get()) {
        w.ClassWithMembersAndTypes(progressId, kProgressDataClass, progressMembers, kLibrary);
        for (size_t i = 0; i < 9; ++i) w.Int32(*ProgressField(*p, i));
    }
    if (const RocketList* list = data.rocketsData.get()) {
        const int32_t size = static_cast<int32_t>(list->items.size());
        // The array keeps its spare slots: 5 entries with a capacity of 8 give a length of 8 and
        // three nulls at the end. A capacity below the entry count is raised to that count.
        const int32_t length = std::max(list->capacity, size);
        w.BinaryArrayOfClass(itemsId, length, kRocketSaveDataClass, kLibrary);
        // Neighbouring nulls are gathered into one record. For ids 7, 0, 0, 8 and a length of 6
        // this writes a reference to 7, two nulls, a reference to 8 and two more nulls for the
        // spare slots.
        int32_t nulls = 0;
        for (int32_t id : rocketIds) {
            if (!id) {
                ++nulls;
                continue;
            }
            w.Nulls(nulls);
            nulls = 0;
            w.MemberReference(id);
        }
        w.Nulls(nulls + (length - size));
        // Strings are written once; a repeated text refers to its first copy.
        std::unordered_map<std::string, int32_t> strings;
        auto text = [&](const std::string& s) {
            // The id is used up only when the text is new. If a rocket's name and description are
            // equal, the name is written in full and the description becomes a reference to it.
            auto [it, added] = strings.emplace(s, next);
            if (added)
                w.String(next++, s);
            else
                w.MemberReference(it->second);
        };
        // The first rocket present writes the class layout, and later ones name its id instead of
        // repeating it. Null entries are skipped, so that rocket need not be at index 0.
        int32_t metadataId = 0;
        for (size_t i = 0; i < list->items.size(); ++i) {
            if (!list->items[i]) continue;
            const RocketSaveData& r = *list->items[i];
            if (metadataId == 0) {
                metadataId = rocketIds[i];
                w.ClassWithMembersAndTypes(metadataId, kRocketSaveDataClass, rocketMembers,
                                           kLibrary);
            } else {
                w.ClassWithId(rocketIds[i], metadataId);
            }
            text(r.name);
            text(r.description);
            w.Int32(r.price);
            w.Boolean(r.ifBought);
        }
    }
    w.MessageEnd();
    return w.Take();
}

}  // namespace vm
