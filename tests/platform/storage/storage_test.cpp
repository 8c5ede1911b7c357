#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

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

// A read tells "not there", "cannot be read" and "too large" apart; only the caller knows
// which of them make a file worth moving aside.
TEST(Storage, ReadsTellMissingUnreadableAndTooLargeApart) {
    test::TempDir dir;
    ASSERT_TRUE(Storage::WriteText("small.dat", "12345"));
    std::filesystem::create_directory(dir.File("folder.dat"));
    struct Case {
        const char* name;
        size_t cap;
        int injectedErrno;
        ReadStatus expect;
    } cases[] = {
        {"small.dat", 5, 0, ReadStatus::Ok},
        {"small.dat", 4, 0, ReadStatus::TooLarge},
        {"missing.dat", 100, 0, ReadStatus::Missing},
        {"folder.dat", 100, 0, ReadStatus::Unreadable},
        {"small.dat", 100, EIO, ReadStatus::Unreadable},
        {"small.dat", 100, EMFILE, ReadStatus::Unreadable},
    };
    for (const Case& c : cases) {
        Storage::simulateReadErrno = c.injectedErrno;
        ReadResult r = Storage::ReadCapped(c.name, c.cap);
        Storage::simulateReadErrno = 0;
        EXPECT_EQ(r.status, c.expect) << c.name << " cap " << c.cap << " errno " << c.injectedErrno;
        if (r.ok()) {
            EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), "12345");
        } else {
            EXPECT_TRUE(r.bytes.empty());
            EXPECT_FALSE(r.error.empty());
        }
    }
    EXPECT_TRUE(Storage::Exists("folder.dat"));  // something is there, if not a file
}

// The cap holds for files whose size says nothing: an endless stream stops one byte past
// the cap, and a huge sparse file is refused by its size without a single read.
TEST(Storage, CappedReadNeverHoldsMoreThanTheCapAndOneByte) {
    ReadResult endless = Storage::ReadFileCapped("/dev/zero", 1 << 20);
    EXPECT_EQ(endless.status, ReadStatus::TooLarge);
    EXPECT_TRUE(endless.bytes.empty());
    EXPECT_LE(endless.bytes.capacity(), size_t(1 << 20) + 16384 + 1);

    test::TempDir dir;
    {
        std::ofstream(dir.File("huge.dat")) << "x";
        std::filesystem::resize_file(dir.File("huge.dat"), uint64_t(6) << 30);
    }
    ReadResult huge = Storage::ReadCapped("huge.dat", 1 << 20);
    EXPECT_EQ(huge.status, ReadStatus::TooLarge);
    EXPECT_LT(huge.bytes.capacity(), size_t(1 << 20));
}

// Every write has a temporary file of its own: writers never share one, and one left by
// another writer (or an old crash) is neither used nor removed.
TEST(Storage, TemporaryFilesHaveUniqueNames) {
    test::TempDir dir;
    std::ofstream(dir.File("gamedata.dat.tmp")) << "someone else's";
    std::vector<std::thread> writers;
    for (char c : {'a', 'b', 'c', 'd'})
        writers.emplace_back([c] {
            const std::string text(4096, c);
            for (int i = 0; i < 50; ++i) EXPECT_TRUE(Storage::WriteText("gamedata.dat", text));
        });
    for (auto& t : writers) t.join();
    const std::string now = Text(Storage::Read("gamedata.dat"));
    ASSERT_EQ(now.size(), 4096u);
    EXPECT_EQ(now.find_first_not_of(now[0]), std::string::npos) << "a mix of two writes";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"gamedata.dat", "gamedata.dat.tmp"}));
    EXPECT_EQ(Text(Storage::Read("gamedata.dat.tmp")), "someone else's");
}

// Writing to a linked name replaces the target's contents and keeps the link, also
// through a chain of links.
TEST(Storage, WritesGoThroughSymbolicLinks) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("sync"));
    std::filesystem::create_symlink(dir.File("sync/real.dat"), dir.File("middle.dat"));
    std::filesystem::create_symlink("middle.dat", dir.File("save.dat"));
    ASSERT_TRUE(Storage::WriteText("save.dat", "first"));  // the target did not exist yet
    ASSERT_TRUE(Storage::WriteText("save.dat", "second"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("save.dat")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("middle.dat")));
    EXPECT_EQ(Text(Storage::Read("save.dat")), "second");
    std::ifstream real(dir.File("sync/real.dat"));
    std::string text;
    real >> text;
    EXPECT_EQ(text, "second");
}

TEST(Storage, EmptyDataFolderNameIsRefused) {
    test::TempDir dir;
    LogCapture log;
    EXPECT_FALSE(Storage::SetDataDir(""));
    EXPECT_EQ(Storage::DataDir(), dir.path());
}

// Preferences that cannot be read are not known to be bad: kept, and not written over.
TEST(Prefs, FileThatCannotBeReadIsKeptAndNotWrittenOver) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.File(Prefs::kFileName));
    LogCapture log;
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("music", 1), 1);
    Prefs::SetInt("music", 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File(Prefs::kFileName)));
    EXPECT_FALSE(std::filesystem::exists(dir.File(std::string(Prefs::kFileName) + ".bad")));
    EXPECT_TRUE(log.Contains("cannot be read"));
    std::filesystem::remove(dir.File(Prefs::kFileName));
    Prefs::Reload();
    Prefs::SetInt("music", 0);  // readable again (here: gone): stored as usual
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("music", 1), 0);
}

TEST(Log, FileIsBoundedAndKeepsThePreviousOne) {
    test::TempDir dir;
    const std::string path = dir.File("velmora.log");
    std::ofstream(path) << "[debug] from the last start\n";
    ASSERT_TRUE(Log::OpenFile(path, 1000));
    for (int i = 0; i < 100; ++i) Log::Debug("line " + std::to_string(i) + " of the log");
    Log::CloseFile();
    auto read = [](const std::string& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string now = read(path), old = read(path + ".old");
    EXPECT_LE(now.size(), 1000u);
    EXPECT_LE(old.size(), 1000u);
    EXPECT_NE(now.find("line 99 of the log"), std::string::npos);
    EXPECT_NE(old.find("[debug] line"), std::string::npos);  // the full one before
    // Nothing else was created.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2u);
}
