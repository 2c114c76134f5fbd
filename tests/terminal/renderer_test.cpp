// The renderer's output by its effect: replayed through libvterm, every cell
// must show the frame's glyph, colours and blink.
#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/colour_depth.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal_palette.h"
#include "tests/terminal/frames.h"
#include "tests/terminal/vterm_screen.h"

namespace {

std::string depthName(ColourDepth d) {
    switch (d) {
    case ColourDepth::TrueColour:
        return "24-bit";
    case ColourDepth::Palette256:
        return "256";
    case ColourDepth::TerminalPalette:
        return "terminal palette";
    case ColourDepth::Ansi16:
        break;
    }
    return "16";
}

// What libvterm holds for a colour, in the renderer's terms (a palette
// index or 0xRRGGBB); the terminal's own default is none of them.
TerminalColour shown(std::uint32_t value, bool isDefault) {
    // Palette indices and 0xRRGGBB values stay at or below 0xFFFFFF, so this value equals no
    // wanted colour and a cell left in the terminal's default fails the comparison.
    return isDefault ? 0xFFFFFFFF : value;
}

// Every cell of `vt` against `frame`; stops at the first few differences.
void expectScreenShows(const VtScreen& vt, const Frame& frame, ColourDepth depth) {
    int failures = 0;
    for (int row = 1; row <= 25 && failures < 5; ++row) {
        for (int column = 1; column <= 80 && failures < 5; ++column) {
            // Columns and rows count from 1, and a cell is two bytes, character then attribute.
            // Column 40 of row 12 is at ((11 * 80) + 39) * 2 = 1838.
            const int i = ((row - 1) * 80 + (column - 1)) * 2;
            const std::uint8_t ch = frame.cells[i];
            const std::uint8_t attr = frame.cells[i + 1];
            const bool blink = frame.blinkEnabled && (attr & 0x80);
            // Bit 7 is either blink or the background's high bit. Attribute 0xF1 means blue
            // blinking on colour 7 while blink is enabled, and steady blue on colour 15 when it is
            // not.
            const int background = frame.blinkEnabled ? (attr >> 4) & 7 : attr >> 4;
            const VtScreen::Cell c = vt.cell(column, row);
            const TerminalColour fg = terminalColour(frameColour(frame, attr & 15), depth);
            // A steady full block shows as a space on its colour.
            const bool block = ch == 0xDB && !blink;
            // A steady 0xDB with attribute 0x1E is therefore expected as a space on colour 14,
            // while a blinking one must remain a real block, since a space would have nothing to
            // blink.
            const char32_t glyph = block ? U' ' : cp437::toUnicode(ch);
            const TerminalColour bg =
                block ? fg : terminalColour(frameColour(frame, background), depth);
            // A space shows its background alone: its foreground and blink
            // are whatever the pen had.
            const bool blank = glyph == U' ';
            // The width is checked as well, because a glyph the terminal holds as two columns wide
            // would cover its neighbour even with the right character and colours.
            const bool same = c.ch == glyph && c.width == 1 && (blank || c.blink == blink) &&
                              (blank || shown(c.foreground, c.defaultForeground) == fg) &&
                              shown(c.background, c.defaultBackground) == bg;
            if (!same) {
                ++failures;
                ADD_FAILURE() << "cell (" << column << ", " << row << "): glyph U+" << std::hex
                              << static_cast<unsigned>(c.ch) << " want U+"
                              << static_cast<unsigned>(glyph) << ", fg " << c.foreground << " want "
                              << fg << ", bg " << c.background << " want " << bg << ", blink "
                              << c.blink << " want " << blink;
            }
        }
    }
}

// The frames come from a function so that they are built when a case runs, afresh for each depth,
// and not while the table is initialised.
struct FrameCase {
    const char* name;
    // Frames presented in order; the screen is checked after each.
    std::function<std::vector<Frame>()> frames;
};

// In the cases with several frames, the later ones test drawing on top of what the earlier ones
// left on the screen. A case with one frame tests only the first draw.
const FrameCase frameCases[] = {
    {"blank", [] { return std::vector<Frame>{frames::defaultFrame()}; }},
    {"NUL and FF cells are blank",
     [] {
         Frame f = frames::defaultFrame();
         // The two cells get backgrounds of their own, 1 and 2, so a renderer that skipped them as
         // empty would leave the wrong colour behind.
         frames::put(f, 1, 1, 0x00, 0x1F);
         frames::put(f, 2, 1, 0xFF, 0x2F);
         return std::vector<Frame>{f};
     }},
    {"title-like full screen", [] { return std::vector<Frame>{frames::titleLikeFrame()}; }},
    {"single changed cell",
     [] {
         Frame a = frames::titleLikeFrame();
         Frame b = a;
         frames::put(b, 40, 12, '*', 0x4E);
         return std::vector<Frame>{a, b};
     }},
    {"palette change",
     [] {
         // The last frame is the first one again, so the colours must also come back after the
         // fade; a renderer that lost track of what the terminal shows would leave some grey.
         Frame a = frames::titleLikeFrame();
         return std::vector<Frame>{a, frames::fadedTowardsGrey(a, 30),
                                   frames::fadedTowardsGrey(a, 100), a};
     }},
    {"attribute palette register moved",
     [] {
         Frame a = frames::titleLikeFrame();
         Frame b = a;
         // No cell byte differs between the two frames, so comparing cells alone would miss this
         // change.
         b.palette[1] = 4;
         return std::vector<Frame>{a, b};
     }},
    {"blink, then bright backgrounds",
     [] {
         Frame a = frames::defaultFrame();
         frames::text(a, 10, 5, "blinking", 0x8E);
         frames::text(a, 10, 6, "steady", 0x0E);
         frames::text(a, 10, 7, "bright bg", 0xF1);
         Frame b = a;
         // The same bytes now mean something else: 0x8E goes from blinking on colour 0 to steady
         // on colour 8, and 0xF1 from blinking on 7 to steady on 15. Text with 0x0E must stay as
         // it is.
         b.blinkEnabled = false;
         return std::vector<Frame>{a, b};
     }},
    {"every glyph, the control pictures among them",
     [] {
         Frame f = frames::defaultFrame();
         // There are 64 glyphs to a row from row 3 on, so byte 65 lands in column 2 of row 4.
         for (int b = 0; b < 256; ++b)
             frames::put(f, 1 + b % 64, 3 + b / 64, static_cast<std::uint8_t>(b), 0x1E);
         Frame g = f;
         // Here the control bytes stand in every second column, 1 to 63, so each changed cell is
         // followed by an unchanged one and drawing must skip over the gaps.
         for (int b = 0; b < 32; ++b)
             frames::put(g, 1 + 2 * b, 10, static_cast<std::uint8_t>(b), 0x0A);
         return std::vector<Frame>{f, g};
     }},
    {"last column and last row",
     [] {
         Frame a = frames::defaultFrame();
         // After a glyph in column 80 a terminal holds back its wrap until the next one, and in
         // the bottom right corner a wrap would scroll the screen. These cells show whether the
         // following output lands where it should.
         frames::put(a, 80, 1, 0x01, 0x4F);
         frames::put(a, 80, 25, 'Z', 0x2F);
         frames::put(a, 1, 25, 'A', 0x3F);
         Frame b = a;
         frames::put(b, 80, 24, 'Y', 0x5F);
         frames::put(b, 1, 2, 'B', 0x5F);
         return std::vector<Frame>{a, b};
     }},
    {"scroll-away passes",
     [] {
         Frame a = frames::titleLikeFrame();
         // The offsets go 1, 2, 24: first a step of one row, then a jump of 22, after which hardly
         // anything already on the screen can be reused.
         return std::vector<Frame>{a, frames::scrolledDown(a, 1, 0x5B),
                                   frames::scrolledDown(a, 2, 0x5B),
                                   frames::scrolledDown(a, 24, 0x5B)};
     }},
    {"scroll-in passes",
     [] {
         const Frame a = frames::titleLikeFrame();
         // Steps of one row, 1 to 2 and 12 to 13, alternate with larger jumps, so both a short
         // move and a nearly complete redraw are covered.
         return std::vector<Frame>{frames::risenFromBottom(a, 1), frames::risenFromBottom(a, 2),
                                   frames::risenFromBottom(a, 12), frames::risenFromBottom(a, 13),
                                   frames::risenFromBottom(a, 25)};
     }},
    {"picture moved up and down with rows changed as well",
     [] {
         Frame a = frames::titleLikeFrame();
         Frame up = frames::risenFromBottom(a, 25);
         Frame b = frames::scrolledDown(a, 3, 0x1E);
         // A changed row inside the moved picture means that scrolling alone cannot give the right
         // screen; the row has to be found and redrawn after the move.
         frames::text(b, 30, 12, "changed too", 0x4F);
         return std::vector<Frame>{a, b, a, frames::scrolledDown(a, 1, 0x07), up};
     }},
};

// Each case gets a new renderer and screen, which then live through all its frames, so an error
// left by one frame shows up in the next check. TerminalPalette is not in the list because its
// colours are read through the palette, which a test further down does.
TEST(Renderer, ReplayedOutputShowsEveryCellOfEachFrame) {
    for (ColourDepth depth :
         {ColourDepth::TrueColour, ColourDepth::Palette256, ColourDepth::Ansi16}) {
        for (const FrameCase& c : frameCases) {
            SCOPED_TRACE(std::string(c.name) + " in " + depthName(depth) + " colours");
            Renderer renderer(depth);
            renderer.invalidate();
            VtScreen vt;
            for (const Frame& frame : c.frames()) {
                vt.feed(renderer.render(frame));
                expectScreenShows(vt, frame, depth);
            }
        }
    }
}

TEST(Renderer, GraphicsModeShowsABlankScreen) {
    Renderer renderer(ColourDepth::TrueColour);
    VtScreen vt;
    Frame title = frames::titleLikeFrame();
    vt.feed(renderer.render(title));
    // The title's text stays in the frame's cells; only the mode differs. A renderer that looked
    // at the cells alone would find nothing to change and leave the title standing.
    Frame graphics = title;
    graphics.videoMode = 0x10; // the planes are not in a frame; text memory is not shown
    vt.feed(renderer.render(graphics));
    // Attribute 0x00 gives the expected picture a background of colour 0 in all 2000 cells,
    // whatever the default frame uses.
    Frame blank = frames::defaultFrame();
    for (int i = 0; i < 80 * 25; ++i)
        blank.cells[2 * i + 1] = 0x00;
    expectScreenShows(vt, blank, ColourDepth::TrueColour);
}

TEST(Renderer, RedrawAfterInvalidateRepairsAScreenSomeoneElseWroteOn) {
    Renderer renderer(ColourDepth::TrueColour);
    VtScreen vt;
    const Frame frame = frames::titleLikeFrame();
    vt.feed(renderer.render(frame));
    vt.feed("\x1b[1;1H\x1b[31mgarbage\x1b[10;10Hmore\x1b[0m");
    // The renderer cannot know of the foreign output. Without this call it would compare the frame
    // with itself and write nothing, as the next test requires, and the garbage would stay.
    renderer.invalidate();
    vt.feed(renderer.render(frame));
    expectScreenShows(vt, frame, ColourDepth::TrueColour);
}

TEST(Renderer, WritesNothingWhenNothingChanged) {
    Renderer renderer(ColourDepth::TrueColour);
    Frame frame = frames::titleLikeFrame();
    // The cursor is shown and placed so that it counts as unchanged too; the empty string expected
    // below rules out even a repeated cursor position.
    frame.cursorVisible = true;
    frame.cursorColumn = 7;
    frame.cursorRow = 19;
    renderer.render(frame);
    EXPECT_EQ(renderer.render(frame), "");
}

// A cell that takes a new glyph and foreground (a spinner's turn, an echoed
// character, a highlight) costs its position, one colour and the glyph.
TEST(Renderer, OneChangedCellCostsFewBytes) {
    for (ColourDepth depth :
         {ColourDepth::TrueColour, ColourDepth::Palette256, ColourDepth::Ansi16}) {
        SCOPED_TRACE(depthName(depth));
        Renderer renderer(depth);
        Frame a = frames::titleLikeFrame();
        renderer.render(a);
        Frame b = a;
        const int i = ((12 - 1) * 80 + (40 - 1)) * 2;
        // The old background is kept and only the foreground becomes 14, so one colour sequence is
        // enough.
        frames::put(b, 40, 12, 0xB1, static_cast<std::uint8_t>((a.cells[i + 1] & 0xF0) | 0x0E));
        // In 24-bit colour, the dearest depth, a position like ESC[12;40H takes 8 bytes, a
        // foreground like ESC[38;2;255;255;85m 18 and the glyph 3, 29 in all. The limit leaves
        // room for little more, and none for redrawing a row.
        EXPECT_LT(renderer.render(b).size(), 40u);
    }
}

TEST(Renderer, FullScreenColourChangeCostsAtMostHalfTheNaiveBytes) {
    for (ColourDepth depth :
         {ColourDepth::TrueColour, ColourDepth::Palette256, ColourDepth::Ansi16}) {
        SCOPED_TRACE(depthName(depth));
        Renderer renderer(depth);
        const Frame a = frames::titleLikeFrame();
        renderer.render(a);
        // A fade alters colours and no glyphs, yet nearly the whole screen has to be drawn again,
        // so the saving must come from how colours and positions are written.
        const Frame b = frames::fadedTowardsGrey(a, 50);
        EXPECT_LE(renderer.render(b).size() * 2, renderNaive(b, depth).size());
    }
}

// A pass of the scroll-away or the scroll-in moves the picture with the
// terminal's own scrolling and draws only the row that came in, inside our
// 25 rows however large the terminal: what lies below and to the right is
// left as it was.
TEST(Renderer, ScrollPassMovesThePictureForAFewBytes) {
    const Frame title = frames::titleLikeFrame();
    struct Case {
        const char* name;
        Frame before, after;
    };
    const Case cases[] = {
        {"scroll-away", frames::scrolledDown(title, 4, 0x5B), frames::scrolledDown(title, 5, 0x5B)},
        {"scroll-in", frames::risenFromBottom(title, 12), frames::risenFromBottom(title, 13)},
    };
    for (const Case& c : cases) {
        // On 25x80 scrolling the whole terminal would pass. The 40x132 screen shows whether the
        // scrolling is kept to the top 25 rows.
        for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{40, 132}}) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(columns) + "x" +
                         std::to_string(rows));
            Renderer renderer(ColourDepth::TrueColour);
            VtScreen vt(rows, columns);
            vt.feed(renderer.render(c.before));
            if (rows > 25)
                vt.feed("\x1b[30;2Hbelow");
            // The marker in row 30 is written behind the renderer's back, after its first frame,
            // so only this pass could move or erase it.
            const std::string pass = renderer.render(c.after);
            vt.feed(pass);
            // A full redraw has 2000 cells and could not fit in this many bytes, so passing means
            // the picture was really moved.
            EXPECT_LE(pass.size(), 1024u);
            expectScreenShows(vt, c.after, ColourDepth::TrueColour);
            if (rows > 25) {
                // The text starts in column 2, which is index 1 of the row.
                EXPECT_EQ(vt.rowText(30).substr(1, 5), "below");
                // Column 81 is the first one right of the picture. Erasing to the end of a line
                // with a coloured pen would paint it, and character 0 is how a cell never written
                // reads.
                EXPECT_TRUE(vt.cell(81, 1).defaultBackground);
                EXPECT_EQ(vt.cell(81, 1).ch, 0u);
            }
        }
    }
}

