// Many applicants at once: N instances of the built program, each on a
// pseudo-terminal of its own, left alone first in the mouse menu and then in
// the first form field (its spinner turning). For each state it prints the
// cores the N instances keep busy (/proc/PID/schedstat over a window), their
// wakeups, the sum of their RSS and PSS (/proc/PID/smaps_rollup), and the
// key-to-screen time of one more instance, the probe, read through libvterm
// while the others run.
//
// Usage: terminal_scale [--sshd] [--cores LIST] [path to zorvapp] [instances, 1000] [window s, 5]
//
// With --cores LIST (as 0,1 or 0-3,8) the instances and the probe run on
// those CPUs only (sched_setaffinity) and this harness on every other one, so
// the figures are what that many cores can carry. For each state it also
// prints the frames each instance presented a second (its write calls, one a
// frame) against the frames it should have: 60 a second while the spinner
// turns (it steps every 15 ms, so every display interval has a new
// picture), none in the menu at rest.
//
// Then, in the same run and on the same CPUs, the floor: as many processes
// that each only present a 4-byte frame (a spinner step) to their pty every
// display interval, on the frame pacer's grid of slots (bench/frame_floor.h),
// measured the same way. The frames the floor presents are what those cores
// can carry at all; the instances' figures compare with them.
//
// With --cores it then finds, for the program in a form field and for the
// floor, the largest number of instances at which every one presents the
// display's rate (59 frames a second or more): it adds instances in steps
// while they all do, takes the last ones away again when they do not, and
// goes on in smaller steps. It ends with the two numbers and their ratio.
//
// With --sshd (as root) every instance is an applicant connecting with
// ssh -tt through a local sshd to zorvapp-door (beside zorvapp), on a site
// set up as docs/door.md says (tests/door/sshd_site.h); the figures are then
// given for each part of the server (the programs, the doors, sshd) and for
// the ssh clients, which an applicant would run on their own machine.
//
// Every instance is started here and ended here by its PID (SIGKILL, then
// reaped); they also die with this process (PR_SET_PDEATHSIG), and the whole
// run is bounded by an alarm that ends them all.
#include <poll.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/editors.h"
#include "bench/frame_floor.h"
#include "bench/process_stats.h"
#include "tests/door/sshd_site.h"
#include "tests/terminal/menu_screen.h"
#include "tests/terminal/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int defaultInstances = 1000;
constexpr double defaultWindowSeconds = 5.0;
constexpr int startBatch = 50;         // instances started together
constexpr int batchGapMs = 200;        // between batches, so the fades do not all coincide
constexpr int quietForMenuMs = 500;    // no output this long: the menu sits still
constexpr int startToMenuMinMs = 2500; // two fades and the pause take about 0.9 s
constexpr int formSettleMs = 1500;
// Through sshd: the recipe's MaxStartups (docs/door.md) and the most
// connections this harness keeps unanswered at once, below its first figure,
// so that sshd drops none. A connection counts as answered once its
// program's first bytes come through.
constexpr const char* recipeMaxStartups = "10:30:100";
constexpr int unansweredMost = 8;
constexpr int unansweredWaitMs = 30'000;
// Then each applicant types this many keys a second into the field (a
// letter, then Backspace).
constexpr double typingKeysPerSecond = 5;
constexpr int probeKeys = 40;
// A frame each display interval while the spinner turns, as it steps faster.
constexpr double displayRate = 1e9 / static_cast<double>(Machine::displayIntervalNs);
constexpr double spinnerFramesShould = std::min(displayRate, 1000.0 / spinnerStepMs);
// The search for the most instances at which each presents every frame: the
// first step, and the smallest (each step is a quarter of the one before).
constexpr int searchFirstStep = 128;
constexpr int searchLeastStep = 8;
constexpr int searchMost = 4096;

// Handlers read these: every PID this run started, to end them from anywhere.
constexpr int maxInstances = 20000;
pid_t startedPids[maxInstances + 1];
volatile sig_atomic_t startedCount = 0;
volatile sig_atomic_t probePid = 0;
// Where the instances run (nothing is written there before a form is filled).
char workDirectory[] = "/tmp/zorvapp-scale-XXXXXX";

void killEverything() {
    for (int i = 0; i < startedCount; ++i)
        kill(startedPids[i], SIGKILL);
    if (probePid > 0)
        kill(probePid, SIGKILL);
}

extern "C" void onFatalSignal(int sig) {
    killEverything();
    rmdir(workDirectory);
    const char message[] = "terminal_scale: stopped; every instance it started was killed\n";
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(128 + sig);
}

// The CPUs the instances run on (--cores), and whether the option was given.
cpu_set_t instanceCpus;
bool pinned = false;
// Through sshd the server's side is pinned (sshd and all it starts), and the
// ssh clients, the applicants' own machines, stay with the harness.
bool pinFleet = false;

