// The two line editors on the headless machine, called in process on a
// placeholder run drawn as the forms draw theirs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/editors.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "tests/support/typing.h"

namespace {

constexpr std::uint8_t blue = 0x01;
constexpr std::uint8_t lightBlue = 0x09;
constexpr std::uint8_t lightCyan = 0x0B;
constexpr std::uint8_t brightWhite = 0x0F;

constexpr int fieldRow = 11;
constexpr int handleColumn = 12; // first dot of the handle run
constexpr int phoneColumn = 14;  // first dot of the phone run

constexpr std::uint64_t msNs = 1'000'000;

struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
    bool operator==(const Cell&) const = default;
};

Cell cellAt(int column, int row) {
    const TextScreen& text = headless::pc().text;
    return {text.character(column, row), text.attribute(column, row)};
}

Cell frameCell(const Frame& frame, int column, int row) {
    const int i = TextScreen::index(column, row);
    return {frame.cells[i], frame.cells[i + 1]};
}

std::vector<Cell> rowCells(int row) {
    std::vector<Cell> cells;
    for (int column = 1; column <= screenColumns; ++column) {
        cells.push_back(cellAt(column, row));
    }
    return cells;
}

void put(int column, int row, std::uint8_t attr, const char* text) {
    consoleGoto(column, row);
    consoleSetAttr(attr);
    consolePrint("%s", text);
}

// A text run as the forms draw it: "(" and ")" in light blue around bright
// white dots. The cursor ends on the first dot, where the form puts it.
void drawTextRun(int firstDot, int row, int dots) {
    put(firstDot - 1, row, lightBlue, "(");
    put(firstDot, row, brightWhite, std::string(dots, '.').c_str());
    put(firstDot + dots, row, lightBlue, ")");
    consoleGoto(firstDot, row);
}

// The phone run: "(...)...-...." with its punctuation in blue and no
// closing bracket.
void drawPhoneRun(int row) {
    put(phoneColumn - 1, row, blue, "(");
    put(phoneColumn, row, brightWhite, "...");
    put(phoneColumn + 3, row, blue, ")");
    put(phoneColumn + 4, row, brightWhite, "...");
    put(phoneColumn + 7, row, blue, "-");
    put(phoneColumn + 8, row, brightWhite, "....");
    consoleGoto(phoneColumn, row);
}

using typing::type;
using typing::typeEnter;

// The expected look of a field's cells: `shown` over the run's cells, each
// with its attribute.
void expectCells(int firstColumn, int row, const std::string& shown,
                 const std::vector<std::uint8_t>& attrs) {
    ASSERT_EQ(shown.size(), attrs.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(firstColumn + static_cast<int>(i));
        EXPECT_EQ(cellAt(firstColumn + static_cast<int>(i), row),
                  (Cell{static_cast<std::uint8_t>(shown[i]), attrs[i]}));
    }
}

class TextFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        drawTextRun(handleColumn, fieldRow, 14);
        std::memset(buffer, 'x', sizeof buffer);
        headless::clearFrames();
    }

    void read(std::int16_t length = 14) { readTextField(buffer, length); }

    char buffer[96];
};

TEST_F(TextFieldTest, SpinnerStartsOnPercentInLightCyanAndTurnsEveryThreeWaits) {
    headless::wait(100);
    headless::enter();
    read();

    // The spinner's cell as each presented frame showed it, with its time.
    std::vector<std::pair<std::uint64_t, std::uint8_t>> seen;
    for (const Frame& frame : headless::frames()) {
        const Cell cell = frameCell(frame, handleColumn, fieldRow);
        if (seen.empty() || seen.back().second != cell.character) {
            if (cell.character != '.') {
                EXPECT_EQ(cell.attribute, lightCyan);
            }
            seen.emplace_back(frame.timeNs, cell.character);
        }
    }
    const std::string expected = "%-\\|%-\\";
    ASSERT_GE(seen.size(), expected.size());
    const std::uint64_t start = seen[0].first;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].second, expected[i]);
        EXPECT_EQ(seen[i].first - start, i * 15 * msNs);
    }
}

