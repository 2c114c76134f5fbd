// The role forms in process on the headless machine, run from a fresh
// directory, judged by the screen and by the application file's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/form.h"
#include "app/role.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "tests/support/typing.h"

namespace {

namespace fs = std::filesystem;

// Light grey on black, the attribute expected under the note once it has been cleared.
constexpr std::uint8_t lightGrey = 0x07;

// Gives each test an empty directory of its own as the current directory and a fresh headless
// machine. The form's application file lands in the current directory, so whatever files() finds
// there was written by the test itself.
class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Kept before the move so that TearDown can step out of the test's directory again.
        home_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("zorv-form-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown may have left files here, and they would upset the file
        // counts below.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        headless::reset();
    }

    void TearDown() override {
        // Leaving comes first: removing the directory while it is current would leave the process
        // without a valid one.
        fs::current_path(home_);
        fs::remove_all(dir_);
    }

    // The run's directory emptied; it stays the current directory.
    void emptyDirectory() const {
        // Removes the entries and not dir_ itself, which is still the process's current directory.
        // remove_all deletes a symbolic link without following it.
        for (const auto& entry : fs::directory_iterator(dir_)) {
            fs::remove_all(entry.path());
        }
    }

    // Names and bytes of the regular files in the run's directory.
    std::vector<std::pair<std::string, std::string>> files() const {
        // Directory iteration has no fixed order, so callers first assert that there is exactly
        // one file and then read element 0.
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            // Skips directories and FIFOs; opening a FIFO that has no writer would block.
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                found.emplace_back(entry.path().filename().string(),
                                   std::string(std::istreambuf_iterator<char>(in), {}));
            }
        }
        return found;
    }

    fs::path home_;
    fs::path dir_;
};

using typing::answer;
using typing::answerAll;

// Columns count from 1 and string offsets from 0: column 12 starts at offset 11.
std::string screenText(int column, int row, std::size_t length) {
    return headless::screenRow(row).substr(column - 1, length);
}

struct Place {
    int column;
    int row;
    std::string typed;
};

// One role's whole run: what is typed, where it must appear, and the exact bytes of the resulting
// file.
struct RoleCase {
    std::int16_t role;
    std::vector<std::string> answers; // in the order the form asks
    std::vector<Place> places;        // where each typed answer must show
    std::string file;
};

// The last six answers of every complete script. freeLinesInFile repeats the same texts as file
// bytes, so the two must change together.
const std::vector<std::string> freeLines = {"f1", "f2", "f3", "f4", "f5", "f6"};

std::vector<std::string> with(std::vector<std::string> first) {
    first.insert(first.end(), freeLines.begin(), freeLines.end());
    return first;
}

// Six consecutive rows from column 2: a firstRow of 17 covers rows 17 to 22, and 18 covers 18 to
// 23.
std::vector<Place> freePlaces(int firstRow) {
    std::vector<Place> places;
    for (int k = 0; k < 6; ++k) {
        places.push_back({2, firstRow + k, freeLines[k]});
    }
    return places;
}

