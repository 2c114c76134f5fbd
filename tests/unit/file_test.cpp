// The file services over the host's file system: what a name is, made new
// only, and a write past the file-size limit as an error, not the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace {

namespace fs = std::filesystem;

class FileServices : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("zorv-file-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    fs::path home_;
    fs::path dir_;
};

TEST_F(FileServices, NamesAreToldApartAndOnlyANewFileIsMade) {
    std::ofstream("plain") << "kept";
    fs::create_symlink("plain", "link");
    fs::create_symlink(dir_ / "nowhere", "dangling");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    fs::create_directory("folder");
    struct Case {
        const char* name;
        NameKind kind;
    };
    const Case cases[] = {
        {"none", NameKind::nothing},     {"plain", NameKind::file}, {"link", NameKind::link},
        {"dangling", NameKind::link},    {"fifo", NameKind::fifo},  {"folder", NameKind::directory},
        {"/dev/null", NameKind::device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int error = -1;
        EXPECT_EQ(fileNameKind(c.name, error), c.kind);
        EXPECT_EQ(error, 0);
        if (c.kind == NameKind::nothing) {
            continue;
        }
        // Anything already there is refused, and nothing behind it is touched.
        int handle = -1;
        EXPECT_EQ(fileCreateNew(c.name, handle), EEXIST);
        EXPECT_EQ(handle, -1);
    }
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    std::ifstream in("plain");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

TEST_F(FileServices, AWriteThatLosesItsFileOrPassesTheSizeLimitIsAnError) {
    int handle = -1;
    ASSERT_EQ(fileCreateNew("made", handle), 0);
    EXPECT_TRUE(fileStillNamed(handle));
    EXPECT_EQ(fileWrite(handle, "abc", 3), 0);
    fs::remove("made");
    EXPECT_FALSE(fileStillNamed(handle));
    EXPECT_EQ(fileClose(handle), 0);

    // As under "ulimit -f 0": the kernel raises SIGXFSZ, whose default would
    // end the process.
    auto writePastTheLimit = [] {
        rlimit none{};
        setrlimit(RLIMIT_FSIZE, &none);
        int h = -1;
        const int made = fileCreateNew("limited", h);
        const int wrote = fileWrite(h, "abc", 3);
        std::exit(made == 0 && wrote == EFBIG ? 0 : 1);
    };
    EXPECT_EXIT(writePastTheLimit(), testing::ExitedWithCode(0), "");
}

} // namespace
