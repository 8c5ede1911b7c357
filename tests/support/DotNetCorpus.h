#pragma once
// The streams .NET wrote (tests/data/nrbf/dotnet-blobs.tsv, see tests/data/README.md).
#include <cstdint>
#include <string>
#include <vector>

namespace vm::test {

struct DotNetBlob {
    std::string label;  // index, framework and value, for messages
    std::vector<uint8_t> bytes;
};

// The file's path.
std::string DotNetCorpusPath();
// Every stream in the file. A missing or unreadable file is a test failure naming the
// path (and gives no streams).
std::vector<DotNetBlob> LoadDotNetCorpus();
// Standard base64 (characters outside the alphabet are skipped).
std::vector<uint8_t> DecodeBase64(const std::string& text);

}  // namespace vm::test
