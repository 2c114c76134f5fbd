// The file services over the host's file system: what a name is, what may
// be made or emptied, and a write past the file-size limit as an error, not
// the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string contents(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A name is told apart without following a link. Making a new file refuses
// anything already there; creating one empties a regular file only and
// leaves whatever else is there (and behind a link) as it was.
TEST_F(FileServices, NamesAreToldApartAndOnlyARegularFileIsEmptied) {
    std::ofstream("target") << "kept";
    fs::create_symlink("target", "link");
    fs::create_symlink(dir_ / "nowhere", "dangling");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    fs::create_directory("folder");
    struct Case {
        const char* name;
        NameKind kind;
        int createError; // fileCreate's answer
    };
    const Case cases[] = {
        {"none", NameKind::nothing, 0},          {"target", NameKind::file, 0},
        {"link", NameKind::link, ELOOP},         {"dangling", NameKind::link, ELOOP},
        {"fifo", NameKind::fifo, ENXIO},         {"folder", NameKind::directory, EISDIR},
        {"/dev/null", NameKind::device, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int error = -1;
        EXPECT_EQ(fileNameKind(c.name, error), c.kind);
        EXPECT_EQ(error, 0);
        int handle = -1;
        if (c.kind != NameKind::nothing) {
            EXPECT_EQ(fileCreateNew(c.name, handle), EEXIST);
            EXPECT_EQ(handle, -1);
        }
        if (c.kind == NameKind::file) {
            continue; // emptied below, once the links have shown they leave it alone
        }
        EXPECT_EQ(fileCreate(c.name, handle), c.createError);
        EXPECT_EQ(handle >= 0, c.createError == 0);
        if (handle >= 0) {
            fileClose(handle);
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    EXPECT_EQ(contents("target"), "kept");
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);

    int handle = -1;
    ASSERT_EQ(fileCreate("target", handle), 0);
    EXPECT_EQ(contents("target"), "");
    EXPECT_EQ(fileWrite(handle, "new", 3), 0);
    EXPECT_EQ(fileClose(handle), 0);
    EXPECT_EQ(contents("target"), "new");

    // A file the user may not write (root may write any).
    if (geteuid() != 0) {
        std::ofstream("read-only") << "theirs";
        fs::permissions("read-only", fs::perms::owner_read);
        EXPECT_EQ(fileCreate("read-only", handle), EACCES);
        EXPECT_EQ(contents("read-only"), "theirs");
    }
    EXPECT_EQ(fileDelete("target"), 0);
    EXPECT_EQ(fileDelete("target"), ENOENT);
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
