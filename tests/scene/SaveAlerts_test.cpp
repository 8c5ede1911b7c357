// The save store's alerts reach the player in the real game, on the screen flow's canvas.
#include <gtest/gtest.h>

#include <cerrno>

#include "menus/AlertMessageController.h"
#include "menus/UIController.h"
#include "platform/storage/Storage.h"
#include "platform/ui/UI.h"
#include "progress/SaveCodec.h"
#include "progress/SaveDataController.h"
#include "support/GameHarness.h"

namespace vm::test {
namespace {

// Follows the screen flow's canvas to the alert box and then its label. It returns null if any
// link is absent, which the tests read as no alert shown.
const Text* AlertText() {
    UIController* ui = UIController::Instance.Get();
    SceneObject* canvas = ui ? ui->canvas.Get() : nullptr;
    auto* box = canvas ? canvas->GetComponentInChildren<AlertMessageController>(true) : nullptr;
    return box ? box->gameObject().GetComponentInChildren<Text>(true) : nullptr;
}

TEST(SaveAlerts, SaveThatCannotBeReadIsShownOnTheMenus) {
    HarnessOptions o;
    o.startGame = false;
    GameHarness h(o);
    // A readable save is put in place before the first frame, so the load meets a read error and
    // not merely an absent file.
    ASSERT_TRUE(Storage::Write(SaveDataController::savePath, EncodeGameData(GameData{})));
    Storage::simulateReadErrno = EIO;
    h.Frames(1);
    // The simulated error is static state, so it is cleared to keep it from later reads and tests;
    // the alert must come from that one frame.
    Storage::simulateReadErrno = 0;
    h.Frames(30);
    const Text* text = AlertText();
    ASSERT_NE(text, nullptr) << "no alert box on the screen flow's canvas";
    EXPECT_EQ(text->text, SaveDataController::kNotLoadedAlert);
}

TEST(SaveAlerts, FailedSaveIsShownOnce) {
    HarnessOptions o;
    o.startGame = false;
    GameHarness h(o);
    h.Frames(1);
    // Shows that a clean start raises no alert, so the box found later comes from the failed
    // writes.
    ASSERT_EQ(AlertText(), nullptr);
    Storage::simulateWriteFailure = true;
    SaveDataController::Instance->WriteGameData();
    // The second failure comes before any frame has run, so two alerts could be raised together.
    SaveDataController::Instance->WriteGameData();
    Storage::simulateWriteFailure = false;
    h.Frames(30);
    const Text* text = AlertText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, SaveDataController::kNotSavedAlert);
    size_t boxes = 0;
    // AlertText returns a single label and would hide a duplicate, so the boxes directly under the
    // canvas are counted.
    for (const auto& c : UIController::Instance->canvas->transform().children())
        if (c->gameObject().GetComponent<AlertMessageController>()) ++boxes;
    EXPECT_EQ(boxes, 1u);
}

}  // namespace
}  // namespace vm::test
