#pragma once
// File helpers of the local service implementations, which keep their state in folders
// of their own (under the data folder, or a shared "cloud" folder).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm::localfiles {

// The whole file, or nothing when it is missing, unreadable or larger than `cap` (checked
// before reading).
std::optional<std::vector<uint8_t>> ReadCapped(const std::string& path, size_t cap);
// Writes through a uniquely named temporary file in the same folder, flushed and renamed
// over `path`: readers see the old or the new file, never a part.
bool WriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// Like WriteAtomic, but fails (with `exists` set) when `path` is already there, so two
// writers never take the same name.
bool CreateAtomic(const std::string& path, const std::vector<uint8_t>& bytes, bool* exists,
                  std::string* error);
bool EnsureFolder(const std::string& path);
// A player or game name made safe as one folder or file name: letters, digits, '.', '-'
// and '_' are kept, anything else becomes '_'; never empty, never "." or "..".
std::string SafeName(const std::string& name);
// The system account's name ("Player" when there is none).
std::string AccountName();

}  // namespace vm::localfiles
