// What the real-terminal tests look for on the screen of a zorvapp run, and
// the check that the terminal was given back as it was found.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include <unistd.h>
#include <vterm.h>

#include "tests/terminal/menu_screen.h"
#include "tests/terminal/pty_session.h"

constexpr int startTimeoutMs = 20000; // both fades, under sanitizers on a busy machine
constexpr int exitTimeoutMs = 20000;

inline const std::string program = ZORVAPP_PATH;

inline PtySession::Options withMouse(const char* mouse) {
    PtySession::Options o;
    o.environment = {
        {"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"ZORVAPP_MOUSE", mouse}};
    return o;
}

inline bool rowHas(VtScreen& vt, int row, const std::string& text) {
    return vt.rowText(row).find(text) != std::string::npos;
}

inline bool closingShown(VtScreen& vt) {
    return rowHas(vt, 7, "zorv application generator version 2.") &&
           rowHas(vt, 9, "least  three  samples of  your  work.");
}

// The terminal after the program: modes, mouse reporting, bracketed paste,
// cursor and its style, pen and autowrap as before it started, read from
// the bytes.
inline void expectTerminalGivenBack(PtySession& s) {
    EXPECT_TRUE(sameTerminalModes(s.modesNow(), s.modesBefore()));
    VtScreen& vt = s.screen();
    EXPECT_EQ(vt.mouseMode(), VTERM_PROP_MOUSE_NONE);
    EXPECT_TRUE(vt.cursorVisible());
    EXPECT_EQ(vt.cursorShape(), s.cursorShapeBefore());
    EXPECT_EQ(vt.cursorBlink(), s.cursorBlinkBefore());
    const VtScreen::Cell pen = vt.penProbe();
    EXPECT_TRUE(pen.defaultForeground);
    EXPECT_TRUE(pen.defaultBackground);
    EXPECT_FALSE(pen.blink);
    // The terminal's own colours, as they were (the program may have set
    // them from the VGA's palette meanwhile).
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(vt.paletteEntry(n), VtScreen::themeEntries()[n]) << "palette entry " << n;
    EXPECT_EQ(vt.defaultForeground(), VtScreen::themeForeground);
    EXPECT_EQ(vt.defaultBackground(), VtScreen::themeBackground);
    // Bracketed paste and each mouse mode (which libvterm does not tell
    // apart) are off when the last switch of it in the bytes is.
    const std::string& out = s.output();
    for (const char* mode : {"2004", "1000", "1002", "1003", "1006"}) {
        const std::string set = std::string("\x1b[?") + mode;
        const std::size_t on = out.rfind(set + "h");
        const std::size_t off = out.rfind(set + "l");
        EXPECT_TRUE(on == std::string::npos || (off != std::string::npos && off > on))
            << "mode " << mode << " left on";
    }
    // Autowrap is back: text written at the last column wraps.
    vt.feed("\x1b[5;" + std::to_string(vt.columns()) + "Hab");
    EXPECT_EQ(vt.cell(1, 6).ch, U'b');
}

// The whole of a file's bytes; empty when it cannot be read.
inline std::string fileText(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// A directory of its own for a run of the program (its application file
// lands there), made the current directory while a test runs in it.
class ScratchDirectory {
  public:
    explicit ScratchDirectory(const char* prefix) {
        path_ = std::string("/tmp/") + prefix + "-XXXXXX";
        made_ = mkdtemp(path_.data()) != nullptr &&
                getcwd(previous_, sizeof previous_) != nullptr && chdir(path_.c_str()) == 0;
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() { leave(); }

    // Whether it was made and entered.
    bool made() const { return made_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Removes `files` and the directory, and goes back where the test was;
    // false when the way back failed.
    bool leave(std::initializer_list<const char*> files = {}) {
        if (!made_)
            return true;
        made_ = false;
        for (const char* name : files)
            std::remove(file(name).c_str());
        rmdir(path_.c_str());
        return chdir(previous_) == 0;
    }

  private:
    std::string path_;
    char previous_[4096] = {};
    bool made_ = false;
};
