#pragma once
// The run summary written by --report: one JSON object that subsystems fill in.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace vm {

class Report {
public:
    static nlohmann::json& data() { return data_; }
    static void Clear() { data_ = nlohmann::json::object(); }
    // Writes the summary; false (and a log line) when the file cannot be written.
    static bool WriteTo(const std::string& path);
    // Brings data() up to date for a reader that asks in the middle of a run (the browser
    // page's test hook); set by whoever fills it.
    static inline std::function<void()> refresh;
    // Whether the last WriteTo failed (the program then exits with a failure status).
    static inline bool writeFailed = false;

private:
    static inline nlohmann::json data_ = nlohmann::json::object();
};

}  // namespace vm
