// The whole program on the headless machine, from the mouse report to the
// closing screen, judged by the frames it presented and what it left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/dac.h"
#include "tests/support/whole_run.h"

namespace {

constexpr int menuColumn = 54;
constexpr int menuFirstRow = 8;
constexpr std::uint8_t highlight = 0x5B;
constexpr std::uint8_t greyLevel = 47;
constexpr int shellRow = 19;

const char* const items[4] = {
    "(artist             )",
    "(coder              )",
    "(courier            )",
    "(quit               )",
};

// Rows 7 to 9 of the closing screen's text block, from column 43.
const char* const closingText[3] = {
    "zorv application generator version 2.",
    "now just .zip this  thing up  with at",
    "least  three  samples of  your  work.",
};

std::string rowText(const Frame& f, int row) {
    return WholeRun::row(f, row);
}

bool rowBlankIn(const Frame& f, int row, std::uint8_t attr) {
    for (int c = 1; c <= 80; ++c) {
        if (f.cells[((row - 1) * 80 + c - 1) * 2] != ' ' ||
            WholeRun::attribute(f, c, row) != attr) {
            return false;
        }
    }
    return true;
}

bool rowsEqual(const Frame& a, int rowA, const Frame& b, int rowB) {
    return std::equal(a.cells.begin() + (rowA - 1) * 160, a.cells.begin() + rowA * 160,
                      b.cells.begin() + (rowB - 1) * 160);
}

// The frame shows the four menu items where the flow draws them.
bool showsMenu(const Frame& f) {
    for (int item = 0; item < 4; ++item) {
        if (rowText(f, menuFirstRow + item).substr(menuColumn - 1, 21) != items[item]) {
            return false;
        }
    }
    return true;
}

int highlightedItem(const Frame& f) {
    for (int item = 0; item < 4; ++item) {
        if (WholeRun::attribute(f, menuColumn, menuFirstRow + item) == highlight) {
            return item;
        }
    }
    return -1;
}

std::size_t lastMenuFrame(const WholeRun& run) {
    std::size_t last = run.frames.size();
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        if (showsMenu(run.frames[i])) {
            last = i;
        }
    }
    return last;
}

RunOptions quitRun(const std::string& script, const std::string& mouse = "none") {
    RunOptions options;
    options.script = script;
    options.mouse = mouse;
    return options;
}

void expectClosingScreen(const Frame& f) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(7 + i);
        EXPECT_EQ(rowText(f, 7 + i).substr(42, 37), closingText[i]);
        EXPECT_EQ(WholeRun::attribute(f, 43, 7 + i), 0x07);
    }
    for (int row = shellRow; row <= 25; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(rowBlankIn(f, row, 0x0F));
    }
}

