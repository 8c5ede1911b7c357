/*
 * Maps plain names to paths in one data folder and reads, replaces, renames, deletes and locks
 * files there with POSIX calls. The methods that take a name pass it through PathOf, whose empty
 * result means refused, and Read and Write then hand the path to ReadFileCapped and
 * WriteFileAtomic, which work on any path. The folder is static state chosen on first use, so a
 * caller that wants another one sets it before the first access. onChanged is run by the
 * name-based methods alone, not by WriteFileAtomic.
 */
#include "Storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "../core/Log.h"

#if __has_include(<SDL2/SDL_filesystem.h>)
#include <SDL2/SDL.h>
#define VM_HAVE_SDL_PREFPATH 1
#endif

namespace fs = std::filesystem;

namespace vm {

namespace {
std::string& dataDir() {
    static std::string d;
    return d;
}
std::string Errno() { return std::strerror(errno); }
}  // namespace

bool Storage::SetDataDir(std::string dir) {
    if (dir.empty()) {
        Log::Error("the data folder needs a name");
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An error code alone does not decide: the call fails only if the folder is not there
    // afterwards. On failure the folder set before stays in use.
    if (ec && !fs::is_directory(dir)) {
        Log::Error("cannot create data folder " + dir + ": " + ec.message());
        return false;
    }
    dataDir() = std::move(dir);
    return true;
}

const std::string& Storage::DataDir() {
    // The choice is made once and kept. If SetDataDir fails below, the name stays empty and the
    // next call tries again.
    if (dataDir().empty()) {
        std::string dir;
#if defined(__EMSCRIPTEN__)
        // In the browser: the folder the page keeps in IndexedDB (app/web/pre.js).
        dir = "/data";
#elif defined(VM_HAVE_SDL_PREFPATH)
        if (char* p = SDL_GetPrefPath("Velmora", "Velmora")) {
            dir = p;
            SDL_free(p);
        }
#endif
        // Reached when no branch above gave a folder. Without HOME it becomes
        // ./.local/share/Velmora under the working directory.
        if (dir.empty()) {
            const char* home = std::getenv("HOME");
            dir = std::string(home ? home : ".") + "/.local/share/Velmora";
        }
        SetDataDir(dir);
    }
    return dataDir();
}

std::string Storage::PathOf(std::string_view name) {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    // After leading slashes are dropped, "/gamedata.dat" passes as "gamedata.dat", while "a/b" and
    // ".." are refused. A NUL is refused because the system calls would see the path cut short
    // there.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return {};
    std::string dir = DataDir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + std::string(name);
}

bool Storage::Exists(std::string_view name) {
    std::string p = PathOf(name);
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // present, and MoveAside will not choose its name.
    return !p.empty() && fs::exists(fs::symlink_status(p, ec));
}

ReadResult Storage::ReadFileCapped(const std::string& path, size_t maxBytes) {
    // Keeps maxBytes + 1 below from wrapping to 0.
    maxBytes = std::min(maxBytes, SIZE_MAX - 1);
    ReadResult r;
    auto fail = [&](ReadStatus status, std::string why) {
        r.status = status;
        r.error = std::move(why);
        r.bytes.clear();
        return r;
    };
    if (simulateReadErrno != 0) return fail(ReadStatus::Unreadable, std::strerror(simulateReadErrno));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT counts as Missing. Other errors, such as denied permission, become
        // Unreadable, so that a caller does not take an existing file for an absent one.
        const int e = errno;
        return fail(e == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable, std::strerror(e));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // The text is taken before close, which may change errno.
        std::string why = Errno();
        ::close(fd);
        return fail(ReadStatus::Unreadable, why);
    }
    // Opening a folder read-only succeeds, so it has to be told apart here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(ReadStatus::Unreadable, "is a folder, not a file");
    }
    auto tooLarge = [&] {
        return fail(ReadStatus::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes");
    };
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        return tooLarge();
    }
    // The size is only a hint (the file may grow while it is read): never hold more than
    // the cap and one byte.
    if (S_ISREG(st.st_mode)) r.bytes.reserve(size_t(st.st_size) + 1);
    uint8_t buf[16384];
    for (;;) {
        // One byte beyond the cap is asked for, to detect a file that is too large: with a cap of
        // 10 and 8 bytes held, room is 3, and a full read makes 11. Room is never 0, so a read of
        // 0 bytes always means the end of the file.
        const size_t room = maxBytes + 1 - r.bytes.size();
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, room));
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string why = Errno();
            ::close(fd);
            return fail(ReadStatus::Unreadable, why);
        }
        if (n == 0) break;
        r.bytes.insert(r.bytes.end(), buf, buf + n);
        if (r.bytes.size() > maxBytes) {
            ::close(fd);
            return tooLarge();
        }
    }
    ::close(fd);
    r.status = ReadStatus::Ok;
    return r;
}

