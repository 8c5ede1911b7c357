#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "ProgressWorld.h"
#include "menus/AlertMessageController.h"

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

TEST(SaveStore, OlderFilesAreKeptWhenIncompleteOrNotWritten) {
    enum class Trouble { OnlyTwo, WriteFails };
    for (Trouble t : {Trouble::OnlyTwo, Trouble::WriteFails}) {
        ProgressWorld w;
        const GameData old = test::SampleGame(5);
        ProgressWorld::Put(SaveDataController::oldRocketsPath,
                           test::OlderFile(old, SaveKind::RocketList));
        ProgressWorld::Put(SaveDataController::oldShopPath,
                           test::OlderFile(old, SaveKind::ShopData));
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
    }
}

// A malformed older file costs only its own part: the others are moved over, the bad one
// is kept aside, and a bad rocket list starts again from the templates.
TEST(SaveStore, OlderLayoutGivesEveryReadablePart) {
    const GameData old = test::SampleGame(5);
    ProgressData career;
    career.gamesPlayed = 120;
    const std::vector<uint8_t> garbage = {0, 1, 0, 0, 0, 0xFF, 7, 7};
    for (std::string_view bad : {SaveDataController::oldRocketsPath,
                                 SaveDataController::oldShopPath,
                                 SaveDataController::oldProgressPath}) {
        SCOPED_TRACE(std::string(bad));
        ProgressWorld w;
        GameData source = old;
        source.shopData->totalAura = 5000;
        source.progressData = std::make_shared<ProgressData>(career);
        ProgressWorld::Put(SaveDataController::oldRocketsPath,
                           test::OlderFile(source, SaveKind::RocketList));
        ProgressWorld::Put(SaveDataController::oldShopPath,
                           test::OlderFile(source, SaveKind::ShopData));
        ProgressWorld::Put(SaveDataController::oldProgressPath,
                           test::OlderFile(source, SaveKind::ProgressData));
        ProgressWorld::Put(bad, garbage);
        w.Start();
        auto saved = w.SavedFile();
        ASSERT_TRUE(saved);
        const GameData& g = saved->game;
        const bool rocketsBad = bad == SaveDataController::oldRocketsPath;
        const bool shopBad = bad == SaveDataController::oldShopPath;
        const bool careerBad = bad == SaveDataController::oldProgressPath;
        EXPECT_EQ(g.shopData->totalAura, shopBad ? 0 : 5000);
        EXPECT_EQ(g.progressData->gamesPlayed, careerBad ? 0 : 120);
        ASSERT_EQ(g.rocketsData->size(), 5u);
        const auto templates = test::FiveRockets();
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(*g.rocketsData->items[i],
                      rocketsBad ? RocketSaveData(templates[i]) : *old.rocketsData->items[i]);
        EXPECT_TRUE(*w.store().data == g);
        // The bad file is kept aside; the moved ones are gone.
        EXPECT_EQ(*Storage::Read(std::string(bad) + ".bad"), garbage);
        for (std::string_view p : {SaveDataController::oldRocketsPath,
                                   SaveDataController::oldShopPath,
                                   SaveDataController::oldProgressPath})
            EXPECT_FALSE(Storage::Exists(p)) << p;
    }
}

// An older file that cannot be read at all is not known to be bad: nothing is moved over
// (that would lose its part for good), nothing is deleted or written.
TEST(SaveStore, OlderLayoutWithAFileThatCannotBeReadIsLeftForLater) {
    ProgressWorld w;
    const GameData old = test::SampleGame(5);
    const auto rockets = test::OlderFile(old, SaveKind::RocketList);
    const auto shop = test::OlderFile(old, SaveKind::ShopData);
    ProgressWorld::Put(SaveDataController::oldRocketsPath, rockets);
    ProgressWorld::Put(SaveDataController::oldShopPath, shop);
    // A folder where the file should be: opening it for reading fails.
    std::filesystem::create_directory(w.dir.File("progress.dat"));
    std::vector<std::string> alerts;
    w.store().showAlert = [&](std::string_view t) { alerts.emplace_back(t); };
    w.Start();
    w.shop().AddAuraAndSave(10);
    EXPECT_EQ(*Storage::Read(SaveDataController::oldRocketsPath), rockets);
    EXPECT_EQ(*Storage::Read(SaveDataController::oldShopPath), shop);
    EXPECT_TRUE(std::filesystem::is_directory(w.dir.File("progress.dat")));
    EXPECT_FALSE(Storage::Exists(SaveDataController::savePath));
    EXPECT_FALSE(Storage::Exists("progress.dat.bad"));
    EXPECT_EQ(alerts, std::vector<std::string>{std::string(SaveDataController::kNotLoadedAlert)});
}