// Quit taken with Enter: no form and no file; the screen slides down one row
// a pass behind magenta rows, the closing screen rises from the bottom row,
// and the shell is left at row 19 with a normal cursor.
TEST(Flow, QuitScrollsAwayBehindMagentaRowsIntoTheClosingScreen) {
    const WholeRun run = runWholeProgram(quitRun("ext 81\nenter\n"));
    ASSERT_FALSE(run.scriptExhausted);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.files.empty());
    expectClosingScreen(run.finalFrame);
    EXPECT_TRUE(run.finalFrame.cursorVisible);
    EXPECT_EQ(run.finalFrame.cursorColumn, 1);
    EXPECT_EQ(run.finalFrame.cursorRow, shellRow);

    const std::size_t menuEnd = lastMenuFrame(run);
    ASSERT_LT(menuEnd, run.frames.size());
    const Frame& saved = run.frames[menuEnd];
    EXPECT_EQ(highlightedItem(saved), 3);

    // Every frame after the menu is a scroll-away pass, then a scroll-in pass.
    // A pass that shows the saved screen moved down by r - 1 rows is pass r.
    std::vector<int> away;
    std::vector<std::uint64_t> awayAt;
    std::size_t i = menuEnd + 1;
    for (; i < run.frames.size(); ++i) {
        const Frame& f = run.frames[i];
        int pass = 0;
        for (int r = 2; r <= 25 && pass == 0; ++r) {
            bool match = true;
            for (int row = 1; row < r && match; ++row) {
                match = rowBlankIn(f, row, highlight);
            }
            for (int row = r; row <= 25 && match; ++row) {
                match = rowsEqual(f, row, saved, row - r + 1);
            }
            if (match) {
                pass = r;
            }
        }
        if (pass == 0) {
            break;
        }
        away.push_back(pass);
        awayAt.push_back(f.timeNs);
    }
    // The first pass redraws the screen in place, so the first change seen
    // is the second pass's one-row move; from there one row a pass, 10 ms apart.
    std::vector<int> expectedAway;
    for (int r = 2; r <= 25; ++r) {
        expectedAway.push_back(r);
    }
    EXPECT_EQ(away, expectedAway);
    ASSERT_FALSE(awayAt.empty());
    // The flash ends on the resting highlight, which stands 30 ms before
    // Enter is read; the first pass then takes its 10 ms without changing a
    // cell, so the menu stays in view 40 ms in all.
    std::size_t rest = menuEnd;
    while (rest > 0 && WholeRun::attribute(run.frames[rest - 1], menuColumn, 11) == highlight) {
        --rest;
    }
    ASSERT_GT(rest, 0u);
    EXPECT_EQ(WholeRun::attribute(run.frames[rest - 1], menuColumn, 11), 0x57);
    EXPECT_NEAR(static_cast<double>(awayAt[0] - run.frames[rest].timeNs), 40e6, 1e5);
    for (std::size_t k = rest; k <= menuEnd; ++k) {
        EXPECT_TRUE(run.frames[k].cells == saved.cells) << "frame " << k;
    }
    for (std::size_t k = 1; k < awayAt.size(); ++k) {
        EXPECT_NEAR(static_cast<double>(awayAt[k] - awayAt[k - 1]), 10e6, 1e5);
    }

    // The closing screen: pass k shows its first k rows in the bottom k rows
    // over a light grey on black screen.
    std::vector<int> in;
    std::vector<std::uint64_t> inAt;
    for (; i < run.frames.size(); ++i) {
        const Frame& f = run.frames[i];
        int shown = 0;
        for (int k = 1; k <= 25 && shown == 0; ++k) {
            bool match = true;
            for (int row = 1; row <= 25 - k && match; ++row) {
                match = rowBlankIn(f, row, 0x07);
            }
            for (int row = 26 - k; row <= 25 && match; ++row) {
                match = rowsEqual(f, row, run.finalFrame, row - 25 + k);
            }
            if (match) {
                shown = k;
            }
        }
        if (shown == 0) {
            ADD_FAILURE() << "frame " << i << " is neither a scroll-away nor a scroll-in pass";
            break;
        }
        in.push_back(shown);
        inAt.push_back(f.timeNs);
    }
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in.front(), 1);
    EXPECT_EQ(in.back(), 25);
    EXPECT_TRUE(std::is_sorted(in.begin(), in.end()));
    EXPECT_EQ(std::adjacent_find(in.begin(), in.end()), in.end());
    // 25 passes, 10 ms between them and none after the last: the run ends
    // as the closing screen is complete.
    EXPECT_NEAR(static_cast<double>(inAt.back() - inAt.front()), 240e6, 1e5);
    EXPECT_LT(run.endTimeNs - inAt.back(), 1'000'000u);
}

// Key sequences through the keyboard menu, each ending on quit so the run
// ends at the closing screen; the wrap both ways and the capitals included.
TEST(Flow, MenuKeysReachQuitByEveryRoute) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"up wraps from artist", "ext 72\nenter\n"},
        {"down three times", "ext 80\next 80\next 80\nenter\n"},
        {"down wraps from quit, up wraps back", "ext 81\next 80\next 72\nenter\n"},
        {"page down", "ext 81\nenter\n"},
        {"page up then up", "ext 80\next 73\next 72\nenter\n"},
        {"capitals", "text PPPQIH\nenter\n"},
        {"ignored keys between", "ext 71\ntext hpq/\next 79\next 72\ntext 1\nenter\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WholeRun run = runWholeProgram(quitRun(c.script));
        ASSERT_FALSE(run.scriptExhausted);
        EXPECT_TRUE(run.files.empty());
        const std::size_t menuEnd = lastMenuFrame(run);
        ASSERT_LT(menuEnd, run.frames.size());
        EXPECT_EQ(highlightedItem(run.frames[menuEnd]), 3);
        expectClosingScreen(run.finalFrame);
    }
}

