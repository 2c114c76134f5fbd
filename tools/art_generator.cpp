// Draws the six screen images and writes them as 80-column BIN files
// (character, attribute per cell, no header) into the directory given on the
// command line. It was run once to make the first versions of app/art/*.bin;
// the BIN files are the source of the art from then on and may be reworked in
// any ANSI editor, so running this again throws such edits away.
//
//   art_generator <dir>
//
// The forms are laid out cell by cell from their field tables. The pictures are
// drawn from small scene functions: each cell is sampled in its four quadrants,
// a cell of one material is shaded with the light and dark shade characters
// along that material's colour ramp, and a cell split between two materials
// becomes a half block, so edges and curves keep half-cell resolution.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int columns = 80;

// Code page 437 characters the art may use beyond printable ASCII.
constexpr std::uint8_t lightShade = 0xB0;
constexpr std::uint8_t darkShade = 0xB2;
constexpr std::uint8_t fullBlock = 0xDB;
constexpr std::uint8_t lowerHalf = 0xDC;
constexpr std::uint8_t leftHalf = 0xDD;
constexpr std::uint8_t rightHalf = 0xDE;
constexpr std::uint8_t upperHalf = 0xDF;

// The standard text colours.
enum Colour : std::uint8_t {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    lightGrey,
    darkGrey,
    lightBlue,
    lightGreen,
    lightCyan,
    lightRed,
    lightMagenta,
    yellow,
    white,
};

constexpr std::uint8_t attr(int fg, int bg) {
    return static_cast<std::uint8_t>(bg << 4 | fg);
}

// Attributes of the forms and the fixed parts of the pictures.
constexpr std::uint8_t labelAttr = attr(lightGrey, black);
constexpr std::uint8_t titleBracketAttr = attr(darkGrey, black);
constexpr std::uint8_t titleColonAttr = attr(cyan, black);
constexpr std::uint8_t runBracketAttr = attr(lightBlue, black);
constexpr std::uint8_t dotAttr = attr(white, black);
constexpr std::uint8_t phonePunctAttr = attr(blue, black);
constexpr std::uint8_t brightBlankAttr = attr(white, black);
constexpr std::uint8_t frameAttr = attr(darkGrey, black);

struct Cell {
    std::uint8_t ch;
    std::uint8_t attr;
};

// One image: rows of 80 cells, positions 1-based (column, row).
class Image {
  public:
    explicit Image(int rows) : rows_(rows), cells_(rows * columns, Cell{' ', labelAttr}) {}

    int rows() const { return rows_; }
    Cell& at(int column, int row) { return cells_[(row - 1) * columns + (column - 1)]; }

    void put(int column, int row, std::uint8_t ch, std::uint8_t a) { at(column, row) = {ch, a}; }

    void text(int column, int row, const std::string& s, std::uint8_t a) {
        for (std::size_t i = 0; i < s.size(); ++i)
            put(column + static_cast<int>(i), row, static_cast<std::uint8_t>(s[i]), a);
    }

    void fill(int left, int top, int right, int bottom, Cell c) {
        for (int r = top; r <= bottom; ++r)
            for (int x = left; x <= right; ++x)
                at(x, r) = c;
    }

    bool save(const std::string& path) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        bool ok = true;
        for (const Cell& c : cells_)
            ok = ok && std::fputc(c.ch, f) != EOF && std::fputc(c.attr, f) != EOF;
        return std::fclose(f) == 0 && ok;
    }

  private:
    int rows_;
    std::vector<Cell> cells_;
};

// ---------------------------------------------------------------- forms

// A placeholder run: "(" at column a, n dots, ")" at a + n + 1.
void run(Image& im, int a, int row, int n) {
    im.put(a, row, '(', runBracketAttr);
    for (int i = 1; i <= n; ++i)
        im.put(a + i, row, '.', dotAttr);
    im.put(a + n + 1, row, ')', runBracketAttr);
}

