/*
 * Filters, formats and writes log lines. The public calls go through Emit, which drops lines below
 * the minimum level, then hands the line to the sink if one is set, or else to the log file and,
 * depending on level, standard error. The sink and the file live in function-local statics, so
 * logging also works during static initialisation.
 */
#include "Log.h"

#include <cstdio>
#include <vector>

namespace vm {

namespace {
Log::Sink& sink() {
    static Log::Sink s;
    return s;
}
struct LogFile {
    std::FILE* f = nullptr;
    std::string path;
    size_t maxBytes = 0;
    size_t written = 0;

    bool Start() {
        // The result is ignored, since on a first run there is no earlier log to rename.
        std::rename(path.c_str(), (path + ".old").c_str());
        f = std::fopen(path.c_str(), "w");
        written = 0;
        return f != nullptr;
    }
    void Put(std::string_view tag, std::string_view line) {
        if (!f) return;
        // The 4 counts the two brackets, the space and the newline: "debug" with "hi" makes 5 + 2
        // + 4 = 11 bytes.
        const size_t size = tag.size() + line.size() + 4;
        // A line longer than the limit still goes whole into an empty file, without rotating it
        // first.
        if (written > 0 && written + size > maxBytes) {
            std::fclose(f);
            f = nullptr;
            // After a failed start f stays null, so later lines skip the file.
            if (!Start()) return;
        }
        std::fprintf(f, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(),
                     static_cast<int>(line.size()), line.data());
        // A crash must not take the last lines with it.
        std::fflush(f);
        written += size;
    }
    ~LogFile() {
        if (f) std::fclose(f);
    }
};
LogFile& file() {
    static LogFile l;
    return l;
}
void Emit(int level, std::string_view tag, std::string_view line) {
    if (level < Log::minLevel) return;
    if (sink()) {
        sink()(tag, line);
        return;
    }
    file().Put(tag, line);
    if (level >= 1 || Log::verbose)
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(),
                     static_cast<int>(line.size()), line.data());
}
}  // namespace

void Log::Debug(std::string_view line) { Emit(0, "debug", line); }
void Log::Warning(std::string_view line) { Emit(1, "warning", line); }
void Log::Error(std::string_view line) { Emit(2, "error", line); }
void Log::SetSink(Sink s) { sink() = std::move(s); }

bool Log::OpenFile(const std::string& path, size_t maxBytes) {
    CloseFile();
    LogFile& l = file();
    l.path = path;
    l.maxBytes = maxBytes;
    return l.Start();
}

void Log::CloseFile() {
    LogFile& l = file();
    if (l.f) std::fclose(l.f);
    l.f = nullptr;
}

LogCapture::LogCapture() {
    Log::SetSink([this](std::string_view, std::string_view line) { lines_.emplace_back(line); });
}
LogCapture::~LogCapture() { Log::SetSink(nullptr); }
bool LogCapture::Contains(std::string_view text) const {
    for (auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace vm
