// Sharing: the texts byte for byte and what goes with them.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "services/ShareManager.h"
#include "support/FakeServices.h"

using namespace vm;

namespace {
// Checks what ShareManager hands to the system bridge when a score, a screenshot or the app link
// is shared. The tests build a world from recording fakes and one manager, then compare the
// recorded requests exactly; the last one checks instead that a second manager gives way to the
// first. The fakes are declared before the scene, so they are installed before the manager is
// created and outlive it.
struct ShareWorld {
    test::FakeServices fake;
    Scene scene;
    ShareManager* share = scene.CreateObject("ShareManager")->AddComponent<ShareManager>();
    ShareWorld() { share->STORE_LINK = "https://store.example/velmora"; }
};
}  // namespace

TEST(ShareManager, ScoreTextsAreExactForEveryScore) {
    struct Case {
        int32_t score;
        std::string digits;
    };
    // The cases run from zero to the largest int32_t, so a digit separator, a sign or a rounded
    // number would show up in the text.
    for (const Case& c :
         {Case{0, "0"}, Case{7, "7"}, Case{123456, "123456"}, Case{2147483647, "2147483647"}}) {
        ShareWorld w;
        LogCapture log;
        w.share->ShareScore(c.score);
        ASSERT_EQ(w.fake.system.shares.size(), 1u);
        const ShareRequest& r = w.fake.system.shares[0];
        EXPECT_EQ(r.text, "I have a score of " + c.digits +
                              "\n\nVelmora\nCheck it out now! Download the game on Play Store\n"
                              "https://store.example/velmora");
        EXPECT_EQ(r.subject, "Velmora");
        EXPECT_EQ(r.title, "An Odyssey Awaits");
        EXPECT_EQ(r.mimeType, "text/plain");
        EXPECT_EQ(r.chooserTitle, "Share");
        EXPECT_TRUE(log.Contains("Share Btn Clicked!"));
    }
}

TEST(ShareManager, TheScreenshotButtonSharesTheScoreTextAndTheInvitationIsExact) {
    ShareWorld w;
    w.share->ShareScreenshot(0);
    w.share->ShareScore(0);
    w.share->ShareAppLink();
    // Requests are recorded in call order: screenshot, score, invitation.
    ASSERT_EQ(w.fake.system.shares.size(), 3u);
    EXPECT_EQ(w.fake.system.shares[0].text, w.fake.system.shares[1].text);
    EXPECT_EQ(w.fake.system.shares[2].text,
              "A Beautiful Space Odyssey Awaits.\n Velmora \nDownload Now : "
              "https://store.example/velmora");
    EXPECT_EQ(w.fake.system.shares[2].subject, "Velmora");
}

TEST(ShareManager, ASecondManagerRemovesItsObjectAndTheFirstStays) {
    ShareWorld w;
    SceneObject* second = w.scene.CreateObject("Second");
    second->AddComponent<ShareManager>();
    // A removal may take until the end of a frame, so one frame runs before the lookup.
    w.scene.Frame(1.f / 60.f);
    EXPECT_EQ(ShareManager::Instance.Get(), w.share);
    EXPECT_EQ(w.scene.Find("Second"), nullptr);
}
