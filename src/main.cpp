// velmora: the game. See README.md for the options.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/Report.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/RenderSystem.h"
#include "platform/storage/Storage.h"
#include "progress/SaveDataController.h"
#include "scene/Assets.h"
#include "scene/GameScene.h"

// Start-up goes in a fixed order: options, report folder, data folder, its lock, the log file, the
// seed, then the run. The exit code is 2 for bad options, 3 when the data folder is in use, 1 for
// the other failures found here, and otherwise the status of the run.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (auto& a : args) {
        // Help wins over the other arguments, even invalid ones, because this scan comes before
        // parsing.
        if (a == "--help" || a == "-h") {
            std::fputs(vm::Usage().c_str(), stdout);
            return 0;
        }
    }
    std::string error;
    auto options = vm::ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "velmora: %s\n%s", error.c_str(), vm::Usage().c_str());
        return 2;
    }
    vm::Log::verbose = options->verbose;
    if (!options->reportPath.empty()) {
        // Found out now rather than after the run the report was asked for.
        std::filesystem::path folder = std::filesystem::path(options->reportPath).parent_path();
        // A bare file name such as out.json has an empty parent path, which stands for the current
        // folder.
        if (folder.empty()) folder = ".";
        // With an error code the check returns false instead of throwing, so a folder that cannot
        // be examined is reported like a missing one.
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            std::fprintf(stderr, "velmora: cannot write the report to %s: no folder %s\n",
                         options->reportPath.c_str(), folder.string().c_str());
            return 1;
        }
    }
    // The folder has to be settled before the lock and the log file, since both belong to it.
    if (!options->dataDir.empty() && !vm::Storage::SetDataDir(options->dataDir)) {
        std::fprintf(stderr, "velmora: cannot use data folder %s\n", options->dataDir.c_str());
        return 1;
    }
    // One copy of the game per data folder: two would write over each other's progress.
    std::string lockError;
    switch (vm::Storage::LockDataDir(&lockError)) {
        case vm::LockStatus::Locked: break;
        case vm::LockStatus::Busy:
            std::fprintf(stderr, "velmora: another Velmora is using %s\n",
                         vm::Storage::DataDir().c_str());
            return 3;
        case vm::LockStatus::Failed:
            vm::Log::Warning("cannot lock the data folder (" + lockError +
                             "); going on without the lock");
            break;
    }
    if (!vm::Log::OpenFile(vm::Storage::PathOf("velmora.log")))
        vm::Log::Warning("cannot open the log file in " + vm::Storage::DataDir());
    if (std::getenv("VELMORA_ASSETS"))
        vm::RenderSystem::SetShaderDirectory(vm::AssetDir() + "/shaders");
    // An explicit seed makes the random sequence repeatable; without one the clock's tick count is
    // used.
    uint64_t seed = options->seed ? *options->seed
                                  : static_cast<uint64_t>(
                                        std::chrono::system_clock::now().time_since_epoch().count());
    // Seeded before the scene is built, so that random draws made during set-up follow the seed
    // too.
    vm::Random::Seed(seed);
    bool assetsBad = false;
    auto setup = [&](vm::Scene& scene) {
        try {
            vm::BuildGameScene(scene, *options);
        } catch (const vm::AssetError& e) {
            std::fprintf(stderr, "velmora: %s\n", e.what());
            assetsBad = true;
            vm::App::RequestQuit();
        }
    };
    int status = options->headless ? vm::RunHeadless(*options, setup)
                                   : vm::RunWindowed(*options, setup);
    if (assetsBad) return 1;
    if (!options->reportPath.empty() && vm::Report::writeFailed) return 1;
    // A run whose progress did not reach the disk must not look like a success.
    if (options->headless && vm::SaveDataController::lastWriteFailed && status == 0) {
        // Reached only when the run itself succeeded; a run that failed keeps its own status.
        std::fprintf(stderr, "velmora: the last save failed; progress was not saved\n");
        return 1;
    }
    return status;
}
