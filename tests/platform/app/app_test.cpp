/*
 * Checks the game's command line from two sides: in process, by handing argument lists to
 * ParseOptions, and from outside, by running the built binary and judging it by exit status,
 * merged output and the files it leaves. RunVelmora goes through a shell and waits for the end;
 * StartVelmora forks a copy into the background so that a second one can meet a held lock, which
 * FolderLocked probes for. Tests that get past option parsing use a TempDir as data folder. They
 * tell apart status 0 for success, 1 for a failed save or report, 2 for a bad option and 3 for a
 * folder in use.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "platform/app/Options.h"
#include "support/TempDir.h"

using namespace vm;

TEST(Options, ParsesEveryOption) {
    std::string err;
    auto o = ParseOptions({"--window", "800x600", "--data-dir", "/tmp/x", "--seed", "9",
                           "--headless", "--frames", "120", "--start", "game", "--pilot", "auto",
                           "--report", "r.json", "--screenshot", "s.png", "--fullscreen",
                           "--verbose", "--fixed-step", "--cloud-dir", "/tmp/cloud",
                           "--services", "slow"},
                          err);
    // Stops here on failure, because the lines below dereference the result.
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->windowWidth, 800);
    EXPECT_EQ(o->windowHeight, 600);
    EXPECT_EQ(o->dataDir, "/tmp/x");
    EXPECT_EQ(*o->seed, 9u);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(*o->frames, 120);
    EXPECT_EQ(o->start, "game");
    EXPECT_EQ(o->pilot, "auto");
    EXPECT_EQ(o->reportPath, "r.json");
    EXPECT_EQ(o->screenshotPath, "s.png");
    EXPECT_TRUE(o->fullscreen);
    EXPECT_TRUE(o->verbose);
    // An empty argument list is valid and yields the defaults, which shows that the true value
    // above came from the flag.
    EXPECT_FALSE(ParseOptions({}, err)->verbose);
    EXPECT_TRUE(o->fixedStep);
    EXPECT_FALSE(ParseOptions({}, err)->fixedStep);
    EXPECT_EQ(o->cloudDir, "/tmp/cloud");
    EXPECT_EQ(o->services, "slow");
    EXPECT_EQ(ParseOptions({}, err)->services, "default");
}

TEST(Options, RejectsWhatIsWrongAndSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        // Text the error must contain: the option, the bad value or the expected form. For
        // {"--frames", "ten"} it is the value, while {"--report", "--headless"} must name
        // --report, since a following option does not count as its value.
        const char* mentions;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames"}, "--frames"},
        {{"--frames", "ten"}, "ten"},
        {{"--frames", "-5"}, "--frames"},
        {{"--seed", "1.5"}, "1.5"},
        {{"--window", "800"}, "WxH"},
        {{"--window", "10x10"}, "WxH"},
        {{"--pilot", "robot"}, "robot"},
        {{"--start", "menu"}, "menu"},
        {{"--report", "--headless"}, "--report"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--report", ""}, "--report"},
        {{"--services", "fast"}, "fast"},
        {{"--cloud-dir"}, "--cloud-dir"},
    };
    for (auto& c : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the search.
        std::string err;
        EXPECT_FALSE(ParseOptions(c.args, err)) << c.args[0];
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    }
}

namespace {
// Returns the exit status, or -1 if the pipe could not be opened or the process did not exit
// normally. The shell splits args, so a path with spaces would need quoting, and '' passes an
// empty argument.
int RunVelmora(const std::string& args, std::string* out = nullptr) {
    std::string cmd = std::string(VELMORA_BINARY_DIR) + "/src/velmora " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    std::string text;
    while (fgets(buf, sizeof buf, p)) text += buf;
    // The output has been read to its end by now, so the child cannot be stuck on a full pipe
    // while pclose waits for it.
    int status = pclose(p);
    // Replaces the old content instead of appending, so a test can reuse one string for several
    // runs.
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(HeadlessApp, WrongOptionExitsWithTwoAndUsage) {
    std::string out;
    EXPECT_EQ(RunVelmora("--headless --frobnicate", &out), 2);
    EXPECT_NE(out.find("unknown option '--frobnicate'"), std::string::npos);
    EXPECT_NE(out.find("usage: velmora"), std::string::npos);
}

TEST(HeadlessApp, RunsFramesAndWritesTheReport) {
    test::TempDir dir;
    std::string report = dir.File("report.json");
    ASSERT_EQ(RunVelmora("--headless --frames 90 --seed 5 --data-dir " + dir.path() + " --report " +
                  report),
              0);
    std::ifstream f(report);
    ASSERT_TRUE(f.good());
    auto j = nlohmann::json::parse(f);
    EXPECT_EQ(j["frames"], 90);
    EXPECT_EQ(j["seed"], 5);
    // 90 frames at 60 per second make 1.5 seconds of game time, however fast the machine runs
    // them; wall time varies, so only its presence is checked.
    EXPECT_NEAR(j["gameSeconds"].get<double>(), 1.5, 1e-3);
    EXPECT_TRUE(j.contains("wallSeconds"));
}

namespace {
// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the game in the background (output to `log`); its process id.
pid_t StartVelmora(const std::vector<std::string>& args, const std::string& log) {
    const std::string exe = std::string(VELMORA_BINARY_DIR) + "/src/velmora";
    const pid_t pid = fork();
    if (pid == 0) {
        // execv wants non-const pointers, hence the casts. They point into exe and args, which
        // stay alive until the process image is replaced.
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        execv(exe.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the test process, which exit would run and flush a second time.
        _exit(127);
    }
    // The caller has to check for -1 and later reap the child with waitpid.
    return pid;
}

// Whether some process holds the data folder's lock (tries it, and lets go at once).
bool FolderLocked(const std::string& dir) {
    // Opened without O_CREAT, so probing never creates the lock file; a missing file counts as not
    // locked.
    const int fd = ::open((dir + "/velmora.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // LOCK_NB makes flock fail at once instead of waiting for the holder. If it succeeds, closing
    // the descriptor gives the lock back.
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
}
}  // namespace

// Two copies on one data folder would erase each other's runs: the second one says so and
// leaves, touching nothing, and the save tool refuses to write there too.
TEST(HeadlessApp, SecondCopyOnTheSameDataFolderExitsWithThree) {
    test::TempDir dir;
    const pid_t first =
        StartVelmora({"--headless", "--start", "game", "--data-dir", dir.path()}, dir.File("first.txt"));
    // A failed fork must not get further: kill with -1 would signal every process the user may
    // reach.
    ASSERT_GT(first, 0);
    bool locked = false;
    // Polls up to 600 times, 50 ms apart, so for about 30 seconds; it stops without a further
    // sleep once the lock is seen.
    for (int i = 0; i < 600 && !(locked = FolderLocked(dir.path())); ++i) usleep(50 * 1000);
    ASSERT_TRUE(locked) << "the first copy never took the lock";

    std::string out;
    EXPECT_EQ(RunVelmora("--headless --start game --frames 2000 --data-dir " + dir.path(), &out), 3);
    EXPECT_NE(out.find("another Velmora is using " + dir.path()), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.File("velmora.log.old")));  // its log untouched

    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool reads it.
    std::ofstream(dir.File("save.json")) << R"({"type": "GameData", "rocketsData": [],
        "shopData": null, "progressData": null})";
    const std::string tool = std::string(VELMORA_BINARY_DIR) + "/tools/velmora-save write " +
                             dir.File("save.json") + " " + dir.File("gamedata.dat") + " 2>&1";
    FILE* p = popen(tool.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    std::string toolOut;
    while (fgets(buf, sizeof buf, p)) toolOut += buf;
    const int toolStatus = pclose(p);
    EXPECT_EQ(WIFEXITED(toolStatus) ? WEXITSTATUS(toolStatus) : -1, 3);
    EXPECT_NE(toolOut.find("another Velmora is using " + dir.path()), std::string::npos) << toolOut;

    kill(first, SIGTERM);
    int status = 0;
    // Waiting reaps the child and guarantees that it has ended, and its lock with it, before the
    // folder is used again.
    waitpid(first, &status, 0);
    // Once the first copy is gone the folder is free again.
    EXPECT_EQ(RunVelmora("--headless --frames 10 --data-dir " + dir.path()), 0);
    p = popen(tool.c_str(), "r");
    ASSERT_NE(p, nullptr);
    // Drains the output, so that the tool never writes into a closed pipe, which could end it by a
    // signal.
    while (fgets(buf, sizeof buf, p)) {
    }
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
}

// Debug lines go to the log file in the data folder; standard error shows them only with
// --verbose, and always shows warnings and errors.
TEST(HeadlessApp, DebugLinesGoToTheLogFileAndToStderrOnlyWhenVerbose) {
    test::TempDir dir;
    const std::string run = "--headless --start game --frames 4000 --seed 3 --data-dir " + dir.path();
    std::string quiet, verbose;
    ASSERT_EQ(RunVelmora(run, &quiet), 0);
    // Read before the second run, which moves this log to velmora.log.old and starts a new one.
    const std::string firstLog = ReadText(dir.File("velmora.log"));
    EXPECT_NE(firstLog.find("[debug] final score"), std::string::npos) << firstLog;
    EXPECT_EQ(quiet.find("[debug]"), std::string::npos) << quiet;
    ASSERT_EQ(RunVelmora(run + " --verbose", &verbose), 0);
    EXPECT_NE(verbose.find("[debug] final score"), std::string::npos) << verbose;
    EXPECT_EQ(ReadText(dir.File("velmora.log.old")), firstLog);  // the previous one is kept
    // A warning still reaches standard error.
    std::string warned;
    ASSERT_EQ(RunVelmora("--headless --frames 1 --screenshot x.png --data-dir " + dir.path(), &warned), 0);
    EXPECT_NE(warned.find("[warning]"), std::string::npos) << warned;
}

TEST(HeadlessApp, ReportIntoAMissingFolderAndAnEmptyDataFolderAreRefused) {
    test::TempDir dir;
    std::string out;
    EXPECT_EQ(RunVelmora("--headless --frames 10 --data-dir " + dir.path() + " --report " +
                             dir.File("no/such/folder/report.json"),
                         &out),
              1);
    EXPECT_NE(out.find(dir.File("no/such/folder")), std::string::npos) << out;
    // The shell turns the quotes into an empty argument, which option parsing refuses, hence 2
    // rather than the 1 of a run that could not place its report.
    EXPECT_EQ(RunVelmora("--headless --frames 10 --data-dir ''", &out), 2);
    EXPECT_NE(out.find("--data-dir"), std::string::npos) << out;
}

// A headless run whose last save failed must not look like a success. Here the save is a
// link into a folder that does not exist, so every write fails, as on a lost disk.
TEST(HeadlessApp, LastSaveFailedExitsWithOne) {
    test::TempDir dir;
    std::filesystem::create_symlink(dir.File("gone/gamedata.dat"), dir.File("gamedata.dat"));
    std::string out;
    const std::string run = "--headless --start game --seed 3 --frames 4000 --data-dir " + dir.path();
    EXPECT_EQ(RunVelmora(run, &out), 1);
    EXPECT_NE(out.find("Could not write " + dir.File("gamedata.dat")), std::string::npos) << out;
    EXPECT_NE(out.find("Progress Not Saved"), std::string::npos) << out;
    // Without the failure the same run succeeds.
    std::filesystem::create_directory(dir.File("gone"));
    EXPECT_EQ(RunVelmora(run, &out), 0);
    // The file appears at the link's target, so the save was written through the link and did not
    // replace it.
    EXPECT_TRUE(std::filesystem::exists(dir.File("gone/gamedata.dat")));
}

// The game run as a user who may not open the save: the record of 520 games stays byte
// for byte, nothing is moved aside, and the run that ends is not saved over it.
TEST(HeadlessApp, SaveThePlayerCannotOpenIsNeverOverwritten) {
    // Only root can switch to another user id, and setpriv does the switching.
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run the game as another user";
    test::TempDir dir;
    const std::string exe = std::string(VELMORA_BINARY_DIR) + "/src/velmora";
    const std::string asNobody = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    // Tries access as the other user first, since a build below a private folder would make the
    // game fail for an unrelated reason.
    if (std::system((asNobody + "test -x " + exe + " -a -r " + VELMORA_ASSET_DIR +
                     "/rockets.json").c_str()) != 0)
        GTEST_SKIP() << "the build is not reachable by an unprivileged user";
    // Lets the other user create files here. It could therefore also rename or replace the save
    // despite that file's mode, so only the game's own restraint keeps the save intact.
    chmod(dir.path().c_str(), 0777);
    {
        std::ofstream f(dir.File("gamedata.dat"), std::ios::binary);
        // The values wrap at 256, for instance i = 37 gives 259 and is stored as 3, so the content
        // covers all byte values.
        for (int i = 0; i < 2000; ++i) f << char(i * 7);
    }
    chmod(dir.File("gamedata.dat").c_str(), 0600);  // root's, unreadable for nobody
    // Read as root, which the 0600 mode does not stop, so the comparison at the end sees the real
    // bytes.
    const std::string before = ReadText(dir.File("gamedata.dat"));
    const std::string cmd = asNobody + exe + " --headless --start game --seed 3 --frames 4000 --data-dir " +
                            dir.path() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << out;
    EXPECT_NE(out.find("cannot be read"), std::string::npos) << out;
    EXPECT_EQ(ReadText(dir.File("gamedata.dat")), before);
    EXPECT_FALSE(std::filesystem::exists(dir.File("gamedata.dat.bad")));
}