// Keys are tested every 5 ms: a key is taken at the first test after it
// arrives, whatever the frame.
TEST_F(TextFieldTest, KeyIsTakenAtTheNextFiveMillisecondTest) {
    struct Case {
        std::uint64_t keyMs;
        std::uint64_t takenMs;
    };
    for (const Case c : {Case{101, 105}, Case{104, 105}, Case{106, 110}, Case{112, 115}}) {
        SCOPED_TRACE(c.keyMs);
        headless::reset();
        drawTextRun(handleColumn, fieldRow, 14);
        const std::uint64_t start = headless::nowNs();
        headless::wait(c.keyMs);
        headless::enter();
        read();
        EXPECT_EQ(headless::nowNs() - start, c.takenMs * msNs);
    }
}

// An echo answers its key: once the key is taken the frame that shows it
// is marked to go out at once. The spinner turning alone answers nothing,
// and keys that come faster than they are taken get one answer, the frame
// that shows the last of them.
TEST_F(TextFieldTest, EchoesAnswerTheirKeysAndTheSpinnerAlonePacesItself) {
    headless::wait(200);
    type("ab");
    headless::wait(100);
    for (const char key : std::string("cdef")) {
        headless::key(static_cast<std::uint8_t>(key));
    }
    typeEnter();
    read();

    const auto fieldText = [](const Frame& frame, std::size_t length) {
        std::string shown;
        for (std::size_t i = 0; i < length; ++i) {
            shown += static_cast<char>(
                frameCell(frame, handleColumn + static_cast<int>(i), fieldRow).character);
        }
        return shown;
    };
    const std::vector<std::size_t>& answers = headless::answers();
    ASSERT_EQ(answers.size(), 3u);
    const std::string expected[] = {"a", "ab", "abcdef"};
    for (std::size_t n = 0; n < answers.size(); ++n) {
        SCOPED_TRACE(n);
        ASSERT_GE(answers[n], 1u);
        const Frame& answer = headless::frames()[answers[n] - 1];
        EXPECT_EQ(fieldText(answer, expected[n].size()), expected[n]);
        // The frame before it did not show the key yet.
        ASSERT_GE(answers[n], 2u);
        EXPECT_NE(fieldText(headless::frames()[answers[n] - 2], expected[n].size()), expected[n]);
    }
    // The first key came after 200 ms of spinning: 13 steps, none an answer.
    EXPECT_GE(answers[0], 13u);
}

TEST_F(TextFieldTest, EmptyFieldIgnoresBackspaceAndEnterPutsTheDotBack) {
    const std::vector<Cell> before = rowCells(fieldRow);
    type("\b\b");
    typeEnter();
    read();

    EXPECT_EQ(rowCells(fieldRow), before);
    for (int i = 0; i < 80; ++i) {
        ASSERT_EQ(buffer[i], '\0') << i;
    }
    EXPECT_EQ(buffer[80], 'x') << "the editor clears 80 bytes, no more";
}

struct EditCase {
    const char* name;
    std::string keys;
    std::int16_t length;
    std::string answer;
    std::string shown; // the run's cells, brackets included, after Enter
    std::string attrs; // per shown cell: b light blue, c light cyan, w bright white
    int cursorColumn;  // after Enter
};

std::vector<std::uint8_t> attrsFrom(const std::string& codes) {
    std::vector<std::uint8_t> attrs;
    for (const char code : codes) {
        attrs.push_back(code == 'b' ? lightBlue : code == 'c' ? lightCyan : brightWhite);
    }
    return attrs;
}

TEST_F(TextFieldTest, KeysGiveTheirAnswerAndScreen) {
    const EditCase cases[] = {
        {"typed characters take the spinner's colour", "ab c", 14, "ab c", "(ab c..........)",
         "bccccwwwwwwwwwwb", 17},
        {"backspace restores the deleted dot", "abc\b", 14, "ab", "(ab............)",
         "bccwwwwwwwwwwwwb", 15},
        {"tab at 0 types the word, first letter light cyan", "\t", 14, "zorv!", "(zorv!.........)",
         "bcwwwwwwwwwwwwwb", 18},
        {"tab at 9 fills the field", "aaaaaaaaa\t", 14, "aaaaaaaaazorv!", "(aaaaaaaaazorv!)",
         "bccccccccccwwwwb", 26},
        {"tab at 10 types a space", "aaaaaaaaaa\t", 14, "aaaaaaaaaa ", "(aaaaaaaaaa ...)",
         "bcccccccccccwwwb", 24},
        {"full field ignores characters and tab", "abcdefghijklmnXY\t", 14, "abcdefghijklmn",
         "(abcdefghijklmn)", "bccccccccccccccb", 26},
        {"backspace from full restores only the last dot", "abcdefghijklmn\b", 14, "abcdefghijklm",
         "(abcdefghijklm.)", "bcccccccccccccwb", 26},
        {"tab in the two-character field types a space", "\t\t", 2, "  ", "(  )", "bccb", 14},
        {"tab in the two-character field after one character", "q\t", 2, "q ", "(q )", "bccb", 14},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        drawTextRun(handleColumn, fieldRow, c.length);
        type(c.keys);
        typeEnter();
        read(c.length);
        EXPECT_STREQ(buffer, c.answer.c_str());
        expectCells(handleColumn - 1, fieldRow, c.shown, attrsFrom(c.attrs));
        EXPECT_EQ(consoleCursorColumn(), c.cursorColumn);
        EXPECT_EQ(consoleCursorRow(), fieldRow);
    }
}