// Terminals draw some of the control pictures (☺, ♥, ♪ ...) as wide emoji;
// whatever they do, the next cell must land in its own column.
TEST(Renderer, GlyphOfUncertainWidthIsFollowedByAnExplicitPosition) {
    Renderer renderer(ColourDepth::TrueColour);
    Frame f = frames::defaultFrame();
    // The bytes run from 2 up to 31 and then start again at 1, so each control picture appears at
    // least twice and no two neighbours are equal.
    for (int column = 1; column <= 80; ++column)
        frames::put(f, column, 3, static_cast<std::uint8_t>(1 + column % 31), 0x0E);
    const std::string out = renderer.render(f);
    for (std::uint8_t b = 1; b < 32; ++b) {
        SCOPED_TRACE(static_cast<int>(b));
        const std::string glyph(cp437::toUtf8(b));
        for (std::size_t at = out.find(glyph); at != std::string::npos;
             at = out.find(glyph, at + 1)) {
            const std::string after = out.substr(at + glyph.size(), 12);
            // A glyph that ends the output has nothing after it that could be misplaced.
            if (after.empty())
                continue;
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether an escape sequence follows directly.
            ASSERT_EQ(after.rfind("\x1b[", 0), 0u) << "glyph followed by " << after;
            // G sets the column, H sets row and column, and m changes the pen without moving the
            // cursor, so only m needs a further look.
            const std::size_t final = after.find_first_of("GHm");
            ASSERT_NE(final, std::string::npos);
            if (after[final] == 'm') { // a colour change may come first, then the position
                // The excerpt is 12 bytes long and may end right after the colour change; an empty
                // rest is therefore accepted.
                const std::string next = after.substr(final + 1);
                EXPECT_TRUE(next.empty() || next.rfind("\x1b[", 0) == 0);
            }
        }
    }
}

