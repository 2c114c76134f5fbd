/*
 * Runs an Xvfb child process: the constructor forks it and waits on a pipe for its display number,
 * and kill() or the destructor ends and reaps it.
 */
#include "tests/window/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

bool onPath(const char* tool) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Xvfb writes the display it took to the descriptor of -displayfd.
Xvfb::Xvfb(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // A test ended from outside (a time limit) takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // If the parent kept this write end open, the loop below would never see end of file when the
    // server fails to start.
    close(fds[1]);
    std::string number;
    char c = 0;
    // Blocks until a newline or end of file: "99\n" gives ":99", and no bytes at all leave name_
    // empty.
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) {
        name_ = ":" + number;
    }
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void Xvfb::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // Keeps the destructor from signalling a reaped pid, which may by then belong to another
        // process.
        pid_ = -1;
    }
}
