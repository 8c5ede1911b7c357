#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm {

struct AppOptions {
    int windowWidth = 1280, windowHeight = 720;
    bool fullscreen = false;
    std::string dataDir;  // empty: the per-user data folder
    std::optional<uint64_t> seed;
    bool headless = false;
    bool verbose = false;  // debug lines on stderr as well
    std::optional<long> frames;
    std::string start;          // "" (menus) or "game"
    std::string pilot = "none"; // "none" or "auto"
    std::string reportPath;
    std::string screenshotPath;
    std::string scriptPath;  // --script: scripted input steps
    std::string audioOut;  // WAV of everything the mixer produced
    bool fixedStep = false;  // windowed: fixed 1/60 s frames, drawn as fast as possible
    std::string cloudDir;           // saved games folder; empty: inside the data folder
    std::string services = "default";  // default | offline | slow | noads
};

// Parses the command line (without argv[0]). On error returns nothing and says why.
std::optional<AppOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();

}  // namespace vm