// The highlight that each key sequence leaves, read from the last picture of
// the menu; the run goes on through that role's form, every field answered
// with "ab".
TEST(Flow, MenuKeysLeaveTheHighlightOnTheChoice) {
    struct Case {
        const char* name;
        const char* script;
        int item;
    };
    const Case cases[] = {
        {"enter at once", "enter\n", 0},
        {"down", "ext 80\nenter\n", 1},
        {"up twice", "ext 72\next 72\nenter\n", 2},
        {"page down, page up", "ext 81\next 73\nenter\n", 0},
        {"capital P twice", "text PP\nenter\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = c.script;
        for (int field = 0; field < 16; ++field) {
            script += "text ab\nenter\n";
        }
        const WholeRun run = runWholeProgram(quitRun(script));
        ASSERT_FALSE(run.scriptExhausted);
        const std::size_t menuEnd = lastMenuFrame(run);
        ASSERT_LT(menuEnd, run.frames.size());
        EXPECT_EQ(highlightedItem(run.frames[menuEnd]), c.item);
        EXPECT_EQ(run.files.count("ab-ZORV.APP"), 1u);
        expectClosingScreen(run.finalFrame);
    }
}

// The fade to grey and back: every component moves monotonically toward
// grey, a few levels a frame at most, and then back to the colours found at
// start, where the run ends.
TEST(Flow, FadesMoveTheDacGraduallyAndEndAsFound) {
    const WholeRun run = runWholeProgram(quitRun("ext 81\nenter\n"));
    const auto& found = biosDefaultDac;
    EXPECT_TRUE(std::equal(found.begin(), found.end(), run.finalFrame.dac.begin()));

    std::size_t grey = run.frames.size();
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        const auto& dac = run.frames[i].dac;
        if (std::all_of(dac.begin(), dac.end(), [](std::uint8_t v) { return v == greyLevel; })) {
            grey = i;
            break;
        }
    }
    ASSERT_LT(grey, run.frames.size());

    // A display interval is about 16.3 steps of 1,025 port writes, and the
    // DAC level moves every fourth step: five levels a frame at most.
    constexpr int mostLevelsPerFrame = 5;
    auto checkLeg = [&](std::size_t first, std::size_t last, const auto& start, const auto& end) {
        std::vector<std::uint8_t> previous(start.begin(), start.end());
        int framesThatMoved = 0;
        for (std::size_t i = first; i <= last; ++i) {
            const auto& dac = run.frames[i].dac;
            bool moved = false;
            for (int c = 0; c < 768; ++c) {
                const int step = dac[c] - previous[c];
                const int towards = end[c] - previous[c];
                ASSERT_LE(std::abs(step), mostLevelsPerFrame)
                    << "frame " << i << " component " << c;
                // Never away from the target, never past it.
                ASSERT_TRUE(step == 0 || (step > 0) == (towards > 0)) << "frame " << i;
                ASSERT_LE(std::abs(step), std::abs(towards)) << "frame " << i;
                moved = moved || step != 0;
                previous[c] = dac[c];
            }
            framesThatMoved += moved;
        }
        // Seen as a fade: the levels pass through many frames, not one jump.
        EXPECT_GE(framesThatMoved, 8);
    };
    std::vector<std::uint8_t> greyDac(768, greyLevel);
    SCOPED_TRACE("to grey");
    checkLeg(0, grey, found, greyDac);

    std::size_t back = run.frames.size();
    for (std::size_t i = grey; i < run.frames.size(); ++i) {
        if (std::equal(found.begin(), found.end(), run.frames[i].dac.begin())) {
            back = i;
            break;
        }
    }
    ASSERT_LT(back, run.frames.size());
    SCOPED_TRACE("back to the found colours");
    checkLeg(grey + 1, back, greyDac, found);
    // The title and menu are drawn under the grey: they are already in place
    // when the colours start to come back.
    EXPECT_TRUE(showsMenu(run.frames[grey + 1]));
    // From then on the DAC stays as found.
    for (std::size_t i = back; i < run.frames.size(); ++i) {
        EXPECT_TRUE(std::equal(found.begin(), found.end(), run.frames[i].dac.begin()));
    }
}