// A full field shows no spinner: the closing bracket under the cursor stays
// as the form drew it however long the editor waits.
TEST_F(TextFieldTest, FullFieldStopsTheSpinnerOnTheBracket) {
    type("abcdefghijklmn");
    headless::wait(200);
    headless::enter();
    headless::clearFrames();
    read();

    bool sawFull = false;
    for (const Frame& frame : headless::frames()) {
        if (frameCell(frame, handleColumn + 13, fieldRow).character == 'n') {
            sawFull = true;
        }
        if (sawFull) {
            EXPECT_EQ(frameCell(frame, handleColumn + 14, fieldRow), (Cell{')', lightBlue}));
            EXPECT_EQ(frame.cursorColumn, handleColumn + 14);
        }
    }
    EXPECT_TRUE(sawFull);
}

// Keys for a field: a byte each, or an extended key's scan code (readKey
// gives 0, then the code).
struct Key {
    bool extended;
    std::uint8_t code;
};

std::vector<Key> keys(const std::string& bytes) {
    std::vector<Key> out;
    for (const char byte : bytes) {
        out.push_back({false, static_cast<std::uint8_t>(byte)});
    }
    return out;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Key> extended(std::initializer_list<std::uint8_t> scans) {
    std::vector<Key> out;
    for (const std::uint8_t scan : scans) {
        out.push_back({true, scan});
    }
    return out;
}

void typeKeys(const std::vector<Key>& ks) {
    for (const Key& k : ks) {
        headless::wait(20);
        if (k.extended) {
            headless::extendedKey(k.code);
        } else {
            headless::key(k.code);
        }
    }
}

// An arrow or function key in a field is no character: nothing stored,
// nothing echoed, the spinner still on the cell where the next character
// goes. Typing on after it continues the answer.
TEST(ExtendedKeys, StoreAndEchoNothingInAnyField) {
    enum class Field { text, phone };
    struct Case {
        const char* name;
        Field field;
        std::int16_t length;
        std::vector<Key> keys;
        std::string answer;
        std::string shown; // text: the run, brackets included; phone: its 14 cells
        int cursorColumn;  // after Enter
    };
    const Case cases[] = {
        {"handle: Left, F2, Home in the middle", Field::text, 14,
         keys("nigh") + extended({ScanLeft, ScanF1 + 1, ScanHome}) + keys("tfox"), "nightfox",
         "(nightfox......)", handleColumn + 9},
        {"handle: an arrow before anything is typed", Field::text, 14,
         extended({ScanUp, ScanDown}) + keys("ab"), "ab", "(ab............)", handleColumn + 3},
        {"handle: only extended keys, then Enter", Field::text, 14, extended({ScanF10, ScanHome}),
         "", "(..............)", handleColumn + 1},
        {"handle: an extended key in a full field", Field::text, 14,
         keys("abcdefghijklmn") + extended({ScanLeft}), "abcdefghijklmn", "(abcdefghijklmn)",
         handleColumn + 14},
        {"abbreviation: q, Left, z", Field::text, 2, keys("q") + extended({ScanLeft}) + keys("z"),
         "qz", "(qz)", handleColumn + 2},
        {"phone: Up after the third digit", Field::phone, 10,
         keys("555") + extended({ScanUp}) + keys("1234567"), "5551234567", "(555)123-4567 ",
         phoneColumn + 12},
        {"phone: Left before the dash", Field::phone, 10,
         keys("12345") + extended({ScanLeft, ScanLeft}) + keys("6"), "123456", "(123)456-.... ",
         phoneColumn + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        char buffer[80];
        std::memset(buffer, 'x', sizeof buffer);
        if (c.field == Field::text) {
            drawTextRun(handleColumn, fieldRow, c.length);
        } else {
            drawPhoneRun(fieldRow);
        }
        typeKeys(c.keys);
        typeEnter();
        if (c.field == Field::text) {
            readTextField(buffer, c.length);
        } else {
            readPhoneField(buffer, c.length);
        }
        EXPECT_STREQ(buffer, c.answer.c_str());
        // Nothing stored past the answer either: the rest is as cleared.
        for (std::size_t i = c.answer.size(); i < sizeof buffer; ++i) {
            ASSERT_EQ(buffer[i], '\0') << "position " << i;
        }
        const int firstCell = c.field == Field::text ? handleColumn - 1 : phoneColumn - 1;
        std::string shown;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            shown += static_cast<char>(cellAt(firstCell + static_cast<int>(i), fieldRow).character);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(consoleCursorColumn(), c.cursorColumn);
        EXPECT_EQ(consoleCursorRow(), fieldRow);
    }
}

// After an extended key the spinner goes on turning in light cyan on the
// same cell, and the cell after it keeps its dot.
TEST_F(TextFieldTest, ExtendedKeyLeavesTheSpinnerOnItsCell) {
    const std::uint64_t start = headless::nowNs();
    type("ab");
    headless::wait(20); // the extended key at 60 ms
    headless::extendedKey(ScanLeft);
    headless::wait(200);
    headless::enter();
    read();

    EXPECT_STREQ(buffer, "ab");
    int spinnerFrames = 0;
    for (const Frame& frame : headless::frames()) {
        // Between the extended key and Enter.
        if (frame.timeNs < start + 70 * msNs || frame.timeNs > start + 250 * msNs) {
            continue;
        }
        const Cell spinner = frameCell(frame, handleColumn + 2, fieldRow);
        ++spinnerFrames;
        EXPECT_NE(std::string("|%-\\").find(static_cast<char>(spinner.character)),
                  std::string::npos);
        EXPECT_EQ(spinner.attribute, lightCyan);
        EXPECT_EQ(frameCell(frame, handleColumn + 3, fieldRow), (Cell{'.', brightWhite}));
        EXPECT_EQ(frame.cursorColumn, handleColumn + 2);
    }
    EXPECT_GT(spinnerFrames, 2);
}

// Control characters are stored and echoed as standard output shows them;
// nothing puts the screen right afterwards.
TEST_F(TextFieldTest, LineFeedEchoMovesTheCursorToTheNextRow) {
    drawTextRun(2, fieldRow + 1, 76);
    consoleGoto(handleColumn, fieldRow);
    type("\n");
    typeEnter();
    read();

    EXPECT_STREQ(buffer, "\n");
    // The spinner's last frame stays where the line feed left it.
    const Cell left = cellAt(handleColumn, fieldRow);
    EXPECT_NE(std::string("|%-\\").find(static_cast<char>(left.character)), std::string::npos);
    EXPECT_EQ(left.attribute, lightCyan);
    EXPECT_EQ(cellAt(1, fieldRow + 1), (Cell{'.', brightWhite}));
    EXPECT_EQ(consoleCursorColumn(), 2);
    EXPECT_EQ(consoleCursorRow(), fieldRow + 1);
}

TEST_F(TextFieldTest, BellIsStoredAndSoundsWithoutMovingTheCursor) {
    type("\a");
    typeEnter();
    read();

    EXPECT_STREQ(buffer, "\a");
    EXPECT_EQ(headless::bellCount(), 1);
    EXPECT_EQ(cellAt(handleColumn, fieldRow), (Cell{'.', brightWhite}));
    EXPECT_EQ(consoleCursorColumn(), handleColumn + 1);
}

// With standard output redirected the echoes go there: the screen keeps the
// spinner and the dots, and the cursor never leaves the first cell.
TEST(TextFieldRedirected, EchoesGoToStandardOutputAndTheSpinnerStillShows) {
    headless::Options options;
    options.stdoutIsConsole = false;
    headless::reset(options);
    drawTextRun(handleColumn, fieldRow, 14);
    const std::vector<Cell> before = rowCells(fieldRow);
    headless::clearFrames();
    type("ab\t");
    typeEnter();
    char buffer[80];
    readTextField(buffer, 14);

    EXPECT_STREQ(buffer, "abzorv!");
    EXPECT_EQ(headless::redirectedStdout(), "abzorv!");
    EXPECT_EQ(rowCells(fieldRow), before);
    bool sawSpinner = false;
    for (const Frame& frame : headless::frames()) {
        sawSpinner |= frameCell(frame, handleColumn, fieldRow) == Cell{'%', lightCyan};
        EXPECT_EQ(frameCell(frame, handleColumn + 1, fieldRow), (Cell{'.', brightWhite}));
    }
    EXPECT_TRUE(sawSpinner);
}

// The phone run after `keys` and Enter, as a string over columns 13 to 26.
std::string phoneCells() {
    std::string shown;
    for (int column = phoneColumn - 1; column <= phoneColumn + 12; ++column) {
        shown += static_cast<char>(cellAt(column, fieldRow).character);
    }
    return shown;
}

class PhoneFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        drawPhoneRun(fieldRow);
    }

    void read() { readPhoneField(buffer, 10); }

    char buffer[80];
};

