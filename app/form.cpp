// The role's form and the application file. The answers go into the file as
// soon as each field is finished, in a fixed order, each under its label.
#include "app/form.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/art/art.h"
#include "app/editors.h"
#include "app/role.h"
#include "platform/console.h"
#include "platform/file.h"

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
// An earlier application of the same name is kept under this one (replacing
// an older backup) before the new file is made, as DOS programs kept theirs.
constexpr char backupNameFormat[] = "%c%c-ZORV.BAK";
constexpr char trailerLine[] = "---> code plimb zorv productions <---\n";

// The rows under each form are blank; notes about the file take the first
// two of them: what happened, then how to go on. A row stops short of the
// last column so that it never wraps or scrolls the screen.
constexpr int artistNoteRow = 23;
constexpr int otherNoteRow = 24;
constexpr int noteWidth = screenColumns - 1;
constexpr char askAgain[] = "Type another abbreviation.";
constexpr char ctrlCLeaves[] = "Another abbreviation will not help here: Ctrl+C leaves.";
constexpr unsigned closingScreenAloneMs = 1000;
constexpr char answersKept[] = "Every answer is kept; the whole file is written again at the end.";

struct Note {
    char what[noteWidth + 1] = {};
    const char* next = "";

    // A reason too long for the row is cut at its end.
    void say(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        std::va_list args;
        va_start(args, format);
        std::vsnprintf(what, sizeof what, format, args);
        va_end(args);
    }
};

int noteRow() {
    return roleChoice == Artist ? artistNoteRow : otherNoteRow;
}

void showNote(const Note& note) {
    char line[noteWidth + 1];
    consoleSetAttr(LightGreyOnBlack);
    std::snprintf(line, sizeof line, "%-*.*s", noteWidth, noteWidth, note.what);
    consoleGoto(1, noteRow());
    consolePrint("%s", line);
    std::snprintf(line, sizeof line, "%-*.*s", noteWidth, noteWidth, note.next);
    consoleGoto(1, noteRow() + 1);
    consolePrint("%s", line);
}

// "<what> <file>: <the error's text>", then how to go on: another
// abbreviation, or, when the directory itself refuses, the way out.
Note failureNote(const char* what, const char* fileName, int error) {
    Note note;
    note.say("%s %s: %s", what, fileName, fileErrorText(error));
    note.next = fileErrorIsTheDirectorys(error) ? ctrlCLeaves : askAgain;
    return note;
}

// The application file: every byte it should hold is kept here as well, so
// that whatever the disk does, nothing typed is lost.
struct ApplicationFile {
    char name[12] = {};
    int handle = -1;
    std::string text;
    // The first failure of the disk copy (0: none); from then on the answers
    // only go into `text`, and the file is written whole at the end.
    int error = 0;

    // DOS keeps text files with CR LF line ends; the host writes bytes as
    // they are, so each line feed gets its carriage return here. Each piece
    // goes to the disk at once, so that whatever ends the program (Ctrl+C, a
    // signal) finds each finished answer already with the system.
    void write(const char* piece) {
        std::string bytes;
        for (const char* c = piece; *c != '\0'; ++c) {
            if (*c == '\n') {
                bytes += '\r';
            }
            bytes += *c;
        }
        text += bytes;
        if (error == 0 && !bytes.empty()) {
            if (const int e = fileWrite(handle, bytes.data(), bytes.size()); e != 0) {
                failed(e);
            }
        }
    }

    void failed(int e) {
        error = e;
        Note note = failureNote("cannot write", name, e);
        note.next = answersKept;
        showNote(note);
    }

    // The file finished on the disk: committed, still in its directory and
    // closed. After a failure it is written whole once more. Answers whether
    // the disk has it.
    bool finish() {
        if (error == 0) {
            error = commitAndClose();
            if (error == 0) {
                return true;
            }
        }
        return writeWholeAgain();
    }

    int commitAndClose() {
        int e = fileCommit(handle);
        if (e == 0 && !fileStillNamed(handle)) {
            e = ENOENT; // deleted, or its directory with it
        }
        const int closed = fileClose(handle);
        handle = -1;
        return e != 0 ? e : closed;
    }

    bool writeWholeAgain() {
        int e = 0;
        if (handle >= 0 && fileStillNamed(handle)) {
            e = fileTruncate(handle);
        } else {
            // Deleted, or its directory with it: made anew under its name.
            if (handle >= 0) {
                fileClose(handle);
                handle = -1;
            }
            e = fileCreateNew(name, handle);
        }
        if (e == 0) {
            e = fileWrite(handle, text.data(), text.size());
        }
        if (e == 0) {
            e = commitAndClose();
        } else if (handle >= 0) {
            fileClose(handle);
            handle = -1;
        }
        // A name taken meanwhile says nothing new: the first reason stands.
        if (e != 0 && e != EEXIST) {
            error = e;
        }
        return e == 0;
    }
};

