// The form on a disk that reports an I/O error when the application file is
// committed or closed. The test is linked with the C library's fsync and
// close wrapped (ld --wrap), so that either can fail once, with EIO, for the
// application file alone, as a failing disk or a network file system's
// close does.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/form.h"
#include "app/role.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "tests/support/typing.h"

extern "C" int __real_fsync(int fd);
extern "C" int __real_close(int fd);

namespace {

namespace fs = std::filesystem;

enum class FailingCall { none, fsync, close };
FailingCall failing = FailingCall::none;

bool isApplicationFile(int fd) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0) {
        return false;
    }
    path[n] = '\0';
    const std::string name = path;
    return name.size() > 9 && name.compare(name.size() - 9, 9, "-ZORV.APP") == 0;
}

// The call fails once for the application file, after doing its work.
int failOnce(FailingCall call, int result) {
    if (failing == call && result == 0) {
        failing = FailingCall::none;
        errno = EIO;
        return -1;
    }
    return result;
}

} // namespace

extern "C" int __wrap_fsync(int fd) {
    const bool application = failing == FailingCall::fsync && isApplicationFile(fd);
    const int result = __real_fsync(fd);
    return application ? failOnce(FailingCall::fsync, result) : result;
}

extern "C" int __wrap_close(int fd) {
    const bool application = failing == FailingCall::close && isApplicationFile(fd);
    const int result = __real_close(fd);
    return application ? failOnce(FailingCall::close, result) : result;
}

namespace {

using typing::answer;

// An I/O error at the end is a failed write: the note under the form, the
// application kept in full and shown, nothing on disk that claims to be it
// and no temporary file left.
TEST(DiskFault, AnIoErrorOnCommitOrCloseIsAFailedWrite) {
    const fs::path home = fs::current_path();
    for (const FailingCall call : {FailingCall::fsync, FailingCall::close}) {
        SCOPED_TRACE(call == FailingCall::fsync ? "fsync" : "close");
        const fs::path dir =
            fs::temp_directory_path() / ("zorv-disk-fault-" + std::to_string(getpid()) + "-" +
                                         (call == FailingCall::fsync ? "fsync" : "close"));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        headless::reset();
        roleChoice = Courier;
        for (const char* a : {"hnd", "qz", "5551234567", "r1", "r2", "ia", "ex", "af", "cl", "f1",
                              "f2", "f3", "f4", "f5", "f6"}) {
            answer(a);
        }
        failing = call;
        showRoleForm();
        EXPECT_EQ(failing, FailingCall::none) << "the call was never made";

        EXPECT_FALSE(applicationOnDisk());
        EXPECT_EQ(headless::screenRow(24).rfind("cannot write qz-ZORV.APP: Input/output error", 0),
                  0u)
            << headless::screenRow(24);
        EXPECT_EQ(headless::screenRow(25).rfind("Every answer is kept", 0), 0u)
            << headless::screenRow(25);
        EXPECT_FALSE(fs::exists("qz-ZORV.$$$"));

        headless::clearFrames();
        consoleClear();
        consoleGoto(1, 1);
        showUnsavedApplication();
        std::string shown;
        for (int row = 1; row <= 25; ++row) {
            shown += headless::screenRow(row) + "\n";
        }
        EXPECT_NE(shown.find("zorv application: hnd (courier)"), std::string::npos) << shown;
        EXPECT_NE(shown.find("closing: cl"), std::string::npos) << shown;
        EXPECT_NE(shown.find("qz-ZORV.APP is not on disk: Input/output error"), std::string::npos)
            << shown;

        fs::current_path(home);
        fs::remove_all(dir);
    }
}

} // namespace
