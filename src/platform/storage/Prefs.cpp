/*
 * Serves integer preferences from an in-memory map that is filled from the file on the first
 * access and written back whole after a change. The accessors call EnsureLoaded first; Reload only
 * drops the loaded state, so the next accessor reads again. While blocked_ is set, changes live in
 * the map alone and Save does nothing.
 */
#include "Prefs.h"

#include <charconv>

#include "../core/Log.h"
#include "Storage.h"

namespace vm {

void Prefs::Reload() {
    loaded_ = false;
    values_.clear();
}

void Prefs::EnsureLoaded() {
    if (loaded_) return;
    // Set before the read, so a missing or bad file is dealt with once and not on each access;
    // Reload allows another try.
    loaded_ = true;
    values_.clear();
    blocked_ = false;
    ReadResult file = Storage::ReadCapped(kFileName, kMaxBytes);
    if (file.status == ReadStatus::Missing) return;
    if (file.status == ReadStatus::Unreadable) {
        // Not known to be bad: keep it for the next start and do not write over it.
        blocked_ = true;
        Log::Warning("preferences file " + Storage::PathOf(kFileName) + " cannot be read (" +
                     file.error + "); using defaults, changes are not stored");
        return;
    }
    // Only Ok and TooLarge get here. A file over the cap has no bytes, so it takes the same path
    // as a malformed one and is moved aside.
    std::string error = file.error;
    const std::optional<Bytes> bytes =
        file.ok() ? std::optional<Bytes>(std::move(file.bytes)) : std::nullopt;
    bool ok = bytes.has_value();
    std::map<std::string, int, std::less<>> parsed;
    if (ok) {
        std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        size_t lineNo = 0;
        while (!text.empty() && ok) {
            ++lineNo;
            size_t nl = text.find('\n');
            std::string_view line = text.substr(0, nl);
            // The last line may lack a newline; npos + 1 would wrap to 0 and the loop would never
            // advance.
            text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty()) continue;
            size_t eq = line.find('=');
            int v = 0;
            if (eq == 0 || eq == std::string_view::npos) {
                ok = false;
            } else {
                auto val = line.substr(eq + 1);
                auto [ptr, ec] = std::from_chars(val.data(), val.data() + val.size(), v);
                // The number must fill the rest of the line: "a=12x" stops at x, "a=" has no
                // digits and an out-of-range value sets ec, so each is refused.
                ok = ec == std::errc() && ptr == val.data() + val.size();
            }
            if (ok)
                parsed[std::string(line.substr(0, eq))] = v;
            else
                error = "line " + std::to_string(lineNo) + " is not key=integer";
        }
    }
    if (!ok) {
        std::string moved = Storage::MoveAside(kFileName);
        Log::Warning(std::string("preferences file unreadable (") + error + "), moved to " +
                     moved + "; using defaults");
        return;
    }
    // Assigned only after every line has parsed, so a bad line never leaves half of the file in
    // use. For a repeated key the last line wins.
    values_ = std::move(parsed);
}

void Prefs::Save() {
    if (blocked_) return;
    std::string text;
    for (auto& [k, v] : values_) text += k + "=" + std::to_string(v) + "\n";
    Storage::WriteText(kFileName, text);
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
    EnsureLoaded();
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void Prefs::SetInt(std::string_view key, int value) {
    EnsureLoaded();
    // These characters would break the line format: key "a=b" with value 3 would be written as
    // "a=b=3", and the next load would reject the whole file.
    if (key.empty() || key.find_first_of("=\n\r") != std::string_view::npos) {
        Log::Error("preference key not allowed: " + std::string(key));
        return;
    }
    auto it = values_.find(key);
    // An unchanged value costs no disk write.
    if (it != values_.end() && it->second == value) return;
    values_[std::string(key)] = value;
    Save();
}

bool Prefs::HasKey(std::string_view key) {
    EnsureLoaded();
    return values_.find(key) != values_.end();
}

void Prefs::DeleteKey(std::string_view key) {
    EnsureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    Save();
}

}  // namespace vm
