// A terminal emulator that none of us wrote (libvterm), fed the bytes our
// program writes, read back cell by cell. Its answers (cursor position,
// device attributes, DECRQSS) are kept for takeAnswers(). This libvterm knows no palette
// sequences, so they are added here on its own palette: OSC 4 (set and
// query, several pairs at once), OSC 10 and 11 (default colours), OSC 104,
// 110 and 111 (reset to the colours it started with), and, as PuTTY, the
// Linux console's ESC ] P n rrggbb and ESC ] R.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

class VtScreen {
  public:
    struct Cell {
        char32_t ch = 0; // 0 for an empty cell
        bool defaultForeground = true;
        bool defaultBackground = true;
        std::uint32_t foreground = 0; // 0xRRGGBB, or a palette index when indexed
        std::uint32_t background = 0;
        bool foregroundIndexed = false;
        bool backgroundIndexed = false;
        bool blink = false;
        int width = 1;
    };

    explicit VtScreen(int rows = 25, int columns = 80, bool utf8 = true);
    ~VtScreen();
    VtScreen(const VtScreen&) = delete;
    VtScreen& operator=(const VtScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    // 1-based.
    Cell cell(int column, int row) const;
    std::string rowText(int row) const; // UTF-8, empty cells as spaces
    std::string screenText() const;     // every row, '\n' between

    int cursorColumn() const; // 1-based
    int cursorRow() const;
    bool cursorVisible() const { return cursorVisible_; }
    int mouseMode() const { return mouseMode_; } // VTERM_PROP_MOUSE_*
    int cursorShape() const { return cursorShape_; }
    bool cursorBlink() const { return cursorBlink_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // What the terminal has said back (answers to the program's questions:
    // cursor position reports and the like) since the last call.
    std::string takeAnswers();

    // What the terminal's pen draws in now: a cell written at the cursor.
    Cell penProbe();

    // The colours a cell shows now, 0xRRGGBB: indexed colours through the
    // palette, default ones as the default colours are now.
    std::uint32_t shownForeground(int column, int row) const;
    std::uint32_t shownBackground(int column, int row) const;
    std::uint32_t paletteEntry(int index) const;
    std::uint32_t defaultForeground() const;
    std::uint32_t defaultBackground() const;
    // The colours the terminal starts with (what the resets go back to): a
    // user's theme, unlike the VGA's colours.
    void setStartColours(const std::array<std::uint32_t, 16>& entries, std::uint32_t foreground,
                         std::uint32_t background);
    static const std::array<std::uint32_t, 16>& themeEntries();
    static constexpr std::uint32_t themeForeground = 0xD0D0C0;
    static constexpr std::uint32_t themeBackground = 0x202830;

    // Whether palette queries are answered (a terminal without them is silent).
    bool answersPalette = true;
    // Whether queries of the default colours are answered (urxvt does not).
    bool answersDefaultColours = true;
    // Palette sequences seen (sets and resets).
    int paletteSets = 0;
    // As PuTTY: OSC colour questions answered, OSC colour sets and resets
    // ignored, ESC ] P and ESC ] R taken, and a DCS string (a DECRQSS
    // question) not known: ESC P is dropped and the string shows as text.
    void answerAsPutty() {
        ignoresOscColourSets = true;
        takesLinuxPalette = true;
        showsDcsAsText = true;
    }
    bool ignoresOscColourSets = false;
    bool takesLinuxPalette = false;
    bool showsDcsAsText = false;
    // ESC ] P sequences taken.
    int linuxPaletteSets = 0;

    // libvterm's fallback for the OSCs it does not know.
    static int onOsc(const char* command, std::size_t length, void* user);

    // libvterm's property callback (a terminal mode changed).
    static int onTermProp(int prop, void* value, void* user);

  private:
    void osc(std::string_view command);
    // Takes the ESC ] P and ESC ] R sequences out of unfinished_ up to one
    // that has not come whole.
    void takeLinuxPalette();
    void setColour(int index, std::uint32_t rgb); // -1 foreground, -2 background
    std::uint32_t colourOf(int index) const;
    std::string colourAnswer(std::uint32_t rgb) const;

    std::array<std::uint32_t, 16> startEntries_{};
    std::uint32_t startForeground_ = 0;
    std::uint32_t startBackground_ = 0;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
    bool cursorBlink_ = true;
    int mouseMode_ = 0;
    int cursorShape_ = 0;
    std::string answers_;
    std::string unfinished_; // the tail of the last feed held back (see feed)
};