ReadResult Storage::ReadCapped(std::string_view name, size_t maxBytes) {
    std::string p = PathOf(name);
    if (p.empty()) {
        ReadResult r;
        r.status = ReadStatus::Unreadable;
        r.error = "not a file name in the data folder";
        return r;
    }
    return ReadFileCapped(p, maxBytes);
}

// Folds the failure kinds into nullopt, leaving only the text to tell them apart. Callers that
// must distinguish a missing file from an unreadable one use ReadCapped.
std::optional<Bytes> Storage::Read(std::string_view name, std::string* error) {
    ReadResult r = ReadCapped(name, kDefaultMaxRead);
    if (!r.ok()) {
        if (error) *error = r.error;
        return std::nullopt;
    }
    return std::move(r.bytes);
}

namespace {
// Where a write to `path` must land: the final target of a chain of symbolic links, so
// that a save linked into another folder stays a link.
std::string WriteTarget(const std::string& path) {
    fs::path p = path;
    // The bound ends a cycle of links. A path that is no link, or does not exist yet, stops the
    // loop at once.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        fs::path link = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative link counts from the folder that holds it: /a/save pointing to ../b/save
        // gives /a/../b/save.
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return p.string();
}
}  // namespace

bool Storage::WriteFileAtomic(const std::string& path, const Bytes& data, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (simulateWriteFailure) return fail("no space left on device");
    // Resolved before the temporary name is made, so that both lie in the target's folder; rename
    // cannot cross file systems.
    const std::string target = WriteTarget(path);
    // A name of its own for every write, so two writers never share a temporary file.
    std::string tmp = target + ".tmp.XXXXXX";
    // mkostemp replaces the Xs in tmp itself, so tmp holds the real name from here on. It creates
    // the file for the owner only, hence the wider mode set next.
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail(Errno());
    ::fchmod(fd, 0644);
    // The reason is built by the caller before close and unlink run, so they cannot overwrite the
    // errno it came from. `open` is false once close has been called, because the descriptor must
    // not be closed twice.
    auto abandon = [&](std::string why, bool open) {
        if (open) ::close(fd);
        ::unlink(tmp.c_str());
        return fail(std::move(why));
    };
    size_t off = 0;
    while (off < data.size()) {
        ssize_t w = ::write(fd, data.data() + off, data.size() - off);
        if (w < 0) {
            if (errno == EINTR) continue;
            return abandon(Errno(), true);
        }
        // write may take only part of the data; the loop goes on from where it stopped.
        off += static_cast<size_t>(w);
    }
    // Flushed before the rename: otherwise a crash could leave the new name on disk with its
    // contents missing.
    if (::fsync(fd) != 0) return abandon(Errno(), true);
    // close can still report a write error, so the old file is not replaced until it succeeds.
    if (::close(fd) != 0) return abandon(Errno(), false);
    if (::rename(tmp.c_str(), target.c_str()) != 0) return abandon(Errno(), false);
    // Make the rename itself durable.
    std::string folder = fs::path(target).parent_path().string();
    if (folder.empty()) folder = ".";
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported, since the new file is already in place under its name.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    ++writesDone;
    return true;
}