// "0,1" or "0-3,8" into `set`; false on anything else.
bool parseCpuList(const std::string& list, cpu_set_t& set) {
    CPU_ZERO(&set);
    std::size_t at = 0;
    while (at < list.size()) {
        char* end = nullptr;
        const long first = std::strtol(list.c_str() + at, &end, 10);
        long last = first;
        if (end == list.c_str() + at)
            return false;
        if (*end == '-') {
            const char* from = end + 1;
            last = std::strtol(from, &end, 10);
            if (end == from)
                return false;
        }
        if (first < 0 || last < first || last >= CPU_SETSIZE)
            return false;
        for (long cpu = first; cpu <= last; ++cpu)
            CPU_SET(static_cast<int>(cpu), &set);
        at = static_cast<std::size_t>(end - list.c_str());
        if (at < list.size() && list[at] != ',')
            return false;
        if (at < list.size())
            ++at;
    }
    return CPU_COUNT(&set) > 0;
}

// The harness leaves the instances' CPUs to them.
bool pinHarnessElsewhere() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    cpu_set_t elsewhere;
    CPU_ZERO(&elsewhere);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed) && !CPU_ISSET(cpu, &instanceCpus))
            CPU_SET(cpu, &elsewhere);
    }
    return CPU_COUNT(&elsewhere) > 0 && sched_setaffinity(0, sizeof elsewhere, &elsewhere) == 0;
}

void pinInstance(pid_t pid) {
    if (pinned && sched_setaffinity(pid, sizeof instanceCpus, &instanceCpus) != 0)
        std::perror("sched_setaffinity");
}

struct Instance {
    pid_t pid = -1;
    int master = -1;
    Clock::time_point started;
    Clock::time_point lastOutput;
    bool wrote = false; // anything at all since the start
    bool open = false;
    bool ended = false; // reaped here: its PID is no longer its own
};

// Instances of `program`, or with no program the frame floor.
class Fleet {
  public:
    Fleet(std::string program, std::vector<std::string> arguments, std::string directory)
        : program_(std::move(program)), arguments_(std::move(arguments)),
          directory_(std::move(directory)), epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

