#pragma once
// The save records as MS-NRBF streams: the current save (root GameData) and the three
// files of the older layout (root the rocket list, ShopData or ProgressData). Classes
// are matched by name, whatever library the stream names.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "GameData.h"
#include "progress/nrbf/Nrbf.h"

namespace vm {

inline constexpr std::string_view kGameLibraryName =
    "Velmora, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kGameDataClass = "SaveDataController+GameData";
inline constexpr std::string_view kRocketSaveDataClass =
    "SaveDataController+GameData+RocketSaveData";
inline constexpr std::string_view kShopDataClass = "SaveDataController+GameData+ShopData";
inline constexpr std::string_view kProgressDataClass = "SaveDataController+GameData+ProgressData";

enum class SaveKind { GameData, RocketList, ShopData, ProgressData };
const char* SaveKindName(SaveKind k);  // "GameData", "RocketList", "ShopData", "ProgressData"

// A decoded save. For the older files only the part of their kind is set.
struct SaveFile {
    SaveKind kind = SaveKind::GameData;
    GameData game;
};

struct SaveError {
    bool malformed = true;  // the bytes are not a valid stream; otherwise not a save
    size_t offset = 0;
    std::string message;
    std::string ToString() const;
};

struct SaveResult {
    std::optional<SaveFile> value;
    SaveError error;
    bool ok() const { return value.has_value(); }
};

SaveResult DecodeSave(std::span<const uint8_t> bytes);
// The graph's root as a save record, for callers that read the stream themselves.
SaveResult DecodeSave(const nrbf::Graph& graph);

// The current save as the game writes it, byte for byte.
std::vector<uint8_t> EncodeGameData(const GameData& data);

// The list's class name as written: List`1 of RocketSaveData in the game library.
std::string RocketListClassName();

}  // namespace vm
