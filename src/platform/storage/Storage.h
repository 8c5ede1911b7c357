#pragma once
// The persistent data folder and whole-file access. Writes are atomic: the bytes go to a
// uniquely named temporary file in the same folder, are flushed to disk, then renamed over
// the old file, so a failed or interrupted write leaves the previous file as it was. A
// file name that is a symbolic link is written through to the link's target.
//
// Reads tell a file that is not there, one that cannot be read (permissions, I/O errors,
// a folder in its place) and one that is larger than the caller accepts apart: only the
// caller can decide which of these make a file worth moving aside.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

using Bytes = std::vector<uint8_t>;

enum class ReadStatus {
    Ok,
    Missing,     // no such file
    Unreadable,  // there, but it could not be opened or read whole
    TooLarge,    // more bytes than the caller accepts; nothing past the cap was read
};

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    Bytes bytes;        // the whole file when Ok
    std::string error;  // why, when not Ok
    bool ok() const { return status == ReadStatus::Ok; }
};

enum class LockStatus { Locked, Busy, Failed };

class Storage {
public:
    // Reads above this size fail unless a caller gives its own cap.
    static constexpr size_t kDefaultMaxRead = size_t(16) << 20;
    static constexpr std::string_view kLockFileName = "velmora.lock";

    // The folder used from now on; created when missing. Returns false (and logs) when it
    // cannot be created. An empty name is refused.
    static bool SetDataDir(std::string dir);
    // SDL's per-user folder when no folder was set.
    static const std::string& DataDir();
    // The full path of a file in the data folder. Names are plain file names ("gamedata.dat"
    // or "/gamedata.dat"); anything that would leave the folder is refused (empty result).
    static std::string PathOf(std::string_view name);

    // Whether anything by that name is in the data folder (a file, a folder, a link).
    static bool Exists(std::string_view name);
    static ReadResult ReadCapped(std::string_view name, size_t maxBytes);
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

    // The same for any path (the save tool works on files anywhere).
    static ReadResult ReadFileCapped(const std::string& path, size_t maxBytes);
    static bool WriteFileAtomic(const std::string& path, const Bytes& data, std::string* error);

    // Takes the exclusive advisory lock of the data folder, held until the process ends.
    // Busy when another process holds it.
    static LockStatus LockDataDir(std::string* error = nullptr);
    // The same for any folder. With createLockFile false, a folder without a lock file is
    // taken as free (Locked) without creating one.
    static LockStatus LockFolder(const std::string& dir, bool createLockFile,
                                 std::string* error = nullptr);

    // Test hooks: when set, the next writes fail as a full disk would; the next reads fail
    // with this errno value (0: off).
    static inline bool simulateWriteFailure = false;
    static inline int simulateReadErrno = 0;
    // Completed writes since the program started (tests count them).
    static inline long writesDone = 0;
};

}  // namespace vm