    bool start() {
        Instance in;
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        in.pid = forkpty(&in.master, nullptr, nullptr, &size);
        if (in.pid < 0)
            return false;
        if (in.pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (pinFleet)
                pinInstance(0);
            if (program_.empty()) {
                close_range(STDERR_FILENO + 1, ~0U, 0);
                frame_floor::run(STDIN_FILENO);
            }
            if (chdir(directory_.c_str()) != 0)
                _exit(126);
            setenv("TERM", "xterm-256color", 1);
            setenv("COLORTERM", "truecolor", 1);
            unsetenv("ZORVAPP_MOUSE");
            std::vector<char*> argv{program_.data()};
            for (std::string& a : arguments_)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program_.c_str(), argv.data());
            _exit(127);
        }
        // Later children must not hold this master open.
        fcntl(in.master, F_SETFD, FD_CLOEXEC);
        fcntl(in.master, F_SETFL, fcntl(in.master, F_GETFL) | O_NONBLOCK);
        startedPids[startedCount] = in.pid;
        startedCount = startedCount + 1;
        in.started = in.lastOutput = Clock::now();
        in.open = true;
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u32 = static_cast<std::uint32_t>(instances_.size());
        epoll_ctl(epoll_, EPOLL_CTL_ADD, in.master, &e);
        instances_.push_back(in);
        return true;
    }

    // Reads (and drops) what the instances write for `ms`, so none blocks on
    // a full pty.
    void drain(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        epoll_event events[256];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            const int n = epoll_wait(epoll_, events, 256, left > 0 ? static_cast<int>(left) : 0);
            const auto now = Clock::now();
            for (int i = 0; i < n; ++i) {
                Instance& in = instances_[events[i].data.u32];
                char buffer[65536];
                for (;;) {
                    const ssize_t got = read(in.master, buffer, sizeof buffer);
                    if (got > 0) {
                        in.lastOutput = now;
                        in.wrote = true;
                        continue;
                    }
                    if (got < 0 && errno == EAGAIN)
                        break;
                    if (got < 0 && errno == EINTR)
                        continue;
                    // The instance is gone (EIO once its side is closed).
                    epoll_ctl(epoll_, EPOLL_CTL_DEL, in.master, nullptr);
                    in.open = false;
                    break;
                }
            }
            if (left <= 0)
                return;
        }
    }

    // Instances (from the `from`th on) that have been still for a while
    // after their start-up. One that has not written yet has not taken its
    // terminal either (a key typed then would be lost), however long ago it
    // was started: under load that can take seconds.
    int settled(int from = 0) const {
        const auto now = Clock::now();
        int count = 0;
        for (std::size_t i = static_cast<std::size_t>(from); i < instances_.size(); ++i) {
            const Instance& in = instances_[i];
            if (in.open && in.wrote &&
                now - in.started >= std::chrono::milliseconds(startToMenuMinMs) &&
                now - in.lastOutput >= std::chrono::milliseconds(quietForMenuMs))
                ++count;
        }
        return count;
    }

    // From now on every instance is typed into, `perSecond` keys a second
    // each, the keys spread evenly over them: a letter, then Backspace, in
    // turn (pass() sends what is due). 0 stops it.
    void type(double perSecond) {
        typingPerSecond_ = perSecond;
        typingSince_ = Clock::now();
        keysSent_ = 0;
    }
    void typeDue() {
        if (typingPerSecond_ <= 0 || instances_.empty())
            return;
        const double seconds = std::chrono::duration<double>(Clock::now() - typingSince_).count();
        const auto due =
            static_cast<std::uint64_t>(seconds * typingPerSecond_ * static_cast<double>(size()));
        for (; keysSent_ < due; ++keysSent_) {
            const std::size_t i = keysSent_ % instances_.size();
            send(i, (keysSent_ / instances_.size()) % 2 == 0 ? "x" : "\x7f");
        }
    }

    // Instances still running that have not written anything yet.
    int unanswered() const {
        return static_cast<int>(
            std::count_if(instances_.begin(), instances_.end(),
                          [](const Instance& in) { return in.open && !in.wrote; }));
    }

    // Instances (from the `from`th on) that have written nothing for `ms`: in
    // a form field the spinner writes every display interval.
    std::vector<std::size_t> quiet(int from, int ms) const {
        const auto now = Clock::now();
        std::vector<std::size_t> still;
        for (std::size_t i = static_cast<std::size_t>(from); i < instances_.size(); ++i) {
            if (instances_[i].open &&
                now - instances_[i].lastOutput >= std::chrono::milliseconds(ms))
                still.push_back(i);
        }
        return still;
    }

    void send(std::size_t i, const std::string& bytes) {
        if (instances_[i].open && write(instances_[i].master, bytes.data(), bytes.size()) < 0) {
            // As in sendAll.
        }
    }

    // Every instance that has ended, with how (its PID is reaped here).
    void reportEnded() {
        for (Instance& in : instances_) {
            int status = 0;
            if (in.ended || waitpid(in.pid, &status, WNOHANG) != in.pid)
                continue;
            in.ended = true;
            if (WIFSIGNALED(status))
                std::printf("  instance %d ended by signal %d\n", in.pid, WTERMSIG(status));
            else
                std::printf("  instance %d exited with status %d\n", in.pid, WEXITSTATUS(status));
        }
    }

    void sendAll(const std::string& bytes, int from = 0) {
        for (std::size_t i = static_cast<std::size_t>(from); i < instances_.size(); ++i) {
            const Instance& in = instances_[i];
            if (in.open && write(in.master, bytes.data(), bytes.size()) < 0) {
                // A full input queue or a gone instance: it counts as not alive below.
            }
        }
    }

    // Reading a thousand processes takes a while: each sample has its time.
    struct Timed {
        process_stats::Sample sample;
        std::uint64_t writes = 0;
        Clock::time_point at;
    };
    std::vector<Timed> sampleAll() const {
        std::vector<Timed> all;
        for (const Instance& in : instances_) {
            Timed t;
            if (!in.ended) {
                t.sample = process_stats::sample(in.pid);
                t.writes = process_stats::writeCalls(in.pid);
            }
            t.at = Clock::now();
            all.push_back(t);
        }
        return all;
    }

    process_stats::Memory memoryTotal(int& counted) const {
        process_stats::Memory total;
        counted = 0;
        for (const Instance& in : instances_) {
            if (in.ended)
                continue;
            const process_stats::Memory m = process_stats::memory(in.pid);
            if (m.rssKb == 0)
                continue;
            total.rssKb += m.rssKb;
            total.pssKb += m.pssKb;
            ++counted;
        }
        return total;
    }

    int size() const { return static_cast<int>(instances_.size()); }

    std::vector<pid_t> pids() const {
        std::vector<pid_t> all;
        for (const Instance& in : instances_)
            all.push_back(in.pid);
        return all;
    }

    // Ends every instance by its PID and reaps it; bounded by `ms`.
    void stopAll(int ms) {
        std::size_t reaped = 0;
        std::vector<bool> done(instances_.size(), false);
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            if (instances_[i].ended) {
                done[i] = true;
                ++reaped;
            } else {
                kill(instances_[i].pid, SIGKILL);
            }
        }
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (reaped < instances_.size() && Clock::now() < end) {
            for (std::size_t i = 0; i < instances_.size(); ++i) {
                if (!done[i] && waitpid(instances_[i].pid, nullptr, WNOHANG) != 0) {
                    done[i] = true;
                    ++reaped;
                }
            }
            if (reaped < instances_.size())
                usleep(10'000);
        }
        for (Instance& in : instances_) {
            if (in.master >= 0)
                close(in.master);
            in.master = -1;
        }
        if (reaped < instances_.size())
            std::fprintf(stderr, "%zu instances not reaped in time\n", instances_.size() - reaped);
    }

    // Ends the instances started last, down to `n`, and reaps them.
    void shrinkTo(int n) {
        while (size() > n) {
            Instance& in = instances_.back();
            if (!in.ended) {
                kill(in.pid, SIGKILL);
                waitpid(in.pid, nullptr, 0);
            }
            epoll_ctl(epoll_, EPOLL_CTL_DEL, in.master, nullptr);
            close(in.master);
            instances_.pop_back();
            startedCount = startedCount - 1;
        }
    }

  private:
    std::string program_;
    std::vector<std::string> arguments_;
    std::string directory_;
    int epoll_;
    std::vector<Instance> instances_;
    double typingPerSecond_ = 0;
    Clock::time_point typingSince_;
    std::uint64_t keysSent_ = 0;
};

