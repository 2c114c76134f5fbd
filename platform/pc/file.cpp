// The file services over the host's file system.
#include "platform/file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int lastError() {
    return errno != 0 ? errno : EIO;
}

// A write that would pass the file-size limit raises SIGXFSZ, whose default
// ends the process. Held back around our own writes and taken again when the
// write failed with EFBIG, it is an error the program can report; one sent
// by another process meanwhile is still delivered when the mask is lifted.
class FileSizeSignalHeld {
  public:
    FileSizeSignalHeld() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGXFSZ);
        sigprocmask(SIG_BLOCK, &set_, &previous_);
    }
    ~FileSizeSignalHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

    // The signal our own write raised.
    void takeOurs() {
        siginfo_t info{};
        const timespec none{};
        if (sigtimedwait(&set_, &info, &none) == SIGXFSZ && info.si_pid != getpid()) {
            raised_ = true; // not ours after all: delivered again below
        }
    }
    bool sentByAnother() const { return raised_; }

  private:
    sigset_t set_{};
    sigset_t previous_{};
    bool raised_ = false;
};

} // namespace

NameKind fileNameKind(const char* name, int& error) {
    error = 0;
    struct stat st {};
    if (lstat(name, &st) != 0) {
        // A directory that is gone has no such name either: making the file
        // then says why it cannot be made.
        if (errno == ENOENT) {
            return NameKind::nothing;
        }
        error = lastError();
        return NameKind::other;
    }
    if (S_ISREG(st.st_mode)) {
        return NameKind::file;
    }
    if (S_ISLNK(st.st_mode)) {
        return NameKind::link;
    }
    if (S_ISFIFO(st.st_mode)) {
        return NameKind::fifo;
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        return NameKind::device;
    }
    if (S_ISDIR(st.st_mode)) {
        return NameKind::directory;
    }
    return NameKind::other;
}

int fileRename(const char* from, const char* to) {
    return ::rename(from, to) == 0 ? 0 : lastError();
}

int fileDelete(const char* name) {
    return ::unlink(name) == 0 ? 0 : lastError();
}

// Only a regular file is kept open, and only then emptied: the open itself
// does not truncate, so a FIFO or a device put under the name after the look
// is closed untouched.
int fileCreate(const char* name, int& handle) {
    handle = -1;
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return lastError();
    }
    struct stat st {};
    int error = fstat(fd, &st) != 0 ? lastError() : 0;
    if (error == 0 && !S_ISREG(st.st_mode)) {
        error = EINVAL;
    }
    if (error == 0 && ::ftruncate(fd, 0) != 0) {
        error = lastError();
    }
    if (error != 0) {
        ::close(fd);
        return error;
    }
    handle = fd;
    return 0;
}

int fileCreateNew(const char* name, int& handle) {
    handle = -1;
    // O_EXCL never follows a link and fails on anything already there;
    // O_NOFOLLOW and O_NONBLOCK say the same twice, should the name change
    // between the look and the open.
    const int fd =
        ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return lastError();
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno != 0 ? errno : EINVAL;
        ::close(fd);
        return error;
    }
    handle = fd;
    return 0;
}

int fileWrite(int handle, const char* bytes, std::size_t count) {
    FileSizeSignalHeld held;
    int error = 0;
    while (count > 0) {
        const ssize_t n = ::write(handle, bytes, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n < 0 ? lastError() : ENOSPC;
            break;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    if (error == EFBIG) {
        held.takeOurs();
    }
    if (held.sentByAnother()) {
        kill(getpid(), SIGXFSZ);
    }
    return error;
}

int fileCommit(int handle) {
    return ::fsync(handle) == 0 ? 0 : lastError();
}

int fileClose(int handle) {
    // Linux releases the handle even when close reports an error: it is not
    // tried again.
    return ::close(handle) == 0 ? 0 : lastError();
}

bool fileStillNamed(int handle) {
    struct stat st {};
    return fstat(handle, &st) == 0 && st.st_nlink > 0;
}

const char* fileErrorText(int error) {
    return std::strerror(error);
}
