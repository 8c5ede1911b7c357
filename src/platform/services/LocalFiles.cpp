/*
 * Reads and writes whole files through POSIX calls, so that the final path holds either its
 * earlier state or the complete new contents. Both writers first put the bytes in a flushed
 * temporary file beside the target and then give it the final name: WriteAtomic replaces what is
 * there, CreateAtomic refuses to. The other helpers make folders, turn text into plain file names
 * and find an account name.
 */
#include "LocalFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace vm::localfiles {

namespace {
std::string Errno() {
    return std::strerror(errno);
}

std::string TempNameFor(const std::string& path) {
    // The process id separates programs and the atomic counter separates threads: for "save" in
    // process 42 the first name is "save.tmp.42.1".
    static std::atomic<uint64_t> counter{0};
    return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
}

// Writes bytes to a new temporary file next to `path`, flushed; returns its name or empty.
std::string WriteTemp(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string* error) {
    std::string tmp = TempNameFor(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = Errno();
        return {};
    }
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (error) *error = Errno();
            ::close(fd);
            ::unlink(tmp.c_str());
            return {};
        }
        // write() may take fewer bytes than asked: if 60 of 100 are taken, the next pass offers
        // the remaining 40.
        off += static_cast<size_t>(w);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        if (error) *error = Errno();
        ::unlink(tmp.c_str());
        return {};
    }
    return tmp;
}

void SyncFolderOf(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}
}  // namespace

std::optional<std::vector<uint8_t>> ReadCapped(const std::string& path, size_t cap) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Checked on the open descriptor, so the size belongs to the very file being read. A file of
    // exactly cap bytes is accepted, and an empty one gives an empty vector, not nullopt.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > cap) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<uint8_t> out(static_cast<size_t>(st.st_size));
    size_t off = 0;
    while (off < out.size()) {
        ssize_t r = ::read(fd, out.data() + off, out.size() - off);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        off += static_cast<size_t>(r);
    }
    ::close(fd);
    if (off != out.size()) return std::nullopt;  // changed under us
    return out;
}

bool WriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::string tmp = WriteTemp(path, bytes, error);
    if (tmp.empty()) return false;
    // rename() swaps the file in as one step, but only within one file system, hence the temporary
    // beside the target.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = Errno();
        ::unlink(tmp.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool CreateAtomic(const std::string& path, const std::vector<uint8_t>& bytes, bool* exists,
                  std::string* error) {
    if (exists) *exists = false;
    std::string tmp = WriteTemp(path, bytes, error);
    if (tmp.empty()) return false;
    // link() refuses an existing target, unlike rename().
    int rc = ::link(tmp.c_str(), path.c_str());
    // Kept now because unlink() may overwrite errno.
    int err = errno;
    ::unlink(tmp.c_str());
    if (rc != 0) {
        if (exists) *exists = err == EEXIST;
        if (error) *error = std::strerror(err);
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool EnsureFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories returns false for a folder that already exists, so the result is taken
    // from what is there afterwards.
    return fs::is_directory(path, ec);
}

std::string SafeName(const std::string& name) {
    std::string out;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_';
        // Works byte by byte, so "a/b c" becomes "a_b_c" and a two-byte UTF-8 letter becomes two
        // underscores. Different names can therefore end up the same.
        out += ok ? c : '_';
        if (out.size() >= 64) break;
    }
    // "." and ".." would name folders, so they become "_." and "_.."; an empty name becomes "_".
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

std::string AccountName() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "Player";
}

}  // namespace vm::localfiles
