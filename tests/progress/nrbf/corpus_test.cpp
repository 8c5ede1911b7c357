// Real streams written by .NET: every one must read, none is a save.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "progress/nrbf/Nrbf.h"

using namespace vm;

namespace {

std::vector<uint8_t> Base64(const std::string& s) {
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
    for (char c : s) {
        const int v = val(c);
        if (v < 0) continue;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return out;
}

struct Blob {
    std::string label;
    std::vector<uint8_t> bytes;
};

std::vector<Blob> LoadCorpus() {
    std::ifstream in(VELMORA_CONFORMANCE_DIR "/nrbf/dotnet-blobs.tsv");
    std::vector<Blob> out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        if (cols.size() < 4 || cols[0] == "index") continue;
        out.push_back({cols[0] + " " + cols[1] + " " + cols[2], Base64(cols[3])});
    }
    return out;
}

}  // namespace

TEST(NrbfCorpus, EveryDotNetStreamReads) {
    const auto corpus = LoadCorpus();
    ASSERT_EQ(corpus.size(), 1147u);
    size_t failures = 0;
    for (const Blob& b : corpus) {
        nrbf::Limits general;
        general.rejectCycles = false;
        auto r = nrbf::Read(b.bytes, general);
        if (!r.ok()) {
            ++failures;
            ADD_FAILURE() << b.label << ": " << r.error.ToString();
            continue;
        }
        EXPECT_NE(r.value->Root(), nullptr) << b.label;
        EXPECT_EQ(r.value->records.back().type, nrbf::RecordType::MessageEnd) << b.label;
    }
    EXPECT_EQ(failures, 0u);
}
