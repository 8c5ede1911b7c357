// velmora: the game. See README.md for the options.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/core/Random.h"
#include "platform/storage/Storage.h"
#include "scene/Assets.h"
#include "scene/GameScene.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (auto& a : args) {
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
    if (!options->dataDir.empty() && !vm::Storage::SetDataDir(options->dataDir)) {
        std::fprintf(stderr, "velmora: cannot use data folder %s\n", options->dataDir.c_str());
        return 1;
    }
    uint64_t seed = options->seed ? *options->seed
                                  : static_cast<uint64_t>(
                                        std::chrono::system_clock::now().time_since_epoch().count());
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
    return assetsBad ? 1 : status;
}
