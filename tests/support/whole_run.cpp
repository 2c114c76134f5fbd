#include "tests/support/whole_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/headless/report.h"

namespace {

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

void spit(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        throw std::runtime_error("cannot write " + path);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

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

} // namespace

std::string WholeRun::row(const Frame& frame, int row) {
    std::string out;
    for (int column = 0; column < 80; ++column) {
        out += static_cast<char>(frame.cells[((row - 1) * 80 + column) * 2]);
    }
    return out;
}

std::uint8_t WholeRun::attribute(const Frame& frame, int column, int row) {
    return frame.cells[((row - 1) * 80 + (column - 1)) * 2 + 1];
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
    for (const auto& [name, bytes] : options.files) {
        spit(work + "/" + name, bytes);
    }
    const std::string report = base + "/report";
    const std::string out = base + "/stdout";
    if (options.readOnlyDirectory) {
        chmod(work.c_str(), 0500);
    }

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        if (chdir(work.c_str()) != 0) {
            _exit(120);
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
        execl(ZORVAPP_HEADLESS_PATH, ZORVAPP_HEADLESS_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);

    WholeRun run;
    if (WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    RunReport r;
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
            if (name != "." && name != "..") {
                run.files[name] = slurp(work + "/" + name);
            }
        }
        closedir(d);
    }
    removeTree(work);
    removeTree(base);
    return run;
}