// Waits `ms` while the fleet's output and the probe's are both read.
void pass(Fleet& fleet, PtySession* probe, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        fleet.typeDue();
        fleet.drain(5);
        if (probe != nullptr)
            probe->waitFor([](VtScreen&) { return false; }, 1);
    }
}

void pass(Fleet& fleet, PtySession& probe, int ms) {
    pass(fleet, &probe, ms);
}

// What the instances did over one window.
struct Use {
    int instances = 0, alive = 0;
    double wall = 0, cores = 0, wakeups = 0;
    process_stats::Spread cpu, shown;
    long onTime = 0; // instances that presented a frame a display interval
    double usEach() const { return wakeups > 0 ? cores * 1e6 / wakeups : 0.0; }
    bool everyFrame() const { return alive == instances && onTime == alive; }
};

// Frames come a display interval after the end of the last write, so a
// few hundredths of a frame a second short of the rate is on time.
constexpr double onTimeFrames(double framesShould) {
    return framesShould - 1;
}

// Enter takes the highlighted role (artist, as the menu starts) for the
// instances from the `from`th on: the form comes up with its spinner in the
// handle field. Each is checked to have got there (it writes every display
// interval); one still quiet is given Enter once more. Answers how many
// are not in the form.
int enterForms(Fleet& fleet, PtySession* probe, int from) {
    fleet.sendAll("\r", from);
    pass(fleet, probe, formSettleMs);
    std::vector<std::size_t> still = fleet.quiet(from, quietForMenuMs);
    if (!still.empty()) {
        std::printf("  %zu of %d not in the form after Enter, given Enter again\n", still.size(),
                    fleet.size() - from);
        for (const std::size_t i : still)
            fleet.send(i, "\r");
        pass(fleet, probe, formSettleMs);
        still = fleet.quiet(from, quietForMenuMs);
    }
    std::printf("  %zu of %d in the form (each writing every display interval)\n",
                fleet.size() - from - still.size(), fleet.size() - from);
    return static_cast<int>(still.size());
}

// `framesShould`: the frames a second each instance should present in this
// state.
Use measure(Fleet& fleet, PtySession* probe, double windowSeconds, double framesShould) {
    const auto before = fleet.sampleAll();
    const auto wallBefore = Clock::now();
    pass(fleet, probe, static_cast<int>(windowSeconds * 1000));
    const auto after = fleet.sampleAll();
    Use use;
    use.instances = fleet.size();
    use.wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    std::vector<double> perInstance, frames;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const process_stats::Sample& b = before[i].sample;
        const process_stats::Sample& a = after[i].sample;
        if (!b.alive || !a.alive)
            continue;
        ++use.alive;
        const double seconds = std::chrono::duration<double>(after[i].at - before[i].at).count();
        const double share = static_cast<double>(a.runNs - b.runNs) / 1e9 / seconds;
        use.cores += share;
        use.wakeups += static_cast<double>(a.wakeups - b.wakeups) / seconds;
        perInstance.push_back(share);
        frames.push_back(static_cast<double>(after[i].writes - before[i].writes) / seconds);
    }
    if (use.alive < use.instances)
        fleet.reportEnded();
    use.cpu = process_stats::spread(perInstance);
    use.shown = process_stats::spread(frames);
    use.onTime = std::count_if(frames.begin(), frames.end(),
                               [&](double f) { return f >= onTimeFrames(framesShould); });
    return use;
}

Use reportState(const char* state, Fleet& fleet, PtySession* probe, double windowSeconds,
                double framesShould) {
    const Use use = measure(fleet, probe, windowSeconds, framesShould);
    int counted = 0;
    const process_stats::Memory memory = fleet.memoryTotal(counted);
    std::printf("%s, %d of %d instances alive, over %.1f s:\n", state, use.alive, use.instances,
                use.wall);
    std::printf("  busy cores, all instances: %.3f\n", use.cores);
    std::printf("  one instance: median %.3f %% of a core, max %.3f %%; %.1f wakeups/s each, "
                "%.1f us on a CPU a wakeup\n",
                use.cpu.median * 100, use.cpu.max * 100,
                use.alive > 0 ? use.wakeups / use.alive : 0.0, use.usEach());
    if (framesShould > 0)
        std::printf("  frames presented a second, each: median %.1f, 10th percentile %.1f, least "
                    "%.1f, most %.1f; %ld of %d at %.0f or more (should: %.0f)\n",
                    use.shown.median, use.shown.p10, use.shown.min, use.shown.max, use.onTime,
                    use.alive, onTimeFrames(framesShould), framesShould);
    else
        std::printf("  frames presented a second, each: median %.1f, most %.1f (should: 0)\n",
                    use.shown.median, use.shown.max);
    std::printf("  memory of %d instances: RSS %.1f MB, PSS %.1f MB (%.0f kB and %.0f kB each)\n",
                counted, memory.rssKb / 1024.0, memory.pssKb / 1024.0,
                counted > 0 ? static_cast<double>(memory.rssKb) / counted : 0.0,
                counted > 0 ? static_cast<double>(memory.pssKb) / counted : 0.0);
    return use;
}

