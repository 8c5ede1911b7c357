#include "scene/MenuArt.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

// Sprites skip the plainly solid or empty parts of a shape; that must never change a pixel.
TEST(MenuArt, BakedSpritesMatchEverySampleTaken) {
    const auto names = MenuArt::Names();
    ASSERT_GT(names.size(), 30u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto fast = MenuArt::AlphaOf(name);
        const auto full = MenuArt::AlphaOf(name, true);
        ASSERT_FALSE(full.empty());
        ASSERT_EQ(fast.size(), full.size());
        size_t differ = 0, solid = 0, clear = 0;
        for (size_t i = 0; i < full.size(); ++i) {
            differ += fast[i] != full[i];
            solid += full[i] == 255;
            clear += full[i] == 0;
        }
        EXPECT_EQ(differ, 0u);
        // Every sprite has both a shape and room around or inside it.
        EXPECT_GT(solid, 0u);
        EXPECT_GT(clear, 0u);
    }
}

TEST(MenuArt, UnknownNameHasNoArt) {
    EXPECT_FALSE(MenuArt::Has("nope"));
    EXPECT_TRUE(MenuArt::AlphaOf("nope").empty());
    EXPECT_EQ(MenuArt::Get("nope").texture, nullptr);
}

}  // namespace
}  // namespace vm
