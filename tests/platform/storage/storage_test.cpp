#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"
#include "platform/storage/Storage.h"
#include "support/TempDir.h"

using namespace vm;

static std::string Text(const std::optional<Bytes>& b) {
    return b ? std::string(b->begin(), b->end()) : std::string("<none>");
}

TEST(Storage, WriteReadDeleteAndLeadingSlash) {
    test::TempDir dir;
    EXPECT_FALSE(Storage::Exists("/gamedata.dat"));
    ASSERT_TRUE(Storage::WriteText("/gamedata.dat", "hello"));
    EXPECT_TRUE(Storage::Exists("gamedata.dat"));
    EXPECT_EQ(Text(Storage::Read("gamedata.dat")), "hello");
    EXPECT_FALSE(std::filesystem::exists(dir.File("gamedata.dat.tmp")));
    EXPECT_TRUE(Storage::Delete("/gamedata.dat"));
    EXPECT_FALSE(Storage::Exists("gamedata.dat"));
}

TEST(Storage, NamesCannotLeaveTheDataFolder) {
    test::TempDir dir;
    for (const char* bad : {"../escape", "a/b", "..", "", "/"}) {
        std::string err;
        EXPECT_FALSE(Storage::WriteText(bad, "x", &err)) << bad;
        EXPECT_FALSE(Storage::Read(bad).has_value()) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()).parent_path() / "escape"));
}

TEST(Storage, FailedWriteKeepsThePreviousFile) {
    test::TempDir dir;
    ASSERT_TRUE(Storage::WriteText("save.dat", "old contents"));
    LogCapture log;
    // A full disk, simulated.
    Storage::simulateWriteFailure = true;
    std::string err;
    bool ok = Storage::WriteText("save.dat", "new", &err);
    Storage::simulateWriteFailure = false;
    EXPECT_FALSE(ok);
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE(log.Contains("save.dat"));
    EXPECT_EQ(Text(Storage::Read("save.dat")), "old contents");

    // A real failure: the folder is read-only, so the temporary file cannot be made.
    if (geteuid() != 0) {  // root ignores permissions
        chmod(dir.path().c_str(), 0555);
        EXPECT_FALSE(Storage::WriteText("save.dat", "new"));
        chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(Text(Storage::Read("save.dat")), "old contents");
    }
}

TEST(Storage, MoveAsideNeverOverwritesAnEarlierCopy) {
    test::TempDir dir;
    Storage::WriteText("gamedata.dat", "first");
    EXPECT_EQ(Storage::MoveAside("gamedata.dat"), "gamedata.dat.bad");
    Storage::WriteText("gamedata.dat", "second");
    EXPECT_EQ(Storage::MoveAside("gamedata.dat"), "gamedata.dat.bad.1");
    EXPECT_EQ(Text(Storage::Read("gamedata.dat.bad")), "first");
    EXPECT_EQ(Text(Storage::Read("gamedata.dat.bad.1")), "second");
}

TEST(Prefs, SurviveARestartAndDefaultWhenMissing) {
    test::TempDir dir;
    EXPECT_EQ(Prefs::GetInt("invert", 0), 0);
    EXPECT_EQ(Prefs::GetInt("music", 1), 1);
    Prefs::SetInt("invert", 1);
    Prefs::SetInt("music", -3);
    Prefs::Reload();  // as a new process would
    EXPECT_EQ(Prefs::GetInt("invert", 0), 1);
    EXPECT_EQ(Prefs::GetInt("music", 1), -3);
    EXPECT_TRUE(Prefs::HasKey("invert"));
    Prefs::DeleteKey("invert");
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("invert"));
}

TEST(Prefs, CorruptFileIsMovedAsideAndDefaultsUsed) {
    test::TempDir dir;
    {
        std::ofstream f(dir.File(Prefs::kFileName));
        f << "invert=1\nthis is not a preference\n";
    }
    LogCapture log;
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("invert", 0), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string(Prefs::kFileName) + ".bad")));
    EXPECT_TRUE(log.Contains("moved to"));
    // The game goes on with defaults and can store again.
    Prefs::SetInt("sfx", 1);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("sfx", 0), 1);
}
