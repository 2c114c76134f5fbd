/*
 * Saves a RunReport to a binary file and loads it back, so that a run's results outlive its
 * process. Writing and reading pass through the same field templates, which keeps the two orders
 * identical. Values go out as their raw in-memory bytes, so both sides must be built with the same
 * type layouts.
 */
#include "platform/headless/report.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char magic[8] = {'Z', 'O', 'R', 'V', 'R', 'U', 'N', '2'};

// The first short write clears ok_ and turns every later call into a no-op, so callers check once
// at the end.
class Writer {
  public:
    explicit Writer(std::FILE* f) : f_(f) {}
    void bytes(const void* p, std::size_t n) { ok_ = ok_ && std::fwrite(p, 1, n, f_) == n; }
    template <typename T> void value(const T& v) { bytes(&v, sizeof v); }
    void text(const std::string& s) {
        value<std::uint64_t>(s.size());
        bytes(s.data(), s.size());
    }
    bool ok() const { return ok_; }

  private:
    std::FILE* f_;
    bool ok_ = true;
};

class Reader {
  public:
    explicit Reader(std::FILE* f) : f_(f) {}
    void bytes(void* p, std::size_t n) { ok_ = ok_ && std::fread(p, 1, n, f_) == n; }
    template <typename T> void value(T& v) { bytes(&v, sizeof v); }
    void text(std::string& s) {
        std::uint64_t n = 0;
        value(n);
        // The length is bounded before resize, so a damaged file cannot demand a huge allocation.
        if (!ok_ || n > (1u << 30)) {
            ok_ = false;
            return;
        }
        s.resize(n);
        bytes(s.data(), n);
    }
    bool ok() const { return ok_; }

  private:
    std::FILE* f_;
    bool ok_ = true;
};

// One frame's fields in file order, for writing (const Frame) and reading.
template <typename Io, typename F> void frameFields(Io& io, F& fr) {
    io.value(fr.timeNs);
    io.value(fr.videoMode);
    // No length is stored for these arrays; the reader takes as many bytes as its own Frame holds.
    io.bytes(fr.cells.data(), fr.cells.size());
    io.bytes(fr.palette.data(), fr.palette.size());
    io.bytes(fr.dac.data(), fr.dac.size());
    io.value(fr.pixelMask);
    io.value(fr.blinkEnabled);
    io.value(fr.cursorColumn);
    io.value(fr.cursorRow);
    io.value(fr.cursorVisible);
    io.value(fr.cursorStart);
    io.value(fr.cursorEnd);
    io.value(fr.lineGraphics);
}

// What follows the frames, in file order.
template <typename Io, typename R> void endFields(Io& io, R& r) {
    frameFields(io, r.finalFrame);
    io.text(r.redirectedStdout);
    io.value(r.timerVectorAsFound);
    io.value(r.driverRoutineAsFound);
    io.value(r.driverMaskAtExit);
    io.value(r.driverHasRoutineAtExit);
    io.value(r.bellCount);
    io.value(r.endTimeNs);
}

} // namespace

bool writeRunReport(const std::string& path, const RunReport& r) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    Writer w(f);
    w.bytes(magic, sizeof magic);
    w.value(r.scriptExhausted);
    w.value<std::uint64_t>(r.frames.size());
    for (const Frame& fr : r.frames) {
        frameFields(w, fr);
    }
    endFields(w, r);
    const bool ok = w.ok();
    // fclose comes first so the file is closed even after a failed write; it also flushes, so its
    // result counts.
    return std::fclose(f) == 0 && ok;
}

// On false, r may already be partly overwritten.
bool readRunReport(const std::string& path, RunReport& r) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    Reader rd(f);
    char m[sizeof magic] = {};
    rd.bytes(m, sizeof m);
    bool ok = rd.ok() && std::memcmp(m, magic, sizeof magic) == 0;
    if (ok) {
        rd.value(r.scriptExhausted);
        std::uint64_t n = 0;
        // If this read fails, n stays 0, no frames are read and rd.ok() reports the failure below.
        rd.value(n);
        if (n > 1'000'000) {
            ok = false;
        } else {
            r.frames.resize(n);
            for (Frame& fr : r.frames) {
                frameFields(rd, fr);
            }
            endFields(rd, r);
            ok = rd.ok();
        }
    }
    std::fclose(f);
    return ok;
}