TEST_F(PhoneFieldTest, DigitsFillAroundTheBlueBracketAndDash) {
    type("1234567890");
    typeEnter();
    read();

    EXPECT_STREQ(buffer, "1234567890");
    EXPECT_EQ(phoneCells(), "(123)456-7890 ");
    EXPECT_EQ(cellAt(phoneColumn + 3, fieldRow).attribute, blue);
    EXPECT_EQ(cellAt(phoneColumn + 7, fieldRow).attribute, blue);
    EXPECT_EQ(cellAt(phoneColumn + 4, fieldRow).attribute, lightCyan);
    EXPECT_EQ(consoleCursorColumn(), phoneColumn + 12);
}

// The spinner jumps the punctuation: after the third digit it stands on the
// fourth digit's cell.
TEST_F(PhoneFieldTest, SpinnerSkipsThePunctuation) {
    const std::uint64_t start = headless::nowNs();
    type("123");
    headless::wait(100);
    headless::enter();
    read();

    int seen = 0;
    for (const Frame& frame : headless::frames()) {
        // Between the third digit and Enter.
        if (frame.timeNs < start + 80 * msNs || frame.timeNs > start + 150 * msNs) {
            continue;
        }
        ++seen;
        EXPECT_EQ(frameCell(frame, phoneColumn + 3, fieldRow), (Cell{')', blue}));
        EXPECT_EQ(frame.cursorColumn, phoneColumn + 4);
        EXPECT_EQ(frameCell(frame, phoneColumn + 4, fieldRow).attribute, lightCyan);
    }
    EXPECT_GT(seen, 0);
}

