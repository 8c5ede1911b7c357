#include "DotNetCorpus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vm::test {

// Reads the recorded .NET streams from a tab-separated file. LoadDotNetCorpus splits each line
// into columns, builds a label from the first three and passes the fourth to DecodeBase64.
std::string DotNetCorpusPath() { return VELMORA_TEST_DATA_DIR "/nrbf/dotnet-blobs.tsv"; }

std::vector<uint8_t> DecodeBase64(const std::string& text) {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = val(c);
        // Padding and line-end characters are skipped here; fewer than eight bits left over at the
        // end are dropped.
        if (v < 0) continue;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // The cast keeps the low eight bits. For "TW", 19 and 22 give 1238 with 12 bits;
            // shifting by 4 yields 77.
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return out;
}

std::vector<DotNetBlob> LoadDotNetCorpus() {
    const std::string path = DotNetCorpusPath();
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "test data missing: cannot read " << path;
        return {};
    }
    std::vector<DotNetBlob> out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        // Skips the header row and lines without a data column.
        if (cols.size() < 4 || cols[0] == "index") continue;
        out.push_back({cols[0] + " " + cols[1] + " " + cols[2], DecodeBase64(cols[3])});
    }
    return out;
}

}  // namespace vm::test
