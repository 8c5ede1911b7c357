// The cloud copy of the save: reading and merging after a sign-in, writing at every save,
// the log lines, and the played time written.
#include <gtest/gtest.h>

#include "ServicesWorld.h"
#include "platform/core/Log.h"
#include "progress/SaveCodec.h"

using namespace vm;
using namespace std::chrono_literals;
using test::ServicesWorld;

namespace {
// Builds the cloud bytes from a sample save with two fields overwritten: the number of games
// played, which the merge compares, and the aura, which shows whether the wallet followed. A fresh
// world has played 0 games, so a positive gamesPlayed here makes the cloud record the one to keep.
std::vector<uint8_t> CloudGame(int32_t gamesPlayed, int32_t aura) {
    GameData g = test::SampleGame(5);
    g.progressData->gamesPlayed = gamesPlayed;
    g.shopData->totalAura = aura;
    return EncodeGameData(g);
}

// The debug lines of the cloud save, in order.
std::vector<std::string> CloudLines(const LogCapture& log) {
    // Keeps the lines that hold one of the three keys, so unrelated log output can't break the
    // exact comparisons in the tests.
    std::vector<std::string> out;
    for (const auto& l : log.lines())
        for (const char* key : {"Cloud", "Authentication", "Failed :"})
            if (l.find(key) != std::string::npos) {
                out.push_back(l);
                // One line can match two keys: "Opening Failed :AuthenticationError" holds both
                // "Authentication" and "Failed :". Without the break it would be listed twice.
                break;
            }
    return out;
}
}  // namespace

TEST(CloudSave, SignedOutNeitherReadsNorWritesAndSaysSo) {
    ServicesWorld w(false);
    // Throws away the start-up sign-in that is still waiting for its answer, so the player stays
    // signed out for the whole test.
    w.fake.callbacks.Drop();
    LogCapture log;
    w.manager->ReadCloudData();
    w.manager->WriteCloudData();
    w.shop().AddAuraAndSave(5);  // a local save asks for a cloud write too
    // No open request went out at all, so the sign-in check comes before the request and not in
    // its answer.
    EXPECT_EQ(w.fake.saved.opens, 0);
    EXPECT_EQ(CloudLines(log),
              (std::vector<std::string>{"Authentication is Reuqired for Reading...",
                                        "Authentication is Reuqired for Writing...",
                                        "Authentication is Reuqired for Writing..."}));
}

TEST(CloudSave, AReadMergesTheCloudRecordWithMoreGamesPlayed) {
    ServicesWorld w;
    // Set after the constructor has delivered the start-up read, which saw an empty cloud game.
    // The merge below can therefore only come from the explicit read.
    w.fake.saved.stored = CloudGame(7, 321);
    LogCapture log;
    w.manager->ReadCloudData();
    w.fake.DeliverAll();
    EXPECT_EQ(w.store().data->progressData->gamesPlayed, 7);
    EXPECT_EQ(w.shop().shopData->totalAura, 321);  // the wallet took the new record
    EXPECT_EQ(CloudLines(log), (std::vector<std::string>{
                                   "Intiaiting Cloud Read...", "Cloud Read Opened Successfully...",
                                   "Cloud Read Successful! byte array size" +
                                       std::to_string(w.fake.saved.stored.size())}));
}

TEST(CloudSave, AnEmptyCloudGameChangesNothingAndLogsSizeZero) {
    ServicesWorld w;
    w.shop().AddAuraAndSave(40);
    // Finishes the cloud write that the save above asked for. Left pending, it would be delivered
    // after the clear below and fill the stored bytes again.
    w.fake.DeliverAll();
    w.fake.saved.stored.clear();
    const auto before = w.store().GameDataToByteArray();
    // The address is compared as well as the bytes, because a replaced record with equal contents
    // would pass the byte check alone.
    auto* record = w.store().data.get();
    LogCapture log;
    w.manager->ReadCloudData();
    w.fake.DeliverAll();
    EXPECT_EQ(w.store().data.get(), record);
    EXPECT_EQ(w.store().GameDataToByteArray(), before);
    EXPECT_TRUE(log.Contains("Cloud Read Successful! byte array size0"));
}

