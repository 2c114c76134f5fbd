/*
 * Runs the headless program once in a child process and gathers what it leaves behind.
 * runWholeProgram lays out a scratch directory holding the script, the report and the captured
 * output, with the program's own directory below it, then forks; the child applies the limits and
 * environment and execs. The parent waits, copies the report into a WholeRun, reads the
 * directory's files and only then unmounts and deletes. A failed set-up step in the child shows as
 * exit status 120 to 123, a failed exec as 127.
 */
#include "tests/support/whole_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/headless/report.h"

namespace {

// A file that cannot be opened reads as "", just like an empty one. Bytes are appended by count,
// so zero bytes survive.
std::string slurp(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            out.append(buf, n);
        }
        std::fclose(f);
    }
    return out;
}

// Root writes into a read-only directory or file all the same: its
// capabilities override the permission bits. Without them, and out of the
// bounding set so that exec does not give them back, root is refused as any
// other owner would be. (Switching to a user such as nobody instead would
// need every directory down to the program open to that user, which a
// checkout under /root is not.)
bool dropFilePermissionOverrides() {
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // This changes only the bounding set: the caller keeps its present capabilities until the
        // later execl works out new ones.
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) {
            return false;
        }
    }
    return true;
}

void spit(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        throw std::runtime_error("cannot write " + path);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Goes one level deep: unlink fails on a subdirectory, and rmdir then leaves the directory
// standing. So the inner directory has to be removed before the one that holds it. The chmod comes
// first because entries cannot be unlinked from a directory its owner may not write.
void removeTree(const std::string& dir) {
    chmod(dir.c_str(), 0700);
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                unlink((dir + "/" + name).c_str());
            }
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

// A tmpfs of `bytes` on `directory`. Root mounts it here; anyone else
// first enters a user and mount namespace of their own (this test process
// only). Answers why it could not be done, or "".
std::string mountSmallFileSystem(const std::string& directory, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (mount("zorvtest", directory.c_str(), "tmpfs", 0, options.c_str()) == 0) {
        return "";
    }
    // Kept now, because the calls below overwrite errno and the message reports both failures.
    const int asRoot = errno;
    // Read before unshare: in a new user namespace the ids show as the overflow id until the maps
    // are written.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    // The move lasts for the rest of this process, so a later call is already root in its
    // namespace and can mount at the first attempt. The kernel refuses CLONE_NEWUSER to a process
    // with several threads.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return std::string("mount: ") + std::strerror(asRoot) +
               "; unshare: " + std::strerror(errno);
    }
    auto put = [](const std::string& path, const std::string& text) {
        const int fd = open(path.c_str(), O_WRONLY);
        const bool ok =
            fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) {
            close(fd);
        }
        return ok;
    };
    // An unprivileged process may write gid_map only after setgroups is denied. For uid 1000 the
    // uid map reads "0 1000 1": one id, root inside, 1000 outside.
    put("/proc/self/setgroups", "deny");
    put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    if (mount("zorvtest", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return std::string("mount in a namespace of our own: ") + std::strerror(errno);
    }
    return "";
}

} // namespace

// Cells alternate character and attribute; this takes the raw character bytes, without converting
// them to another encoding.
std::string WholeRun::row(const Frame& frame, int row) {
    std::string out;
    for (int column = 1; column <= TextScreen::columns; ++column) {
        out += static_cast<char>(frame.cells[TextScreen::index(column, row)]);
    }
    return out;
}

std::uint8_t WholeRun::attribute(const Frame& frame, int column, int row) {
    return frame.cells[TextScreen::index(column, row) + 1];
}

