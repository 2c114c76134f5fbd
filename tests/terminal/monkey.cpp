// Random use of the real program on a pseudo-terminal, run after run: keys,
// pastes, mouse reports, resizes, stops and suspends, then an ending (the
// form typed through, Ctrl+C, or a signal). Each run must end by itself with
// a status that fits its ending, leave the terminal as it was found, write
// no sanitizer report, and leave an application file whose lines all end in
// CR LF. Prints what it did and every fault it found.
//
//   monkey <zorvapp> [--runs N] [--seconds S] [--seed N] [--run N]
//
// --seconds bounds the whole session (runs stop when it has passed); --run
// repeats the one run that a fault names by its seed.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>
#include <vterm.h>

#include "tests/terminal/pty_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Plays random input into the program on a pseudo-terminal and judges what it leaves behind when
// it ends. main draws a seed for each run; oneRun makes a generator from it, and Monkey draws its
// actions from that same generator, so a seed fixes the choices of a run, though not their timing,
// which follows the real clock. The session carries the input and holds the screen, the output and
// the exit state. Totals gathers runs, bytes and faults, and the faults decide the exit status.
struct Totals {
    int runs = 0;
    std::size_t inputBytes = 0;
    std::vector<std::string> faults;
};

class Monkey {
  public:
    // Holds references only, so the generator, the session and the counter must outlive it. oneRun
    // draws from the same generator: one draw more or less anywhere changes everything after it
    // for a given seed.
    Monkey(std::mt19937& random, PtySession& session, std::size_t& bytes)
        : random_(random), s_(session), bytes_(bytes) {}

