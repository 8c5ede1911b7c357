#pragma once
// The persistent data folder and whole-file access. Writes are atomic: the bytes go to a
// temporary file in the same folder, are flushed to disk, then renamed over the old file,
// so a failed or interrupted write leaves the previous file as it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

using Bytes = std::vector<uint8_t>;

class Storage {
public:
    // The folder used from now on; created when missing. Returns false (and logs) when it
    // cannot be created.
    static bool SetDataDir(std::string dir);
    // SDL's per-user folder when no folder was set.
    static const std::string& DataDir();
    // The full path of a file in the data folder. Names are plain file names ("gamedata.dat"
    // or "/gamedata.dat"); anything that would leave the folder is refused (empty result).
    static std::string PathOf(std::string_view name);

    static bool Exists(std::string_view name);
    static std::optional<Bytes> Read(std::string_view name, std::string* error = nullptr);
    static bool Write(std::string_view name, const Bytes& data, std::string* error = nullptr);
    static bool WriteText(std::string_view name, std::string_view text,
                          std::string* error = nullptr);
    static bool Delete(std::string_view name);
    // Renames a file inside the data folder (replacing the target).
    static bool Rename(std::string_view from, std::string_view to);
    // Moves a file aside to name + suffix, adding .1, .2, ... when that name is taken.
    // Returns the new name, or empty on failure.
    static std::string MoveAside(std::string_view name, std::string_view suffix = ".bad");

    // Called after every change to the folder's files (a write, delete or rename), for a
    // backend whose folder must be written back somewhere (the browser's IndexedDB).
    static inline std::function<void()> onChanged;

    // Test hook: when set, the next writes fail as a full disk would.
    static inline bool simulateWriteFailure = false;
};

}  // namespace vm