// A save that cannot be read (permissions, I/O errors, too many open files, a folder in
// its place) is never taken for a malformed one: it stays where it is, the player is
// told, and nothing is written over it, not even by the runs that follow.
TEST(SaveStore, SaveThatCannotBeReadIsKeptAndNeverWrittenOver) {
    GameData career = test::SampleGame(5);
    career.progressData->gamesPlayed = 520;
    career.progressData->auraCollected = 17259;
    const auto intact = EncodeGameData(career);
    struct Case {
        const char* what;
        int injectedErrno;  // 0: a folder in the file's place
    } cases[] = {{"a folder in its place", 0},
                 {"I/O error", EIO},
                 {"permission denied", EACCES},
                 {"too many open files", EMFILE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressWorld w;
        if (c.injectedErrno)
            ProgressWorld::Put(SaveDataController::savePath, intact);
        else
            std::filesystem::create_directory(w.dir.File("gamedata.dat"));
        std::vector<std::string> alerts;
        w.store().showAlert = [&](std::string_view t) { alerts.emplace_back(t); };
        const int cloudBefore = w.services->cloudWrites;
        LogCapture log;
        Storage::simulateReadErrno = c.injectedErrno;
        w.Start();
        Storage::simulateReadErrno = 0;
        EXPECT_TRUE(w.store().savingBlocked());
        EXPECT_TRUE(log.Contains(w.dir.File("gamedata.dat")));
        ASSERT_NE(w.store().data, nullptr);  // the game goes on with a fresh record
        EXPECT_EQ(w.store().data->rocketsData->size(), 5u);
        // A whole run's end, and a direct request.
        w.shop().AddAuraAndSave(82);
        w.career().UpdateProgress(PerGameData{100, 50, 0, 82, 0, 0});
        EXPECT_FALSE(w.store().WriteGameData());
        EXPECT_TRUE(SaveDataController::lastWriteFailed);
        if (c.injectedErrno)
            EXPECT_EQ(*Storage::Read(SaveDataController::savePath), intact);
        else
            EXPECT_TRUE(std::filesystem::is_directory(w.dir.File("gamedata.dat")));
        EXPECT_FALSE(Storage::Exists("gamedata.dat.bad"));
        EXPECT_EQ(w.services->cloudWrites, cloudBefore);  // nor the cloud copy
        EXPECT_EQ(alerts,
                  std::vector<std::string>{std::string(SaveDataController::kNotLoadedAlert)});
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

namespace {
// Does what the end of a run does, inside one frame: the run's auras into the wallet, then
// the run into the career record, each asking for a write.
struct RunEnd : Component {
    bool due = false;
    void Update() override {
        if (!due) return;
        due = false;
        ShopController::Instance->AddAuraAndSave(82);
        ProgressController::Instance->UpdateProgress(PerGameData{1300, 1200, 2, 82, 1, 3});
    }
};
}  // namespace

// The wallet's and the career's updates of a run's end reach the file in one atomic
// write (a kill between two writes would keep the auras and drop the run), and the cloud
// copy is asked for once.
TEST(SaveStore, RunEndIsOneWriteAtTheEndOfTheFrame) {
    ProgressWorld w;
    auto* end = w.scene->CreateObject("RunEnd")->AddComponent<RunEnd>();
    w.Start();
    w.shop().AddAuraAndSave(100);  // outside a frame: written at once
    ASSERT_EQ(w.SavedFile()->game.shopData->totalAura, 100);
    const long writesBefore = Storage::writesDone;
    const int cloudBefore = w.services->cloudWrites;
    end->due = true;
    w.scene->Frame(1.f / 60.f);
    EXPECT_EQ(Storage::writesDone - writesBefore, 1);
    EXPECT_EQ(w.services->cloudWrites - cloudBefore, 1);
    EXPECT_FALSE(w.store().writePending());
    auto saved = w.SavedFile();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->game.shopData->totalAura, 182);
    EXPECT_EQ(saved->game.progressData->gamesPlayed, 1);
    EXPECT_EQ(saved->game.progressData->bestScore, 1300);
    // A frame that asks for nothing writes nothing.
    w.scene->Frame(1.f / 60.f);
    EXPECT_EQ(Storage::writesDone - writesBefore, 1);
}

// A write asked for in the program's last frame still reaches the file when the scene
// goes away.
TEST(SaveStore, PendingWriteIsMadeWhenTheStoreGoesAway) {
    ProgressWorld w;
    w.Start();
    ASSERT_FALSE(Storage::Exists(SaveDataController::savePath));
    // As if asked during a frame that never reached its end.
    struct Asker : Component {
        void Update() override {
            ShopController::Instance->AddAuraAndSave(7);
            SaveDataController::Instance->OnDestroy();
        }
    };
    w.scene->CreateObject("asker")->AddComponent<Asker>();
    w.scene->Frame(1.f / 60.f);
    auto saved = w.SavedFile();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->game.shopData->totalAura, 7);
}

// A failed save is shown once a program run, the log names the real file, and the
// flag for the exit status follows the last write.
TEST(SaveStore, FailedSaveAlertsOnceAndNamesTheFile) {
    ProgressWorld w;
    std::vector<std::string> alerts;
    w.store().showAlert = [&](std::string_view t) { alerts.emplace_back(t); };
    w.Start();
    LogCapture log;
    Storage::simulateWriteFailure = true;
    w.shop().AddAuraAndSave(10);
    EXPECT_TRUE(SaveDataController::lastWriteFailed);
    w.shop().AddAuraAndSave(10);
    Storage::simulateWriteFailure = false;
    EXPECT_EQ(alerts, std::vector<std::string>{std::string(SaveDataController::kNotSavedAlert)});
    EXPECT_TRUE(log.Contains("Could not write " + w.dir.File("gamedata.dat")));
    EXPECT_TRUE(w.store().WriteGameData());
    EXPECT_FALSE(SaveDataController::lastWriteFailed);
    Storage::simulateWriteFailure = true;
    w.shop().AddAuraAndSave(1);
    Storage::simulateWriteFailure = false;
    EXPECT_EQ(alerts.size(), 1u);
}

// The alert reaches the player through the real alert box on the screen.
TEST(SaveStore, AlertUsesTheAlertBox) {
    ProgressWorld w;
    // What BuildScoring and the HUD give the real scene.
    w.ctx->templates["alertBox"] = Template{"alertBox", [](SceneObject& root) {
                                                auto* box = root.AddComponent<AlertMessageController>();
                                                root.scene().CreateObject("Message", &root)
                                                    ->AddComponent<Text>();
                                                (void)box;
                                            }};
    w.scene->CreateObject("HUDCanvas")->AddComponent<Canvas>();
    std::filesystem::create_directory(w.dir.File("gamedata.dat"));
    w.Start();
    SceneObject* canvas = w.scene->Find("HUDCanvas");
    ASSERT_NE(canvas, nullptr);
    auto* box = canvas->GetComponentInChildren<AlertMessageController>(true);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->gameObject().GetComponentInChildren<Text>(true)->text,
              SaveDataController::kNotLoadedAlert);
}

