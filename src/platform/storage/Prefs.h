#pragma once
// Stored integer preferences, kept in one small text file ("prefs.txt", one "key=value" a
// line) in the data folder. A missing file means defaults; a malformed one is moved aside
// with a .bad suffix, logged, and defaults are used; one that cannot be read at all is
// left alone and not written over while the program runs.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace vm {

class Prefs {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);  // written through at once
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    // Forgets what was loaded, so the next access reads the file again.
    static void Reload();
    static constexpr const char* kFileName = "prefs.txt";
    static constexpr size_t kMaxBytes = 64 * 1024;

private:
    static void EnsureLoaded();
    static void Save();
    static inline bool loaded_ = false;
    static inline bool blocked_ = false;
    static inline std::map<std::string, int, std::less<>> values_;
};

}  // namespace vm
