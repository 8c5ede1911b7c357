/*
 * Makes a uniquely named directory, points Storage at it before Prefs reload, and on destruction
 * deletes it and reloads Prefs, with removal errors ignored.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>

#include "platform/storage/Prefs.h"
#include "platform/storage/Storage.h"

namespace vm::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    char* p = mkdtemp(tmpl.data());
    path_ = p ? p : tmpl;
    Storage::SetDataDir(path_);
    Prefs::Reload();
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    Prefs::Reload();
}

}  // namespace vm::test