std::vector<Place> join(std::vector<Place> a, const std::vector<Place>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The cases append this to a std::string, because two character arrays cannot be joined with +.
const char freeLinesInFile[] = "f1\r\nf2\r\nf3\r\nf4\r\nf5\r\nf6\r\n"
                               "---> code plimb zorv productions <---\r\n";

// The second answer, "qz", does not appear in the contents; it names the file. The phone number is
// typed as ten digits, shows with its punctuation on the screen, and goes to the file as plain
// digits. The courier is asked the internet address before the experience and gets one file line
// per reference, where the other roles put both on one.
TEST_F(FormTest, EachRoleAsksItsFieldsInPlaceAndWritesTheirLines) {
    const RoleCase cases[] = {
        {0, with({"hnd", "qz", "5551234567", "r1", "r2", "ex", "ia", "af", "cl"}),
         join({{12, 11, "hnd"},
               {24, 12, "qz"},
               {14, 13, "555)123-4567"},
               {39, 11, "r1"},
               {39, 12, "r2"},
               {57, 12, "ex"},
               {39, 13, "ia"},
               {15, 14, "af"},
               {31, 16, "cl"}},
              freePlaces(17)),
         std::string("zorv application: hnd (artist)\r\n"
                     "phone number: 5551234567\r\n"
                     "user refs[2]: r1 , r2\r\n"
                     "experience: ex\r\n"
                     "internet address: ia\r\n"
                     "affilliations: af\r\n"
                     "closing: cl\r\n") +
             freeLinesInFile},
        {1, with({"hnd", "qz", "5551234567", "r1", "r2", "ex", "ia", "lg", "af", "cl"}),
         join({{12, 11, "hnd"},
               {24, 12, "qz"},
               {14, 13, "555)123-4567"},
               {39, 11, "r1"},
               {39, 12, "r2"},
               {57, 12, "ex"},
               {39, 13, "ia"},
               {11, 14, "lg"},
               {15, 15, "af"},
               {31, 17, "cl"}},
              freePlaces(18)),
         std::string("zorv application: hnd (coder)\r\n"
                     "phone number: 5551234567\r\n"
                     "user refs[2]: r1 , r2\r\n"
                     "experience: ex\r\n"
                     "internet address: ia\r\n"
                     "languages: lg\r\n"
                     "affilliations: af\r\n"
                     "closing: cl\r\n") +
             freeLinesInFile},
        {2, with({"hnd", "qz", "5551234567", "r1", "r2", "ia", "ex", "af", "cl"}),
         join({{12, 11, "hnd"},
               {24, 12, "qz"},
               {14, 13, "555)123-4567"},
               {39, 11, "r1"},
               {39, 12, "r2"},
               {39, 13, "ia"},
               {12, 14, "ex"},
               {14, 15, "af"},
               {31, 17, "cl"}},
              freePlaces(18)),
         std::string("zorv application: hnd (courier)\r\n"
                     "phone number: 5551234567\r\n"
                     "user refs[001]: r1\r\n"
                     "         [002]: r2\r\n"
                     "internet address: ia\r\n"
                     "experience: ex\r\n"
                     "affilliations: af\r\n"
                     "closing: cl\r\n") +
             freeLinesInFile},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.role);
        // Without a fresh screen and an empty directory, the previous role's output could satisfy
        // or spoil the checks for this one.
        headless::reset();
        emptyDirectory();
        roleChoice = c.role;
        // The whole script is queued first, since showRoleForm reads it and returns only when the
        // form is done.
        answerAll(c.answers);
        showRoleForm();

        for (const Place& place : c.places) {
            SCOPED_TRACE(place.typed);
            EXPECT_EQ(screenText(place.column, place.row, place.typed.size()), place.typed);
        }
        const auto written = files();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].first, "qz-ZORV.APP");
        EXPECT_EQ(written[0].second, c.file);
    }
}

