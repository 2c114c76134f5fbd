// The terminfo reader on entries compiled by the system's own tic, and on
// the entries the system ships.
#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

TEST(Terminfo, ColoursAndTheDirectColourFlags) {
    if (std::system("command -v tic >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tic (ncurses-bin) is not installed";
    char folder[] = "/tmp/zorvapp-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string source = std::string(folder) + "/entries";
    std::FILE* f = std::fopen(source.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Legacy 16-bit numbers, then 32-bit ones (a number above 32767), and
    // the extended flags among other extended capabilities.
    std::fputs("zt-8|eight,\n\tcolors#8, cup=\\E[%i%p1%d;%p2%dH,\n"
               "zt-rgb|rgb,\n\tRGB, colors#0x1000000, setrgbf=\\E[38;2;%p1%dm, cup=\\E[H,\n"
               "zt-tc|tc,\n\tAX, Tc, XT, Ss=\\E[%p1%d q, colors#256, cup=\\E[H,\n"
               "zt-off|off,\n\tTc@, colors#256, cup=\\E[H,\n",
               f);
    std::fclose(f);
    const std::string compile = "tic -x -o " + std::string(folder) + " " + source + " 2>/dev/null";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    setenv("TERMINFO", folder, 1);
    struct Case {
        const char* term;
        int colours;
        bool direct;
    };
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
    unsetenv("TERMINFO");
    std::system(("rm -rf " + std::string(folder)).c_str());
}

TEST(Terminfo, ShippedEntries) {
    const terminfo::Colours xterm = terminfo::colours("xterm-256color");
    if (xterm.colours < 0)
        GTEST_SKIP() << "no terminfo entry for xterm-256color";
    EXPECT_EQ(xterm.colours, 256);
    EXPECT_FALSE(xterm.direct);
    EXPECT_EQ(terminfo::colours("../etc/passwd").colours, -1);
}

} // namespace
