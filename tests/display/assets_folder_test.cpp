// VELMORA_ASSETS moves every asset the game reads, the shaders with the tuning files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scene/Assets.h"
#include "support/TempDir.h"

namespace vm::test {
namespace {

TEST(AssetsFolder, ShadersComeFromTheFolderGiven) {
    TempDir dir;
    const std::string folder = dir.File("edited");
    std::filesystem::copy(AssetDir(), folder, std::filesystem::copy_options::recursive);
    std::ofstream(folder + "/shaders/sprite.frag", std::ios::trunc) << "this is not GLSL\n";
    const std::string out = dir.File("out.txt");
    const std::string cmd = "VELMORA_ASSETS=" + folder + " " + VELMORA_BINARY_DIR +
                            "/src/velmora --window 320x200 --frames 3 --seed 1 --data-dir " +
                            dir.path() + " > " + out + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);  // the game falls back to its own sprite shader
    std::ifstream in(out);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("shader \"sprite\""), std::string::npos) << text;
}

}  // namespace
}  // namespace vm::test
