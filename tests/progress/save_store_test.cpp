#include <gtest/gtest.h>

#include "ProgressWorld.h"

using namespace vm;
using test::ProgressWorld;

TEST(SaveStore, FirstStartBuildsTheRecordFromTheTemplatesAndWritesNothing) {
    ProgressWorld w;
    w.Start();
    const auto& d = *w.store().data;
    ASSERT_EQ(d.rocketsData->size(), 5u);
    const auto rockets = test::FiveRockets();
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(*d.rocketsData->items[i], RocketSaveData(rockets[i])) << i;
    EXPECT_EQ(*d.shopData, ShopData{});
    EXPECT_EQ(*d.progressData, ProgressData{});
    EXPECT_FALSE(Storage::Exists(SaveDataController::savePath));
    EXPECT_EQ(w.services->cloudWrites, 0);
    // The wallet and the career screen hold the very parts the store will write.
    EXPECT_EQ(w.shop().shopData, d.shopData);
    EXPECT_EQ(w.shop().rocketsData, d.rocketsData);
    EXPECT_EQ(w.career().data, d.progressData);
}

TEST(SaveStore, WrittenFileEqualsTheByteArray) {
    ProgressWorld w;
    w.Start();
    w.shop().AddAuraAndSave(50);
    auto file = Storage::Read(SaveDataController::savePath);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, w.store().GameDataToByteArray());
    auto back = SaveDataController::ByteArrayToGameData(*file);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == *w.store().data);
}

TEST(SaveStore, OlderLayoutIsMovedIntoTheCurrentFile) {
    ProgressWorld w;
    const GameData old = test::SampleGame(5);
    ProgressWorld::Put(SaveDataController::oldRocketsPath,
                       test::OlderFile(old, SaveKind::RocketList));
    ProgressWorld::Put(SaveDataController::oldShopPath, test::OlderFile(old, SaveKind::ShopData));
    ProgressWorld::Put(SaveDataController::oldProgressPath,
                       test::OlderFile(old, SaveKind::ProgressData));
    w.Start();
    auto saved = w.SavedFile();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->game == old);
    EXPECT_TRUE(*w.store().data == old);
    EXPECT_FALSE(Storage::Exists(SaveDataController::oldRocketsPath));
    EXPECT_FALSE(Storage::Exists(SaveDataController::oldShopPath));
    EXPECT_FALSE(Storage::Exists(SaveDataController::oldProgressPath));
    EXPECT_EQ(w.services->cloudWrites, 1);
}

TEST(SaveStore, OlderFilesAreKeptWhenIncompleteUnreadableOrNotWritten) {
    enum class Trouble { OnlyTwo, OneUnreadable, WriteFails };
    for (Trouble t : {Trouble::OnlyTwo, Trouble::OneUnreadable, Trouble::WriteFails}) {
        ProgressWorld w;
        const GameData old = test::SampleGame(5);
        ProgressWorld::Put(SaveDataController::oldRocketsPath,
                           test::OlderFile(old, SaveKind::RocketList));
        ProgressWorld::Put(SaveDataController::oldShopPath,
                           test::OlderFile(old, SaveKind::ShopData));
        if (t == Trouble::OneUnreadable)
            ProgressWorld::Put(SaveDataController::oldProgressPath, {1, 2, 3});
        if (t == Trouble::WriteFails)
            ProgressWorld::Put(SaveDataController::oldProgressPath,
                               test::OlderFile(old, SaveKind::ProgressData));
        LogCapture log;
        Storage::simulateWriteFailure = t == Trouble::WriteFails;
        w.Start();
        Storage::simulateWriteFailure = false;
        const int kind = int(t);
        EXPECT_TRUE(Storage::Exists(SaveDataController::oldRocketsPath)) << kind;
        EXPECT_TRUE(Storage::Exists(SaveDataController::oldShopPath)) << kind;
        EXPECT_EQ(Storage::Exists(SaveDataController::oldProgressPath), t != Trouble::OnlyTwo)
            << kind;
        EXPECT_FALSE(Storage::Exists(SaveDataController::savePath)) << kind;
        if (t == Trouble::WriteFails) {
            // The moved record is in memory and reaches the file with the next write.
            EXPECT_TRUE(*w.store().data == old);
            EXPECT_TRUE(log.Contains("Could not write"));
        } else {
            EXPECT_EQ(*w.store().data->shopData, ShopData{}) << kind;
            EXPECT_EQ(w.store().data->rocketsData->size(), 5u) << kind;
        }
        if (t == Trouble::OneUnreadable) {
            EXPECT_TRUE(log.Contains("kept"));
        }
    }
}