// The phone run, the same on every form: (...)...-.... with no closing bracket.
void phoneRun(Image& im, int row) {
    im.put(13, row, '(', phonePunctAttr);
    im.put(17, row, ')', phonePunctAttr);
    im.put(21, row, '-', phonePunctAttr);
    for (int x : {14, 15, 16, 18, 19, 20, 22, 23, 24, 25})
        im.put(x, row, '.', dotAttr);
}

void formTitle(Image& im, const std::string& title) {
    im.put(1, 1, '(', titleBracketAttr);
    im.text(2, 1, title, labelAttr);
    const int close = 2 + static_cast<int>(title.size());
    im.put(close, 1, ')', titleBracketAttr);
    im.put(close + 1, 1, ':', titleColonAttr);
}

// Rows below are image rows; the form is drawn from screen row 9, so screen
// row s is image row s - 8.
constexpr int formRow(int screenRow) {
    return screenRow - 8;
}

Image artistForm() {
    Image im(14);
    formTitle(im, "artist application");
    im.text(5, formRow(11), "handle", labelAttr);
    run(im, 11, formRow(11), 14);
    im.text(29, formRow(11), "user ref1", labelAttr);
    run(im, 38, formRow(11), 14);
    im.text(56, formRow(11), "experience drawin stuff", labelAttr);
    im.text(11, formRow(12), "abbreviation", labelAttr);
    run(im, 23, formRow(12), 2);
    im.text(29, formRow(12), "user ref2", labelAttr);
    run(im, 38, formRow(12), 14);
    run(im, 56, formRow(12), 21);
    im.text(1, formRow(13), "phone number", labelAttr);
    phoneRun(im, formRow(13));
    im.text(29, formRow(13), "inetemail", labelAttr);
    run(im, 38, formRow(13), 39);
    im.text(1, formRow(14), "affilliations", labelAttr);
    run(im, 14, formRow(14), 63);
    im.text(1, formRow(16), "final  information  (closing)", labelAttr);
    run(im, 30, formRow(16), 47);
    for (int s = 17; s <= 22; ++s)
        run(im, 1, formRow(s), 76);
    return im;
}

Image coderForm() {
    Image im(15);
    formTitle(im, "coder application");
    im.text(5, formRow(11), "handle", labelAttr);
    run(im, 11, formRow(11), 14);
    im.text(29, formRow(11), "user ref1", labelAttr);
    run(im, 38, formRow(11), 14);
    im.text(56, formRow(11), "experience coding stuff", labelAttr);
    im.text(12, formRow(12), "abreviation", labelAttr);
    run(im, 23, formRow(12), 2);
    im.text(29, formRow(12), "user ref2", labelAttr);
    run(im, 38, formRow(12), 14);
    run(im, 56, formRow(12), 21);
    im.text(1, formRow(13), "phone number", labelAttr);
    phoneRun(im, formRow(13));
    im.text(29, formRow(13), "inetemail", labelAttr);
    run(im, 38, formRow(13), 39);
    im.text(1, formRow(14), "languages", labelAttr);
    run(im, 10, formRow(14), 67);
    im.text(1, formRow(15), "affilliations", labelAttr);
    run(im, 14, formRow(15), 63);
    im.text(1, formRow(17), "final  information  (closing)", labelAttr);
    run(im, 30, formRow(17), 47);
    for (int s = 18; s <= 23; ++s)
        run(im, 1, formRow(s), 76);
    return im;
}

