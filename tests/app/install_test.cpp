// The installed game: `cmake --install` into a prefix of its own, the prefix moved elsewhere, the
// game run from an unrelated folder. It must find its data beside itself, never in this tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

// Runs `command` through the shell; its exit status, and what it printed in `out`.
int shell(const std::string& command, std::string* out) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    out->clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TEST(Installed, RunsFromAMovedPrefixWithItsOwnDataAndNoJvm) {
    const fs::path root = testing_support::temp_path("install");
    fs::remove_all(root);
    const fs::path prefix = root / "prefix", moved = root / "moved", elsewhere = root / "elsewhere";
    std::string out;
    ASSERT_EQ(shell("cmake --install " + quoted(MOTO_BINARY_DIR) + " --prefix " + quoted(prefix), &out), 0) << out;
    for (const char* file : {"bin/motocourse", "share/motocourse/scenes/Menu.json", "share/motocourse/scenes/Level1.json",
                             "share/motocourse/prefabs/bike.json", "share/motocourse/sounds/engine_idle.wav",
                             "share/motocourse/fonts/DejaVuSans.ttf", "share/motocourse/fonts/wqy-microhei.ttc",
                             "share/applications/motocourse.desktop",
                             "share/icons/hicolor/scalable/apps/motocourse.svg"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    fs::rename(prefix, moved);
    fs::create_directories(elsewhere);

    const fs::path exe = moved / "bin" / "motocourse";
    const std::string env = "cd " + quoted(elsewhere) + " && ALSOFT_DRIVERS=null XDG_CONFIG_HOME=" + quoted(root / "config") + " ";
    const fs::path trace = root / "menu.jsonl";
    ASSERT_EQ(shell(env + quoted(exe) + " --headless --frames 30 --fps 60 --verbose --trace " + quoted(trace), &out), 0) << out;
    EXPECT_NE(out.find("data: " + (moved / "share" / "motocourse").string()), std::string::npos) << out;
    std::string t = testing_support::read_file(trace.string());
    EXPECT_NE(t.find(R"("kind":"scene","name":"Menu")"), std::string::npos) << t;
    EXPECT_EQ(t.find(R"("level":"error")"), std::string::npos) << t;

    // A level, its bike, sounds and all.
    ASSERT_EQ(shell(env + quoted(exe) + " --headless --scene Level1 --frames 120 --fps 60 --trace " + quoted(trace), &out), 0) << out;
    t = testing_support::read_file(trace.string());
    EXPECT_NE(t.find(R"("kind":"scene","name":"Level1")"), std::string::npos) << t;
    EXPECT_EQ(t.find(R"("level":"error")"), std::string::npos) << t;

    // The desktop program never loads the JVM; the bridge's tests do.
    ASSERT_EQ(shell("ldd " + quoted(exe), &out), 0) << out;
    EXPECT_EQ(out.find("libjvm"), std::string::npos) << out;
    ASSERT_EQ(shell("ldd " + quoted(fs::path(MOTO_BINARY_DIR) / "tests" / "test_engine_platform_jni"), &out), 0) << out;
    EXPECT_NE(out.find("libjvm"), std::string::npos) << out;
    fs::remove_all(root);
}