// The server's side of applicants connected through sshd: the listening sshd
// and every process descending from it, by what it is.
struct ServerParts {
    std::vector<pid_t> programs, doors, sshd;
};

ServerParts serverParts(pid_t listener) {
    std::vector<std::pair<pid_t, pid_t>> parentOf; // (pid, parent)
    std::vector<std::pair<pid_t, std::string>> nameOf;
    for (const std::string& entry : sshd_site::entries("/proc")) {
        if (entry.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces and brackets.
        const std::string stat = sshd_site::readFile("/proc/" + entry + "/stat");
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const pid_t pid = std::atoi(entry.c_str());
        parentOf.emplace_back(pid, std::atoi(stat.c_str() + close + 4));
        nameOf.emplace_back(pid, stat.substr(open + 1, close - open - 1));
    }
    std::vector<pid_t> descendants{listener};
    for (std::size_t i = 0; i < descendants.size(); ++i) {
        for (const auto& [pid, parent] : parentOf) {
            if (parent == descendants[i])
                descendants.push_back(pid);
        }
    }
    ServerParts parts;
    for (const pid_t pid : descendants) {
        for (const auto& [p, name] : nameOf) {
            if (p != pid)
                continue;
            if (name == "zorvapp")
                parts.programs.push_back(pid);
            else if (name == "zorvapp-door")
                parts.doors.push_back(pid);
            else if (name == "sshd")
                parts.sshd.push_back(pid);
        }
    }
    return parts;
}

struct PartUse {
    int processes = 0;
    double cores = 0;
    double wakeupsPerSecond = 0;
    process_stats::Memory memory;
};

void reportServerState(const char* state, Fleet& fleet, PtySession& probe, double windowSeconds,
                       pid_t listener) {
    const ServerParts parts = serverParts(listener);
    const std::pair<const char*, std::vector<pid_t>> groups[] = {
        {"zorvapp", parts.programs},
        {"zorvapp-door", parts.doors},
        {"sshd", parts.sshd},
        {"ssh clients", fleet.pids()},
    };
    // Reading thousands of processes takes a while, so each one's CPU time is
    // divided by the time between its own two samples.
    struct Timed {
        process_stats::Sample sample;
        Clock::time_point at;
    };
    const auto sampleGroup = [](const std::vector<pid_t>& pids) {
        std::vector<Timed> all;
        for (const pid_t pid : pids)
            all.push_back({process_stats::sample(pid), Clock::now()});
        return all;
    };
    std::vector<std::vector<Timed>> before, after;
    for (const auto& [name, pids] : groups)
        before.push_back(sampleGroup(pids));
    const auto wallBefore = Clock::now();
    pass(fleet, probe, static_cast<int>(windowSeconds * 1000));
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    for (const auto& [name, pids] : groups)
        after.push_back(sampleGroup(pids));
    std::printf("%s, %d connections through sshd, over %.1f s:\n", state, fleet.size() + 1, wall);
    if (std::string(state) == "form field, typing")
        std::printf("  (every applicant but the probe types %.0f keys a second)\n",
                    typingKeysPerSecond);
    PartUse server, sshd;
    for (std::size_t g = 0; g < std::size(groups); ++g) {
        const auto& [name, pids] = groups[g];
        PartUse use;
        for (std::size_t i = 0; i < pids.size(); ++i) {
            const Timed& b = before[g][i];
            const Timed& a = after[g][i];
            if (!b.sample.alive || !a.sample.alive)
                continue;
            ++use.processes;
            const double seconds = std::chrono::duration<double>(a.at - b.at).count();
            use.cores += static_cast<double>(a.sample.runNs - b.sample.runNs) / 1e9 / seconds;
            use.wakeupsPerSecond +=
                static_cast<double>(a.sample.wakeups - b.sample.wakeups) / seconds;
            const process_stats::Memory m = process_stats::memory(pids[i]);
            use.memory.rssKb += m.rssKb;
            use.memory.pssKb += m.pssKb;
        }
        if (use.processes > 0)
            use.wakeupsPerSecond /= use.processes;
        std::printf("  %-12s %5d processes: busy cores %.3f, %.1f wakeups/s each, RSS %.1f MB, "
                    "PSS %.1f MB (%.0f kB each)\n",
                    name, use.processes, use.cores, use.wakeupsPerSecond, use.memory.rssKb / 1024.0,
                    use.memory.pssKb / 1024.0,
                    use.processes > 0 ? static_cast<double>(use.memory.pssKb) / use.processes
                                      : 0.0);
        if (g < 3) {
            server.cores += use.cores;
            server.memory.pssKb += use.memory.pssKb;
        }
        if (g == 2)
            sshd = use;
    }
    std::printf("  server (zorvapp, door, sshd): busy cores %.3f, PSS %.1f MB; sshd's share: "
                "%.0f %% of the cores, %.0f %% of the PSS\n",
                server.cores, server.memory.pssKb / 1024.0,
                server.cores > 0 ? 100 * sshd.cores / server.cores : 0.0,
                server.memory.pssKb > 0 ? 100.0 * static_cast<double>(sshd.memory.pssKb) /
                                              static_cast<double>(server.memory.pssKb)
                                        : 0.0);
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Down moves the highlight; the old row losing it is the key's first effect.
std::vector<double> menuLatencies(Fleet& fleet, PtySession& probe) {
    std::vector<double> ms;
    int item = Artist;
    for (int i = 0; i < probeKeys; ++i) {
        const int next = item == Quit ? Artist : item + 1;
        const auto sent = Clock::now();
        probe.send("\x1b[B");
        if (!probe.waitFor([item](VtScreen& vt) { return !highlightedRow(vt, item); }, 2000))
            break;
        ms.push_back(msSince(sent));
        probe.waitFor([next](VtScreen& vt) { return highlightedRow(vt, next); }, 2000);
        item = next;
        // Gaps of 20 to 36 ms, so keys fall at every phase of the display interval.
        pass(fleet, probe, 20 + (i * 7) % 17);
    }
    return ms;
}

// The handle field's first cell: a typed 'x' lands there, Backspace takes it
// back.
constexpr int fieldColumn = 12, fieldRow = 11;

bool fieldShows(VtScreen& vt, char32_t ch) {
    return vt.cell(fieldColumn, fieldRow).ch == ch;
}

std::vector<double> fieldLatencies(Fleet& fleet, PtySession& probe) {
    std::vector<double> ms;
    for (int i = 0; i < probeKeys; ++i) {
        const bool typing = i % 2 == 0;
        const auto sent = Clock::now();
        probe.send(typing ? "x" : "\x7f");
        const bool seen =
            probe.waitFor([typing](VtScreen& vt) { return fieldShows(vt, U'x') == typing; }, 2000);
        if (!seen)
            break;
        ms.push_back(msSince(sent));
        pass(fleet, probe, 20 + (i * 7) % 17);
    }
    return ms;
}

// The floor on the same CPUs, in the same run: `instances` frame floors.
Use reportFloor(int instances, double windowSeconds) {
    Fleet floor("", {}, workDirectory);
    for (int i = 0; i < instances; ++i) {
        if (!floor.start()) {
            std::perror("forkpty");
            break;
        }
    }
    floor.drain(2000);
    const Use use = reportState("the floor (a 4-byte frame in each slot of 16.7 ms), as many",
                                floor, nullptr, windowSeconds, spinnerFramesShould);
    floor.stopAll(20000);
    startedCount = 0;
    return use;
}

// Starts instances of the program up to `n` and takes the new ones from the
// menu into the form, where the others already are.
bool growPrograms(Fleet& fleet, int n) {
    const int from = fleet.size();
    for (int i = from; i < n; ++i) {
        if (!fleet.start()) {
            std::perror("forkpty");
            return false;
        }
        if ((i + 1 - from) % startBatch == 0)
            fleet.drain(batchGapMs);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (fleet.settled(from) < n - from && Clock::now() < deadline)
        fleet.drain(100);
    if (fleet.settled(from) < n - from)
        std::printf("  (%d of the %d started last not in the menu after 60 s)\n",
                    n - from - fleet.settled(from), n - from);
    enterForms(fleet, nullptr, from);
    return true;
}

bool growFloors(Fleet& fleet, int n) {
    for (int i = fleet.size(); i < n; ++i) {
        if (!fleet.start()) {
            std::perror("forkpty");
            return false;
        }
    }
    fleet.drain(1000);
    return true;
}

// The most instances at which each presents every frame, found in steps
// (above), with what they did there.
struct Most {
    int instances = 0;
    Use use;
};

Most findMost(const char* what, Fleet& fleet, bool (*grow)(Fleet&, int), double windowSeconds) {
    std::printf("%s: the most instances that each present %.0f frames a second or more\n", what,
                onTimeFrames(spinnerFramesShould));
    Most most;
    int step = searchFirstStep;
    int n = step;
    while (step >= searchLeastStep && n <= searchMost) {
        if (n < fleet.size())
            fleet.shrinkTo(n);
        else if (!grow(fleet, n))
            break;
        Use use = measure(fleet, nullptr, windowSeconds, spinnerFramesShould);
        // One window may catch a passing stall of the whole machine: a
        // shortfall is measured once more before it counts.
        const bool again = !use.everyFrame();
        if (again)
            use = measure(fleet, nullptr, windowSeconds, spinnerFramesShould);
        std::printf("  %4d: %ld of %d alive at %.0f or more (least %.1f, median %.1f); busy cores "
                    "%.3f, %.1f us a wakeup%s\n",
                    n, use.onTime, use.alive, onTimeFrames(spinnerFramesShould), use.shown.min,
                    use.shown.median, use.cores, use.usEach(), again ? " (second window)" : "");
        std::fflush(stdout);
        if (use.everyFrame()) {
            most = {n, use};
            n += step;
        } else {
            step /= 4;
            n = most.instances + step;
        }
    }
    fleet.stopAll(20000);
    startedCount = 0;
    return most;
}

// For the instances' CPUs: the program's most against the floor's.
void reportMost(const std::string& cpus, const std::string& program, double windowSeconds) {
    Fleet programs(program, {}, workDirectory);
    const Most ours =
        findMost("the program in a form field", programs, growPrograms, windowSeconds);
    Fleet floors("", {}, workDirectory);
    const Most floor = findMost("the floor", floors, growFloors, windowSeconds);
    std::printf("on CPUs %s, the most instances that each present every frame: the program %d "
                "(%.1f us a wakeup there), the floor %d (%.1f us); the program's over the "
                "floor's: %.3f\n",
                cpus.c_str(), ours.instances, ours.use.usEach(), floor.instances,
                floor.use.usEach(),
                floor.instances > 0 ? static_cast<double>(ours.instances) / floor.instances : 0.0);
}

void raiseLimits(int instances) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < static_cast<rlim_t>(instances) + 64)
        std::fprintf(stderr, "warning: %lu descriptors allowed for %d instances\n",
                     static_cast<unsigned long>(files.rlim_cur), instances);
    // Every instance takes one pty; the kernel's limit counts them all.
    unsigned long ptyMax = 0;
    std::ifstream("/proc/sys/kernel/pty/max") >> ptyMax;
    const unsigned long needed = static_cast<unsigned long>(instances) + 512;
    if (ptyMax != 0 && ptyMax < needed) {
        std::ofstream("/proc/sys/kernel/pty/max") << needed;
        std::ifstream("/proc/sys/kernel/pty/max") >> ptyMax;
        if (ptyMax < needed)
            std::fprintf(stderr, "warning: the kernel allows %lu ptys\n", ptyMax);
    }
}

} // namespace

