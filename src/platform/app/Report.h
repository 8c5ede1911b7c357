#pragma once
// The run summary written by --report: one JSON object that subsystems fill in.
#include <nlohmann/json.hpp>
#include <string>

namespace vm {

class Report {
public:
    static nlohmann::json& data() { return data_; }
    static void Clear() { data_ = nlohmann::json::object(); }
    // Writes the summary; false (and a log line) when the file cannot be written.
    static bool WriteTo(const std::string& path);
    // Whether the last WriteTo failed (the program then exits with a failure status).
    static inline bool writeFailed = false;

private:
    static inline nlohmann::json data_ = nlohmann::json::object();
};

}  // namespace vm
