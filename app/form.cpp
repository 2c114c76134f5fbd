// The role's form and the application file. The answers go into the file as
// soon as each field is finished, in a fixed order, each under its label.
#include "app/form.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "app/art/art.h"
#include "app/editors.h"
#include "app/role.h"

namespace {

enum FormAttribute : std::uint8_t {
    LightGreyOnBlack = 0x07,
};

constexpr int headerTop = 1;
constexpr int headerBottom = 8;
constexpr int formTop = 9;

// Every editor clears and fills this many bytes.
constexpr std::size_t fieldBufferBytes = 80;

// A field on its placeholder run: the first dot and the number of dots. The
// file gets `label` before the field is read and `after` right after it.
struct FormField {
    const char* label;
    int column;
    int row;
    std::int16_t length;
    const char* after;
};

// The three fields every form begins with; the abbreviation only names the
// file and the handle waits for it.
constexpr FormField handleField{"zorv application: ", 12, 11, 14, nullptr};
constexpr FormField abbreviationField{nullptr, 24, 12, 2, nullptr};
constexpr FormField phoneField{"phone number: ", 14, 13, 10, "\n"};
constexpr const char* roleSuffixes[] = {" (artist)\n", " (coder)\n", " (courier)\n"};

// The fields between the phone number and the closing block, per role, in
// the order they are asked.
constexpr FormField artistFields[] = {
    {"user refs[2]: ", 39, 11, 14, " , "}, {"", 39, 12, 14, "\n"},
    {"experience: ", 57, 12, 21, "\n"},    {"internet address: ", 39, 13, 39, "\n"},
    {"affilliations: ", 15, 14, 63, "\n"},
};
constexpr FormField coderFields[] = {
    {"user refs[2]: ", 39, 11, 14, " , "}, {"", 39, 12, 14, "\n"},
    {"experience: ", 57, 12, 21, "\n"},    {"internet address: ", 39, 13, 39, "\n"},
    {"languages: ", 11, 14, 67, "\n"},     {"affilliations: ", 15, 15, 63, "\n"},
};
constexpr FormField courierFields[] = {
    // The second label's bracket stands under the first one's.
    {"user refs[001]: ", 39, 11, 39, "\n"},   {"         [002]: ", 39, 12, 39, "\n"},
    {"internet address: ", 39, 13, 39, "\n"}, {"experience: ", 12, 14, 66, "\n"},
    {"affilliations: ", 14, 15, 64, "\n"},
};

// The closing block as the artist form places it; the coder and courier
// forms have one more field row above it and draw it one row lower.
constexpr FormField closingField{"closing: ", 31, 16, 47, "\n"};
constexpr FormField freeLineField{"", 2, 17, 76, "\n"};
constexpr int freeLineCount = 6;

constexpr char fileNameFormat[] = "%c%c-ZORV.APP";
constexpr char trailerLine[] = "---> code plimb zorv productions <---\n";

// The rows under each form are blank; a note about a file that could not be
// made goes on the first of them. It stops short of the last column so that
// it never wraps or scrolls the screen.
constexpr int artistNoteRow = 23;
constexpr int otherNoteRow = 24;
constexpr int noteWidth = screenColumns - 1;

struct ApplicationFile {
    std::FILE* stream = nullptr;