WholeRun runWholeProgram(const RunOptions& options) {
    char pattern[] = "/tmp/zorvrun-XXXXXX";
    if (!mkdtemp(pattern)) {
        throw std::runtime_error("mkdtemp failed");
    }
    const std::string base = pattern;
    const std::string work = base + "/cwd";
    mkdir(work.c_str(), 0700);
    spit(base + "/script", options.script);
    // Mounted before any file is written, since the mount would hide files already in the
    // directory.
    if (options.fileSystemBytes > 0) {
        const std::string why = mountSmallFileSystem(work, options.fileSystemBytes);
        if (!why.empty()) {
            removeTree(work);
            removeTree(base);
            WholeRun unavailable;
            unavailable.fileSystemUnavailable = why;
            return unavailable;
        }
    }
    if (options.prepare) {
        options.prepare(work);
    }
    for (const auto& [name, bytes] : options.files) {
        spit(work + "/" + name, bytes);
    }
    const std::string report = base + "/report";
    const std::string out = base + "/stdout";
    // Comes after the files are made, as mode 0555 stops an ordinary owner from creating more.
    if (options.asOrdinaryUser) {
        chmod(work.c_str(), 0555);
    }

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        if (chdir(work.c_str()) != 0) {
            _exit(120);
        }
        // The process is already inside, so it keeps a deleted current directory. rmdir needs it
        // empty and not a mount point; with `files` given the child ends with 121.
        if (options.deleteDirectory && rmdir(work.c_str()) != 0) {
            _exit(121);
        }

        if (options.fileSizeLimit >= 0) {
            // Only the soft limit is lowered; the unlimited hard limit lets the process raise it
            // again.
            const rlimit size{static_cast<rlim_t>(options.fileSizeLimit), RLIM_INFINITY};
            if (setrlimit(RLIMIT_FSIZE, &size) != 0) {
                _exit(122);
            }
        }
        if (options.asOrdinaryUser && geteuid() == 0 && !dropFilePermissionOverrides()) {
            _exit(123);
        }

        setenv("ZORVAPP_SCRIPT", (base + "/script").c_str(), 1);
        setenv("ZORVAPP_REPORT", report.c_str(), 1);
        setenv("ZORVAPP_MOUSE", options.mouse.c_str(), 1);
        setenv("ZORVAPP_HEADLESS_STDOUT", options.stdoutRedirected ? "redirected" : "console", 1);
        setenv("ZORVAPP_HEADLESS_CLOCK", std::to_string(options.startTimeOfDay).c_str(), 1);
        setenv("ZORVAPP_HEADLESS_RESIDENT_MASK",
               std::to_string(options.preinstalledRoutineMask).c_str(), 1);
        if (!options.picturesDirectory.empty()) {
            setenv("ZORVAPP_PICTURES", options.picturesDirectory.c_str(), 1);
        }
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            close(fd);
        }
        // Returns only on failure. _exit then skips the exit handlers and buffered output copied
        // from the test process.
        execl(ZORVAPP_HEADLESS_PATH, ZORVAPP_HEADLESS_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);

    WholeRun run;
    // A process killed by SIGTERM gives signal 15 and exitStatus -1; one that catches it and exits
    // with 143 gives exitStatus 143 and signal 0.
    if (WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    RunReport r;
    // Without a readable report these fields keep their defaults: no frames, and both "as found"
    // flags false.
    if (readRunReport(report, r)) {
        run.scriptExhausted = r.scriptExhausted;
        run.frames = std::move(r.frames);
        run.finalFrame = r.finalFrame;
        run.redirectedStdout = std::move(r.redirectedStdout);
        run.timerVectorAsFound = r.timerVectorAsFound;
        run.driverRoutineAsFound = r.driverRoutineAsFound;
        run.driverMaskAtExit = r.driverMaskAtExit;
        run.driverHasRoutineAtExit = r.driverHasRoutineAtExit;
        run.bellCount = r.bellCount;
        run.endTimeNs = r.endTimeNs;
    }
    chmod(work.c_str(), 0700);
    if (DIR* d = opendir(work.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            struct stat st {};
            // lstat does not follow links, so symbolic links are left out along with
            // subdirectories.
            if (name != "." && name != ".." && lstat((work + "/" + name).c_str(), &st) == 0 &&
                S_ISREG(st.st_mode)) {
                run.files[name] = slurp(work + "/" + name);
            }
        }
        closedir(d);
    }
    // The tmpfs contents vanish with the mount, so this follows the reading; rmdir would refuse a
    // directory still mounted on.
    if (options.fileSystemBytes > 0) {
        umount(work.c_str());
    }
    removeTree(work);
    removeTree(base);
    return run;
}
