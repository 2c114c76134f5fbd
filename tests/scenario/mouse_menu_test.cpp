// The mouse menu in whole runs with a driver loaded: which releases choose
// an item, what Enter and a click leave behind, and the hooks given back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/whole_run.h"

namespace {

constexpr int menuColumn = 54;
constexpr int menuFirstRow = 8;
constexpr int formTitleRow = 9;
constexpr std::uint8_t itemColour = 0x0B;

// The title and menu are up and faded in by then.
const std::string menuUp = "wait 2000\n";
// Quit from the keyboard: page down, Enter.
const std::string quitByKeys = "wait 200\next 81\nenter\n";
// Ends a run that is left in a form with Ctrl+Break, through the normal
// exit, instead of idling until the script counts as run dry.
const std::string stopInForm = "wait 300\nbreak\n";

const char* const items[4] = {
    "(artist             )",
    "(coder              )",
    "(courier            )",
    "(quit               )",
};
const char* const formTitles[3] = {"(artist application)", "(coder application)",
                                   "(courier application)"};
const char* const closingLine = "zorv application generator version 2.";

// What the run ended on: 0..2 the role's form, 3 the closing screen, -1
// neither.
int endedOn(const WholeRun& run) {
    const Frame& last = run.frames.back();
    for (int role = 0; role < 3; ++role) {
        if (WholeRun::row(last, formTitleRow).rfind(formTitles[role], 0) == 0) {
            return role;
        }
    }
    return WholeRun::row(last, 7).substr(42, 37) == closingLine ? 3 : -1;
}

bool showsMenu(const Frame& f) {
    for (int item = 0; item < 4; ++item) {
        if (WholeRun::row(f, menuFirstRow + item).substr(menuColumn - 1, 21) != items[item]) {
            return false;
        }
    }
    return true;
}

const Frame* lastMenuFrame(const WholeRun& run) {
    const Frame* last = nullptr;
    for (const Frame& f : run.frames) {
        if (showsMenu(f)) {
            last = &f;
        }
    }
    return last;
}

std::string click(int column, int row, const char* button = "left") {
    return "cell " + std::to_string(column) + " " + std::to_string(row) + "\npress " + button +
           "\nwait 50\nrelease " + button + "\n";
}

RunOptions withMouse(const std::string& script) {
    RunOptions options;
    options.script = script;
    options.mouse = "ps2";
    return options;
}

TEST(MouseMenuRun, LeftReleaseOverAnItemsColumns54To72ChoosesIt) {
    for (int item = 0; item < 4; ++item) {
        for (int column : {54, 72}) {
            SCOPED_TRACE(std::string(items[item]) + " column " + std::to_string(column));
            const WholeRun run = runWholeProgram(
                withMouse(menuUp + click(column, 8 + item) + (item < 3 ? stopInForm : "")));
            EXPECT_EQ(endedOn(run), item);
        }
    }
}

// None of these chooses anything: the keys that follow reach the menu and
// quit.
TEST(MouseMenuRun, ReleasesOffTheItemsOrOfOtherButtonsChooseNothing) {
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"column 73", click(73, 8)},
        {"column 74", click(74, 10)},
        {"column 53", click(53, 9)},
        {"row above", click(60, 7)},
        {"row below", click(60, 12)},
        {"press inside, release outside",
         "cell 60 10\npress left\nwait 50\ncell 40 10\nwait 50\nrelease left\n"},
        {"right button", click(60, 10, "right")},
        {"middle button", click(60, 9, "middle")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WholeRun run = runWholeProgram(withMouse(menuUp + c.script + quitByKeys));
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(endedOn(run), 3);
        EXPECT_TRUE(run.files.empty());
    }
}

TEST(MouseMenuRun, PressOutsideAndReleaseInsideChooses) {
    const WholeRun run = runWholeProgram(
        withMouse(menuUp + "cell 40 5\npress left\nwait 50\ncell 60 10\nwait 50\nrelease left\n" +
                  stopInForm));
    EXPECT_EQ(endedOn(run), 2);
}

// The cell the mouse rests on while the closing screen rises: blank in 0x0F
// there, 0x70 under the driver's inverse text cursor.
constexpr int restColumn = 1;
constexpr int restRow = 22;
const std::string toRest = "cell 1 22\n";

// The frame before the last one, which the exit presents once the driver
// reset has taken the cursor away.
const Frame& beforeExit(const WholeRun& run) {
    return run.frames[run.frames.size() - 2];
}

// Enter returns with the mouse still enabled and shown: the driver's
// inverse cursor stays on the screen to the end of the run.
TEST(MouseMenuRun, EnterLeavesTheCursorShownToTheEnd) {
    RunOptions options = withMouse(menuUp + toRest + quitByKeys);
    options.preinstalledRoutineMask = 0x1E;
    const WholeRun run = runWholeProgram(options);
    ASSERT_EQ(endedOn(run), 3);
    EXPECT_EQ(WholeRun::attribute(beforeExit(run), restColumn, restRow), 0x70);
    EXPECT_EQ(WholeRun::attribute(run.finalFrame, restColumn, restRow), 0x0F);
    EXPECT_TRUE(run.timerVectorAsFound);
    EXPECT_TRUE(run.driverRoutineAsFound);
    EXPECT_TRUE(run.driverHasRoutineAtExit);
    EXPECT_EQ(run.driverMaskAtExit, 0x1E);
}

// A click disables the mouse: no cursor for the rest of the run. At exit
// the driver holds what it held before the program, routine or none.
TEST(MouseMenuRun, ClickHidesTheCursorAndGivesTheHooksBack) {
    for (std::uint8_t resident : {std::uint8_t{0}, std::uint8_t{0x7F}}) {
        SCOPED_TRACE(resident);
        RunOptions options = withMouse(menuUp + click(60, 11) + toRest);
        options.preinstalledRoutineMask = resident;
        const WholeRun run = runWholeProgram(options);
        ASSERT_EQ(endedOn(run), 3);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(WholeRun::attribute(beforeExit(run), restColumn, restRow), 0x0F);
        EXPECT_TRUE(run.timerVectorAsFound);
        EXPECT_TRUE(run.driverRoutineAsFound);
        EXPECT_EQ(run.driverHasRoutineAtExit, resident != 0);
        EXPECT_EQ(run.driverMaskAtExit, resident);
    }
}

// The key is taken in the pass that polls the release: it redraws the
// highlighted item in 0x0B and moves the highlight, then the click decides.
// No item is highlighted on the screen the menu leaves, and the scroll-away
// opens its rows in the attribute the key left current.
TEST(MouseMenuRun, KeyAndClickInOnePassBothAct) {
    const WholeRun run = runWholeProgram(
        withMouse(menuUp + "cell 60 11\npress left\nwait 50\nrelease left\nwait 1\next 80\n"));
    ASSERT_EQ(endedOn(run), 3);
    const Frame* menu = lastMenuFrame(run);
    ASSERT_NE(menu, nullptr);
    for (int item = 0; item < 4; ++item) {
        SCOPED_TRACE(item);
        EXPECT_EQ(WholeRun::attribute(*menu, menuColumn, menuFirstRow + item), itemColour);
    }
}

} // namespace
