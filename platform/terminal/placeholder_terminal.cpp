// A stand-in back end until the terminal machine lands: real time, no input,
// the final screen printed as text at exit. Delete when the real one is in.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "../backend.h"
#include "../machine.h"

namespace {

std::uint64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The cast comes before the multiplication so the product is formed in 64 bits.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + ts.tv_nsec;
}

class PlaceholderBackend final : public Backend {
  public:
    std::uint64_t now() override { return monotonicNs() - start_; }
    void spend(std::uint64_t) override {}
    void wait(std::uint64_t deadline) override {
        const std::uint64_t t = now();
        // No deadline at all: takeInput() never delivers anything, so this wait could not end.
        // _Exit skips atexit handlers and static destructors.
        if (deadline == UINT64_MAX) {
            std::_Exit(0);
        }
        if (deadline > t) {
            // nanosleep takes tv_nsec only below a billion: 1,500,000,000 ns left becomes 1 s and
            // 500,000,000 ns.
            timespec ts{static_cast<time_t>((deadline - t) / 1'000'000'000u),
                        static_cast<long>((deadline - t) % 1'000'000'000u)};
            nanosleep(&ts, nullptr);
        }
    }
    void idle() override {}
    bool takeInput(HostInput&) override { return false; }
    // Copied whole, so shutdown() can print it whatever the caller does with its frame afterwards.
    void present(const Frame& f) override { last_ = f; }
    bool stdoutIsConsole() override { return true; }
    void writeRedirectedStdout(const char* b, std::size_t n) override { std::fwrite(b, 1, n, stdout); }
    void bell() override {}
    void waitingForKey() override { std::exit(0); }
    void shutdown() override {
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                // Cells are character and attribute byte pairs; r = 1, c = 2 reads byte 164, the
                // character.
                std::putchar(last_.cells[(r * 80 + c) * 2]);
            }
            std::putchar('\n');
        }
    }

  private:
    std::uint64_t start_ = monotonicNs();
    Frame last_{};
};

} // namespace

Backend& backend() {
    // Built on the first call, which starts the clock, and never deleted, so exit handlers can
    // still use it.
    static PlaceholderBackend* const b = new PlaceholderBackend();
    return *b;
}
