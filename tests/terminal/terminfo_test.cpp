// The terminfo lookup on entries compiled by the system's own tic, found the
// ways the library searches, and on the entries the system ships.
#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Entries compiled into <folder>/terminfo by tic; the search variables
// cleared for each test and given back after it.
class Terminfo : public testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v tic >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tic (ncurses-bin) is not installed";
        // The text is copied before unsetenv, since getenv's pointer need not outlive it. With all
        // three cleared, a test reaches the compiled entries only through the variable it sets
        // itself.
        for (Saved& s : saved_) {
            const char* v = std::getenv(s.name);
            s.had = v != nullptr;
            s.value = v ? v : "";
            unsetenv(s.name);
        }
        // mkdtemp writes the real name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char folder[] = "/tmp/zorvapp-terminfo-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        const std::string source = folder_ + "/entries";
        std::FILE* f = std::fopen(source.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Legacy 16-bit numbers, then 32-bit ones (a number above 32767),
        // the extended flags among other extended capabilities, an entry
        // without cursor addressing, and a hardcopy terminal.
        std::fputs("zt-8|eight,\n\tcolors#8, cup=\\E[%i%p1%d;%p2%dH,\n"
                   "zt-rgb|rgb,\n\tRGB, colors#0x1000000, setrgbf=\\E[38;2;%p1%dm, cup=\\E[H,\n"
                   "zt-tc|tc,\n\tAX, Tc, XT, Ss=\\E[%p1%d q, colors#256, cup=\\E[H,\n"
                   "zt-off|off,\n\tTc@, colors#256, cup=\\E[H,\n"
                   "zt-nocup|no cursor addressing,\n\tcolors#8, cr=\\r, cud1=\\n,\n"
                   "zt-paper|hardcopy,\n\thc, cols#132, cr=\\r,\n",
                   f);
        // Closing flushes the buffered text, which tic could otherwise find empty or cut short.
        std::fclose(f);
        // -x makes tic keep capabilities outside the standard set, such as RGB and Tc; without it
        // the direct colour flags would not reach the entries.
        const std::string compile = "tic -x -o " + entries() + " " + source + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(("mkdir -p " + entries()).c_str()), 0);
        ASSERT_EQ(std::system(compile.c_str()), 0);
    }

    void TearDown() override {
        for (const Saved& s : saved_) {
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
        // An empty folder_ means that no directory was made, so there is nothing to remove.
        if (!folder_.empty())
            std::system(("rm -rf " + folder_).c_str());
    }

    std::string entries() const { return folder_ + "/terminfo"; }

    std::string folder_;

  private:
    struct Saved {
        const char* name;
        // Tells an unset variable from one set to an empty string; TearDown gives the two back
        // differently.
        bool had = false;
        std::string value;
    };
    Saved saved_[3] = {{"TERMINFO", false, {}}, {"TERMINFO_DIRS", false, {}}, {"HOME", false, {}}};
};

TEST_F(Terminfo, ColoursAndTheDirectColourFlags) {
    setenv("TERMINFO", entries().c_str(), 1);
    struct Case {
        const char* term;
        int colours;
        bool direct;
    };
    // 0x1000000 is 16777216, past the 32767 that 16-bit numbers hold, so zt-rgb exercises the
    // 32-bit format. zt-tc is direct through Tc while its count stays 256, zt-off cancels Tc with
    // @, and zt-none has no entry, hence -1.
    const Case cases[] = {
        {"zt-8", 8, false},     {"zt-rgb", 0x1000000, true}, {"zt-tc", 256, true},
        {"zt-off", 256, false}, {"zt-none", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const terminfo::Colours got = terminfo::colours(c.term);
        EXPECT_EQ(got.colours, c.colours);
        EXPECT_EQ(got.direct, c.direct);
    }
}

TEST_F(Terminfo, CursorAddressing) {
    setenv("TERMINFO", entries().c_str(), 1);
    struct Case {
        const char* term;
        terminfo::Answer answer;
    };
    // For the compiled entries, "no" means found but without cursor addressing, while "unknown" is
    // for a name that leads to no entry. ../zt-8 and .zt-8 must stay unknown although zt-8 itself
    // exists.
    const Case cases[] = {
        {"zt-8", terminfo::Answer::yes},        {"zt-nocup", terminfo::Answer::no},
        {"zt-paper", terminfo::Answer::no},     {"dumb", terminfo::Answer::no},
        {"zt-none", terminfo::Answer::unknown}, {"", terminfo::Answer::unknown},
        {nullptr, terminfo::Answer::unknown},   {"../zt-8", terminfo::Answer::unknown},
        {".zt-8", terminfo::Answer::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "(unset)");
        EXPECT_EQ(terminfo::canAddressCursor(c.term), c.answer);
    }
}

// The entry is found through each of the places the library searches.
TEST_F(Terminfo, FoundWhereverTheSearchLooks) {
    const std::string home = folder_ + "/home";
    ASSERT_EQ(
        std::system(
            ("mkdir -p " + home + " && ln -s " + entries() + " " + home + "/.terminfo").c_str()),
        0);
    struct Way {
        const char* variable;
        std::string value;
    };
    // The first folder of TERMINFO_DIRS does not exist, so the search has to go on to the second.
    // HOME works through the .terminfo link made above.
    const Way ways[] = {
        {"TERMINFO", entries()},
        {"TERMINFO_DIRS", "/nonexistent:" + entries()},
        {"HOME", home},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.variable);
        setenv(w.variable, w.value.c_str(), 1);
        EXPECT_EQ(terminfo::colours("zt-tc").colours, 256);
        EXPECT_EQ(terminfo::canAddressCursor("zt-nocup"), terminfo::Answer::no);
        unsetenv(w.variable);
        // The -1 shows that the hit came through this variable alone and that no earlier answer
        // was kept.
        EXPECT_EQ(terminfo::colours("zt-tc").colours, -1);
    }
}

// Runs without the fixture, so it needs no tic and searches with the environment as it stands.
TEST(TerminfoShipped, Entries) {
    const terminfo::Colours xterm = terminfo::colours("xterm-256color");
    if (xterm.colours < 0)
        GTEST_SKIP() << "no terminfo entry for xterm-256color";
    EXPECT_EQ(xterm.colours, 256);
    EXPECT_FALSE(xterm.direct);
    EXPECT_EQ(terminfo::canAddressCursor("xterm-256color"), terminfo::Answer::yes);
    EXPECT_EQ(terminfo::colours("../etc/passwd").colours, -1);
}

} // namespace
