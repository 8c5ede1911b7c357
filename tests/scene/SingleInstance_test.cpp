// Every controller is a single component: a second copy removes itself (with its object),
// the first stays the Instance, and the copy builds nothing of its own.
#include <gtest/gtest.h>

#include "cave/PathCreator.h"
#include "cave/PathProgression.h"
#include "platform/core/Scene.h"
#include "run/GameController.h"
#include "scoring/InGameUIController.h"
#include "scoring/ScoreController.h"
#include "support/GameHarness.h"

namespace vm::test {
namespace {

// The number of live objects after the real game's first two frames, with or without a
// second copy of T added after the first.
template <typename T>
size_t ObjectsAfterTwoFrames(bool addCopy, T** first = nullptr, bool* copyGone = nullptr) {
    HarnessOptions o;
    o.seed = 11;
    GameHarness h(o);
    h.Frames(1);
    if (first) *first = T::Instance.Get();
    Ref<SceneObject> copy;
    if (addCopy) {
        SceneObject* second = h.scene().CreateObject("second");
        second->AddComponent<T>();
        copy = second;
    }
    h.Frames(1);
    if (copyGone) *copyGone = !copy && h.scene().Find("second") == nullptr;
    if (addCopy && first) {
        EXPECT_EQ(T::Instance.Get(), *first);
    }
    return h.scene().objectCount();
}

template <typename T>
class SecondCopy : public ::testing::Test {};

using Controllers = ::testing::Types<GameController, PathCreator, PathProgression,
                                     ScoreController, InGameUIController>;
TYPED_TEST_SUITE(SecondCopy, Controllers);

TYPED_TEST(SecondCopy, RemovesItselfAndTheFirstStays) {
    const size_t without = ObjectsAfterTwoFrames<TypeParam>(false);
    TypeParam* first = nullptr;
    bool gone = false;
    const size_t with = ObjectsAfterTwoFrames<TypeParam>(true, &first, &gone);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(gone);
    EXPECT_EQ(with, without);  // it made no pools, shapes or objects of its own
}

}  // namespace
}  // namespace vm::test
