// Checked output files: failed and short writes are errors, an atomic replace never leaves half a
// file, and one file named twice is recognised however it is spelt.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/output_file.h"
#include "support/test_engine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;

// A folder of its own for each test.
fs::path fresh_folder(const std::string& name) {
    // The old contents must go first: the atomic-write tests count the entries in their folder, so
    // a leftover from an earlier run would fail them.
    fs::path dir = testing_support::temp_path(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Files past `bytes` cannot grow while it lives, as on a full disk (the signal that would end the
// process is ignored, so the write fails with EFBIG).
class FileSizeLimit {
public:
    // The limit holds for the whole process, not for one file, so tests keep this object in a
    // small scope around the writes that should fail. Only the soft limit is lowered; the hard
    // limit stays, which is what lets an unprivileged process raise the soft one again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    // The limit is lifted before the signal handler comes back. The other way round there would be
    // a moment when a long write could still end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    sighandler_t old_handler_;
};

TEST(AtomicWrite, ReplacesWholeKeepsPermissionsAndFollowsLinks) {
    fs::path dir = fresh_folder("atomic_replace");
    fs::path file = dir / "records.json";
    std::string error;
    ASSERT_TRUE(engine::write_file_atomic(file, "first", &error)) << error;
    // A new file under a usual umask is readable by others, so 0600 shows whether the replacement
    // took over the old file's mode.
    chmod(file.c_str(), 0600);
    ASSERT_TRUE(engine::write_file_atomic(file, "second", &error)) << error;
    EXPECT_EQ(read_file(file), "second");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // records.json at "second". The two checks after the write rule out both.
    fs::create_symlink(file, dir / "link.json");
    ASSERT_TRUE(engine::write_file_atomic(dir / "link.json", "third", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
    EXPECT_EQ(read_file(file), "third");

    // Nothing but the two names is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST(AtomicWrite, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    fs::path dir = fresh_folder("atomic_fail");
    fs::path file = dir / "config.json";
    std::string error;
    ASSERT_TRUE(engine::write_file_atomic(file, "old", &error));
    {
        // The first 1000 of the 5000 bytes fit and the rest are refused, which is where the counts
        // in the expected message come from.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(engine::write_file_atomic(file, std::string(5000, 'x'), &error));
    }
    EXPECT_NE(error.find("cannot write '" + file.string() + "': File too large (1000 of 5000 bytes written); "
                         "the file is left as it was"),
              std::string::npos)
        << error;
    EXPECT_EQ(read_file(file), "old");
    // The one entry is config.json; a temporary file left behind would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Each error here is only a fragment. /dev/full opens normally and then fails each write with
    // ENOSPC, so the first case reaches the writing step, while the other two have no file that
    // could be written.
    struct Case {
        fs::path file;
        const char* error;
    } cases[] = {
        {"/dev/full", "cannot write '/dev/full': No space left on device (0 of 3 bytes written)"},
        {dir / "no_folder" / "x.json", "No such file or directory"},
        {dir, "it is a folder"},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(engine::write_file_atomic(c.file, "abc", &error)) << c.file;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));  // written in place, not replaced
}

TEST(OutputFileTest, AShortWriteIsAnErrorAndTheFileEndsWithTheLastWholeWrite) {
    fs::path file = fresh_folder("stream") / "trace.jsonl";
    engine::OutputFile out;
    ASSERT_TRUE(out.open(file)) << out.error();
    {
        // The first line takes 61 bytes, so 39 of the second line's 61 fit under the limit of 100.
        // Those 39 must not stay in the file: read back below, it holds the first line alone.
        FileSizeLimit limit(100);
        EXPECT_TRUE(out.write(std::string(60, 'a') + "\n"));
        EXPECT_FALSE(out.write(std::string(60, 'b') + "\n"));
    }
    EXPECT_EQ(out.error(), "cannot write '" + file.string() + "': File too large (39 of 61 bytes written)");
    EXPECT_FALSE(out.write("more\n"));  // refused after a failure, even with room again
    // Closing reports the earlier failure again, so a caller that checks only the result of close
    // still hears of it.
    EXPECT_FALSE(out.close());
    EXPECT_EQ(read_file(file), std::string(60, 'a') + "\n");

    engine::OutputFile full;
    // Opening succeeds here and the write itself reports the full device, without waiting for
    // close.
    ASSERT_TRUE(full.open("/dev/full"));
    EXPECT_FALSE(full.write("x"));
    EXPECT_EQ(full.error(), "cannot write '/dev/full': No space left on device (0 of 1 bytes written)");

    // The folder does not exist, so open fails and the message carries no byte count.
    engine::OutputFile nowhere;
    EXPECT_FALSE(nowhere.open("/nonexistent/trace.jsonl"));
    EXPECT_EQ(nowhere.error(), "cannot write '/nonexistent/trace.jsonl': No such file or directory");
}

TEST(SameFile, OneFileHoweverItIsNamed) {
    fs::path dir = fresh_folder("same");
    fs::path a = dir / "a.json";
    // The temporary stream closes at the end of the statement, so the file exists before the links
    // to it are made. b.json gets the same text, so equal contents cannot pass for the same file.
    std::ofstream(a) << "{}";
    fs::create_symlink(a, dir / "link.json");
    fs::create_hard_link(a, dir / "hard.json");
    // The folder must exist for "sub/.." to resolve on disk.
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "b.json") << "{}";
    struct Case {
        fs::path x, y;
        bool same;
    } cases[] = {
        {a, a, true},
        {a, dir / "." / "a.json", true},
        {a, dir / "sub" / ".." / "a.json", true},
        {a, dir / "link.json", true},
        {a, dir / "hard.json", true},
        {a, dir / "b.json", false},
        {a, dir / "new.json", false},                     // one not there yet
        {dir / "new.json", dir / "./new.json", true},      // neither there yet
        {dir / "new.json", dir / "other.json", false},
    };
    for (auto& c : cases) EXPECT_EQ(engine::same_file(c.x, c.y), c.same) << c.x << " " << c.y;
}

}  // namespace