TEST(Renderer, CursorFollowsTheConsoleCursor) {
    Renderer renderer(ColourDepth::TrueColour);
    VtScreen vt;
    Frame f = frames::defaultFrame();
    f.cursorVisible = false;
    vt.feed(renderer.render(f));
    EXPECT_FALSE(vt.cursorVisible());
    f.cursorVisible = true;
    f.cursorColumn = 1;
    f.cursorRow = 19;
    vt.feed(renderer.render(f));
    EXPECT_TRUE(vt.cursorVisible());
    EXPECT_EQ(vt.cursorColumn(), 1);
    EXPECT_EQ(vt.cursorRow(), 19);
    // Drawing this cell takes the terminal's cursor to row 3, so the renderer has to bring it to
    // column 12 of row 4 afterwards.
    frames::put(f, 70, 3, 'x', 0x07);
    f.cursorColumn = 12;
    f.cursorRow = 4;
    vt.feed(renderer.render(f));
    EXPECT_EQ(vt.cursorColumn(), 12);
    EXPECT_EQ(vt.cursorRow(), 4);
}

TEST(Renderer, DrawsInTheTopLeftOfALargerTerminal) {
    Renderer renderer(ColourDepth::TrueColour);
    VtScreen vt(40, 132);
    const Frame f = frames::titleLikeFrame();
    vt.feed(renderer.render(f));
    expectScreenShows(vt, f, ColourDepth::TrueColour);
    // The cells just right of and just below the picture must still be untouched, which a clear of
    // the whole screen in colour would break.
    EXPECT_EQ(vt.cell(81, 1).ch, 0u);
    EXPECT_TRUE(vt.cell(81, 1).defaultBackground);
    EXPECT_EQ(vt.cell(1, 26).ch, 0u);
}