TEST(SaveStore, UnreadableCurrentSaveIsMovedAsideNeverOverwritten) {
    const std::vector<uint8_t> garbage = {0, 1, 0, 0, 0, 0xFF};
    const auto notASave = EncodeGameData(test::SampleGame(1));
    std::vector<uint8_t> shopRoot = test::OlderFile(test::SampleGame(1), SaveKind::ShopData);
    {
        ProgressWorld w;
        ProgressWorld::Put(SaveDataController::savePath, garbage);
        ProgressWorld::Put("/gamedata.dat.bad", {9, 9});  // an earlier one stays as it is
        LogCapture log;
        w.Start();
        EXPECT_FALSE(Storage::Exists(SaveDataController::savePath));
        EXPECT_EQ(*Storage::Read("/gamedata.dat.bad"), (std::vector<uint8_t>{9, 9}));
        EXPECT_EQ(*Storage::Read("/gamedata.dat.bad.1"), garbage);
        EXPECT_TRUE(log.Contains("moved to"));
        EXPECT_EQ(w.store().data->rocketsData->size(), 5u);
        EXPECT_EQ(*w.store().data->progressData, ProgressData{});
    }
    {
        // A readable stream with another root is not a current save either.
        ProgressWorld w;
        ProgressWorld::Put(SaveDataController::savePath, shopRoot);
        w.Start();
        EXPECT_EQ(*Storage::Read("/gamedata.dat.bad"), shopRoot);
        EXPECT_EQ(w.store().data->rocketsData->size(), 5u);
    }
}

TEST(SaveStore, FailedWriteKeepsThePreviousFile) {
    ProgressWorld w;
    w.Start();
    w.shop().AddAuraAndSave(10);
    const auto before = Storage::Read(SaveDataController::savePath);
    ASSERT_TRUE(before);
    LogCapture log;
    Storage::simulateWriteFailure = true;
    EXPECT_FALSE(w.store().WriteGameData());
    w.shop().AddAuraAndSave(5);
    Storage::simulateWriteFailure = false;
    EXPECT_EQ(*Storage::Read(SaveDataController::savePath), *before);
    EXPECT_TRUE(log.Contains("Could not write"));
    EXPECT_EQ(w.shop().shopData->totalAura, 15);  // nothing lost in memory; the next write has it
    EXPECT_TRUE(w.store().WriteGameData());
    EXPECT_EQ(w.SavedFile()->game.shopData->totalAura, 15);
}

TEST(SaveStore, StoredRocketListIsCompletedFromNewTemplates) {
    struct Case {
        size_t stored, templates, expect;
    };
    for (Case c : {Case{3, 5, 5}, Case{5, 5, 5}, Case{6, 5, 6}}) {
        ProgressWorld w(c.templates);
        GameData g = test::SampleGame(c.stored);
        ProgressWorld::Put(SaveDataController::savePath, EncodeGameData(g));
        w.Start();
        const auto& list = *w.store().data->rocketsData;
        ASSERT_EQ(list.size(), c.expect) << c.stored;
        for (size_t i = 0; i < c.stored && i < c.expect; ++i)
            EXPECT_EQ(*list.items[i], *g.rocketsData->items[i]);
        const auto rockets = test::FiveRockets();
        for (size_t i = c.stored; i < c.expect; ++i)
            EXPECT_EQ(*list.items[i], RocketSaveData(rockets[i]));
    }
}

TEST(SaveStore, CloudCopyWithMoreOrEqualGamesWins) {
    struct Case {
        int32_t cloudGames;
        bool cloudWins;
    };
    for (Case c : {Case{4, false}, Case{5, true}, Case{6, true}}) {
        ProgressWorld w;
        GameData local = test::SampleGame(5);
        local.progressData->gamesPlayed = 5;
        ProgressWorld::Put(SaveDataController::savePath, EncodeGameData(local));
        Text* aura = w.NewText("aura");
        w.scene->Find("AuraUpdater")->GetComponent<AuraUpdater>()->auraText = aura;
        w.Start();
        GameData cloud = test::SampleGame(5);
        cloud.progressData->gamesPlayed = c.cloudGames;
        cloud.shopData->totalAura = 4242;
        w.store().CloudReadSuccessful(EncodeGameData(cloud));
        const GameData& now = *w.store().data;
        EXPECT_TRUE(now == (c.cloudWins ? cloud : local)) << c.cloudGames;
        // Wallet and career screen follow the winner; the balance is announced.
        EXPECT_EQ(w.shop().shopData, now.shopData);
        EXPECT_EQ(w.shop().rocketsData, now.rocketsData);
        EXPECT_EQ(w.career().data, now.progressData);
        EXPECT_EQ(aura->text, std::to_string(now.shopData->totalAura));
        EXPECT_EQ(w.services->cloudWrites, 0);  // merged, not written
    }
}

