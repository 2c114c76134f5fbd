// Cursor demonstration: mode 10h with a picture in the planes and the
// program's own software cursor following the mouse. Tab steps through the
// catalogue (the two software cursors, the twelve graphics cursors, then the
// five text cursors in text mode); holding the left or right button repeats
// it, and the repeats and double clicks are counted on screen. Esc ends.
//
// Written like the program: the machine is reached only through the console,
// the video ports and display memory, and the mouse object.
#include <cstdint>
#include <cstdio>

#include "mouse/cursor_shapes.h"
#include "mouse/mouse_device.h"
#include "platform/console.h"
#include "platform/ports.h"
#include "platform/video.h"

namespace {

constexpr int tabKey = 9;
constexpr int escapeKey = 27;
constexpr int screenWidth = egaBytesPerRow * 8;
constexpr int statusRows = 14;
constexpr int graphicsLastY = egaRows - 1;
constexpr int textLastY = 199;

enum Colour : std::uint8_t {
    Black = 0,
    Blue = 1,
    Cyan = 3,
    LightGrey = 7,
    DarkGrey = 8,
    Yellow = 14,
    White = 15,
};

constexpr std::uint8_t textAttribute = 0x1F; // bright white on blue

// The catalogue in the order Tab visits it.
constexpr int softCount = 2;
constexpr int graphicsCount = 12;
constexpr int textCount = 5;
constexpr int shapeCount = softCount + graphicsCount + textCount;

int selected = 0;
unsigned repeatCount = 0;
unsigned doubleClickCount = 0;
bool leftHeld = false;
bool rightHeld = false;

bool textModeSelected() {
    return selected >= softCount + graphicsCount;
}

const char* selectedName() {
    if (selected < softCount) {
        return softCursorNames[selected];
    }
    if (selected < softCount + graphicsCount) {
        return graphicsCursorNames[selected - softCount];
    }
    return textCursorNames[selected - softCount - graphicsCount];
}

// Writes one pixel row of colours into display memory, a plane at a time:
// write mode 0, every bit of the byte, one plane enabled by the map mask.
void putRow(int y, const std::uint8_t* colours) {
    outPort(GraphicsIndex, GraphicsMode);
    outPort(GraphicsData, 0);
    outPort(GraphicsIndex, GraphicsDataRotate);
    outPort(GraphicsData, 0);
    outPort(GraphicsIndex, GraphicsBitMask);
    outPort(GraphicsData, 0xFF);
    for (int plane = 0; plane < 4; ++plane) {
        outPort(SequencerIndex, SequencerMapMask);
        outPort(SequencerData, static_cast<std::uint8_t>(1 << plane));
        for (int column = 0; column < egaBytesPerRow; ++column) {
            std::uint8_t bits = 0;
            for (int i = 0; i < 8; ++i) {
                if (colours[column * 8 + i] & (1 << plane)) {
                    bits |= static_cast<std::uint8_t>(0x80 >> i);
                }
            }
            displayWrite(static_cast<std::uint16_t>(y * egaBytesPerRow + column), bits);
        }
    }
    outPort(SequencerIndex, SequencerMapMask);
    outPort(SequencerData, 0x0F);
}

// Bands of every colour behind a chequered panel and a few discs, so that
// the cursor is seen over fine detail, flat colour and edges.
std::uint8_t pictureColour(int x, int y) {
    const int dx = x - 320;
    const int dy = (y - 190) * 4 / 3;
    const int ring = (dx * dx + dy * dy) / 900;
    if (x >= 40 && x < 200 && y >= 60 && y < 180) {
        return ((x / 4 + y / 4) & 1) ? White : Black;
    }
    if (ring < 30) {
        return static_cast<std::uint8_t>(1 + ring % 15);
    }
    return static_cast<std::uint8_t>((x / 40 + y / 35) % 16);
}

void drawPicture() {
    std::uint8_t row[screenWidth];
    for (int y = statusRows; y < egaRows; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            row[x] = pictureColour(x, y);
        }
        putRow(y, row);
    }
}