// On the shell's screen: its cells stay until something is written there
// (a blank the program writes covers them too), and the text screen's
// scrolling scrolls the terminal with them.
TEST(Renderer, KeepsTheShellsCellsAndScrollsThem) {
    VtScreen vt;
    // Each line ends with a line feed, so line n stands on row n and the cursor rests on row 25
    // without the screen having scrolled.
    for (int n = 1; n <= 24; ++n)
        vt.feed("shell " + std::to_string(n) + "\r\n");
    Renderer renderer(ColourDepth::TrueColour);
    renderer.keepShellScreen(25);
    Frame f = frames::defaultFrame();
    // A set bit marks a cell that still belongs to the shell; the frame holds no copy of the text
    // there, so the renderer can only leave it alone or scroll it.
    f.shellCells.set();
    auto write = [&f](int column, int row, std::string_view text) {
        for (char ch : text) {
            frames::put(f, column, row, static_cast<std::uint8_t>(ch), 0x07);
            // Writing a character takes its cell from the shell. The bit index counts cells, not
            // bytes: row 25, column 1 is bit 1920. The column advances here, after the cell has
            // been put.
            f.shellCells.reset(static_cast<std::size_t>((row - 1) * 80 + column++ - 1));
        }
    };
    write(1, 25, "report");
    vt.feed(renderer.render(f));
    EXPECT_EQ(vt.rowText(1).substr(0, 8), "shell 1 ");
    EXPECT_EQ(vt.rowText(25).substr(0, 7), "report ");
    // A line fed on the bottom row: everything moves up, the shell's too.
    Frame g = f;
    // The rows move up by one, 160 bytes each. Source and destination overlap, which memmove
    // allows and memcpy does not.
    std::memmove(g.cells.data(), g.cells.data() + 160, 24 * 160);
    for (int column = 1; column <= 80; ++column)
        frames::put(g, column, 25, ' ', 0x07);
    // Shifting by 80 moves ownership up a row along with the cells: bit 80, the start of row 2,
    // becomes bit 0. Clear bits come in at the end, so the new bottom row belongs to the program.
    g.shellCells >>= 80;
    // This tells the renderer that the terminal itself must scroll. The shell's text is not in the
    // frame, so it could not be redrawn a row higher.
    g.scrolledLines = 1;
    // The write helper holds a reference to f, so the scrolled frame has to be copied back before
    // more text is added.
    f = g;
    write(1, 25, "next");
    write(1, 1, "  "); // blanks written over the shell's text
    vt.feed(renderer.render(f));
    // Row 1 held "shell 1" and now shows "shell 2" moved up, with its first two letters covered by
    // the blanks.
    EXPECT_EQ(vt.rowText(1).substr(0, 8), "  ell 2 ") << vt.screenText();
    EXPECT_EQ(vt.rowText(23).substr(0, 9), "shell 24 ");
    EXPECT_EQ(vt.rowText(24).substr(0, 7), "report ");
    EXPECT_EQ(vt.rowText(25).substr(0, 5), "next ");
    // Redrawn from scratch (Ctrl+L) the shell's cells are not cleared.
    renderer.invalidate();
    vt.feed(renderer.render(f));
    EXPECT_EQ(vt.rowText(2).substr(0, 8), "shell 3 ");
    // The last of the shell's cells covered at once (the title over the
    // whole screen) by blanks equal byte for byte to what was there: the
    // shell's text goes all the same.
    Frame h = f;
    h.shellCells.reset();
    vt.feed(renderer.render(h));
    EXPECT_EQ(vt.rowText(2).find_first_not_of(' '), std::string::npos) << vt.screenText();
}