bool Storage::Write(std::string_view name, const Bytes& data, std::string* error) {
    std::string p = PathOf(name);
    std::string why = "not a file name in the data folder";
    // A refused name keeps the text set above; otherwise WriteFileAtomic replaces it with its own
    // reason.
    if (!p.empty() && WriteFileAtomic(p, data, &why)) {
        if (onChanged) onChanged();
        return true;
    }
    const std::string line = "writing " + (p.empty() ? std::string(name) : p) + " failed: " + why;
    // A caller that takes the reason reports the failure in its own words.
    if (error) {
        *error = why;
        Log::Debug(line);
    } else {
        Log::Error(line);
    }
    return false;
}

bool Storage::WriteText(std::string_view name, std::string_view text, std::string* error) {
    return Write(name, Bytes(text.begin(), text.end()), error);
}

bool Storage::Delete(std::string_view name) {
    std::string p = PathOf(name);
    if (p.empty()) return false;
    std::error_code ec;
    // Removes a link itself, not its target, unlike a write, which goes through to the target. A
    // missing file gives false, as a failure does.
    bool removed = fs::remove(p, ec);
    if (removed && onChanged) onChanged();
    return removed;
}

bool Storage::Rename(std::string_view from, std::string_view to) {
    std::string a = PathOf(from), b = PathOf(to);
    if (a.empty() || b.empty()) return false;
    if (::rename(a.c_str(), b.c_str()) != 0) return false;
    if (onChanged) onChanged();
    return true;
}

namespace {
// Descriptors are kept here and never closed by this code, because closing one would release its
// lock.
std::vector<int>& heldLocks() {
    static std::vector<int> fds;
    return fds;
}
}  // namespace

// Tries to take the lock without waiting. flock belongs to the opened file, not to the process, so
// a second call for the same folder in this process also gets Busy.
LockStatus Storage::LockFolder(const std::string& dir, bool createLockFile, std::string* error) {
    std::string p = dir.empty() ? std::string(".") : dir;
    if (p.back() != '/') p += '/';
    p += kLockFileName;
    int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC | (createLockFile ? O_CREAT : 0), 0644);
    // A read-only folder still lets an existing lock file be locked.
    if (fd < 0 && errno != ENOENT) fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // With no lock file and none wanted, the result is Locked although no lock is held.
        if (!createLockFile && errno == ENOENT) return LockStatus::Locked;  // never used
        if (error) *error = p + ": " + Errno();
        return LockStatus::Failed;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Saved before close can change it; EWOULDBLOCK means another holder has the lock.
        const int e = errno;
        ::close(fd);
        if (error) *error = p + ": " + std::strerror(e);
        return e == EWOULDBLOCK ? LockStatus::Busy : LockStatus::Failed;
    }
    // Kept open: the lock lasts as long as the process.
    heldLocks().push_back(fd);
    return LockStatus::Locked;
}

LockStatus Storage::LockDataDir(std::string* error) { return LockFolder(DataDir(), true, error); }

std::string Storage::MoveAside(std::string_view name, std::string_view suffix) {
    std::string base = std::string(name);
    while (!base.empty() && base.front() == '/') base.erase(0, 1);
    std::string target = base + std::string(suffix);
    // With prefs.txt.bad and prefs.txt.bad.1 present, the loop ends at prefs.txt.bad.2. The search
    // matters because Rename replaces an existing target, which would lose an earlier copy.
    for (int n = 1; Exists(target) && n < 10000; ++n)
        target = base + std::string(suffix) + "." + std::to_string(n);
    if (!Rename(base, target)) {
        Log::Error("could not move " + base + " aside: " + Errno());
        return {};
    }
    return target;
}

}  // namespace vm