// Deleting the k-th digit, for every k, leaves the run as if only k - 1
// digits had been typed: the punctuation redrawn, the dots put back, and the
// blank cell after a full field left blank.
TEST_F(PhoneFieldTest, BackspaceRestoresTheRunAtEveryPosition) {
    const std::string digits = "9876543210";
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        headless::reset();
        drawPhoneRun(fieldRow);
        type(digits.substr(0, k) + "\b");
        typeEnter();
        read();

        EXPECT_EQ(std::string(buffer), digits.substr(0, k - 1));
        std::string expected = "(...)...-.... ";
        for (int i = 0; i < k - 1; ++i) {
            expected[1 + i + (i >= 3) + (i >= 6)] = digits[i];
        }
        EXPECT_EQ(phoneCells(), expected);
        for (const int punctuation : {phoneColumn - 1, phoneColumn + 3, phoneColumn + 7}) {
            EXPECT_EQ(cellAt(punctuation, fieldRow).attribute, blue);
        }
        EXPECT_EQ(cellAt(phoneColumn + 12, fieldRow).character, ' ');
    }
}

TEST_F(PhoneFieldTest, TabTypesOneAndLettersAreAccepted) {
    type("a\t-\t x");
    typeEnter();
    read();

    EXPECT_STREQ(buffer, "a1-1 x");
    EXPECT_EQ(phoneCells(), "(a1-)1 x-.... ");
}

} // namespace
