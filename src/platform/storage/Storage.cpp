#include "Storage.h"

#include <fcntl.h>
#include <unistd.h>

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
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec && !fs::is_directory(dir)) {
        Log::Error("cannot create data folder " + dir + ": " + ec.message());
        return false;
    }
    dataDir() = std::move(dir);
    return true;
}

const std::string& Storage::DataDir() {
    if (dataDir().empty()) {
        std::string dir;
#ifdef VM_HAVE_SDL_PREFPATH
        if (char* p = SDL_GetPrefPath("Velmora", "Velmora")) {
            dir = p;
            SDL_free(p);
        }
#endif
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
    return !p.empty() && fs::is_regular_file(p, ec);
}

std::optional<Bytes> Storage::Read(std::string_view name, std::string* error) {
    std::string p = PathOf(name);
    if (p.empty()) {
        if (error) *error = "not a file name in the data folder";
        return std::nullopt;
    }
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) {
        if (error) *error = Errno();
        return std::nullopt;
    }
    Bytes out;
    uint8_t buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) {
        if (error) *error = "read error";
        return std::nullopt;
    }
    return out;
}

bool Storage::Write(std::string_view name, const Bytes& data, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = why;
        Log::Error("writing " + std::string(name) + " failed: " + why);
        return false;
    };
    std::string p = PathOf(name);
    if (p.empty()) return fail("not a file name in the data folder");
    if (simulateWriteFailure) return fail("no space left on device");
    std::string tmp = p + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(Errno());
    size_t off = 0;
    while (off < data.size()) {
        ssize_t w = ::write(fd, data.data() + off, data.size() - off);
        if (w < 0) {
            if (errno == EINTR) continue;
            std::string why = Errno();
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail(why);
        }
        off += static_cast<size_t>(w);
    }
    if (::fsync(fd) != 0) {
        std::string why = Errno();
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(why);
    }
    if (::close(fd) != 0) {
        std::string why = Errno();
        ::unlink(tmp.c_str());
        return fail(why);
    }
    if (::rename(tmp.c_str(), p.c_str()) != 0) {
        std::string why = Errno();
        ::unlink(tmp.c_str());
        return fail(why);
    }
    // Make the rename itself durable.
    int dfd = ::open(DataDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (onChanged) onChanged();
    return true;
}

bool Storage::WriteText(std::string_view name, std::string_view text, std::string* error) {
    return Write(name, Bytes(text.begin(), text.end()), error);
}

bool Storage::Delete(std::string_view name) {
    std::string p = PathOf(name);
    if (p.empty()) return false;
    std::error_code ec;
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

std::string Storage::MoveAside(std::string_view name, std::string_view suffix) {
    std::string base = std::string(name);
    while (!base.empty() && base.front() == '/') base.erase(0, 1);
    std::string target = base + std::string(suffix);
    for (int n = 1; Exists(target) && n < 10000; ++n)
        target = base + std::string(suffix) + "." + std::to_string(n);
    if (!Rename(base, target)) {
        Log::Error("could not move " + base + " aside: " + Errno());
        return {};
    }
    return target;
}

}  // namespace vm
