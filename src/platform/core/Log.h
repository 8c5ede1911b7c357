#pragma once
// The debug log: plain lines. They go to the log file when one is open (bounded: when it
// is full it becomes the previous log and a new one starts), and to standard error for
// warnings and errors, and for debug lines too when `verbose` is set. Tests capture them
// through a sink.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

class Log {
public:
    static constexpr size_t kDefaultMaxFileBytes = size_t(1) << 20;

    static void Debug(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    // Replaces where lines go; an empty function restores the file and standard error.
    using Sink = std::function<void(std::string_view level, std::string_view line)>;
    static void SetSink(Sink sink);
    // Lines below this level are dropped before the sink (0 debug, 1 warning, 2 error).
    static inline int minLevel = 0;
    // Debug lines on standard error as well.
    static inline bool verbose = false;

    // Starts the log file at `path`; a log already there is kept as `path` + ".old" (as is
    // the current one each time it reaches maxBytes). False when it cannot be opened.
    static bool OpenFile(const std::string& path, size_t maxBytes = kDefaultMaxFileBytes);
    static void CloseFile();
};

// Collects log lines for the lifetime of the object (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    bool Contains(std::string_view text) const;

private:
    std::vector<std::string> lines_;
};

}  // namespace vm