int main(int argc, char** argv) {
    bool viaSshd = false;
    std::string cpus;
    for (;;) {
        const std::string option = argc > 1 ? argv[1] : "";
        if (option == "--sshd") {
            viaSshd = true;
            --argc;
            ++argv;
        } else if (option == "--cores" && argc > 2) {
            if (!parseCpuList(argv[2], instanceCpus)) {
                std::fprintf(stderr, "--cores %s: not a list of CPUs (as 0,1 or 0-3,8)\n", argv[2]);
                return 2;
            }
            pinned = true;
            cpus = argv[2];
            argc -= 2;
            argv += 2;
        } else {
            break;
        }
    }
    pinFleet = pinned && !viaSshd;
    if (pinned && !pinHarnessElsewhere()) {
        std::fprintf(stderr, "--cores: no CPU left for the harness, or the CPUs are not ours\n");
        return 2;
    }
    // Absolute: the instances start in a directory of their own.
    char* found = realpath(argc > 1 ? argv[1] : "./zorvapp", nullptr);
    const std::string program = found != nullptr ? found : (argc > 1 ? argv[1] : "./zorvapp");
    std::free(found);
    const int instances = argc > 2 ? std::atoi(argv[2]) : defaultInstances;
    const double window = argc > 3 ? std::atof(argv[3]) : defaultWindowSeconds;
    if (instances < 1 || instances > maxInstances || window <= 0) {
        std::fprintf(stderr,
                     "usage: terminal_scale [--sshd] [--cores LIST] [zorvapp] [instances 1..%d] "
                     "[seconds]\n",
                     maxInstances);
        return 2;
    }
    if (access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "%s: not an executable program\n", program.c_str());
        return 2;
    }
    // Through sshd each applicant takes two ptys: the client's and the session's.
    const bool search = pinned && !viaSshd;
    raiseLimits(viaSshd ? 2 * instances : std::max(instances, search ? searchMost : 0));
    sshd_site::Site site;
    std::string command = program;
    std::vector<std::string> arguments;
    if (viaSshd) {
        sshd_site::Settings settings;
        settings.program = program;
        settings.door = program.substr(0, program.rfind('/') + 1) + "zorvapp-door";
        settings.idleSeconds = 3600;
        // The recipe's own: the connections are paced to what it accepts.
        settings.maxStartups = recipeMaxStartups;
        settings.clientAliveInterval = 15;
        settings.clientAliveCountMax = 4;
        // As a terminal that says it shows 24-bit colour, as the direct run.
        settings.extraEnvironment = "COLORTERM=truecolor";
        // sshd's session process, the door and the program for each.
        settings.limits = {"hard nproc " + std::to_string(4 * instances + 256)};
        const std::string why = site.setUp(settings);
        int s = -1;
        for (int i = 0; why.empty() && i < 500 && (s = sshd_site::connectTo(site.doorPort)) < 0;
             ++i)
            usleep(20'000);
        if (!why.empty() || s < 0) {
            std::fprintf(stderr, "no sshd: %s\n", why.empty() ? site.log().c_str() : why.c_str());
            site.tearDown();
            return 1;
        }
        close(s);
        pinInstance(site.sshd);
        command = sshd_site::sshPath;
        arguments = site.sshArguments(site.doorPort, {"-tt"});
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGALRM})
        std::signal(sig, onFatalSignal);
    std::signal(SIGPIPE, SIG_IGN);
    // Start, two states with their windows and probes, and the end.
    // The search takes a few dozen windows, each with its start-up.
    alarm(static_cast<unsigned>(120 + instances / 20 + 4 * window +
                                (search ? 1200 + 80 * window : 0)));

    if (!mkdtemp(workDirectory)) {
        std::perror("mkdtemp");
        return 1;
    }
    Fleet fleet(command, arguments, workDirectory);
    const auto started = Clock::now();
    for (int i = 0; i < instances; ++i) {
        if (viaSshd) {
            const auto giveUp = Clock::now() + std::chrono::milliseconds(unansweredWaitMs);
            while (fleet.unanswered() >= unansweredMost && Clock::now() < giveUp)
                fleet.drain(5);
        }
        if (!fleet.start()) {
            std::perror("forkpty");
            break;
        }
        if ((i + 1) % startBatch == 0)
            fleet.drain(batchGapMs);
    }
    const auto menuDeadline = Clock::now() + std::chrono::seconds(60);
    while (fleet.settled() < fleet.size() && Clock::now() < menuDeadline)
        fleet.drain(100);
    std::printf("%d instances started; %d sitting in the mouse menu after %.1f s\n", fleet.size(),
                fleet.settled(), std::chrono::duration<double>(Clock::now() - started).count());

    int status = 0;
    Use field;
    {
        PtySession::Options options;
        options.environment = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
        options.arguments = arguments;
        PtySession probe(command, options);
        probePid = probe.pid();
        if (pinFleet)
            pinInstance(probe.pid());
        bool menu = false;
        const auto probeDeadline = Clock::now() + std::chrono::seconds(20);
        while (!menu && Clock::now() < probeDeadline) {
            fleet.drain(5);
            menu = probe.waitFor(menuShown, 1);
        }
        if (!menu) {
            std::fprintf(stderr, "the probe's menu did not come up:\n%s\n",
                         probe.screen().screenText().c_str());
            status = 1;
        } else {
            pass(fleet, probe, 500);
            if (viaSshd)
                reportServerState("mouse menu", fleet, probe, window, site.sshd);
            else
                reportState("mouse menu", fleet, &probe, window, 0);
            process_stats::printLatency("  probe, key to screen (Down in the menu)",
                                        menuLatencies(fleet, probe));

            // The probe's highlight went round the menu; the form is the same
            // whichever role is chosen.
            probe.send("\r");
            enterForms(fleet, &probe, 0);
            const bool form = probe.waitFor(
                [](VtScreen& vt) {
                    const char32_t ch = vt.cell(fieldColumn, fieldRow).ch;
                    return ch == U'|' || ch == U'%' || ch == U'-' || ch == U'\\';
                },
                5000);
            if (!form) {
                std::fprintf(stderr, "the probe's form did not come up\n");
                status = 1;
            } else {
                if (viaSshd)
                    reportServerState("form field, spinner turning", fleet, probe, window,
                                      site.sshd);
                else
                    field = reportState("form field, spinner turning", fleet, &probe, window,
                                        spinnerFramesShould);
                process_stats::printLatency("  probe, key to screen (a letter, Backspace)",
                                            fieldLatencies(fleet, probe));
                if (viaSshd) {
                    fleet.type(typingKeysPerSecond);
                    reportServerState("form field, typing", fleet, probe, window, site.sshd);
                    process_stats::printLatency("  probe, key to screen (a letter, Backspace)",
                                                fieldLatencies(fleet, probe));
                    fleet.type(0);
                }
            }
        }
        probe.signal(SIGKILL);
    }
    probePid = 0;
    fleet.stopAll(20000);
    startedCount = 0;
    if (status == 0 && !viaSshd) {
        const Use floor = reportFloor(instances, window);
        std::printf("a wakeup at %d instances, side by side: the form field %.1f us, the floor "
                    "%.1f us: %.2fx\n",
                    instances, field.usEach(), floor.usEach(),
                    floor.usEach() > 0 ? field.usEach() / floor.usEach() : 0.0);
    }
    if (status == 0 && search)
        reportMost(cpus, program, window);
    rmdir(workDirectory);
    if (viaSshd)
        site.tearDown();
    return status;
}