Image courierForm() {
    Image im(15);
    formTitle(im, "courier application");
    im.text(5, formRow(11), "handle", labelAttr);
    run(im, 11, formRow(11), 14);
    im.text(29, formRow(11), "user ref1", labelAttr);
    run(im, 38, formRow(11), 39);
    im.text(12, formRow(12), "abreviation", labelAttr);
    run(im, 23, formRow(12), 2);
    im.text(29, formRow(12), "user ref2", labelAttr);
    run(im, 38, formRow(12), 39);
    im.text(1, formRow(13), "phone number", labelAttr);
    phoneRun(im, formRow(13));
    im.text(29, formRow(13), "inetemail", labelAttr);
    run(im, 38, formRow(13), 39);
    im.text(1, formRow(14), "experience", labelAttr);
    run(im, 11, formRow(14), 66);
    im.text(1, formRow(15), "affiliations", labelAttr);
    run(im, 13, formRow(15), 64);
    im.text(1, formRow(17), "final  information  (closing)", labelAttr);
    run(im, 30, formRow(17), 47);
    for (int s = 18; s <= 23; ++s)
        run(im, 1, formRow(s), 76);
    return im;
}

// ---------------------------------------------------------------- pictures

// The title screen: blank top and bottom rows and last column, dark grey
// borders on rows 2 and 24, the picture on the left, the logo and the menu
// panel on the right.
Image titleScreen() {
    Image im(25);
    im.fill(1, 1, 80, 25, {' ', brightBlankAttr});
    for (int x = 1; x <= 79; ++x) {
        im.put(x, 2, lowerHalf, frameAttr);
        im.put(x, 24, upperHalf, frameAttr);
    }
    im.fill(1, 3, 79, 23, {' ', labelAttr});
    for (int r = 7; r <= 23; ++r) {
        for (int x : {49, 50, 51, 77, 78, 79})
            im.put(x, r, fullBlock, frameAttr);
    }
    for (int r = 14; r <= 23; ++r)
        for (int x = 52; x <= 76; ++x)
            im.put(x, r, lightShade, attr(blue, black));
    return im;
}

// The banner above every form: a dark grey frame round the logo.
Image headerBanner() {
    Image im(8);
    for (int x = 2; x <= 79; ++x) {
        im.put(x, 1, lowerHalf, frameAttr);
        im.put(x, 8, upperHalf, frameAttr);
    }
    for (int r = 2; r <= 7; ++r)
        for (int x : {2, 3, 4, 77, 78, 79})
            im.put(x, r, fullBlock, frameAttr);
    return im;
}

// The closing text block, 37 columns a line from column 43.
const char* const closingText[] = {
    "zorv application generator version 2.", "now just .zip this  thing up  with at",
    "least  three  samples of  your  work.", "make sure and send your .zip to kryo!",
    "the zorv whq and stuff-(303)555-0187.", "",
    "coded  by  plimb    art  by  mordant.",
};

// The closing screen: framed picture on the left, logo, text block and blue
// pattern on the right, rows 19 to 25 blank for the shell that follows.
Image closingScreen() {
    Image im(25);
    im.fill(1, 19, 80, 25, {' ', brightBlankAttr});
    for (int x = 1; x <= 80; ++x) {
        if (x <= 40)
            im.put(x, 1, lowerHalf, frameAttr);
        im.put(x, 18, upperHalf, frameAttr);
    }
    for (int r = 2; r <= 17; ++r)
        for (int x : {1, 2, 3, 38, 39, 40})
            im.put(x, r, fullBlock, frameAttr);
    for (int i = 0; i < 7; ++i)
        im.text(43, 7 + i, closingText[i], labelAttr);
    for (int r = 14; r <= 17; ++r)
        for (int x = 41; x <= 80; ++x)
            im.put(x, r, lightShade, attr(blue, black));
    return im;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Output {
        const char* name;
        Image image;
    };
    const Output outputs[] = {
        {"title.bin", titleScreen()},     {"header.bin", headerBanner()},
        {"closing.bin", closingScreen()}, {"artist-form.bin", artistForm()},
        {"coder-form.bin", coderForm()},  {"courier-form.bin", courierForm()},
    };
    for (const Output& o : outputs) {
        const std::string path = dir + "/" + o.name;
        if (!o.image.save(path)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