// The career screen's rocket count and picture come from the wallet: they must show the
// cloud record that replaced the local one, not the record it replaced.
TEST(SaveStore, CareerScreenShowsTheCloudRecordsRockets) {
    ProgressWorld w;
    ProgressWorld::Put(SaveDataController::savePath, EncodeGameData(test::SampleGame(5)));
    Text* rockets = w.NewText("rockets");
    Image* picture = w.scene->CreateObject("picture")->AddComponent<Image>();
    w.career().rocketText = rockets;
    w.career().selectedRocket = picture;
    w.Start();
    EXPECT_EQ(rockets->text, "2");
    EXPECT_FLOAT_EQ(picture->sprite.uv.x, 1.f);  // selected rocket 1
    GameData cloud = test::SampleGame(5);
    cloud.progressData->gamesPlayed = 99;
    for (auto& r : cloud.rocketsData->items) r->ifBought = true;
    cloud.shopData->selectedRocket = 4;
    w.store().CloudReadSuccessful(EncodeGameData(cloud));
    EXPECT_EQ(rockets->text, "5");
    EXPECT_FLOAT_EQ(picture->sprite.uv.x, 4.f);
}

TEST(SaveStore, CloudBlobThatIsNotASaveChangesNothing) {
    ProgressWorld w;
    w.Start();
    auto before = w.store().data;
    w.store().CloudReadSuccessful(std::vector<uint8_t>{0, 1, 2});
    w.store().CloudReadSuccessful(test::OlderFile(test::SampleGame(2), SaveKind::ShopData));
    EXPECT_EQ(w.store().data, before);
}

TEST(SaveStore, ResetKeepsWalletAndRocketsAndZeroesTheCareer) {
    ProgressWorld w;
    GameData g = test::SampleGame(5);
    ProgressWorld::Put(SaveDataController::savePath, EncodeGameData(g));
    Text* rank = w.NewText("rank");
    Text* best = w.NewText("best");
    Text* dist = w.NewText("dist");
    Text* rockets = w.NewText("rockets");
    w.career().rankText = rank;
    w.career().bestScoreText = best;
    w.career().totalDistanceText = dist;
    w.career().rocketText = rockets;
    w.Start();
    EXPECT_EQ(rank->text, "Recruit");
    EXPECT_EQ(rockets->text, "2");
    w.career().ResetProgressData();
    EXPECT_EQ(*w.store().data->progressData, ProgressData{});
    EXPECT_EQ(w.career().data, w.store().data->progressData);
    EXPECT_EQ(rank->text, "Trainee");
    EXPECT_EQ(best->text, "0");
    EXPECT_EQ(dist->text, "0 m");
    EXPECT_EQ(rockets->text, "2");
    auto saved = w.SavedFile();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved->game.progressData, ProgressData{});
    EXPECT_EQ(*saved->game.shopData, *g.shopData);
    EXPECT_EQ(*saved->game.rocketsData, *g.rocketsData);
    EXPECT_EQ(w.services->cloudWrites, 2);  // the store's write, then the controller's
    // The next run folds into the new record.
    w.career().UpdateProgress(PerGameData{100, 50, 0, 0, 0, 0});
    EXPECT_EQ(w.store().data->progressData->gamesPlayed, 1);
}

TEST(SaveStore, SecondCopiesGiveWay) {
    ProgressWorld w;
    w.Start();
    SaveDataController* first = &w.store();
    SceneObject* extra = w.scene->CreateObject("extra");
    extra->AddComponent<SaveDataController>();
    ShopController* firstShop = &w.shop();
    SceneObject* extraShop = w.scene->CreateObject("extraShop");
    extraShop->AddComponent<ShopController>();
    w.scene->Frame(1.f / 60.f);
    EXPECT_EQ(SaveDataController::Instance.Get(), first);
    EXPECT_EQ(ShopController::Instance.Get(), firstShop);
    EXPECT_EQ(w.scene->Find("extra")->GetComponent<SaveDataController>(),
              nullptr);                              // the component only
    EXPECT_EQ(w.scene->Find("extraShop"), nullptr);  // the whole object
}
