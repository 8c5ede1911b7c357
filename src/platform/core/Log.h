#pragma once
// The debug log: plain lines. Tests capture them through a sink.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

class Log {
public:
    static void Debug(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    // Replaces where lines go; an empty function restores standard error.
    using Sink = std::function<void(std::string_view level, std::string_view line)>;
    static void SetSink(Sink sink);
    // Lines below this level are dropped before the sink (0 debug, 1 warning, 2 error).
    static inline int minLevel = 0;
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