// The cursor goes off before the first fade and comes back, in its normal
// shape, only with the empty screen under the closing screen.
TEST(Flow, CursorHiddenFromTheFadeToTheClosingScreen) {
    const WholeRun run = runWholeProgram(quitRun("ext 81\nenter\n"));
    ASSERT_FALSE(run.frames.empty());
    std::vector<bool> visible;
    for (const Frame& f : run.frames) {
        if (visible.empty() || visible.back() != f.cursorVisible) {
            visible.push_back(f.cursorVisible);
        }
    }
    // Visible at most at the very start (the shell's screen), hidden, then
    // visible to the end.
    if (visible.front()) {
        visible.erase(visible.begin());
    }
    EXPECT_EQ(visible, (std::vector<bool>{false, true}));
    const auto& found = biosDefaultDac;
    bool hiddenSeen = false;
    bool shownAgain = false;
    for (const Frame& f : run.frames) {
        const bool fading = !std::equal(found.begin(), found.end(), f.dac.begin());
        if (fading || showsMenu(f)) {
            EXPECT_FALSE(f.cursorVisible);
        }
        hiddenSeen = hiddenSeen || !f.cursorVisible;
        // The first frame with the cursor back is a pass of the scroll-in:
        // nothing above the closing screen's rows but the cleared screen.
        if (hiddenSeen && f.cursorVisible && !shownAgain) {
            shownAgain = true;
            EXPECT_TRUE(rowBlankIn(f, 1, 0x07));
            EXPECT_FALSE(rowBlankIn(f, 25, 0x07));
        }
    }
    EXPECT_TRUE(shownAgain);
}

// The report of the mouse found, on the row under the shell's cursor, and
// which menu follows it.
TEST(Flow, MouseReportNamesTheDriverType) {
    struct Case {
        const char* mouse;
        const char* line; // "" for no line
    };
    const Case cases[] = {
        {"none", "No mouse found!"},
        {"bus", "Bus mouse found    "},
        {"serial", "Serial mouse found "},
        {"inport", "InPort mouse found "},
        {"ps2", "PS/2 mouse found   "},
        {"hp", "HP mouse found     "},
        {"7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mouse);
        const WholeRun run = runWholeProgram(quitRun("ext 81\nenter\n", c.mouse));
        ASSERT_FALSE(run.frames.empty());
        // The fade to grey starts on the shell's screen with the report.
        const auto& found = biosDefaultDac;
        auto fading = std::find_if(run.frames.begin(), run.frames.end(), [&](const Frame& f) {
            return !std::equal(found.begin(), found.end(), f.dac.begin());
        });
        ASSERT_NE(fading, run.frames.end());
        const Frame& first = *fading;
        const std::string expected =
            std::string(c.line) + std::string(80 - std::strlen(c.line), ' ');
        EXPECT_EQ(rowText(first, 2), expected);
        EXPECT_EQ(rowText(first, 3), std::string(80, ' '));
        expectClosingScreen(run.finalFrame);
        // The keyboard menu alone flashes its items; the mouse menu does not.
        bool flashed = false;
        for (const Frame& f : run.frames) {
            flashed = flashed ||
                      (showsMenu(f) && WholeRun::attribute(f, menuColumn, menuFirstRow) == 0x58);
        }
        EXPECT_EQ(flashed, std::string(c.mouse) == "none");
    }
}

// A mouse of a type without a name still gets the mouse menu: a click on
// the quit row ends the run.
TEST(Flow, UnnamedMouseTypeStillRunsTheMouseMenu) {
    const WholeRun run =
        runWholeProgram(quitRun("wait 2000\ncell 60 11\npress left\nrelease left\n", "7"));
    ASSERT_FALSE(run.scriptExhausted);
    EXPECT_TRUE(run.files.empty());
    expectClosingScreen(run.finalFrame);
}

// With standard output redirected the report goes there, not to the screen.
TEST(Flow, RedirectedMouseReportStaysOffTheScreen) {
    RunOptions options = quitRun("ext 81\nenter\n", "bus");
    options.stdoutRedirected = true;
    const WholeRun run = runWholeProgram(options);
    // Whether the line feed goes out as CR LF is the stream's business.
    std::string report = run.redirectedStdout;
    report.erase(std::remove(report.begin(), report.end(), '\r'), report.end());
    EXPECT_EQ(report, "\nBus mouse found    ");
    const auto& found = biosDefaultDac;
    auto fading = std::find_if(run.frames.begin(), run.frames.end(), [&](const Frame& f) {
        return !std::equal(found.begin(), found.end(), f.dac.begin());
    });
    ASSERT_NE(fading, run.frames.end());
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(rowText(*fading, row), std::string(80, ' '));
    }
}

} // namespace