// In palette mode a fade step is palette sequences only: the cells keep
// their palette entries, the entries take the DAC's colours. Set with OSC 4
// the default colours follow attributes 7 and 0; with ESC ] P (a terminal
// that takes only that, as PuTTY) they stay the terminal's.
TEST(Renderer, PaletteModeRecoloursThroughTheTerminalsPalette) {
    for (const auto sequence :
         {terminal_palette::Sequence::Osc, terminal_palette::Sequence::Linux}) {
        const bool linuxSequence = sequence == terminal_palette::Sequence::Linux;
        SCOPED_TRACE(linuxSequence ? "ESC ] P" : "OSC 4");
        VtScreen vt;
        if (linuxSequence)
            vt.answerAsPutty();
        Renderer renderer(ColourDepth::TerminalPalette);
        renderer.usePaletteSequence(sequence);
        const Frame title = frames::titleLikeFrame();
        vt.feed(renderer.render(title));
        const Frame faded = frames::fadedTowardsGrey(title, 40);
        const std::string step = renderer.render(faded);
        vt.feed(step);
        EXPECT_LT(step.size(), linuxSequence ? 200u : 1024u);
        EXPECT_EQ(step.find("\x1b["), std::string::npos); // no cell drawn, no pen set
        for (int n = 0; n < 16; ++n) {
            SCOPED_TRACE(n);
            const Rgb want = frameColour(faded, n);
            const std::uint32_t rgb = (std::uint32_t{want.r} << 16) | (want.g << 8) | want.b;
            EXPECT_EQ(vt.paletteEntry(terminal_palette::entryFor(n)), rgb);
        }
        const Rgb grey = frameColour(faded, 7), black = frameColour(faded, 0);
        EXPECT_EQ(vt.defaultForeground(),
                  linuxSequence ? VtScreen::themeForeground
                                : (std::uint32_t{grey.r} << 16) | (grey.g << 8) | grey.b);
        EXPECT_EQ(vt.defaultBackground(),
                  linuxSequence ? VtScreen::themeBackground
                                : (std::uint32_t{black.r} << 16) | (black.g << 8) | black.b);
        // Every cell shows the frame's colours through the palette.
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                const int i = ((row - 1) * 80 + (column - 1)) * 2;
                const std::uint8_t attr = faded.cells[i + 1];
                const Rgb fg = frameColour(faded, attr & 15);
                const bool block = faded.cells[i] == 0xDB && !(attr & 0x80);
                const Rgb bg = block ? fg : frameColour(faded, (attr >> 4) & 7);
                ASSERT_EQ(vt.shownBackground(column, row),
                          (std::uint32_t{bg.r} << 16) | (bg.g << 8) | bg.b)
                    << column << "," << row;
            }
    }
}