    // DOS keeps text files with CR LF line ends; the host stream writes bytes
    // as they are, so each line feed gets its carriage return here. The
    // stream is flushed after every write so that whatever ends the program
    // (Ctrl+C, a signal) finds each finished answer already with the system.
    void write(const char* text) const {
        for (const char* c = text; *c != '\0'; ++c) {
            if (*c == '\n') {
                std::fputc('\r', stream);
            }
            std::fputc(static_cast<unsigned char>(*c), stream);
        }
        std::fflush(stream);
    }
};

int noteRow() {
    return roleChoice == Artist ? artistNoteRow : otherNoteRow;
}

void showNote(const char* text) {
    char line[noteWidth + 1];
    std::snprintf(line, sizeof line, "%-*.*s", noteWidth, noteWidth, text);
    consoleSetAttr(LightGreyOnBlack);
    consoleGoto(1, noteRow());
    consolePrint("%s", line);
}

// The name is two typed characters and a fixed tail, so it has no directory
// part unless one of the two is a '/': that would put the file in the root or
// in a subdirectory.
bool nameStaysHere(const char* abbreviation) {
    return std::strchr(abbreviation, '/') == nullptr;
}

// Asks for the abbreviation until it has two characters and a file of that
// name could be made, and returns the open file. An earlier attempt's cells
// are not redrawn: the new spinner and echoes go over them.
ApplicationFile openApplicationFile(char* fieldBuffer) {
    char abbreviation[3];
    char fileName[12];
    char note[noteWidth + 1];
    bool noteShown = false;
    for (;;) {
        consoleGoto(abbreviationField.column, abbreviationField.row);
        readTextField(fieldBuffer, abbreviationField.length);
        std::memcpy(abbreviation, fieldBuffer, abbreviationField.length);
        abbreviation[abbreviationField.length] = '\0';
        // Enter pressed early, or the zero byte of an extended key.
        if (std::strlen(abbreviation) < sizeof abbreviation - 1) {
            continue;
        }
        std::snprintf(fileName, sizeof fileName, fileNameFormat, abbreviation[0], abbreviation[1]);
        if (!nameStaysHere(abbreviation)) {
            std::snprintf(note, sizeof note, "%s would not be in this directory: %s", fileName,
                          "type another abbreviation");
        } else {
            const ApplicationFile file{std::fopen(fileName, "wb")};
            if (file.stream != nullptr) {
                if (noteShown) {
                    showNote("");
                }
                return file;
            }
            std::snprintf(note, sizeof note, "cannot create %s (%s): %s", fileName,
                          std::strerror(errno), "type another abbreviation");
        }
        showNote(note);
        noteShown = true;
    }
}

// One field: its label, the cursor to its first cell, the editor, the answer.
void readAnswer(const ApplicationFile& file, char* fieldBuffer, const FormField& field,
                int rowOffset = 0) {
    file.write(field.label);
    consoleGoto(field.column, field.row + rowOffset);
    readTextField(fieldBuffer, field.length);
    file.write(fieldBuffer);
    file.write(field.after);
}

template <std::size_t n>
void readAnswers(const ApplicationFile& file, char* fieldBuffer, const FormField (&fields)[n]) {
    for (const FormField& field : fields) {
        readAnswer(file, fieldBuffer, field);
    }
}

} // namespace

void showRoleForm() {
    consoleSetAttr(LightGreyOnBlack);
    consoleClear();
    consolePutRect(1, headerTop, screenColumns, headerBottom, headerImage);
    switch (roleChoice) {
    case Artist:
        consolePutRect(1, formTop, screenColumns, formTop + artistFormImageRows - 1,
                       artistFormImage);
        break;
    case Coder:
        consolePutRect(1, formTop, screenColumns, formTop + coderFormImageRows - 1, coderFormImage);
        break;
    default:
        consolePutRect(1, formTop, screenColumns, formTop + courierFormImageRows - 1,
                       courierFormImage);
        break;
    }
    fillApplication();
}

void fillApplication() {
    char fieldBuffer[fieldBufferBytes];
    char savedHandle[handleField.length + 1];

    consoleGoto(handleField.column, handleField.row);
    readTextField(fieldBuffer, handleField.length);
    std::memcpy(savedHandle, fieldBuffer, handleField.length);
    savedHandle[handleField.length] = '\0';

    const ApplicationFile file = openApplicationFile(fieldBuffer);
    file.write(handleField.label);
    file.write(savedHandle);
    file.write(roleSuffixes[roleChoice]);

    file.write(phoneField.label);
    consoleGoto(phoneField.column, phoneField.row);
    readPhoneField(fieldBuffer, phoneField.length);
    file.write(fieldBuffer);
    file.write(phoneField.after);

    switch (roleChoice) {
    case Artist:
        readAnswers(file, fieldBuffer, artistFields);
        break;
    case Coder:
        readAnswers(file, fieldBuffer, coderFields);
        break;
    default:
        readAnswers(file, fieldBuffer, courierFields);
        break;
    }

    // The artist form's closing block stands one row higher than the others'.
    const std::int16_t rowOffset = roleChoice < Courier ? roleChoice : 1;
    readAnswer(file, fieldBuffer, closingField, rowOffset);
    for (int k = 0; k < freeLineCount; ++k) {
        readAnswer(file, fieldBuffer, freeLineField, rowOffset + k);
    }

    file.write(trailerLine);
    std::fclose(file.stream);
}
