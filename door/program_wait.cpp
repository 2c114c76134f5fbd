#include "door/program_wait.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <syslog.h>

namespace door {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int signalStatusBase = 128;
// How long the program gets to go through its exit path before it is killed.
constexpr milliseconds exitGrace{10000};

// Bytes the program has read so far (its terminal input, once it has
// started): any change means a key or a mouse report arrived. The program
// reads what comes at once, however far behind it is (past what it holds,
// it drops), so a flood counts only while it comes, not for the hours the
// program would take to work through it.
long long bytesRead(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/io";
    std::FILE* f = std::fopen(path.c_str(), "re");
    if (f == nullptr) {
        return -1;
    }
    long long value = -1;
    char line[128];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::sscanf(line, "rchar: %lld", &value) == 1) {
            break;
        }
    }
    std::fclose(f);
    return value;
}

class ProgramWait {
  public:
    ProgramWait(pid_t child, long idleSeconds) : child_(child), idle_(idleSeconds * 1000) {}

    // Waits for the program to end, passing on the signals that end the
    // session and ending it after the idle time.
    RunEnd wait(const sigset_t& watched) {
        // Checked often enough that the time-out is never much late.
        const milliseconds step = std::clamp(idle_ / 8, milliseconds(50), milliseconds(1000));
        lastInput_ = Clock::now();
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(child_, &status, WNOHANG | WUNTRACED);
            if (r == child_ && WIFSTOPPED(status)) {
                // Nobody at the other end can continue it.
                kill(child_, SIGCONT);
            } else if (r == child_) {
                end_.status =
                    WIFEXITED(status) ? WEXITSTATUS(status) : signalStatusBase + WTERMSIG(status);
                return end_;
            }
            const timespec wait{static_cast<time_t>(step.count() / 1000),
                                static_cast<long>(step.count() % 1000) * 1000000L};
            const int sig = sigtimedwait(&watched, nullptr, &wait);
            if (sig == SIGHUP) {
                // The kernel hangs up only the session leader: the door.
                end_.hangUp = true;
                endWith(SIGHUP);
            } else if (sig == SIGTERM || sig == SIGINT || sig == SIGQUIT) {
                endWith(sig);
            }
            checkIdle();
        }
    }

  private:
    // Asks the program to end through its exit path (a termination signal
    // does that), and kills it if it has not done so in time.
    void endWith(int sig) {
        kill(child_, sig);
        if (!ending_) {
            ending_ = true;
            killAt_ = Clock::now() + exitGrace;
        }
    }

    void checkIdle() {
        const auto now = Clock::now();
        if (ending_) {
            if (now >= killAt_) {
                kill(child_, SIGKILL);
            }
            return;
        }
        const long long read = bytesRead(child_);
        if (read < 0) {
            // Without the kernel's I/O counts (no task I/O accounting, a
            // /proc that hides them) input cannot be seen: rather no
            // time-out than one that ends every run, busy or not.
            if (!blind_) {
                blind_ = true;
                syslog(LOG_WARNING, "no /proc/%d/io: the idle time-out is off", child_);
            }
            return;
        }
        if (read != lastRead_) {
            lastRead_ = read;
            lastInput_ = now;
        } else if (now - lastInput_ >= idle_) {
            end_.timedOut = true;
            endWith(SIGTERM);
        }
    }

    pid_t child_;
    milliseconds idle_;
    RunEnd end_;
    bool ending_ = false;
    bool blind_ = false;
    long long lastRead_ = -1;
    Clock::time_point lastInput_;
    Clock::time_point killAt_;
};

} // namespace

RunEnd waitForProgram(pid_t child, long idleSeconds, const sigset_t& watched) {
    return ProgramWait(child, idleSeconds).wait(watched);
}

} // namespace door