// ESC ] P takes the entry as one hex digit and the colour as six; what a
// terminal answered (PuTTY writes four digits a component) goes back in it.
TEST(TerminalPalette, TheLinuxSequenceSetsAndGivesBackEachEntry) {
    using terminal_palette::Sequence;
    EXPECT_EQ(terminal_palette::setEntry(1, Rgb{0xAA, 0, 0}, Sequence::Linux), "\x1b]P1aa0000");
    EXPECT_EQ(terminal_palette::setEntry(15, Rgb{0xFF, 0xFF, 0x55}, Sequence::Linux),
              "\x1b]Pfffff55");
    std::string answers;
    for (int n = 0; n < 16; ++n)
        answers += "\x1b]4;" + std::to_string(n) + ";rgb:" + (n == 1 ? "bbbb" : "0000") +
                   "/0000/0000\x1b\\";
    const auto found = terminal_palette::parseAnswers(answers);
    ASSERT_TRUE(found);
    const std::string back = terminal_palette::giveBack(*found, Sequence::Linux);
    EXPECT_EQ(back.substr(0, 20), "\x1b]P0000000\x1b]P1bb0000");
    EXPECT_EQ(back.size(), 16 * 10u);
    EXPECT_EQ(back.find("\x1b]1"), std::string::npos); // no default colours
}

