/*
 * Writes the collected JSON to a file and remembers whether that failed.
 */
#include "Report.h"

#include <fstream>

#include "../core/Log.h"

namespace vm {

bool Report::WriteTo(const std::string& path) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f << data_.dump(2) << "\n";
    // Catches a failed open and a failed write alike.
    if (!f) {
        Log::Error("cannot write the report to " + path);
        writeFailed = true;
        return false;
    }
    writeFailed = false;
    return true;
}

}  // namespace vm