TEST(CloudSave, FailedRequestsLogTheStatusNameAndLeaveTheSaveAlone) {
    using S = SavedGameRequestStatus;
    // Each status is tried at four stages: opening for a read, the read itself, opening for a
    // write, and the commit. Every stage gets its own world, so a failure set for one can't leak
    // into the next.
    for (S status : {S::TimeoutError, S::InternalError, S::AuthenticationError, S::BadInputError}) {
        const std::string name = SavedGameRequestStatusName(status);
        {
            ServicesWorld w;
            w.fake.saved.stored = CloudGame(9, 1);
            w.fake.saved.openStatus = status;
            // The start-up read has already been counted, so the test compares with this baseline
            // and not with zero.
            const int reads = w.fake.saved.reads;
            LogCapture log;
            w.manager->ReadCloudData();
            w.fake.DeliverAll();
            EXPECT_TRUE(log.Contains("Opening Failed :" + name)) << name;
            // A failed open must end the request; no read may follow it.
            EXPECT_EQ(w.fake.saved.reads, reads);
            EXPECT_EQ(w.store().data->progressData->gamesPlayed, 0);
        }
        {
            ServicesWorld w;
            w.fake.saved.stored = CloudGame(9, 1);
            w.fake.saved.readStatus = status;
            LogCapture log;
            w.manager->ReadCloudData();
            w.fake.DeliverAll();
            EXPECT_TRUE(log.Contains("After Read Failed :" + name)) << name;
            // The cloud holds 9 games played against the local 0, so a merge that ignored the
            // failed read would show here as 9.
            EXPECT_EQ(w.store().data->progressData->gamesPlayed, 0);
        }
        {
            ServicesWorld w;
            w.fake.saved.openStatus = status;
            LogCapture log;
            w.manager->WriteCloudData();
            w.fake.DeliverAll();
            EXPECT_TRUE(log.Contains("Writing Failed :" + name)) << name;
            EXPECT_TRUE(w.fake.saved.commits.empty());
        }
        {
            ServicesWorld w;
            w.fake.saved.commitStatus = status;
            LogCapture log;
            w.manager->WriteCloudData();
            w.fake.DeliverAll();
            EXPECT_TRUE(log.Contains("After Write Failed :" + name)) << name;
        }
    }
}

TEST(CloudSave, AWriteCommitsTheSaveOfTheMomentTheGameOpened) {
    ServicesWorld w;
    LogCapture log;
    // Start-up has already opened the cloud game, hence a difference of two below instead of a
    // total.
    const int opens = w.fake.saved.opens;
    w.shop().AddAuraAndSave(10);  // asks for the cloud write first
    w.shop().AddAuraAndSave(15);  // a second one, before either opened
    ASSERT_EQ(w.fake.saved.opens, opens + 2);
    w.fake.DeliverAll();
    ASSERT_EQ(w.fake.saved.commits.size(), 2u);
    for (const auto& c : w.fake.saved.commits) {
        auto g = SaveDataController::ByteArrayToGameData(c.data);
        ASSERT_TRUE(g);
        // Both commits hold 10 + 15 = 25, the first one too, although only 10 had been added when
        // it was requested. The save is encoded when the open answers, not when the write is asked
        // for.
        EXPECT_EQ(g->shopData->totalAura, 25);
        // rfind with position 0 is a "starts with" test. The next check requires some text after
        // the prefix.
        EXPECT_EQ(c.description.rfind("Saved game at ", 0), 0u) << c.description;
        EXPECT_GT(c.description.size(), std::string("Saved game at ").size());
    }
    // Both opens answer before either commit does, because a commit's answer joins the queue
    // behind the second open.
    EXPECT_EQ(CloudLines(log),
              (std::vector<std::string>{"Intiaiting Cloud Write...", "Intiaiting Cloud Write...",
                                        "Cloud Write Opened Successfully...",
                                        "Cloud Write Opened Successfully...",
                                        "Cloud Save Successful!", "Cloud Save Successful!"}));
}

TEST(CloudSave, ASignOutBeforeTheOpenAnswersStopsTheWrite) {
    ServicesWorld w;
    w.manager->WriteCloudData();
    w.fake.games.SignOut();
    LogCapture log;
    w.fake.DeliverAll();
    // The open itself reports Success, but the sign-in is checked again when the answer arrives.
    // The log line therefore names the status Success after "Failed".
    EXPECT_TRUE(log.Contains("Writing Failed :Success"));
    EXPECT_TRUE(w.fake.saved.commits.empty());
}

TEST(CloudSave, ThePlayedTimeWrittenGrowsWithEveryWrite) {
    // The stored total plus one minute: a newer copy always has the longer played time,
    // so "longest played time wins" never prefers an older copy.
    struct Case {
        std::chrono::milliseconds stored;
        std::chrono::minutes written;
    };
    // The result is in whole minutes: 61 min 30 s plus one minute is 62 min 30 s, written as 62.
    // The 60-minute and 25-hour cases (1500 + 1 = 1501) would catch a sum that used only the
    // minutes within the hour.
    for (const Case& c : {Case{0ms, 1min}, Case{59min, 60min}, Case{60min, 61min},
                          Case{61min + 30s, 62min}, Case{25h, 1501min}}) {
        EXPECT_EQ(StoreServicesManager::NextPlayedTime(c.stored), c.written) << c.stored.count();
        ServicesWorld w;
        w.fake.saved.storedPlayed = c.stored;
        w.manager->WriteCloudData();
        w.fake.DeliverAll();
        ASSERT_EQ(w.fake.saved.commits.size(), 1u);
        EXPECT_EQ(w.fake.saved.commits[0].playedTime, c.written);
    }
    ServicesWorld w;
    std::chrono::milliseconds last{0};
    // One world is kept for all the writes, so each starts from the played time the last one
    // stored. 130 steps of a minute pass at least two full hours, where a wrong carry would make
    // the time fall back.
    for (int i = 0; i < 130; ++i) {
        w.manager->WriteCloudData();
        w.fake.DeliverAll();
        ASSERT_GT(w.fake.saved.storedPlayed, last) << i;
        last = w.fake.saved.storedPlayed;
    }
}
