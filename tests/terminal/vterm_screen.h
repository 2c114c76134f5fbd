// A terminal emulator that none of us wrote (libvterm), fed the bytes our
// program writes, read back cell by cell.
#pragma once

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

    // libvterm's property callback (a terminal mode changed).
    static int onTermProp(int prop, void* value, void* user);

  private:
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
    bool cursorBlink_ = true;
    int mouseMode_ = 0;
    int cursorShape_ = 0;
    std::string answers_;
};