    // Both ends are included, so an index into an array must stop at its size less one.
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }

    void send(const std::string& bytes) { bytes_ += s_.sendFor(bytes, 1000); }

    std::string randomKeys() {
        // Enter stands twice and so comes twice as often as the others. Ctrl+C is left out because
        // it is an ending, Ctrl+Z because it has its own step.
        static const char* const specials[] = {
            "\r",     "\r",        "\x7f",    "\t",     "\x1b[A",   "\x1b[B",       "\x1b[C",
            "\x1b[D", "\x1b[5~",   "\x1b[6~", "\x1bOP", "\x1b[15~", "\x0a",         "\x0c",
            "\x1b",   "\x1b[1;5A", "\x01",    "\x7",    "\xc3\xa9", "\xe2\x96\x91",
        };
        std::string out;
        const int n = pick(1, 30);
        for (int i = 0; i < n; ++i) {
            // About one key in four is a special. A lone ESC before a random character also makes
            // Alt keys and broken sequences by chance.
            if (pick(0, 3) == 0)
                out += specials[pick(0, static_cast<int>(std::size(specials)) - 1)];
            else
                out += static_cast<char>(pick(32, 126));
        }
        return out;
    }

    std::string randomPaste() {
        const int size = pick(0, 3) == 0 ? pick(20'000, 120'000) : pick(1, 2000);
        std::string out = "\x1b[200~";
        for (int i = 0; i < size; ++i) {
            // Of 41 values one is a line feed and one a tab, so each comes about once in 41
            // characters.
            const int r = pick(0, 40);
            out += r == 0 ? '\n' : r == 1 ? '\t' : static_cast<char>(pick(32, 126));
        }
        // Now and then the end marker never comes (the decoder's timeout).
        if (pick(0, 9) != 0)
            out += "\x1b[201~";
        return out;
    }

    std::string randomMouse() {
        std::string out;
        const int n = pick(1, 10);
        for (int i = 0; i < n; ++i) {
            // Columns go to 82 and rows to 27, past the 80 by 25 screen, so positions beyond the
            // edge are tried too.
            const int column = pick(1, 82);
            const int row = pick(1, 27);
            const int button = pick(0, 3) == 0 ? 35 : pick(0, 2);
            // Press or release is drawn apart from what went before, so releases without a press
            // and presses without a release occur.
            out += "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
                   std::to_string(row) + (pick(0, 1) ? "M" : "m");
        }
        return out;
    }

    void step() {
        // Out of 20: six for keys, two for pastes, three for the mouse, one each for the five
        // cases from 11 to 15, and four for bare Enters, which move the form along.
        switch (pick(0, 19)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            send(randomKeys());
            break;
        case 6:
        case 7:
            send(randomPaste());
            break;
        case 8:
        case 9:
        case 10:
            send(randomMouse());
            break;
        case 11: {
            // Rows and columns are drawn apart, each too small for 80 by 25 one time in five.
            const int rows = pick(0, 4) == 0 ? pick(10, 24) : pick(25, 40);
            const int columns = pick(0, 4) == 0 ? pick(40, 79) : pick(80, 120);
            s_.resize(rows, columns);
            break;
        }
        case 12:
            s_.resize(25, 80);
            break;
        case 13:
            send("\x1a"); // Ctrl+Z
            break;
        case 14:
            // SIGSTOP cannot be caught, so the program is halted with no chance to put the
            // terminal in order first.
            s_.signal(SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(1, 50)));
            s_.signal(SIGCONT);
            break;
        case 15:
            // The signal of a resize without any change of size.
            s_.signal(SIGWINCH);
            break;
        default:
            send(std::string(static_cast<std::size_t>(pick(1, 20)), '\r'));
            break;
        }
        // The condition is never true, so this is only a pause; it may be 0, and then the next
        // step follows at once.
        s_.waitFor([](VtScreen&) { return false; }, pick(0, 60));
    }

  private:
    std::mt19937& random_;
    PtySession& s_;
    std::size_t& bytes_;
};

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void oneRun(const std::string& program, unsigned seed, Totals& totals) {
    std::mt19937 random(seed);
    // Between 200 and 3199 ms, taken from the seed itself and not from the generator: seed 5000
    // gives 200 + 2000 = 2200.
    const int actionMs = 200 + static_cast<int>(seed % 3000);
    const fs::path dir = fs::temp_directory_path() /
                         ("zorvmonkey-" + std::to_string(getpid()) + "-" + std::to_string(seed));
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    // The program is started from here, so the files it writes by relative names land in a
    // directory that belongs to this run alone.
    fs::current_path(dir);
    auto fault = [&](const std::string& what) {
        // The seed in front is what --run takes to repeat the run.
        totals.faults.push_back("seed " + std::to_string(seed) + ": " + what);
    };
    {
        PtySession::Options o;
        const char* mice[] = {"none", "ps2", "serial"};
        o.environment = {{"TERM", "xterm-256color"},
                         {"COLORTERM", "truecolor"},
                         {"ZORVAPP_MOUSE", mice[random() % 3]}};
        // Lives in this inner block, so the session is gone before the files are read and the
        // directory is removed.
        PtySession s(program, o);
        Monkey monkey(random, s, totals.inputBytes);
        const auto end = Clock::now() + std::chrono::milliseconds(actionMs);
        while (Clock::now() < end && !s.ended())
            monkey.step();
        // The steps may have left the window too small; the ending is played at full size.
        s.resize(25, 80);
        // The ending: the form typed through, Ctrl+C, or a signal.
        const int signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGPWR};
        int expected = -1; // any of 0, 1, 130
        switch (monkey.pick(0, 2)) {
        case 0:
            // Two characters before each Enter: the abbreviation takes them.
            for (int i = 0; i < 40 && !s.ended(); ++i) {
                monkey.send("mk\r");
                s.waitFor([](VtScreen&) { return false; }, 30);
            }
            break;
        case 1:
            monkey.send("\x03");
            break;
        default: {
            const int sig = signals[monkey.pick(0, static_cast<int>(std::size(signals)) - 1)];
            s.signal(sig);
            // A caught signal is expected to end in a normal exit with 128 plus its number:
            // SIGTERM, 15, gives 143.
            expected = 128 + sig;
            break;
        }
        }
        if (!s.waitForExit(10000)) {
            fault("did not end within 10 s of its ending");
            // Still running, so it is killed outright; the checks below are made all the same and
            // may add faults of their own.
            s.signal(SIGKILL);
            s.waitForExit(5000);
        } else if (s.exitSignal() == SIGINT && s.output().find('\x1b') == std::string::npos) {
            // Ctrl+C before the program took the terminal: the kernel's own
            // SIGINT, with nothing to give back.
        } else if (s.exitSignal() != 0) {
            // Even the signal sent above must not kill the program directly: it has to be caught
            // and turned into an exit status.
            fault("killed by signal " + std::to_string(s.exitSignal()));
        } else if (expected >= 0 && s.ended() && s.exitStatus() != expected &&
                   s.exitStatus() != 0 && s.exitStatus() != 130) {
            // 0 and 130 pass as well, since the program may have finished or been broken off
            // before the signal came.
            fault("status " + std::to_string(s.exitStatus()) + ", expected " +
                  std::to_string(expected));
        } else if (expected < 0 && s.exitStatus() != 0 && s.exitStatus() != 130) {
            fault("status " + std::to_string(s.exitStatus()));
        }
        const std::string& out = s.output();
        // Searched for in the text because the status may not tell: by default undefined behaviour
        // is reported and the program runs on.
        for (const char* report : {"Sanitizer", "runtime error:", "LeakSanitizer"}) {
            if (out.find(report) != std::string::npos)
                fault(std::string("sanitizer report in the output (") + report + ")");
        }
        if (!sameTerminalModes(s.modesNow(), s.modesBefore()))
            fault("terminal modes not given back");
        if (s.screen().mouseMode() != VTERM_PROP_MOUSE_NONE)
            fault("mouse reporting left on");
        if (!s.screen().cursorVisible())
            fault("cursor left hidden");
        // The mode may go on and off many times in a run, so only the last of each counts: the
        // final "off" must come after the final "on". If it was never on, there is nothing to give
        // back.
        const std::size_t pasteOn = out.rfind("\x1b[?2004h");
        const std::size_t pasteOff = out.rfind("\x1b[?2004l");
        if (pasteOn != std::string::npos && (pasteOff == std::string::npos || pasteOff < pasteOn))
            fault("bracketed paste left on");
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string bytes = fileBytes(entry.path());
        for (std::size_t at = bytes.find('\n'); at != std::string::npos;
             at = bytes.find('\n', at + 1)) {
            // The test for 0 comes first, as a line feed at the very start has no byte before it.
            // One fault for each file is enough.
            if (at == 0 || bytes[at - 1] != '\r') {
                fault(entry.path().filename().string() + ": a line feed without its CR");
                break;
            }
        }
        // rfind from position 0 tests only the beginning. An empty file fails this; a run that
        // left no file has nothing to check.
        if (bytes.rfind("zorv application: ", 0) != 0)
            fault(entry.path().filename().string() + " does not begin with its first label");
    }
    // Leaves the directory before it is removed.
    fs::current_path(previous);
    fs::remove_all(dir);
    ++totals.runs;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: monkey <zorvapp> [--runs N] [--seconds S] [--seed N] [--run N]\n");
        return 2;
    }
    // Made absolute now, because oneRun changes the working directory and a relative path would no
    // longer lead to the program.
    const std::string program = fs::absolute(argv[1]).string();
    // In effect no limit; the seconds end the session.
    int runs = 1 << 30;
    int seconds = 60;
    unsigned seed = static_cast<unsigned>(std::random_device{}());
    unsigned only = 0; // --run: that one run again, by the seed a fault names
    // Options come in pairs. A last one without its value is not looked at, and an unknown one is
    // passed over with its value.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--run") == 0)
            only = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 0));
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 0));
    }
    Totals totals;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    // The same --seed gives the same list of run seeds; how far the list is followed depends on
    // the time.
    std::mt19937 seeds(seed);
    // The time is looked at only between runs, so the last run may go past the end.
    for (int r = 0; r < runs && Clock::now() < end; ++r) {
        oneRun(program, only != 0 ? only : seeds(), totals);
        if (only != 0)
            break;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // Names the seed even when it was drawn at random, so the session's choices can be had again.
    std::printf("monkey: seed %u, %d runs in %.0f s, %zu input bytes, %zu faults\n", seed,
                totals.runs, elapsed, totals.inputBytes, totals.faults.size());
    for (const std::string& f : totals.faults)
        std::printf("  %s\n", f.c_str());
    // 1 for faults, apart from the 2 that a wrong call gives.
    return totals.faults.empty() ? 0 : 1;
}