TEST(ColourDepth, ChosenFromTheTerminalBeforeTheEnvironment) {
    struct Case {
        const char* name;
        ColourEvidence evidence;
        ColourDepth depth;
    };
    auto env = [](const char* colorterm, const char* term) {
        ColourEvidence e;
        e.colorterm = colorterm;
        e.term = term;
        return e;
    };
    // These helpers take the evidence by value and return it with more set, so a case can nest
    // them and leaves the rest at its defaults.
    auto inScreen = [](ColourEvidence e) {
        e.insideScreen = true;
        return e;
    };
    auto terminfo = [](ColourEvidence e, bool direct, int colours) {
        e.terminfoDirect = direct;
        e.terminfoColours = colours;
        return e;
    };
    auto answered = [](ColourEvidence e) {
        e.answeredDirect = true;
        return e;
    };
    // Neighbouring rows differ in little, to show which evidence wins: an answer from the terminal
    // lifts xterm-256color to 24 bits, while inside screen a COLORTERM of truecolor counts for
    // nothing and the terminfo colours decide, 256 or 8.
    const Case cases[] = {
        {"COLORTERM truecolor", env("truecolor", "xterm-256color"), ColourDepth::TrueColour},
        {"COLORTERM 24bit", env("24bit", "xterm"), ColourDepth::TrueColour},
        {"a -direct TERM", env(nullptr, "xterm-direct"), ColourDepth::TrueColour},
        {"kitty by name", env(nullptr, "xterm-kitty"), ColourDepth::TrueColour},
        {"terminfo RGB", terminfo(env(nullptr, "tmux-256color"), true, 256),
         ColourDepth::TrueColour},
        {"ssh -t drops COLORTERM, the terminal answers",
         answered(terminfo(env(nullptr, "xterm-256color"), false, 256)), ColourDepth::TrueColour},
        {"256 colours by name", env(nullptr, "xterm-256color"), ColourDepth::Palette256},
        {"256 colours by terminfo", terminfo(env(nullptr, "rxvt-unicode"), false, 256),
         ColourDepth::Palette256},
        {"screen-256color with the outer COLORTERM",
         inScreen(terminfo(env("truecolor", "screen-256color"), false, 256)),
         ColourDepth::Palette256},
        {"screen with the outer COLORTERM",
         inScreen(terminfo(env("truecolor", "screen"), false, 8)), ColourDepth::Ansi16},
        {"the 16 colours", terminfo(env(nullptr, "xterm"), false, 8), ColourDepth::Ansi16},
        {"Linux console", terminfo(env(nullptr, "linux"), false, 8), ColourDepth::Ansi16},
        {"nothing known", env(nullptr, nullptr), ColourDepth::Ansi16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseColourDepth(c.evidence), c.depth);
    }
}