// What became of the application, for the end of the run.
struct Outcome {
    bool unsaved = false;
    char fileName[12] = {};
    int error = 0;
    std::string text;
};

Outcome& outcome() {
    static Outcome o;
    return o;
}

// The name is two typed characters and a fixed tail, so it has no directory
// part unless one of the two is a '/': that would put the file in the root or
// in a subdirectory.
bool nameStaysHere(const char* abbreviation) {
    return std::strchr(abbreviation, '/') == nullptr;
}

// Why `kind` cannot be the application file, or null when it can.
const char* refusal(NameKind kind) {
    switch (kind) {
    case NameKind::link:
        return "is a symbolic link";
    case NameKind::fifo:
        return "is a FIFO";
    case NameKind::device:
        return "is a device";
    case NameKind::directory:
        return "is a directory";
    case NameKind::other:
        return "is not a plain file";
    default:
        return nullptr;
    }
}

// Makes the file for `fileName`, keeping an earlier one as the backup. On
// failure fills the note that says why and answers false.
bool makeApplicationFile(ApplicationFile& file, const char* fileName, const char* backupName,
                         Note& note) {
    int error = 0;
    const NameKind kind = fileNameKind(fileName, error);
    if (error != 0) {
        note = failureNote("cannot create", fileName, error);
        return false;
    }
    if (const char* why = refusal(kind)) {
        note.say("%s %s", fileName, why);
        note.next = askAgain;
        return false;
    }
    if (kind == NameKind::file) {
        if (const int e = fileRename(fileName, backupName); e != 0) {
            note = failureNote("cannot keep the earlier file as", backupName, e);
            return false;
        }
    }
    if (const int e = fileCreateNew(fileName, file.handle); e != 0) {
        note = failureNote("cannot create", fileName, e);
        return false;
    }
    std::memcpy(file.name, fileName, sizeof file.name);
    return true;
}

// Asks for the abbreviation until it has two characters and a file of that
// name could be made, and returns the open file. An earlier attempt's cells
// are not redrawn: the new spinner and echoes go over them.
ApplicationFile openApplicationFile(char* fieldBuffer) {
    char abbreviation[3];
    char fileName[12];
    char backupName[12];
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
        std::snprintf(backupName, sizeof backupName, backupNameFormat, abbreviation[0],
                      abbreviation[1]);
        ApplicationFile file;
        Note note;
        if (!nameStaysHere(abbreviation)) {
            note.say("%s would not be in this directory", fileName);
            note.next = askAgain;
        } else if (makeApplicationFile(file, fileName, backupName, note)) {
            if (noteShown) {
                showNote(Note{});
            }
            return file;
        }
        showNote(note);
        noteShown = true;
    }
}

// One field: its label, the cursor to its first cell, the editor, the answer.
void readAnswer(ApplicationFile& file, char* fieldBuffer, const FormField& field,
                int rowOffset = 0) {
    file.write(field.label);
    consoleGoto(field.column, field.row + rowOffset);
    readTextField(fieldBuffer, field.length);
    file.write(fieldBuffer);
    file.write(field.after);
}

template <std::size_t n>
void readAnswers(ApplicationFile& file, char* fieldBuffer, const FormField (&fields)[n]) {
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

    ApplicationFile file = openApplicationFile(fieldBuffer);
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
    Outcome& o = outcome();
    o = Outcome{};
    if (!file.finish()) {
        o.unsaved = true;
        std::memcpy(o.fileName, file.name, sizeof o.fileName);
        o.error = file.error;
        o.text = file.text;
    }
}

bool applicationOnDisk() {
    return !outcome().unsaved;
}

// Under the closing screen, as a DOS program's last words would scroll it:
// the application as it should have been on disk, then why it is not.
void showUnsavedApplication() {
    const Outcome& o = outcome();
    if (!o.unsaved) {
        return;
    }
    // The closing screen stays a moment before the text scrolls it up.
    delayMs(closingScreenAloneMs);
    consoleSetAttr(LightGreyOnBlack);
    consolePrint("%s", o.text.c_str());
    consolePrint("%s is not on disk: %s; the application is above\r\n", o.fileName,
                 fileErrorText(o.error));
}
