// velmora-save: inspect, check and write save files.
//   velmora-save dump FILE          the save (current or older layout) as JSON
//   velmora-save check FILE         whether FILE is a valid save, and why not
//   velmora-save write JSON FILE    a current save from JSON of the dump shape
//   velmora-save records FILE       the records of any MS-NRBF stream, one a line
// Exit status: 0 success, 1 bad file (one line on stderr), 2 wrong usage, 3 the game is
// using the folder to write into.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/Storage.h"
#include "progress/SaveCodec.h"
#include "progress/nrbf/Nrbf.h"

using namespace vm;
using json = nlohmann::ordered_json;

namespace {

const char* kUsage =
    "usage: velmora-save dump FILE\n"
    "       velmora-save check FILE\n"
    "       velmora-save write JSON FILE\n"
    "       velmora-save records FILE\n";

// Carries the line that main prints before it exits with 1. It does not derive from
// std::exception, so it needs a catch of its own.
struct BadFile {
    std::string reason;
};

// Returns the bytes only for Ok; each other status becomes a BadFile that starts with the path.
std::vector<uint8_t> ReadFile(const std::string& path) {
    // Never more than the reader accepts.
    ReadResult r = Storage::ReadFileCapped(path, nrbf::Limits{}.maxBytes);
    switch (r.status) {
        case ReadStatus::Ok: return std::move(r.bytes);
        case ReadStatus::Missing:
        case ReadStatus::Unreadable: throw BadFile{path + ": cannot open: " + r.error};
        case ReadStatus::TooLarge: throw BadFile{path + ": not a save: " + r.error};
    }
    // Reached only if the status matches none of the cases, so that the function does not end
    // without a value.
    throw BadFile{path + ": cannot open"};
}

// Thrown when the game is using the folder of the file to write.
struct FolderInUse {
    // The folder as worked out by Write, "." included; main prints it and exits with 3.
    std::string folder;
};

// Shared by Dump and Check, so both accept exactly the same files. The value is moved out only
// after ok() has been checked.
SaveFile Decode(const std::string& path) {
    const auto bytes = ReadFile(path);
    SaveResult r = DecodeSave(bytes);
    if (!r.ok()) throw BadFile{path + ": " + r.error.ToString()};
    return std::move(*r.value);
}

// An absent rocket stays in the array as null, so the entries after it keep their index. FromJson
// turns that null back into an absent entry.
json RocketsJson(const RocketList& list) {
    json a = json::array();
    for (const auto& r : list.items) {
        if (!r) {
            a.push_back(nullptr);
            continue;
        }
        a.push_back({{"name", r->name},
                     {"description", r->description},
                     {"price", r->price},
                     {"ifBought", r->ifBought}});
    }
    return a;
}

// The keys here and in ProgressJson must match those FromJson looks up, or a dump could not be
// written back.
json ShopJson(const ShopData& s) {
    return {{"selectedRocket", s.selectedRocket},
            {"selectedAnyRocket", s.selectedAnyRocket},
            {"totalAura", s.totalAura}};
}

json ProgressJson(const ProgressData& p) {
    return {{"bestScore", p.bestScore},         {"bestDistanceTravelled", p.bestDistanceTravelled},
            {"gamesPlayed", p.gamesPlayed},     {"totalScore", p.totalScore},
            {"totalDistance", p.totalDistance}, {"missileDodged", p.missileDodged},
            {"auraCollected", p.auraCollected}, {"rockSmashed", p.rockSmashed},
            {"nearDeath", p.nearDeath}};
}

// A current save gets all three parts, with null for an absent one, because PartOf insists on the
// key. An older file gets only the part named by its kind; for a ShopData file the other two keys
// do not appear at all.
int Dump(const std::string& path) {
    const SaveFile f = Decode(path);
    json out = {{"type", SaveKindName(f.kind)}};
    const GameData& g = f.game;
    const bool all = f.kind == SaveKind::GameData;
    if (all || f.kind == SaveKind::RocketList)
        out["rocketsData"] = g.rocketsData ? RocketsJson(*g.rocketsData) : json(nullptr);
    if (all || f.kind == SaveKind::ShopData)
        out["shopData"] = g.shopData ? ShopJson(*g.shopData) : json(nullptr);
    if (all || f.kind == SaveKind::ProgressData)
        out["progressData"] = g.progressData ? ProgressJson(*g.progressData) : json(nullptr);
    // With the replace handler, text that is not valid UTF-8 is printed with replacement
    // characters; the default handler would throw and there would be no dump. Such text does not
    // come back unchanged through write.
    std::cout << out.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

// Decode throws on a bad file before anything is printed, so stdout stays empty unless the save is
// valid.
int Check(const std::string& path) {
    const SaveFile f = Decode(path);
    std::cout << path << ": valid save";
    if (f.kind != SaveKind::GameData) std::cout << " of the older layout";
    std::cout << " (" << SaveKindName(f.kind);
    if (f.game.rocketsData) std::cout << ", " << f.game.rocketsData->size() << " rockets";
    std::cout << ")\n";
    return 0;
}

// JSON field checks; each failure names the field.
int32_t Int32Of(const json& o, const std::string& where, const char* key) {
    if (!o.contains(key)) throw BadFile{where + "." + key + " is missing"};
    const json& v = o.at(key);
    // A number with a fraction or an exponent, such as 3.0 or 1e3, is parsed as floating point and
    // refused here, as is an integer too large for 64 bits.
    if (!v.is_number_integer()) throw BadFile{where + "." + key + " must be an integer"};
    // The parser stores non-negative integers as unsigned, so these are compared as unsigned
    // first. Read as int64_t, 18446744073709551615 would become -1 and pass the range check. A
    // signed value is checked at both ends.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                               : (v.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                                  v.get<int64_t>() > std::numeric_limits<int32_t>::max()))
        throw BadFile{where + "." + key + " is out of the 32-bit range"};
    // The value is within the 32-bit range by now, so neither conversion changes it.
    return static_cast<int32_t>(v.get<int64_t>());
}

// Like BoolOf, it gives one message for a missing key and a wrong type. contains() comes first
// because at() throws on a missing key. For the second rocket without a name the message starts
// with "rocketsData[1].name".
std::string StringOf(const json& o, const std::string& where, const char* key) {
    if (!o.contains(key) || !o.at(key).is_string())
        throw BadFile{where + "." + key + " must be a string"};
    return o.at(key).get<std::string>();
}

bool BoolOf(const json& o, const std::string& where, const char* key) {
    if (!o.contains(key) || !o.at(key).is_boolean())
        throw BadFile{where + "." + key + " must be true or false"};
    return o.at(key).get<bool>();
}

// Keeps three cases apart: a missing key is an error, null gives nullptr, and a value of the wrong
// type is an error. A mistyped key therefore cannot silently drop a part of the save. The pointer
// leads into root and is valid only while root lives unchanged.
const json* PartOf(const json& root, const char* key, json::value_t type) {
    if (!root.contains(key)) throw BadFile{std::string(key) + " is missing (use null for none)"};
    const json& v = root.at(key);
    if (v.is_null()) return nullptr;
    if (v.type() != type)
        throw BadFile{std::string(key) +
                      (type == json::value_t::array ? " must be an array" : " must be an object")};
    return &v;
}

// Builds the save part by part and throws at the first bad field. The messages name the field but
// not the file, which Write adds.
GameData FromJson(const json& root) {
    if (!root.is_object()) throw BadFile{"the JSON must be an object"};
    if (!root.contains("type") || root.at("type") != "GameData")
        throw BadFile{"type must be \"GameData\": only current saves are written"};
    GameData g;
    // A new GameData already has its parts, so they are cleared first; otherwise a null in the
    // JSON would become a default part instead of an absent one.
    g.rocketsData.reset();
    g.shopData.reset();
    g.progressData.reset();
    if (const json* a = PartOf(root, "rocketsData", json::value_t::array)) {
        g.rocketsData = std::make_shared<RocketList>();
        for (size_t i = 0; i < a->size(); ++i) {
            const json& e = (*a)[i];
            const std::string where = "rocketsData[" + std::to_string(i) + "]";
            if (e.is_null()) {
                // Grows like an append, holding an absent entry.
                g.rocketsData->Add({});
                g.rocketsData->items.back().reset();
                continue;
            }
            if (!e.is_object()) throw BadFile{where + " must be an object or null"};
            RocketSaveData r;
            r.name = StringOf(e, where, "name");
            r.description = StringOf(e, where, "description");
            r.price = Int32Of(e, where, "price");
            r.ifBought = BoolOf(e, where, "ifBought");
            g.rocketsData->Add(std::move(r));
        }
    }
    if (const json* s = PartOf(root, "shopData", json::value_t::object)) {
        g.shopData = std::make_shared<ShopData>();
        g.shopData->selectedRocket = Int32Of(*s, "shopData", "selectedRocket");
        g.shopData->selectedAnyRocket = Int32Of(*s, "shopData", "selectedAnyRocket");
        g.shopData->totalAura = Int32Of(*s, "shopData", "totalAura");
        // The wallet's operations never take the balance below 0.
        if (g.shopData->totalAura < 0) throw BadFile{"shopData.totalAura must not be negative"};
    }
    // Unlike the wallet, these counters are held only to the 32-bit range here; any stricter rule
    // is left to the decoding in Write.
    if (const json* p = PartOf(root, "progressData", json::value_t::object)) {
        auto& d = *(g.progressData = std::make_shared<ProgressData>());
        d.bestScore = Int32Of(*p, "progressData", "bestScore");
        d.bestDistanceTravelled = Int32Of(*p, "progressData", "bestDistanceTravelled");
        d.gamesPlayed = Int32Of(*p, "progressData", "gamesPlayed");
        d.totalScore = Int32Of(*p, "progressData", "totalScore");
        d.totalDistance = Int32Of(*p, "progressData", "totalDistance");
        d.missileDodged = Int32Of(*p, "progressData", "missileDodged");
        d.auraCollected = Int32Of(*p, "progressData", "auraCollected");
        d.rockSmashed = Int32Of(*p, "progressData", "rockSmashed");
        d.nearDeath = Int32Of(*p, "progressData", "nearDeath");
    }
    return g;
}

// The target is not touched until the JSON has been parsed, converted, encoded and decoded again
// and the folder has been found not busy. A failure at any of these steps leaves the old file as
// it was.
int Write(const std::string& jsonPath, const std::string& outPath) {
    json root;
    {
        // The enclosing block closes the input before the output is written.
        std::ifstream in(jsonPath);
        if (!in) throw BadFile{jsonPath + ": cannot open"};
        try {
            root = json::parse(in);
        } catch (const json::exception& e) {
            throw BadFile{jsonPath + ": not JSON: " + e.what()};
        }
    }
    GameData g;
    try {
        g = FromJson(root);
    } catch (const BadFile& b) {
        // Adds the file to the field's message, giving for example "bad.json: shopData.totalAura
        // is out of the 32-bit range".
        throw BadFile{jsonPath + ": " + b.reason};
    }
    const auto bytes = EncodeGameData(g);
    // What the game and `check` would refuse is not written: the reader's own limits
    // decide (too many rockets, a negative wallet, ...).
    SaveResult back = DecodeSave(bytes);
    if (!back.ok()) throw BadFile{jsonPath + ": the game would refuse it: " + back.error.ToString()};
    // A bare name such as "out.dat" has an empty parent path, so the current folder stands in for
    // it; "saves/out.dat" gives "saves".
    std::string folder = std::filesystem::path(outPath).parent_path().string();
    if (folder.empty()) folder = ".";
    std::string lockError;
    // Only Busy stops the write. With any other status it goes ahead, and a folder that cannot be
    // written to is reported by the write itself.
    if (Storage::LockFolder(folder, false, &lockError) == LockStatus::Busy)
        throw FolderInUse{folder};
    // Temporary file, then rename: an existing save is never left half-written.
    std::string error;
    if (!Storage::WriteFileAtomic(outPath, bytes, &error))
        throw BadFile{outPath + ": cannot write: " + error};
    return 0;
}

int Records(const std::string& path) {
    const auto bytes = ReadFile(path);
    nrbf::Limits general;
    // A general stream may hold objects that refer back to each other, so cycles are allowed for
    // this listing. The other limits keep their defaults.
    general.rejectCycles = false;
    auto g = nrbf::Read(bytes, general);
    if (!g.ok()) throw BadFile{path + ": malformed stream at " + g.error.ToString()};
    for (const nrbf::RecordInfo& r : g.value->records) {
        std::cout << r.offset << '\t' << nrbf::RecordTypeName(r.type);
        // Id and name are left out when absent, not printed as empty columns, so the third column
        // is the name for a record that has a name but no id.
        if (r.objectId) std::cout << '\t' << *r.objectId;
        if (!r.name.empty()) std::cout << '\t' << r.name;
        std::cout << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto usage = [] {
        std::cerr << kUsage;
        return 2;
    };
    // Must come before args[0] is read.
    if (args.empty()) return usage();
    const std::string& cmd = args[0];
    try {
        // The argument count is part of each match, so a known command with the wrong number of
        // arguments falls through to the usage text below, just like an unknown one.
        if (cmd == "dump" && args.size() == 2) return Dump(args[1]);
        if (cmd == "check" && args.size() == 2) return Check(args[1]);
        if (cmd == "write" && args.size() == 3) return Write(args[1], args[2]);
        if (cmd == "records" && args.size() == 2) return Records(args[1]);
    } catch (const BadFile& b) {
        std::cerr << b.reason << "\n";
        return 1;
    } catch (const FolderInUse& f) {
        std::cerr << "another Velmora is using " << f.folder << "\n";
        return 3;
    } catch (const std::exception& e) {
        // Catches what the commands do not turn into a BadFile themselves, such as an error thrown
        // by the standard library, so it also ends with a message and status 1.
        std::cerr << e.what() << "\n";
        return 1;
    }
    return usage();
}
