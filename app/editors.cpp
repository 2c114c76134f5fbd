// The form's two line editors. Each works in place on a placeholder run that
// the form image has drawn: a spinner marks the cell where the next character
// goes, typed characters are echoed on standard output, and Backspace puts the
// run's dots back.
//
// Colours come from the two write paths. The spinner, the dots and the phone
// punctuation are written with consolePrint, which sets the cell's attribute;
// the echoes go through ttyPrint, which keeps it. A typed character lands on
// the spinner's cell and so turns light cyan; characters that Tab puts beyond
// that cell land on dots and stay bright white.
#include "app/editors.h"

#include <cstdint>
#include <cstring>

#include "platform/console.h"
#include "platform/keys.h"

namespace {

enum EditorAttribute : std::uint8_t {
    BlueOnBlack = 0x01,        // the phone run's ")" and "-"
    LightCyanOnBlack = 0x0B,   // spinner frames
    BrightWhiteOnBlack = 0x0F, // placeholder dots
};

// Every caller's buffer holds at least this much; the editor clears it all.
constexpr std::size_t clearedBytes = 80;

constexpr int spinnerFrameCount = 4;
constexpr int keyTestsPerFrame = 3;
constexpr unsigned keyTestIntervalMs = spinnerStepMs / keyTestsPerFrame;
static_assert(keyTestIntervalMs * keyTestsPerFrame == spinnerStepMs);

// What Tab types in a text field when it fits: the group's word and a "!".
constexpr char groupWord[] = "zorv!";
constexpr std::int16_t groupWordLength = sizeof(groupWord) - 1;

// readKey gives this, then the scan code, for a key with no character.
constexpr int extendedKeyPrefix = 0;

// The phone field's digit slots before its drawn ")" and "-": after the
// third digit (position 2) and the sixth (position 5).
constexpr std::int16_t phoneBracketPosition = 2;
constexpr std::int16_t phoneDashPosition = 5;

// Each frame draws one character and steps back onto it, so the next frame,
// an echo or a dot lands on the same cell.
void drawSpinnerFrame(int frame) {
    switch (frame) {
    case 0:
        consolePrint("|\b");
        break;
    case 1:
        consolePrint("%%\b");
        break;
    case 2:
        consolePrint("-\b");
        break;
    default:
        consolePrint("\\\b");
        break;
    }
}

// Turns the spinner at the cursor until a key is waiting. A frame stays up for
// three short waits so that a key is seen within one wait of arriving.
void spinUntilKey(int& frame) {
    for (;;) {
        frame = (frame + 1) % spinnerFrameCount;
        consoleSetAttr(LightCyanOnBlack);
        drawSpinnerFrame(frame);
        for (int test = 0; test < keyTestsPerFrame; ++test) {
            delayMs(keyTestIntervalMs);
            if (keyReady()) {
                return;
            }
        }
    }
}

void echo(int key) {
    if (key == KeySpace) {
        ttyPrint(" ");
    } else {
        ttyPrint("%c", key);
    }
}

// Before the key the cursor stood on the spinner's cell, one right of the
// character being deleted; from a full field it stood on the closing bracket,
// which must stay, so only the last dot is put back.
void restoreDot(bool wasFull) {
    consoleSetAttr(BrightWhiteOnBlack);
    if (wasFull) {
        consolePrint("\b.\b");
    } else {
        consolePrint(".\b\b.\b");
    }
}

// Enter leaves no spinner behind: its cell gets its dot back.
void finishField(char* buffer, std::int16_t position, std::int16_t length) {
    if (position < length) {
        consoleSetAttr(BrightWhiteOnBlack);
        consolePrint(".");
    }
    buffer[position] = '\0';
}

// The phone field shows its digits around the punctuation the form draws;
// the punctuation is redrawn as the digits pass it, which also moves the
// cursor over it onto the next digit's cell.
void storePhoneCharacter(char* buffer, std::int16_t& position, int key) {
    buffer[position] = static_cast<char>(key);
    echo(key);
    consoleSetAttr(BlueOnBlack);
    if (position == phoneBracketPosition) {
        consolePrint(")");
    } else if (position == phoneDashPosition) {
        consolePrint("-");
    }
    ++position;
}

// Deleting the digit just before a punctuation cell: the cursor stands past
// the punctuation, so the spinner's cell gets its dot, the punctuation is
// redrawn on the way back, and the deleted digit's cell gets its dot.
void restoreDotAcross(const char* punctuation) {
    consoleSetAttr(BrightWhiteOnBlack);
    consolePrint(".\b\b");
    consoleSetAttr(BlueOnBlack);
    consolePrint("%s\b\b", punctuation);
    consoleSetAttr(BrightWhiteOnBlack);
    consolePrint(".\b");
}

// What tells the two editors apart: what Backspace redraws, what Tab types
// and how a typed character is stored and shown. Each is called only when it
// has room: Backspace with a character before the cursor, Tab and a typed
// key with a free slot.
struct FieldRules {
    void (*eraseBack)(std::int16_t position, bool wasFull);
    void (*tab)(char* buffer, std::int16_t& position, std::int16_t length);
    void (*type)(char* buffer, std::int16_t& position, int key);
};

void readField(char* buffer, std::int16_t length, const FieldRules& rules) {
    consoleSetAttr(BrightWhiteOnBlack);
    std::memset(buffer, 0, clearedBytes);
    std::int16_t position = 0;
    int frame = 0;

    for (;;) {
        // A full field shows no spinner: the closing bracket under the cursor
        // stays visible.
        if (position < length) {
            spinUntilKey(frame);
        }
        const int key = readKey();
        switch (key) {
        case KeyBackspace:
            if (position > 0) {
                const bool wasFull = position == length;
                --position;
                // The buffer reads as what is typed so far at every moment,
                // for a run broken off in the middle of the field.
                buffer[position] = '\0';
                rules.eraseBack(position, wasFull);
            }
            break;
        case KeyTab:
            if (position < length) {
                rules.tab(buffer, position, length);
            }
            break;
        case KeyEnter:
            finishField(buffer, position, length);
            return;
        case extendedKeyPrefix:
            // An arrow or function key: its scan code follows. Neither byte
            // is a character of the answer, so nothing is stored or echoed
            // and the spinner stays on its cell.
            readKey();
            break;
        default:
            // No filter: control characters are stored and echoed like any
            // other.
            if (position < length) {
                rules.type(buffer, position, key);
            }
            break;
        }
    }
}

// Tab types the group's word where it fits, else a space.
void textTab(char* buffer, std::int16_t& position, std::int16_t length) {
    if (position < length - (groupWordLength - 1)) {
        std::memcpy(buffer + position, groupWord, groupWordLength);
        ttyPrint("%s", groupWord);
        position += groupWordLength;
    } else {
        buffer[position] = ' ';
        ttyPrint(" ");
        ++position;
    }
}

void textType(char* buffer, std::int16_t& position, int key) {
    buffer[position] = static_cast<char>(key);
    echo(key);
    ++position;
}

void phoneEraseBack(std::int16_t position, bool wasFull) {
    if (wasFull) {
        restoreDot(true);
    } else if (position == phoneBracketPosition) {
        restoreDotAcross(")");
    } else if (position == phoneDashPosition) {
        restoreDotAcross("-");
    } else {
        restoreDot(false);
    }
}

// A number has no use for the group's word; Tab types a 1.
void phoneTab(char* buffer, std::int16_t& position, std::int16_t) {
    storePhoneCharacter(buffer, position, '1');
}

constexpr FieldRules textRules = {
    [](std::int16_t, bool wasFull) { restoreDot(wasFull); },
    textTab,
    textType,
};

constexpr FieldRules phoneRules = {
    phoneEraseBack,
    phoneTab,
    storePhoneCharacter,
};

} // namespace

void readTextField(char* buffer, std::int16_t length) {
    readField(buffer, length, textRules);
}

void readPhoneField(char* buffer, std::int16_t length) {
    readField(buffer, length, phoneRules);
}
