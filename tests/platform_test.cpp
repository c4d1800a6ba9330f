// The platform pieces, on every system (natively and, for Windows, under Wine): the file
// replacement, the regular-file opener, the program's own path and name, temporary files,
// the environment and a child process through a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "platform/safe_file.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder of the test's own (no POSIX-only helpers: this runs on Windows too).
class PlatformTest : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("klov-platform-" + std::to_string(plat_process_id()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const char *name) const { return (dir / name).string(); }
    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const std::string &path, const std::string &bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    size_t entries() const {
        return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
};

TEST_F(PlatformTest, AReplacementTakesThePlaceOfTheOldFileOnlyWhenEveryByteWasWritten) {
    const std::string target = file("picture.ppm");
    write(target, "old bytes");
    // A failed write (told by the caller, or seen in the stream) keeps the old file.
    for (bool ok : {false, true}) {
        FileReplace r;
        ASSERT_TRUE(file_replace_open(&r, target.c_str()));
        ASSERT_NE(r.file, nullptr);
        fputs("new\r\nbytes", r.file);
        if (ok) {
            EXPECT_TRUE(file_replace_close(&r, true));
            EXPECT_EQ(read(target), "new\r\nbytes") << "in binary, every byte as written";
        } else {
            EXPECT_FALSE(file_replace_close(&r, false));
            EXPECT_EQ(read(target), "old bytes");
        }
        EXPECT_EQ(entries(), 1u) << "no temporary file is left behind";
    }
    // A folder that does not exist: nothing is opened, nothing is made.
    FileReplace r;
    EXPECT_FALSE(file_replace_open(&r, file("missing/picture.ppm").c_str()));
    EXPECT_EQ(r.file, nullptr);
}

TEST_F(PlatformTest, TheOpenerTakesRegularFilesOnly) {
    write(file("a.pbm"), "P1\n1 1\n1\n");
    FILE *f = file_open_regular(file("a.pbm").c_str());
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    EXPECT_EQ(fread(buf, 1, sizeof buf, f), 9u);
    fclose(f);
    EXPECT_EQ(file_open_regular(dir.string().c_str()), nullptr) << "a folder";
    EXPECT_EQ(file_open_regular(file("none").c_str()), nullptr);
    EXPECT_EQ(file_open_regular(nullptr), nullptr);
}

TEST_F(PlatformTest, NamesAndPaths) {
    char self[4096];
    ASSERT_TRUE(plat_self_path(self, sizeof self));
    const std::string me = self;
    EXPECT_NE(me.find("platform_test"), std::string::npos) << me;
    EXPECT_EQ(me.find('\\'), std::string::npos) << "one separator everywhere: " << me;
    EXPECT_TRUE(plat_exists(self));
    EXPECT_FALSE(plat_self_path(self, 4)) << "too small a buffer";

    char with_folder[] = "some/folder/klov4402";
    EXPECT_STREQ(plat_program_name(with_folder), "klov4402");
    char bare[] = "klov-capture";
    EXPECT_STREQ(plat_program_name(bare), "klov-capture");

    char a[4096], b[4096];
    ASSERT_TRUE(plat_temp_file("klov-platform-test", a, sizeof a));
    ASSERT_TRUE(plat_temp_file("klov-platform-test", b, sizeof b));
    EXPECT_STRNE(a, b);
    EXPECT_TRUE(fs::is_regular_file(a));
    EXPECT_EQ(fs::file_size(a), 0u);
    EXPECT_TRUE(plat_remove(a));
    EXPECT_TRUE(plat_remove(b));
    EXPECT_FALSE(plat_exists(a));
    EXPECT_TRUE(plat_remove(a)) << "a file that is gone is removed";

    // Created exclusively, or emptied.
    const std::string made = file("made.wav");
    FILE *f = plat_create(made.c_str(), true);
    ASSERT_NE(f, nullptr);
    fputs("x\n", f);
    fclose(f);
    EXPECT_EQ(plat_create(made.c_str(), true), nullptr);
    f = plat_create(made.c_str(), false);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(fs::file_size(made), 0u);
}

TEST(Platform, TheEnvironmentKeepsAValueUnlessToldToReplaceIt) {
    ASSERT_TRUE(plat_setenv("KLOV_PLATFORM_TEST", "first", true));
    EXPECT_TRUE(plat_setenv("KLOV_PLATFORM_TEST", "second", false));
    EXPECT_STREQ(getenv("KLOV_PLATFORM_TEST"), "first");
    EXPECT_TRUE(plat_setenv("KLOV_PLATFORM_TEST", "third", true));
    EXPECT_STREQ(getenv("KLOV_PLATFORM_TEST"), "third");
}

TEST_F(PlatformTest, AChildReadsThePipeAndTellsHowItEnded) {
    // The system's shell, found on PATH: it copies what it reads to its standard error
    // (the log) and ends with the status asked for.
    char shell[4096];
    const bool windows = plat_find_program("cmd", shell, sizeof shell) != nullptr;
    if (!windows) {
        ASSERT_NE(plat_find_program("sh", shell, sizeof shell), nullptr);
    }
    char none[16];
    EXPECT_EQ(plat_find_program("klov-no-such-program", none, sizeof none), nullptr);
    const std::string log = file("child.log");
    write(log, "");
    const char *copy_and_end[] = {shell, windows ? "/c" : "-c",
                                  windows ? "more 1>&2 & exit 3" : "cat >&2; exit 3", nullptr};
    for (int status : {3, 0}) {
        const char *ok[] = {shell, windows ? "/c" : "-c", windows ? "more 1>&2" : "cat >&2",
                            nullptr};
        PlatChild child;
        char why[200] = {};
        FILE *in =
            plat_child_start(&child, status ? copy_and_end : ok, log.c_str(), why, sizeof why);
        ASSERT_NE(in, nullptr) << why;
        fputs("through the pipe\n", in);
        fclose(in);
        char how[64] = {};
        EXPECT_EQ(plat_child_wait(&child, how, sizeof how), status == 0);
        if (status) {
            EXPECT_STREQ(how, "exit status 3");
        }
        EXPECT_EQ(child.id, 0);
        EXPECT_NE(read(log).find("through the pipe"), std::string::npos) << status;
    }
    // Stopped while it still reads: its pipe closed after the stop, it ends, not with 0.
    const char *reads[] = {shell, windows ? "/c" : "-c", windows ? "more" : "cat", nullptr};
    PlatChild child;
    char why[200] = {};
    FILE *in = plat_child_start(&child, reads, log.c_str(), why, sizeof why);
    ASSERT_NE(in, nullptr) << why;
    fputs("more to read\n", in);
    plat_child_stop(&child);
    fclose(in);
    char how[64] = {};
    EXPECT_FALSE(plat_child_wait(&child, how, sizeof how));
    EXPECT_EQ(child.id, 0);
}

} // namespace