TEST(ColourDepth, TerminalAnswerNamesTheColourDrawn) {
    const std::string query = directColourQuery();
    EXPECT_NE(query.find("\x1bP$qm\x1b\\"), std::string::npos);
    // Terminals spell the same colour in two ways, with colons and an empty colour space field or
    // with semicolons, and both must be accepted.
    EXPECT_TRUE(answersDirectColour("\x1bP1$r0;38:2::1:2:3m\x1b\\"));
    EXPECT_TRUE(answersDirectColour("\x1bP1$r38;2;1;2;3m\x1b\\"));
    EXPECT_FALSE(answersDirectColour("\x1bP1$r0;38;5;16m\x1b\\")); // rounded to 256 colours
    EXPECT_FALSE(answersDirectColour("\x1bP0$r\x1b\\"));           // not understood
    EXPECT_FALSE(answersDirectColour(""));

    // libvterm draws 24-bit colour and answers so.
    VtScreen vt;
    // Feeding the real query to libvterm tests the question and the reading of its answer
    // together, not only against the strings written above.
    vt.feed(query);
    const std::string answer = vt.takeAnswers();
    EXPECT_TRUE(answersDirectColour(answer)) << answer;
}

TEST(ColourDepth, DefaultTextColoursKeepTheirAnsiMeaning) {
    const Frame f = frames::defaultFrame();
    // VGA order is blue before red; ANSI's is red before blue.
    constexpr TerminalColour ansiOfVga[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        // The two orders swap bits 0 and 2 and keep the others: 1 becomes 4, 3 becomes 6, 9
        // becomes 12, while 2 and 5 stay.
        EXPECT_EQ(terminalColour(frameColour(f, n), ColourDepth::Ansi16), ansiOfVga[n]);
    }
}

} // namespace
