#pragma once
// A fresh data folder for one test, removed afterwards; also points Storage at it.
#include <string>

namespace vm::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace vm::test
