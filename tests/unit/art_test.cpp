// Golden checks of the embedded screen art: the forms cell for cell against
// their layout tables, the field positions the form code relies on, and the
// fixed regions, blanks and texts of the title, banner and closing screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "app/art/art.h"

namespace {

// Attributes are the second byte of a cell: foreground in the low four bits, background in bits 4
// to 6, bit 7 for blink. Some values appear under two names (0x0F for dots and bright blanks, 0x08
// for title brackets and dark grey), so one use can change without the other.
constexpr std::uint8_t labelAttr = 0x07;
constexpr std::uint8_t titleBracketAttr = 0x08;
constexpr std::uint8_t titleColonAttr = 0x03;
constexpr std::uint8_t runBracketAttr = 0x09;
constexpr std::uint8_t dotAttr = 0x0F;
constexpr std::uint8_t phonePunctAttr = 0x01;
constexpr std::uint8_t brightBlankAttr = 0x0F;
constexpr std::uint8_t darkGreyAttr = 0x08;
constexpr std::uint8_t blinkBit = 0x80;
// Masks out the foreground and the blink bit: 0x3B leaves 0x30, a coloured background, while 0x0F
// leaves 0.
constexpr std::uint8_t backgroundBits = 0x70;

struct Cell {
    std::uint8_t ch;
    std::uint8_t attr;
};

// Cell (column, row) of an image, both 1-based, row counted from the image top.
Cell cellOf(const ScreenImage* image, int column, int row) {
    // Two bytes a cell, row by row: column 12 of row 3 is (2 * 80 + 11) * 2 = 342 bytes into the
    // image. Nothing is range checked, so callers must stay within the image's rows and columns.
    const ScreenImage* p = image + ((row - 1) * screenColumns + (column - 1)) * bytesPerCell;
    return {p[0], p[1]};
}

// The foreground is ignored because a space doesn't show it: attributes 0x00, 0x07 and 0x0F all
// pass. The blink bit is ignored too; CellsUseOnlyAllowedCharactersAndNeverBlink looks at that.
bool isBlankOnBlack(Cell c) {
    return c.ch == ' ' && (c.attr & backgroundBits) == 0;
}

bool isBlockCharacter(std::uint8_t ch) {
    // 0xB1 is not in this list, so a picture that uses it fails the character test.
    for (std::uint8_t b : {0xB0, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF})
        if (ch == b)
            return true;
    return false;
}

bool isPrintableAscii(std::uint8_t ch) {
    return ch >= 0x20 && ch <= 0x7E;
}

// ------------------------------------------------------------- the forms

// One element of a form row: a text in one attribute, a placeholder run of n
// dots from its "(" at column a, or the phone run.
struct Element {
    enum Kind { text, run, phone } kind;
    int column;
    // Null for runs and phone runs, which expectedCells draws from the kind alone.
    const char* label; // text
    std::uint8_t attr; // text
    int dots;          // run
};

Element label(int column, const char* s) {
    return {Element::text, column, s, labelAttr, 0};
}
// Takes dots + 2 cells: placeholder(11, 14) has its "(" at 11, dots at 12 to 25 and its ")" at 26.
Element placeholder(int column, int dots) {
    return {Element::run, column, nullptr, 0, dots};
}
// The 13 only records where the run begins. expectedCells has the phone columns written out and
// does not read it, so moving the run means changing them there.
Element phoneRun() {
    return {Element::phone, 13, nullptr, 0, 0};
}

struct FormRow {
    // Row on the screen, not in the image. The forms start at screen row 9, so 8 is taken off to
    // get the image row.
    int screenRow;
    std::vector<Element> elements;
};

struct FormLayout {
    const char* name;
    const ScreenImage* image;
    // Image height. formLayouts also uses it to choose where the free lines start.
    int rows;
    const char* title;
    std::vector<FormRow> rowsWithContent;
};

// Six full-width runs on consecutive rows, each with its brackets at columns 1 and 78. From row 17
// they reach row 22, from row 18 row 23, which is the last image row of a 14 or 15 row form.
std::vector<FormRow> freeLines(int firstScreenRow) {
    std::vector<FormRow> rows;
    for (int r = firstScreenRow; r < firstScreenRow + 6; ++r)
        rows.push_back({r, {placeholder(1, 76)}});
    return rows;
}

std::vector<FormLayout> formLayouts() {
    std::vector<FormLayout> forms = {
        {"artist",
         artistFormImage,
         14,
         "artist application",
         {
             {11,
              {label(5, "handle"), placeholder(11, 14), label(29, "user ref1"), placeholder(38, 14),
               label(56, "experience drawin stuff")}},
             {12,
              {label(11, "abbreviation"), placeholder(23, 2), label(29, "user ref2"),
               placeholder(38, 14), placeholder(56, 21)}},
             {13,
              {label(1, "phone number"), phoneRun(), label(29, "inetemail"), placeholder(38, 39)}},
             {14, {label(1, "affilliations"), placeholder(14, 63)}},
             {16, {label(1, "final  information  (closing)"), placeholder(30, 47)}},
         }},
        {"coder",
         coderFormImage,
         15,
         "coder application",
         {
             {11,
              {label(5, "handle"), placeholder(11, 14), label(29, "user ref1"), placeholder(38, 14),
               label(56, "experience coding stuff")}},
             {12,
              {label(12, "abreviation"), placeholder(23, 2), label(29, "user ref2"),
               placeholder(38, 14), placeholder(56, 21)}},
             {13,
              {label(1, "phone number"), phoneRun(), label(29, "inetemail"), placeholder(38, 39)}},
             {14, {label(1, "languages"), placeholder(10, 67)}},
             {15, {label(1, "affilliations"), placeholder(14, 63)}},
             {17, {label(1, "final  information  (closing)"), placeholder(30, 47)}},
         }},
        {"courier",
         courierFormImage,
         15,
         "courier application",
         {
             {11,
              {label(5, "handle"), placeholder(11, 14), label(29, "user ref1"),
               placeholder(38, 39)}},
             {12,
              {label(12, "abreviation"), placeholder(23, 2), label(29, "user ref2"),
               placeholder(38, 39)}},
             {13,
              {label(1, "phone number"), phoneRun(), label(29, "inetemail"), placeholder(38, 39)}},
             {14, {label(1, "experience"), placeholder(11, 66)}},
             {15, {label(1, "affiliations"), placeholder(13, 64)}},
             {17, {label(1, "final  information  (closing)"), placeholder(30, 47)}},
         }},
    };
    for (FormLayout& f : forms) {
        // The 14 row form has its closing line on row 16 and the 15 row forms on row 17, so the
        // free lines follow at 17 or 18. A form of another height would get 18 and need its own
        // case here.
        const std::vector<FormRow> free = freeLines(f.rows == 14 ? 17 : 18);
        f.rowsWithContent.insert(f.rowsWithContent.end(), free.begin(), free.end());
    }
    return forms;
}

// The expected cells of one form, built from its layout; unlisted cells stay
// unset and must be blanks on black.
std::vector<std::vector<Cell>> expectedCells(const FormLayout& f) {
    // Character 0 marks a cell the layout says nothing about. No label can contain it, since it
    // ends the string.
    const Cell unset{0, 0};
    // One column more than the screen has, so that 1-based columns index directly and element 0
    // stays unused. Rows are 0-based, hence the - 1 in put.
    std::vector<std::vector<Cell>> rows(f.rows, std::vector<Cell>(screenColumns + 1, unset));
    // Neither index is checked, and a later element silently overwrites an earlier one. The tables
    // must keep within the form: their rightmost runs close at column 78.
    auto put = [&](int column, int imageRow, std::uint8_t ch, std::uint8_t a) {
        rows[imageRow - 1][column] = {ch, a};
    };
    // "artist application" has 18 characters: "(" at column 1, text at 2 to 19, ")" at 20 and ":"
    // at 21.
    const int titleLength = static_cast<int>(std::strlen(f.title));
    put(1, 1, '(', titleBracketAttr);
    for (int i = 0; i < titleLength; ++i)
        put(2 + i, 1, static_cast<std::uint8_t>(f.title[i]), labelAttr);
    put(2 + titleLength, 1, ')', titleBracketAttr);
    put(3 + titleLength, 1, ':', titleColonAttr);

    for (const FormRow& row : f.rowsWithContent) {
        // Screen row 11, the first with fields, becomes image row 3; the title is on image row 1.
        const int r = row.screenRow - 8;
        for (const Element& e : row.elements) {
            switch (e.kind) {
            case Element::text:
                // Spaces inside a label are stored as real cells, so they must have the label's
                // attribute too, unlike the unset blanks around it.
                for (int i = 0; e.label[i] != '\0'; ++i)
                    put(e.column + i, r, static_cast<std::uint8_t>(e.label[i]), e.attr);
                break;
            case Element::run:
                put(e.column, r, '(', runBracketAttr);
                for (int i = 1; i <= e.dots; ++i)
                    put(e.column + i, r, '.', dotAttr);
                put(e.column + e.dots + 1, r, ')', runBracketAttr);
                break;
            case Element::phone:
                // The phone run reads (...)...-.... over columns 13 to 25, with its punctuation in
                // phonePunctAttr and not in the bracket colour of the other runs.
                for (int x : {13, 17})
                    put(x, r, x == 13 ? '(' : ')', phonePunctAttr);
                put(21, r, '-', phonePunctAttr);
                for (int x : {14, 15, 16, 18, 19, 20, 22, 23, 24, 25})
                    put(x, r, '.', dotAttr);
                break;
            }
        }
    }
    return rows;
}

TEST(FormArt, EveryCellMatchesTheLayoutTable) {
    for (const FormLayout& f : formLayouts()) {
        SCOPED_TRACE(f.name);
        const std::vector<std::vector<Cell>> expected = expectedCells(f);
        for (int r = 1; r <= f.rows; ++r) {
            for (int x = 1; x <= screenColumns; ++x) {
                SCOPED_TRACE("screen row " + std::to_string(r + 8) + " column " +
                             std::to_string(x));
                const Cell want = expected[r - 1][x];
                const Cell got = cellOf(f.image, x, r);
                // Unset cells may have any foreground, so the image can differ there without a
                // failure as long as nothing shows.
                if (want.ch == 0) {
                    EXPECT_TRUE(isBlankOnBlack(got))
                        << "char " << int(got.ch) << " attr " << int(got.attr);
                } else {
                    EXPECT_EQ(got.ch, want.ch);
                    EXPECT_EQ(got.attr, want.attr);
                }
            }
        }
    }
}

// The form code places each text field on the first dot of a run with the
// run's length, so a full field ends just before the closing bracket.
struct Field {
    const char* name;
    // The column is the first dot, one to the right of the bracket column in the layout table; the
    // row is a screen row.
    int column, row, length;
};

// Also reads the cells just before and just after the field, so a field one too long or too short
// fails at a bracket. The handle field (12, length 14) needs "(" at 11, dots at 12 to 25 and ")"
// at 26. The column must be at least 2, or the first read falls outside the row.
void expectFieldOnRun(const ScreenImage* image, const Field& f) {
    SCOPED_TRACE(f.name);
    const int r = f.row - 8;
    EXPECT_EQ(cellOf(image, f.column - 1, r).ch, '(');
    EXPECT_EQ(cellOf(image, f.column - 1, r).attr, runBracketAttr);
    for (int x = f.column; x < f.column + f.length; ++x) {
        EXPECT_EQ(cellOf(image, x, r).ch, '.') << "column " << x;
        EXPECT_EQ(cellOf(image, x, r).attr, dotAttr) << "column " << x;
    }
    EXPECT_EQ(cellOf(image, f.column + f.length, r).ch, ')');
    EXPECT_EQ(cellOf(image, f.column + f.length, r).attr, runBracketAttr);
}

TEST(FormArt, EveryTextFieldStartsOnTheFirstDotOfARunOfItsLength) {
    // These positions are typed out again and not derived from formLayouts, so a mistake in one
    // table shows up against the image.
    const std::vector<Field> common = {{"handle", 12, 11, 14}, {"abbreviation", 24, 12, 2}};
    const std::vector<Field> artist = {
        {"user ref 1", 39, 11, 14}, {"user ref 2", 39, 12, 14},   {"experience", 57, 12, 21},
        {"internet", 39, 13, 39},   {"affiliations", 15, 14, 63}, {"closing", 31, 16, 47},
    };
    // The languages line takes row 14 here, which puts affiliations and closing one row lower than
    // on the artist form.
    const std::vector<Field> coder = {
        {"user ref 1", 39, 11, 14}, {"user ref 2", 39, 12, 14}, {"experience", 57, 12, 21},
        {"internet", 39, 13, 39},   {"languages", 11, 14, 67},  {"affiliations", 15, 15, 63},
        {"closing", 31, 17, 47},
    };
    // The courier form has no experience column beside the user refs, so those run 39 dots, to
    // column 77, and experience has row 14 to itself.
    const std::vector<Field> courier = {
        {"user ref 1", 39, 11, 39}, {"user ref 2", 39, 12, 39},   {"internet", 39, 13, 39},
        {"experience", 12, 14, 66}, {"affiliations", 14, 15, 64}, {"closing", 31, 17, 47},
    };
    struct Form {
        const char* name;
        const ScreenImage* image;
        // A reference to one of the vectors above, which must outlive the loop.
        const std::vector<Field>& fields;
        int firstFreeLine;
    };
    for (const Form& form :
         {Form{"artist", artistFormImage, artist, 17}, Form{"coder", coderFormImage, coder, 18},
          Form{"courier", courierFormImage, courier, 18}}) {
        SCOPED_TRACE(form.name);
        std::vector<Field> fields = common;
        fields.insert(fields.end(), form.fields.begin(), form.fields.end());
        for (int k = 0; k < 6; ++k)
            fields.push_back({"free line", 2, form.firstFreeLine + k, 76});
        for (const Field& f : fields)
            expectFieldOnRun(form.image, f);
    }
}

// ------------------------------------------------------- every image

struct ImageInfo {
    const char* name;
    const ScreenImage* image;
    int rows;
    // Byte offset from the start of screenArt, written by hand so that the test can hold it
    // against both the pointer and the sum of the sizes before it.
    int offset;
    // True for the forms, which may not contain block characters.
    bool asciiOnly;
};

const ImageInfo allImages[] = {
    {"title", titleImage, titleImageRows, 0, false},
    {"header", headerImage, headerImageRows, 4000, false},
    {"closing", closingImage, closingImageRows, 5280, false},
    {"artist form", artistFormImage, artistFormImageRows, 9280, true},
    {"coder form", coderFormImage, coderFormImageRows, 11520, true},
    {"courier form", courierFormImage, courierFormImageRows, 13920, true},
};

TEST(ScreenArt, ImagesFollowOneAnotherInOrderAndFillTheArray) {
    // In the order of allImages and indexed together with it: a new image needs an entry in both.
    const int expectedRows[] = {25, 8, 25, 14, 15, 15};
    int end = 0;
    for (std::size_t i = 0; i < std::size(allImages); ++i) {
        const ImageInfo& im = allImages[i];
        SCOPED_TRACE(im.name);
        EXPECT_EQ(im.rows, expectedRows[i]);
        // The subtraction is only meaningful because the images are pointers into the one
        // screenArt array.
        EXPECT_EQ(im.image - screenArt, im.offset);
        EXPECT_EQ(im.offset, end);
        // The title ends at 25 * 80 * 2 = 4000, where the header must start; 8 rows more give 5280
        // for the closing screen.
        end = im.offset + im.rows * screenColumns * bytesPerCell;
    }
    // The last form ends at 13920 + 15 * 160 = 16320. Any bytes left over after it, or missing
    // from it, fail here.
    EXPECT_EQ(end, static_cast<int>(sizeof screenArt));
}

TEST(ScreenArt, CellsUseOnlyAllowedCharactersAndNeverBlink) {
    for (const ImageInfo& im : allImages) {
        SCOPED_TRACE(im.name);
        for (int r = 1; r <= im.rows; ++r) {
            for (int x = 1; x <= screenColumns; ++x) {
                const Cell c = cellOf(im.image, x, r);
                EXPECT_EQ(c.attr & blinkBit, 0) << "column " << x << " row " << r;
                const bool allowed =
                    isPrintableAscii(c.ch) || (!im.asciiOnly && isBlockCharacter(c.ch));
                EXPECT_TRUE(allowed) << "char " << int(c.ch) << " column " << x << " row " << r;
            }
        }
    }
}

// ------------------------------------------------------ the pictures

struct Region {
    const char* what;
    // Both ends are included, 1-based, with rows counted from the image top even for the pictures.
    int left, top, right, bottom;
};

// Calls check(cell, column, row) for each cell of the region. The trace is still in scope during
// those calls, so a failure inside a check names the region. A region with left past right or top
// past bottom checks nothing and passes.
template <typename Check>
void forEachCell(const ScreenImage* image, const Region& region, Check check) {
    SCOPED_TRACE(region.what);
    for (int r = region.top; r <= region.bottom; ++r)
        for (int x = region.left; x <= region.right; ++x)
            check(cellOf(image, x, r), x, r);
}

// Demands the exact attribute, where expectBlanksOnBlack accepts any foreground.
void expectBrightBlanks(const ScreenImage* image, const Region& region) {
    forEachCell(image, region, [](Cell c, int x, int r) {
        EXPECT_EQ(c.ch, ' ') << "column " << x << " row " << r;
        EXPECT_EQ(c.attr, brightBlankAttr) << "column " << x << " row " << r;
    });
}

void expectBlanksOnBlack(const ScreenImage* image, const Region& region) {
    forEachCell(image, region, [](Cell c, int x, int r) {
        EXPECT_TRUE(isBlankOnBlack(c)) << "column " << x << " row " << r;
    });
}

// Looks at attributes only, not characters. With blanksAllowed, a space on black passes whatever
// its foreground.
void expectAttrIn(const ScreenImage* image, const Region& region,
                  std::initializer_list<std::uint8_t> allowed, bool blanksAllowed = false) {
    const std::vector<std::uint8_t> set(allowed);
    forEachCell(image, region, [&](Cell c, int x, int r) {
        const bool ok = std::find(set.begin(), set.end(), c.attr) != set.end() ||
                        (blanksAllowed && isBlankOnBlack(c));
        EXPECT_TRUE(ok) << "attr " << int(c.attr) << " column " << x << " row " << r;
    });
}

// A space fails here even in dark grey: the frame must be solid with block characters.
void expectDarkGreyBlocks(const ScreenImage* image, const Region& region) {
    forEachCell(image, region, [](Cell c, int x, int r) {
        EXPECT_EQ(c.attr, darkGreyAttr) << "column " << x << " row " << r;
        EXPECT_TRUE(isBlockCharacter(c.ch)) << "column " << x << " row " << r;
    });
}

TEST(TitleArt, KeepsItsBlankEdgesBordersAndMenuPanel) {
    expectBrightBlanks(titleImage, {"row 1", 1, 1, 80, 1});
    expectBrightBlanks(titleImage, {"row 25", 1, 25, 80, 25});
    expectBrightBlanks(titleImage, {"column 80", 80, 1, 80, 25});
    // The borders stop at 79 because column 80 belongs to the bright blank edge checked above.
    expectAttrIn(titleImage, {"top border", 1, 2, 79, 2}, {darkGreyAttr});
    expectAttrIn(titleImage, {"bottom border", 1, 24, 79, 24}, {darkGreyAttr});
    expectBlanksOnBlack(titleImage, {"column 48", 48, 3, 48, 23});
    // The panel sides run down into row 24, so the bottom border must have block characters there
    // as well as the right colour.
    expectDarkGreyBlocks(titleImage, {"panel left side", 49, 7, 51, 24});
    expectDarkGreyBlocks(titleImage, {"panel right side", 77, 7, 79, 24});
    // The menu items are written on columns 54 to 74 of rows 8 to 11 and bring
    // their own attributes, so the whole upper panel must be empty.
    expectBlanksOnBlack(titleImage, {"upper panel", 52, 7, 76, 13});
    // Fills the panel between its sides, columns 52 to 76, directly below the empty part that ends
    // at row 13.
    expectAttrIn(titleImage, {"panel pattern", 52, 14, 76, 23}, {0x09, 0x01});
}

TEST(HeaderArt, KeepsItsBlankEdgesFrameAndBlueLogo) {
    expectBlanksOnBlack(headerImage, {"column 1", 1, 1, 1, 8});
    expectBlanksOnBlack(headerImage, {"column 80", 80, 1, 80, 8});
    expectDarkGreyBlocks(headerImage, {"top edge", 2, 1, 79, 1});
    expectDarkGreyBlocks(headerImage, {"bottom edge", 2, 8, 79, 8});
    // Rows 2 to 7 only: the corners are already covered by the top and bottom edges, which span
    // columns 2 to 79.
    expectDarkGreyBlocks(headerImage, {"left side", 2, 2, 4, 7});
    expectDarkGreyBlocks(headerImage, {"right side", 77, 2, 79, 7});
    // 0x19, 0x39 and 0x3B have a coloured background, so a space in one of them passes by its
    // attribute and not as a blank on black.
    expectAttrIn(headerImage, {"logo", 5, 2, 76, 7}, {0x01, 0x03, 0x09, 0x0B, 0x19, 0x39, 0x3B},
                 true);
}

TEST(ClosingArt, KeepsItsFrameBordersPatternAndBlankRows) {
    expectDarkGreyBlocks(closingImage, {"picture top", 1, 1, 40, 1});
    expectDarkGreyBlocks(closingImage, {"picture bottom", 1, 18, 40, 18});
    expectDarkGreyBlocks(closingImage, {"picture left", 1, 2, 3, 17});
    expectDarkGreyBlocks(closingImage, {"picture right", 38, 2, 40, 17});
    expectAttrIn(closingImage, {"border", 41, 18, 80, 18}, {darkGreyAttr});
    expectAttrIn(closingImage, {"pattern", 41, 14, 80, 17}, {0x09, 0x01});
    // Together with column 80 this leaves columns 43 to 79 for the text, the same range
    // closingTextRow reads.
    expectBlanksOnBlack(closingImage, {"text margin left", 41, 7, 42, 13});
    expectBlanksOnBlack(closingImage, {"text margin right", 80, 7, 80, 13});
    expectBrightBlanks(closingImage, {"rows 19 to 25", 1, 19, 80, 25});
}

// Returns the 37 characters of columns 43 to 79, trailing spaces included. It also expects
// labelAttr on each cell, so reading a row checks its colour, blanks too.
std::string closingTextRow(int row) {
    std::string s;
    for (int x = 43; x <= 79; ++x) {
        const Cell c = cellOf(closingImage, x, row);
        EXPECT_EQ(c.attr, labelAttr) << "column " << x << " row " << row;
        s += static_cast<char>(c.ch);
    }
    return s;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

TEST(ClosingArt, TextBlockReadsAsWrittenInThirtySevenColumns) {
    EXPECT_EQ(closingTextRow(7), "zorv application generator version 2.");
    EXPECT_EQ(closingTextRow(8), "now just .zip this  thing up  with at");
    EXPECT_EQ(closingTextRow(9), "least  three  samples of  your  work.");
    // An empty row still has to be 37 spaces in the text colour.
    EXPECT_EQ(closingTextRow(12), std::string(37, ' '));

    const std::string collector = closingTextRow(10);
    // 32 characters, which leaves indexes 32 to 36 of the row: up to four for the handle and the
    // last for the "!".
    const std::string sendTo = "make sure and send your .zip to ";
    EXPECT_EQ(collector.substr(0, sendTo.size()), sendTo);
    EXPECT_EQ(collector.back(), '!');
    EXPECT_NE(collector[sendTo.size()], ' ') << "a handle follows";

    const std::string whq = closingTextRow(11);
    const std::string prefix = "the zorv whq and stuff-";
    // Fatal, because the slice below only means something after this prefix. It has 23 characters,
    // leaving 37 - 23 = 14 for the number.
    ASSERT_EQ(whq.substr(0, prefix.size()), prefix);
    const std::string number = whq.substr(prefix.size());
    // Must stop the test on a mismatch, since the loop below indexes number by the length of
    // shape.
    ASSERT_EQ(number.size(), 14u);
    // Each d stands for any digit; the other characters must match as they are. The number itself
    // is not fixed by this test.
    const std::string shape = "(ddd)ddd-dddd.";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        SCOPED_TRACE(i);
        if (shape[i] == 'd')
            EXPECT_TRUE(isDigit(number[i])) << number;
        else
            EXPECT_EQ(number[i], shape[i]) << number;
    }

    // Only the ends are checked: the line must fill all 37 columns, whatever it says.
    const std::string credits = closingTextRow(13);
    EXPECT_NE(credits.front(), ' ');
    EXPECT_NE(credits.back(), ' ');
}

} // namespace
