#include "Log.h"

#include <cstdio>
#include <vector>

namespace vm {

namespace {
Log::Sink& sink() {
    static Log::Sink s;
    return s;
}
void Emit(int level, std::string_view tag, std::string_view line) {
    if (level < Log::minLevel) return;
    if (sink()) {
        sink()(tag, line);
        return;
    }
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(),
                 static_cast<int>(line.size()), line.data());
}
}  // namespace

void Log::Debug(std::string_view line) { Emit(0, "debug", line); }
void Log::Warning(std::string_view line) { Emit(1, "warning", line); }
void Log::Error(std::string_view line) { Emit(2, "error", line); }
void Log::SetSink(Sink s) { sink() = std::move(s); }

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