// A name that would leave the current directory, or a name that is not a
// plain file (a link, even a dangling one, a FIFO, a directory), is
// explained on the first row under the form and the abbreviation is asked
// again; nothing behind the name is opened, followed or emptied, and the
// note goes once a file is open.
TEST_F(FormTest, AbbreviationThatCannotNameAFileHereIsAskedAgain) {
    struct Case {
        std::int16_t role;
        std::string abbreviation;
        int noteRow;
        std::string note;
    };
    // The note row is 23 for role 0 and 24 for the others, whose free lines end one row lower.
    // Directory "a" exists, so "a/-ZORV.APP" is a path that could really be created.
    const Case cases[] = {
        {0, "a/", 23, "a/-ZORV.APP would not be in this directory"},
        {2, "/q", 24, "/q-ZORV.APP would not be in this directory"},
        {1, "dq", 24, "dq-ZORV.APP is a directory"},
        {0, "lk", 23, "lk-ZORV.APP is a symbolic link"},
        {2, "dl", 24, "dl-ZORV.APP is a symbolic link"},
        {1, "ff", 24, "ff-ZORV.APP is a FIFO"},
    };
    const fs::path victim = dir_ / "a" / "victim";
    // Deliberately not created: opening the dangling link for writing could bring it into being,
    // which the check below would catch.
    const fs::path nowhere = dir_ / "a" / "nowhere";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.abbreviation);
        headless::reset();
        emptyDirectory();
        fs::create_directories(dir_ / "a");
        fs::create_directories(dir_ / "dq-ZORV.APP");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the form runs.
        std::ofstream(victim) << "someone's own file";
        fs::create_symlink(victim, dir_ / "lk-ZORV.APP");
        fs::create_symlink(nowhere, dir_ / "dl-ZORV.APP");
        // Nothing holds the other end of this FIFO, so an ordinary blocking open of it would hang
        // the test.
        ASSERT_EQ(mkfifo((dir_ / "ff-ZORV.APP").c_str(), 0600), 0);
        roleChoice = c.role;
        answer("hnd");
        answer(c.abbreviation);
        // Long enough for the note to be presented before the next attempt.
        headless::wait(100);
        // "qz" is the accepted second attempt. Nine empty answers more than cover the eight fields
        // a coder fills between the abbreviation and the free lines; where the surplus lands does
        // not matter, as the contents are not checked here.
        answerAll(with({"qz", "", "", "", "", "", "", "", "", ""}));
        showRoleForm();

        // The note's two rows: what happened, then what to do.
        const std::string next = "Type another abbreviation.";
        // Reads a row out of a recorded frame, taking the character byte of each cell and leaving
        // the attribute.
        auto rowOf = [](const Frame& frame, int row) {
            std::string text(80, ' ');
            for (int column = 1; column <= 80; ++column) {
                text[column - 1] = static_cast<char>(frame.cells[TextScreen::index(column, row)]);
            }
            return text;
        };
        // The note is gone when the form returns, so it is looked for in the recorded frames. Both
        // rows must match in the same frame, padded to 80 columns so that stray text beside the
        // note fails too.
        bool noteSeen = false;
        for (const Frame& frame : headless::frames()) {
            noteSeen |= rowOf(frame, c.noteRow) == c.note + std::string(80 - c.note.size(), ' ') &&
                        rowOf(frame, c.noteRow + 1) == next + std::string(80 - next.size(), ' ');
        }
        EXPECT_TRUE(noteSeen);
        EXPECT_EQ(headless::screenRow(c.noteRow), std::string(80, ' '));
        EXPECT_EQ(headless::screenRow(c.noteRow + 1), std::string(80, ' '));
        // A blank cell can still carry the note's colour, which comparing text alone would miss.
        EXPECT_EQ(headless::pc().text.attribute(1, c.noteRow), lightGrey);
        std::ifstream in(victim, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone's own file");
        EXPECT_FALSE(fs::exists(nowhere));
        // is_symlink examines the link itself, so a regular file put in its place would fail here.
        EXPECT_TRUE(fs::is_symlink(dir_ / "lk-ZORV.APP"));
        EXPECT_TRUE(fs::is_fifo(dir_ / "ff-ZORV.APP"));
        EXPECT_FALSE(fs::exists("/q-ZORV.APP"));
        EXPECT_TRUE(fs::is_regular_file(dir_ / "qz-ZORV.APP"));
        // This path lies outside dir_, so TearDown would not remove a file created there by a
        // failing run. Removing a name that does not exist is not an error.
        fs::remove("/q-ZORV.APP");
    }
}

// Every label and answer is with the system as soon as it is written, so a
// program that ends in the middle of the form loses no finished answer.
TEST_F(FormTest, FinishedAnswersAreInTheFileWhileTheFormIsOpen) {
    roleChoice = Courier;
    // Only four answers are queued, so the prompt for the second reference finds the script
    // exhausted, and the exception stands in for a program ending there.
    answerAll({"hnd", "qz", "123", "first ref"});
    EXPECT_THROW(showRoleForm(), headless::ScriptExhausted);

    const auto written = files();
    ASSERT_EQ(written.size(), 1u);
    // The bytes stop right after the second reference's label: a label is written before its
    // answer is read, and the line end comes only with the answer.
    EXPECT_EQ(written[0].second, "zorv application: hnd (courier)\r\n"
                                 "phone number: 123\r\n"
                                 "user refs[001]: first ref\r\n"
                                 "         [002]: ");
}

} // namespace