// A 3 x 5 font of its own for the status bar, drawn twice the size.
struct Glyph {
    char c;
    const char* rows[5];
};
constexpr Glyph font[] = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", ".##", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
    {'A', {"###", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {"###", "#..", "#..", "#..", "###"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {"###", "#..", "#.#", "#.#", "###"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}}, {'M', {"#.#", "###", "###", "#.#", "#.#"}},
    {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}}, {'O', {"###", "#.#", "#.#", "#.#", "###"}},
    {'P', {"###", "#.#", "###", "#..", "#.."}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {"###", "#..", "###", "..#", "###"}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#.#", "#.#", "###", "###", "#.#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {':', {"...", ".#.", "...", ".#.", "..."}},
};

const Glyph* glyphFor(char c) {
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    for (const Glyph& g : font) {
        if (g.c == c) {
            return &g;
        }
    }
    return nullptr; // a space
}

void statusText(char* out, std::size_t size) {
    std::snprintf(out, size, "TAB: %s   REPEATS: %u   DOUBLE CLICKS: %u", selectedName(),
                  repeatCount, doubleClickCount);
}

void drawStatusBar() {
    char text[96];
    statusText(text, sizeof text);
    std::uint8_t rows[statusRows][screenWidth];
    for (auto& row : rows) {
        for (auto& pixel : row) {
            pixel = Blue;
        }
    }
    int x = 4;
    for (const char* p = text; *p != '\0' && x + 8 <= screenWidth; ++p, x += 8) {
        const Glyph* g = glyphFor(*p);
        if (g == nullptr) {
            continue;
        }
        for (int gy = 0; gy < 5; ++gy) {
            for (int gx = 0; gx < 3; ++gx) {
                if (g->rows[gy][gx] == '#') {
                    for (int s = 0; s < 4; ++s) {
                        rows[2 + gy * 2 + s / 2][x + gx * 2 + s % 2] = Yellow;
                    }
                }
            }
        }
    }
    // The cursor may lie over the bar: take it off while the bar is drawn.
    theMouse.hide();
    for (int y = 0; y < statusRows; ++y) {
        putRow(y, rows[y]);
    }
    theMouse.show();
}

void drawTextScreen() {
    char text[96];
    statusText(text, sizeof text);
    consoleSetAttr(textAttribute);
    consoleClear();
    consoleGoto(2, 2);
    consolePrint("%s", text);
    consoleGoto(2, 4);
    consolePrint("Text cursors are drawn by the driver over the cell under the mouse.");
    consoleGoto(2, 5);
    consolePrint("Esc ends the demonstration.");
}

void drawScreen() {
    if (textModeSelected()) {
        drawTextScreen();
    } else {
        drawStatusBar();
    }
}

// Puts the selected shape in force, changing the video mode when it moves
// between the graphics shapes and the text cursors.
void selectShape(bool modeChanges) {
    if (modeChanges) {
        theMouse.hide();
        if (textModeSelected()) {
            setVideoMode(TextMode80x25);
            consoleCursorShape(CursorShape::hidden);
            theMouse.setRange(0, screenWidth - 1, 0, textLastY);
        } else {
            setVideoMode(EgaMode640x350);
            theMouse.setRange(0, screenWidth - 1, 0, graphicsLastY);
            drawPicture();
        }
        theMouse.show();
    }
    if (selected < softCount) {
        theMouse.setSoftCursor(*softCursors[selected]);
    } else if (selected < softCount + graphicsCount) {
        theMouse.setGraphicsCursor(*graphicsCursors[selected - softCount]);
    } else {
        theMouse.setTextCursor(*textCursors[selected - softCount - graphicsCount]);
    }
    drawScreen();
}

// A press while the button is already held is one of the timer tick's
// repeats; a real press follows a release.
void countPresses() {
    const std::uint8_t flags = theMouse.current.flags;
    bool changed = false;
    const struct {
        std::uint8_t pressed, released, mask;
        bool& held;
    } buttons[] = {{LeftPressed, LeftReleased, LeftButton, leftHeld},
                   {RightPressed, RightReleased, RightButton, rightHeld}};
    for (const auto& b : buttons) {
        if (flags & b.pressed) {
            if (b.held) {
                ++repeatCount;
            } else if (theMouse.isDoubleClick(b.mask)) {
                ++doubleClickCount;
            }
            b.held = true;
            changed = true;
        }
        if (flags & b.released) {
            b.held = false;
        }
    }
    if (changed) {
        drawScreen();
    }
}

} // namespace

int main() {
    if (!theMouse.installed) {
        std::printf("The cursor demonstration needs a mouse driver.\n");
        return 1;
    }
    setVideoMode(EgaMode640x350);
    drawPicture();
    theMouse.setHandler(0xFF, driverEventEntry);
    theMouse.enable();
    theMouse.setRange(0, screenWidth - 1, 0, graphicsLastY);
    theMouse.setAutoRepeat(LeftButton | RightButton, 500, 100);
    theMouse.show();
    selectShape(false);

    for (;;) {
        if (keyReady()) {
            const int key = readKey();
            if (key == escapeKey) {
                break;
            }
            if (key == tabKey) {
                const bool wasText = textModeSelected();
                selected = (selected + 1) % shapeCount;
                selectShape(wasText != textModeSelected());
            }
        }
        theMouse.poll();
        countPresses();
        delayMs(10);
    }

    theMouse.hide();
    theMouse.disable();
    setVideoMode(TextMode80x25);
    return 0;
}
