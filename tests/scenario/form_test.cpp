// The whole program through a role form: the menu chooses the role, the form
// is typed in, and the application file is judged by its bytes, the screen by
// the frames.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "tests/support/whole_run.h"

namespace {

constexpr std::uint8_t lightCyan = 0x0B;
constexpr std::uint8_t brightWhite = 0x0F;
constexpr std::uint8_t lightGrey = 0x07;

const std::string trailer = "---> code plimb zorv productions <---\r\n";

// A script typed a key at a time, 20 ms apart, so that the editors' spinners
// turn between keys and the keyboard buffer never overflows. It starts once
// the title has faded in.
class Script {
  public:
    Script() { text_ = "wait 3000\n"; }

    Script& keys(std::string_view bytes) {
        for (const char byte : bytes) {
            key(static_cast<std::uint8_t>(byte));
        }
        return *this;
    }
    Script& key(std::uint8_t byte) {
        text_ += "wait 20\nkey " + std::to_string(byte) + "\n";
        return *this;
    }
    Script& ext(std::uint8_t scan) {
        text_ += "wait 20\next " + std::to_string(scan) + "\n";
        return *this;
    }
    Script& answer(std::string_view bytes) { return keys(bytes).key(KeyEnter); }
    Script& line(const std::string& command) {
        text_ += command + "\n";
        return *this;
    }
    // The menu: Down moves the highlight one role on, Enter takes it.
    Script& role(int role) {
        for (int i = 0; i < role; ++i) {
            ext(ScanDown);
        }
        return key(KeyEnter);
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

WholeRun run(const Script& script, bool stdoutRedirected = false,
             std::vector<std::pair<std::string, std::string>> files = {}) {
    RunOptions options;
    options.script = script.text();
    options.mouse = "none";
    options.stdoutRedirected = stdoutRedirected;
    options.files = std::move(files);
    return runWholeProgram(options);
}

std::size_t count(const std::string& bytes, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = bytes.find(what); at != std::string::npos;
         at = bytes.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// Every line feed on disk comes after a carriage return.
void expectCrLfLines(const std::string& bytes, std::size_t lines) {
    EXPECT_EQ(count(bytes, "\n"), lines);
    EXPECT_EQ(count(bytes, "\r\n"), lines);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n');
}

std::string rowOf(const Frame& frame, int row) {
    return WholeRun::row(frame, row);
}

// The one file a finished run left, `name`; "" (and a failure) if the
// script ran out or the run left another file, or more than one.
std::string onlyFile(const WholeRun& r, const std::string& name) {
    if (r.scriptExhausted || r.files.size() != 1 || r.files.count(name) != 1) {
        ADD_FAILURE() << (r.scriptExhausted ? "the script ran out; " : "") << r.files.size()
                      << " files, not just " << name;
        return "";
    }
    return r.files.at(name);
}

bool anyFrameRowStartsWith(const WholeRun& r, int row, const std::string& text) {
    for (const Frame& frame : r.frames) {
        if (rowOf(frame, row).rfind(text, 0) == 0) {
            return true;
        }
    }
    return false;
}

// The courier of the worked example: a handle, q z, ten digits, two
// references and an address, no experience or affiliations, a closing text,
// two free lines and four empty ones.
Script courierExample() {
    Script s;
    s.role(2)
        .answer("plimb")
        .answer("qz")
        .answer("5551234567")
        .answer("the board")
        .answer("the other board")
        .answer("plimb@zorv.example")
        .answer("")
        .answer("")
        .answer("i carry and i code")
        .answer("first free line")
        .answer("second free line");
    for (int k = 0; k < 4; ++k) {
        s.answer("");
    }
    return s;
}

const std::string courierExampleFile = "zorv application: plimb (courier)\r\n"
                                       "phone number: 5551234567\r\n"
                                       "user refs[001]: the board\r\n"
                                       "         [002]: the other board\r\n"
                                       "internet address: plimb@zorv.example\r\n"
                                       "experience: \r\n"
                                       "affilliations: \r\n"
                                       "closing: i carry and i code\r\n"
                                       "first free line\r\n"
                                       "second free line\r\n"
                                       "\r\n\r\n\r\n\r\n" +
                                       trailer;

TEST(FormRun, CourierWorkedExampleGivesItsFifteenLines) {
    const WholeRun r = run(courierExample());
    EXPECT_EQ(r.exitStatus, 0);
    const std::string file = onlyFile(r, "qz-ZORV.APP");
    EXPECT_EQ(file, courierExampleFile);
    expectCrLfLines(file, 15);
}

// Tab's word and space reach the file as typed, and an empty second
// reference leaves the artist's and coder's line 3 ending in " , ".
TEST(FormRun, ArtistAndCoderFilesCarryTheirLabelsAndSuffixes) {
    struct Case {
        int role;
        std::vector<std::string> answers;
        std::string file;
        std::size_t lines;
    };
    const Case cases[] = {
        {0,
         {"\tx", "ab", "0123456789", "ref one", "", "ten years", "a@b.example", "none", "bye", "",
          "", "", "", "", "free six"},
         "zorv application: zorv!x (artist)\r\n"
         "phone number: 0123456789\r\n"
         "user refs[2]: ref one , \r\n"
         "experience: ten years\r\n"
         "internet address: a@b.example\r\n"
         "affilliations: none\r\n"
         "closing: bye\r\n"
         "\r\n\r\n\r\n\r\n\r\n"
         "free six\r\n" +
             trailer,
         14},
        {1,
         {"abcdefghi\t", "cd", "98", "r1", "r2", "", "c@d.example", "c++ and asm", "", "so long",
          "one", "", "", "", "", "six"},
         "zorv application: abcdefghizorv! (coder)\r\n"
         "phone number: 98\r\n"
         "user refs[2]: r1 , r2\r\n"
         "experience: \r\n"
         "internet address: c@d.example\r\n"
         "languages: c++ and asm\r\n"
         "affilliations: \r\n"
         "closing: so long\r\n"
         "one\r\n\r\n\r\n\r\n\r\n"
         "six\r\n" +
             trailer,
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        Script s;
        s.role(c.role);
        for (const std::string& a : c.answers) {
            s.answer(a);
        }
        const WholeRun r = run(s);
        ASSERT_FALSE(r.scriptExhausted);
        const std::string name = c.answers[1].substr(0, 2) + "-ZORV.APP";
        ASSERT_EQ(r.files.count(name), 1u);
        EXPECT_EQ(r.files.at(name), c.file);
        expectCrLfLines(r.files.at(name), c.lines);
    }
}

// Enter alone, or one character (an extended key before it counts for
// nothing): the abbreviation is asked again at its first cell, the dot that
// Enter left in the second cell staying until the new spinner reaches it.
TEST(FormRun, ShortAbbreviationIsAskedAgain) {
    Script s;
    s.role(2).answer("hnd").answer("").answer("q");
    s.line("wait 200");
    s.ext(72).answer("a").answer("zx");
    for (int k = 0; k < 13; ++k) {
        s.answer("");
    }
    const WholeRun r = run(s);
    EXPECT_EQ(onlyFile(r, "zx-ZORV.APP").rfind("zorv application: hnd (courier)\r\n", 0), 0u);

    bool sawRetry = false;
    for (const Frame& frame : r.frames) {
        sawRetry |= rowOf(frame, 12).substr(22, 4) == "(%.)" &&
                    WholeRun::attribute(frame, 24, 12) == lightCyan &&
                    WholeRun::attribute(frame, 25, 12) == brightWhite;
    }
    EXPECT_TRUE(sawRetry);
}

// Arrow and function keys typed to mend an answer store nothing: the
// handle, the file's name and the phone number are what was typed around
// them.
TEST(FormRun, ExtendedKeysInTheFieldsReachNeitherTheFileNorItsName) {
    Script s;
    s.role(2).keys("nigh").ext(ScanLeft).ext(ScanF1 + 1).ext(ScanHome).answer("tfox");
    s.keys("q").ext(ScanLeft).answer("z");
    s.keys("555").ext(ScanUp).answer("1234567");
    for (int k = 0; k < 12; ++k) {
        s.answer("");
    }
    const WholeRun r = run(s);
    EXPECT_EQ(onlyFile(r, "qz-ZORV.APP")
                  .rfind("zorv application: nightfox (courier)\r\nphone number: 5551234567\r\n", 0),
              0u);
}

TEST(FormRun, LineFeedInAnAnswerSplitsItsLine) {
    Script s = courierExample();
    Script split;
    split.role(2).answer("plimb").answer("qz").answer("5551234567").answer("the board");
    split.answer("the other board").answer("plimb@zorv.example").answer("").answer("");
    split.keys("i carry").key(KeyCtrlJ).answer("and i code");
    split.answer("first free line").answer("second free line");
    for (int k = 0; k < 4; ++k) {
        split.answer("");
    }
    const WholeRun r = run(split);
    ASSERT_FALSE(r.scriptExhausted);
    std::string expected = courierExampleFile;
    const std::string closing = "closing: i carry and i code\r\n";
    expected.replace(expected.find(closing), closing.size(), "closing: i carry\r\nand i code\r\n");
    ASSERT_EQ(r.files.count("qz-ZORV.APP"), 1u);
    EXPECT_EQ(r.files.at("qz-ZORV.APP"), expected);
    expectCrLfLines(r.files.at("qz-ZORV.APP"), 16);
}

// An application of the same name is replaced in place: emptied and written
// anew, even when it was longer. A .BAK of the user's, another applicant's
// file and everything else stay as they were, and nothing else is made.
TEST(FormRun, AnEarlierApplicationIsReplacedAndNothingElseIsTouched) {
    const std::vector<std::pair<std::string, std::string>> before = {
        {"qz-ZORV.APP", std::string(5000, 'e')},
        {"qz-ZORV.BAK", "USER BACKUP FILE"},
        {"qy-ZORV.APP", "another applicant"},
    };
    std::map<std::string, std::string> expected(before.begin(), before.end());
    expected["qz-ZORV.APP"] = courierExampleFile;
    const WholeRun complete = run(courierExample(), false, before);
    ASSERT_FALSE(complete.scriptExhausted);
    EXPECT_EQ(complete.exitStatus, 0);
    EXPECT_EQ(complete.files, expected);
}

// A file the user may not write is refused as a failed open is: the note
// says why, the abbreviation is asked again, and the file is unchanged.
// The run's user is an ordinary one (root may write any file).
TEST(FormRun, ReadOnlyApplicationIsRefusedAndLeftUnchanged) {
    Script s;
    s.role(2).answer("hnd").answer("qz");
    s.line("wait 300");
    s.answer("qy");
    RunOptions options;
    options.script = s.text();
    options.mouse = "none";
    options.asOrdinaryUser = true;
    options.prepare = [](const std::string& directory) {
        const std::string name = directory + "/qz-ZORV.APP";
        if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
            std::fputs("the earlier application", f);
            std::fclose(f);
        }
        chmod(name.c_str(), 0444);
    };
    const WholeRun r = runWholeProgram(options);
    EXPECT_TRUE(r.scriptExhausted);
    const std::map<std::string, std::string> unchanged = {
        {"qz-ZORV.APP", "the earlier application"}};
    EXPECT_EQ(r.files, unchanged);
    EXPECT_TRUE(anyFrameRowStartsWith(r, 24, "cannot replace qz-ZORV.APP: Permission denied"));
    EXPECT_TRUE(anyFrameRowStartsWith(r, 25, "Type another abbreviation."));
    // The directory is the user's no more than the file is: the next name
    // cannot be made either, the note says so, and the form goes on with the
    // phone number.
    EXPECT_TRUE(
        anyFrameRowStartsWith(r, 24, "qy-ZORV.APP cannot be written here: Permission denied"));
    EXPECT_TRUE(anyFrameRowStartsWith(r, 25, "Every answer is kept"));
    EXPECT_EQ(r.frames.back().cursorColumn, 14);
    EXPECT_EQ(r.frames.back().cursorRow, 13);
}

// The last rows of the final screen: the worked example's lines as the file
// would have held them, then why they are not on disk.
void expectExampleShownUnderTheClosingScreen(const WholeRun& r, const std::string& reason) {
    std::string shown;
    for (int row = 1; row <= 25; ++row) {
        std::string text = rowOf(r.finalFrame, row);
        text.erase(text.find_last_not_of(' ') + 1);
        shown += text + "\n";
    }
    std::string expected;
    for (std::size_t at = 0; at < courierExampleFile.size();) {
        const std::size_t end = courierExampleFile.find("\r\n", at);
        std::string line = courierExampleFile.substr(at, end - at);
        line.erase(line.find_last_not_of(' ') + 1);
        expected += line + "\n";
        at = end + 2;
    }
    expected += "qz-ZORV.APP is not on disk: " + reason + "; the application is above\n";
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
}

bool closingScreenShown(const WholeRun& r) {
    for (const Frame& frame : r.frames) {
        if (rowOf(frame, 7).find("zorv application generator version 2.") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A disk with no room left: the note says what happened while the form goes
// on, the closing screen still comes, and then the whole application is
// printed under it with the reason it is not on disk; the status is 1.
TEST(FormRun, AFullDiskEndsWithTheApplicationPrintedAndStatusOne) {
    RunOptions options;
    options.script = courierExample().text();
    options.mouse = "none";
    options.fileSystemBytes = 64 * 1024;
    options.prepare = [](const std::string& directory) {
        // Everything the file system has goes to a file of someone else's.
        const std::string filler = directory + "/filler";
        if (std::FILE* f = std::fopen(filler.c_str(), "wb")) {
            const std::string block(4096, 'f');
            while (std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
                   std::fflush(f) == 0) {
            }
            std::fclose(f);
        }
    };
    const WholeRun r = runWholeProgram(options);
    if (!r.fileSystemUnavailable.empty()) {
        GTEST_SKIP() << "no small file system for the test: " << r.fileSystemUnavailable;
    }
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(anyFrameRowStartsWith(r, 24, "cannot write qz-ZORV.APP: No space left on device"));
    EXPECT_TRUE(anyFrameRowStartsWith(r, 25, "Every answer is kept"));
    EXPECT_TRUE(closingScreenShown(r));
    expectExampleShownUnderTheClosingScreen(r, "No space left on device");
    EXPECT_EQ(r.files.count("qz-ZORV.APP") ? r.files.at("qz-ZORV.APP") : "", "");
}

// A directory deleted under the program: nothing can be made there whatever
// the abbreviation; the note says so once and the form goes on to its end,
// the application shown under the closing screen, status 1.
TEST(FormRun, ADeletedDirectoryKeepsEveryAnswerAndShowsThemAtTheEnd) {
    RunOptions options;
    options.script = courierExample().text();
    options.mouse = "none";
    options.deleteDirectory = true;
    const WholeRun r = runWholeProgram(options);
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(anyFrameRowStartsWith(
        r, 24, "qz-ZORV.APP cannot be written here: No such file or directory"));
    EXPECT_TRUE(closingScreenShown(r));
    expectExampleShownUnderTheClosingScreen(r, "No such file or directory");
}

// Redirected standard output gets every echo, in order, after the mouse
// report; the screen still shows the spinners
// and keeps its dots.
TEST(FormRun, RedirectedStandardOutputGetsTheEchoesAndTheSpinnerStillShows) {
    Script s;
    s.role(2).answer("p\tq").answer("qz").answer("5\t5");
    for (int k = 0; k < 12; ++k) {
        s.answer(k == 0 ? "ref" : "");
    }
    const WholeRun r = run(s, true);
    ASSERT_FALSE(r.scriptExhausted);
    const std::string report = "No mouse found!";
    const std::size_t echoes = r.redirectedStdout.find(report);
    ASSERT_NE(echoes, std::string::npos);
    EXPECT_EQ(r.redirectedStdout.substr(echoes + report.size()), "pzorv!qqz515ref");
    ASSERT_EQ(r.files.count("qz-ZORV.APP"), 1u);
    EXPECT_EQ(r.files.at("qz-ZORV.APP").substr(0, 65),
              "zorv application: pzorv!q (courier)\r\nphone number: 515\r\nuser refs");

    bool spinnerOnHandle = false;
    bool dotsAfterHandle = false;
    for (const Frame& frame : r.frames) {
        if (rowOf(frame, 9).rfind("(courier application)", 0) != 0) {
            continue;
        }
        spinnerOnHandle |=
            rowOf(frame, 11)[11] == '%' && WholeRun::attribute(frame, 12, 11) == lightCyan;
        dotsAfterHandle |= rowOf(frame, 11).substr(10, 16) == "(..............)" &&
                           rowOf(frame, 13).substr(12, 13) == "(...)...-....";
    }
    EXPECT_TRUE(spinnerOnHandle);
    EXPECT_TRUE(dotsAfterHandle);
}

// The scroll-away clears with the attribute the last editor left: bright
// white after Enter's dot, light cyan when the last free line was typed full
// and Enter wrote nothing.
TEST(FormRun, ScrollAwayOpensBlackRowsInTheLastEditorsColour) {
    struct Case {
        std::string lastLine;
        std::uint8_t attr;
    };
    for (const Case& c : {Case{"", brightWhite}, Case{"short", brightWhite},
                          Case{std::string(76, 'w'), lightCyan}}) {
        SCOPED_TRACE(c.lastLine.size());
        Script s;
        s.role(0).answer("hnd").answer("qz");
        for (int k = 0; k < 12; ++k) {
            s.answer("");
        }
        s.answer(c.lastLine);
        const WholeRun r = run(s);
        ASSERT_FALSE(r.scriptExhausted);

        // The form as it stood when the last field ended, then the first pass
        // that has moved it down a row.
        std::size_t formFrame = r.frames.size();
        for (std::size_t i = 0; i < r.frames.size(); ++i) {
            if (rowOf(r.frames[i], 9).rfind("(artist application)", 0) == 0) {
                formFrame = i;
            }
        }
        ASSERT_LT(formFrame, r.frames.size());
        const Frame& form = r.frames[formFrame];
        ASSERT_LT(formFrame + 1, r.frames.size());
        const Frame& moved = r.frames[formFrame + 1];
        EXPECT_EQ(rowOf(moved, 10).substr(0, 21), "(artist application):");
        EXPECT_EQ(rowOf(moved, 23), rowOf(form, 22));
        EXPECT_EQ(rowOf(moved, 1), std::string(80, ' '));
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(WholeRun::attribute(moved, column, 1), c.attr) << column;
        }
    }
}

// A '/' in the abbreviation would put the file outside the current
// directory: a note says so under the form and the abbreviation is asked
// again; once a file is open the note is gone.
TEST(FormRun, AbbreviationWithASlashIsAskedAgain) {
    Script s;
    s.role(2).answer("hnd").answer("/q");
    s.line("wait 300");
    s.answer("qz");
    for (int k = 0; k < 13; ++k) {
        s.answer("");
    }
    const WholeRun r = run(s);
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_FALSE(std::filesystem::exists("/q-ZORV.APP"));
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files.count("qz-ZORV.APP"), 1u);
    EXPECT_TRUE(anyFrameRowStartsWith(r, 24, "/q-ZORV.APP would not be in this directory"));

    // The form's last frame has no note left under it.
    const Frame* last = nullptr;
    for (const Frame& frame : r.frames) {
        if (rowOf(frame, 9).rfind("(courier application)", 0) == 0) {
            last = &frame;
        }
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(rowOf(*last, 24), std::string(80, ' '));
    EXPECT_EQ(WholeRun::attribute(*last, 1, 24), lightGrey);
}

// A directory the program may not write: the reason is shown once under
// the form, which goes on to its end with every answer kept; the closing
// screen comes, the application is shown under it, and the status is 1, as
// on a full disk. No file appears and the abbreviation is not asked again.
TEST(FormRun, ReadOnlyDirectoryKeepsEveryAnswerAndShowsThemAtTheEnd) {
    RunOptions options;
    options.script = courierExample().text();
    options.mouse = "none";
    options.asOrdinaryUser = true; // root may write into a read-only directory
    const WholeRun r = runWholeProgram(options);
    ASSERT_NE(r.exitStatus, 123) << "root's permission overrides could not be dropped";
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(r.files.empty());
    EXPECT_TRUE(
        anyFrameRowStartsWith(r, 24, "qz-ZORV.APP cannot be written here: Permission denied"));
    EXPECT_TRUE(anyFrameRowStartsWith(r, 25, "Every answer is kept"));
    EXPECT_FALSE(anyFrameRowStartsWith(r, 25, "Type another abbreviation."));
    // The note stays as it was said while the fields after it are typed, to
    // the last free line.
    bool lastFieldWithNote = false;
    for (const Frame& frame : r.frames) {
        lastFieldWithNote |= frame.cursorRow == 23 &&
                             rowOf(frame, 24).rfind("qz-ZORV.APP cannot be written", 0) == 0;
    }
    EXPECT_TRUE(lastFieldWithNote);
    EXPECT_TRUE(closingScreenShown(r));
    expectExampleShownUnderTheClosingScreen(r, "Permission denied");
}

// A run broken off in the middle of a field (Ctrl+Break; the script running
// out, which ends the run through exit() from the wait as a noted signal
// does) ends with every finished answer and, after the field's label, what
// was typed into it so far: Backspace and Tab as the editor left them, the
// line left open. An empty field leaves its label alone; before the file
// is named there is no file.
TEST(FormRun, BreakOffMidFieldWritesWhatWasTypedAsTheAnswer) {
    const std::string start = "zorv application: plimb (courier)\r\n";
    const std::string toRefs = start + "phone number: 5551234567\r\nuser refs[001]: the board\r\n";
    struct Case {
        const char* name;
        std::function<void(Script&)> typing;
        bool breakKey;    // else the script runs out
        std::string file; // "": no file at all
    };
    const Case cases[] = {
        {"break in a text field",
         [](Script& s) { s.answer("5551234567").answer("the board").keys("half typedx\b\t"); },
         true, toRefs + "         [002]: half typedzorv!"},
        {"break in the phone field", [](Script& s) { s.keys("55x\b5"); }, true,
         start + "phone number: 555"},
        {"break at an empty field",
         [](Script& s) { s.answer("5551234567").answer("the board").keys("ab\b\b"); }, true,
         toRefs + "         [002]: "},
        {"script out in a text field",
         [](Script& s) { s.answer("5551234567").answer("the board").keys("half"); }, false,
         toRefs + "         [002]: half"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script s;
        s.role(2).answer("plimb").answer("qz");
        c.typing(s);
        if (c.breakKey) {
            s.line("wait 20\nbreak");
        }
        const WholeRun r = run(s);
        EXPECT_EQ(r.exitStatus, c.breakKey ? 130 : 3);
        EXPECT_TRUE(r.timerVectorAsFound);
        const std::map<std::string, std::string> expected = {{"qz-ZORV.APP", c.file}};
        EXPECT_EQ(r.files, expected);
    }

    Script handleOnly;
    handleOnly.role(2).answer("plimb").keys("q");
    handleOnly.line("wait 20\nbreak");
    EXPECT_TRUE(run(handleOnly).files.empty());
}

// Past the file-size limit the disk copy stops; the whole file written again
// at the end fails the same way, and the file keeps what it had (it is never
// emptied). The temporary file of the rewrite is gone; one of that name that
// was there before is someone else's and stays as it was. After the note
// (mid-form, or at the trailer after the last field) the last editor's
// attribute is current again, and the scroll-away opens its rows in it.
TEST(FormRun, ARewriteThatFailsLeavesTheFileAsItWasAndNothingBeside) {
    struct Case {
        long limit;
        bool temporaryThere;
    };
    const long atTrailer = static_cast<long>(courierExampleFile.size() - 10);
    for (const Case c : {Case{200, false}, Case{atTrailer, false}, Case{atTrailer, true}}) {
        SCOPED_TRACE(c.limit);
        SCOPED_TRACE(c.temporaryThere);
        RunOptions options;
        options.script = courierExample().text();
        options.mouse = "none";
        options.fileSizeLimit = c.limit;
        if (c.temporaryThere) {
            options.files = {{"qz-ZORV.$$$", "someone's"}};
        }
        const WholeRun r = runWholeProgram(options);
        ASSERT_FALSE(r.scriptExhausted);
        EXPECT_EQ(r.exitStatus, 1);
        std::map<std::string, std::string> expected = {
            {"qz-ZORV.APP", courierExampleFile.substr(0, static_cast<std::size_t>(c.limit))}};
        if (c.temporaryThere) {
            expected["qz-ZORV.$$$"] = "someone's";
        }
        EXPECT_EQ(r.files, expected);
        EXPECT_TRUE(anyFrameRowStartsWith(r, 24, "cannot write qz-ZORV.APP: File too large"));

        std::size_t formFrame = r.frames.size();
        for (std::size_t i = 0; i < r.frames.size(); ++i) {
            if (rowOf(r.frames[i], 9).rfind("(courier application)", 0) == 0) {
                formFrame = i;
            }
        }
        ASSERT_LT(formFrame + 1, r.frames.size());
        const Frame& moved = r.frames[formFrame + 1];
        ASSERT_EQ(rowOf(moved, 10).substr(0, 22), "(courier application):");
        EXPECT_EQ(WholeRun::attribute(moved, 1, 1), brightWhite);
    }
}

} // namespace