// A save far larger than any real one is not read whole (under a memory limit smaller
// than the file that would abort the game): it is malformed and moved aside.
TEST(SaveStore, OversizedSaveIsRefusedWithoutReadingIt) {
    ProgressWorld w;
    const uint64_t size = uint64_t(6) << 30;
    {
        std::ofstream(w.dir.File("gamedata.dat")) << "x";
        std::filesystem::resize_file(w.dir.File("gamedata.dat"), size);  // sparse
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        // The address sanitizer reserves far more address space than this.
        rlimit limit{size_t(1) << 30, size_t(1) << 30};
        setrlimit(RLIMIT_AS, &limit);
#endif
        try {
            w.Start();
            const bool fresh = w.store().data && w.store().data->rocketsData->size() == 5 &&
                               w.store().data->progressData->gamesPlayed == 0;
            const bool moved = std::filesystem::file_size(w.dir.File("gamedata.dat.bad")) == size;
            _exit(fresh && moved && !Storage::Exists(SaveDataController::savePath) ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A save linked into another folder (a synced one, say) stays a link: the write goes to
// the link's target.
TEST(SaveStore, LinkedSaveIsWrittenThroughTheLink) {
    ProgressWorld w;
    const std::string elsewhere = w.dir.File("synced");
    std::filesystem::create_directory(elsewhere);
    ProgressWorld::Put(SaveDataController::savePath, EncodeGameData(test::SampleGame(5)));
    std::filesystem::rename(w.dir.File("gamedata.dat"), elsewhere + "/gamedata.dat");
    std::filesystem::create_symlink("synced/gamedata.dat", w.dir.File("gamedata.dat"));
    w.Start();
    EXPECT_EQ(w.store().data->shopData->totalAura, 777);
    w.shop().AddAuraAndSave(23);
    EXPECT_TRUE(std::filesystem::is_symlink(w.dir.File("gamedata.dat")));
    EXPECT_EQ(w.SavedFile()->game.shopData->totalAura, 800);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(elsewhere))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"gamedata.dat"});  // no temporary file left
}
