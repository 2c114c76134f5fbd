// The role's form and the application file. The answers go into the file as
// soon as each field is finished, in a fixed order, each under its label.
#include "app/form.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/art/art.h"
#include "app/editors.h"
#include "app/form_notes.h"
#include "app/role.h"
#include "platform/console.h"
#include "platform/file.h"

namespace {

enum FormAttribute : std::uint8_t {
    LightGreyOnBlack = defaultAttribute,
};

constexpr int headerTop = 1;
constexpr int headerBottom = 8;

// Every editor clears and fills this many bytes.
constexpr std::size_t fieldBufferBytes = 80;

// The three fields every form begins with; the abbreviation only names the
// file and the handle waits for it.
constexpr FormField handleField{"zorv application: ", 12, 11, 14, nullptr};
constexpr FormField abbreviationField{nullptr, 24, 12, 2, nullptr};
constexpr FormField phoneField{"phone number: ", 14, 13, 10, "\n"};

// The closing block as the artist form places it; a form with more field
// rows draws it lower by its role's closingRowOffset.
constexpr FormField closingField{"closing: ", 31, 16, 47, "\n"};
constexpr FormField freeLineField{"", 2, 17, 76, "\n"};
constexpr int freeLineCount = 6;

// The last free line is the form's last row.
constexpr bool closingBlockEndsTheForm(const Role& role) {
    return freeLineField.row + role.closingRowOffset + freeLineCount - 1 ==
           formTop + role.formRows - 1;
}
static_assert(everyRole(closingBlockEndsTheForm), "closingRowOffset and formRows agree");

// The file's first line ends in the role's name in brackets.
constexpr char roleSuffixFormat[] = " (%s)\n";

// An application of the same name is replaced, as a DOS program's create
// call replaces it.
constexpr char fileNameFormat[] = "%c%c-ZORV.APP";
// The whole file written anew goes here first (see writeWholeAgain).
constexpr char temporaryNameFormat[] = "%c%c-ZORV.$$$";
constexpr char trailerLine[] = "---> code plimb zorv productions <---\n";
constexpr unsigned closingScreenAloneMs = 1000;

// The application file: every byte it should hold is kept here as well, so
// that whatever the disk does, nothing typed is lost.
struct ApplicationFile {
    char name[12] = {};
    int handle = -1;
    std::string text;
    // The first failure of the disk copy (0: none); from then on the answers
    // only go into `text`, and the file is written whole at the end.
    int error = 0;

    void write(const char* piece) {
        if (!keep(piece)) {
            Note note = failureNote("cannot write", name, error);
            note.next = answersKept;
            showNote(note);
        }
    }

    // DOS keeps text files with CR LF line ends; the host writes bytes as
    // they are, so each line feed gets its carriage return here. Each piece
    // goes to the disk at once, so that whatever ends the program (Ctrl+C, a
    // signal) finds each finished answer already with the system. Answers
    // false when this piece is the one the disk failed on.
    bool keep(const char* piece) {
        std::string bytes;
        for (const char* c = piece; *c != '\0'; ++c) {
            if (*c == '\n') {
                bytes += '\r';
            }
            bytes += *c;
        }
        text += bytes;
        if (error == 0 && !bytes.empty()) {
            error = fileWrite(handle, bytes.data(), bytes.size());
            return error == 0;
        }
        return true;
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
            if (error == EIO) {
                // The disk itself could not keep what it was given: neither
                // the file nor a copy written again onto it can be trusted.
                Note note = failureNote("cannot write", name, error);
                note.next = answersShownAtTheEnd;
                showNote(note);
                return false;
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

    // The whole text goes into a file of its own beside the application and
    // takes the application's name only once it is complete and on the disk,
    // so a rewrite that fails (the disk full, the size limit) leaves the file
    // as it was. The temporary file is gone whatever the outcome; one of that
    // name that is already there is not ours and is left alone.
    bool writeWholeAgain() {
        if (handle >= 0) {
            fileClose(handle);
            handle = -1;
        }
        char temporary[sizeof name];
        std::snprintf(temporary, sizeof temporary, temporaryNameFormat, name[0], name[1]);
        int h = -1;
        int e = fileCreateNew(temporary, h);
        if (e == 0) {
            e = fileWrite(h, text.data(), text.size());
            if (e == 0) {
                e = fileCommit(h);
            }
            const int closed = fileClose(h);
            if (e == 0) {
                e = closed;
            }
            if (e == 0) {
                e = renameOverName(temporary);
            }
            if (e != 0) {
                fileDelete(temporary);
            }
        }
        // A name taken meanwhile says nothing new: the first reason stands.
        if (e != 0 && e != EEXIST) {
            error = e;
        }
        return e == 0;
    }

    // Only over the application file itself, or where it was.
    int renameOverName(const char* temporary) const {
        int e = 0;
        const NameKind kind = fileNameKind(name, e);
        if (e != 0) {
            return e;
        }
        if (kind != NameKind::file && kind != NameKind::nothing) {
            return EEXIST;
        }
        return fileRename(temporary, name);
    }
};

// When the run is broken off (Ctrl+Break, a signal, the terminal gone), the
// machine ends it through exit() from inside the editor's wait: the form's
// frame is never unwound, so the file and the field being typed, which live
// there, are still in place when the exit handler below runs. It writes the
// characters typed into that field so far after its label, as its answer
// (the line stays open: the run did not get to end it), and after a failure
// of the disk copy writes the whole file again. A run that finished has
// neither.
struct FormInProgress {
    ApplicationFile* file = nullptr;
    const char* typed = nullptr; // the editor's buffer: what is typed so far
};

FormInProgress& inProgress() {
    static FormInProgress form;
    return form;
}

void keepWhatWasTyped() {
    FormInProgress& form = inProgress();
    if (form.file == nullptr) {
        return;
    }
    ApplicationFile& file = *form.file;
    if (form.typed != nullptr) {
        file.keep(form.typed);
    }
    if (file.error != 0) {
        file.writeWholeAgain();
    }
    form = FormInProgress{};
}

// Lives while the file is open in fillApplication. An exception that
// unwinds the form (a test's script running out) takes it away with the
// file; exit() does not, and the handler finds both.
class FormOpen {
  public:
    explicit FormOpen(ApplicationFile& file) {
        static const bool registered = std::atexit(keepWhatWasTyped) == 0;
        (void)registered;
        inProgress() = FormInProgress{&file};
    }
    ~FormOpen() { inProgress() = FormInProgress{}; }
    FormOpen(const FormOpen&) = delete;
    FormOpen& operator=(const FormOpen&) = delete;
};

// The field's editor, with what it holds open to the exit handler. The
// previous answer is gone from the buffer before the editor's first call
// into the console, where the run may end.
void readField(char* fieldBuffer, const FormField& field, bool phone = false) {
    fieldBuffer[0] = '\0';
    inProgress().typed = fieldBuffer;
    if (phone) {
        readPhoneField(fieldBuffer, field.length);
    } else {
        readTextField(fieldBuffer, field.length);
    }
    inProgress().typed = nullptr;
}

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

// What became of an attempt to make the application file.
enum class Made : std::uint8_t {
    file,    // open on the disk
    nowhere, // the directory takes no file at all: the answers are kept in memory
    no,      // this name cannot be the file; another may
};

// When the directory or the disk itself refuses (read-only, no permission,
// gone, full) another name would fare no better: the form goes on with the
// answers kept in memory, and they are shown at the end, as after a failed
// write.
Made keptInMemory(ApplicationFile& file, const char* fileName, int error, Note& note) {
    note.say("%s cannot be written here: %s", fileName, fileErrorText(error));
    note.next = answersShownAtTheEnd;
    std::memcpy(file.name, fileName, sizeof file.name);
    file.error = error;
    return Made::nowhere;
}

// Makes the file for `fileName`, or empties the file of that name. On
// failure fills the note that says why.
Made makeApplicationFile(ApplicationFile& file, const char* fileName, Note& note) {
    int error = 0;
    const NameKind kind = fileNameKind(fileName, error);
    if (error != 0) {
        if (fileErrorIsTheDirectorys(error)) {
            return keptInMemory(file, fileName, error, note);
        }
        note = failureNote("cannot create", fileName, error);
        return Made::no;
    }
    if (const char* why = refusal(kind)) {
        note.say("%s %s", fileName, why);
        note.next = askAgain;
        return Made::no;
    }
    if (const int e = fileCreate(fileName, file.handle); e != 0) {
        // A file's own permission is not the directory's: another name may
        // well be made.
        const bool theFilesOwn = kind == NameKind::file && (e == EACCES || e == EPERM);
        if (!theFilesOwn && fileErrorIsTheDirectorys(e)) {
            return keptInMemory(file, fileName, e, note);
        }
        note =
            failureNote(kind == NameKind::file ? "cannot replace" : "cannot create", fileName, e);
        return Made::no;
    }
    std::memcpy(file.name, fileName, sizeof file.name);
    return Made::file;
}

// Asks for the abbreviation until it has two characters and a file of that
// name could be made, or the directory takes none, and returns the file. An
// earlier attempt's cells are not redrawn: the new spinner and echoes go over
// them.
ApplicationFile openApplicationFile(char* fieldBuffer) {
    char abbreviation[3];
    char fileName[12];
    bool noteShown = false;
    for (;;) {
        consoleGoto(abbreviationField.column, abbreviationField.row);
        readTextField(fieldBuffer, abbreviationField.length);
        std::memcpy(abbreviation, fieldBuffer, abbreviationField.length);
        abbreviation[abbreviationField.length] = '\0';
        // Enter pressed early.
        if (std::strlen(abbreviation) < sizeof abbreviation - 1) {
            continue;
        }
        std::snprintf(fileName, sizeof fileName, fileNameFormat, abbreviation[0], abbreviation[1]);
        ApplicationFile file;
        Note note;
        Made made = Made::no;
        if (!nameStaysHere(abbreviation)) {
            note.say("%s would not be in this directory", fileName);
            note.next = askAgain;
        } else {
            made = makeApplicationFile(file, fileName, note);
        }
        if (made == Made::file) {
            if (noteShown) {
                showNote(Note{});
            }
            return file;
        }
        // Said once: the note stays under the form to its end.
        showNote(note);
        if (made == Made::nowhere) {
            return file;
        }
        noteShown = true;
    }
}

// One field: its label, the cursor to its first cell, the editor, the answer.
void readAnswer(ApplicationFile& file, char* fieldBuffer, const FormField& field,
                int rowOffset = 0) {
    file.write(field.label);
    consoleGoto(field.column, field.row + rowOffset);
    readField(fieldBuffer, field);
    file.write(fieldBuffer);
    file.write(field.after);
}

void readAnswers(ApplicationFile& file, char* fieldBuffer, const FormFields& fields) {
    for (const FormField& field : fields) {
        readAnswer(file, fieldBuffer, field);
    }
}

} // namespace

void showRoleForm() {
    consoleSetAttr(LightGreyOnBlack);
    consoleClear();
    consolePutRect(1, headerTop, screenColumns, headerBottom, headerImage);
    consolePutRect(1, formTop, screenColumns, formTop + roles[roleChoice].formRows - 1,
                   formImage(roleChoice));
    fillApplication();
}

void fillApplication() {
    const Role& role = roles[roleChoice];
    char fieldBuffer[fieldBufferBytes];
    char savedHandle[handleField.length + 1];

    consoleGoto(handleField.column, handleField.row);
    readTextField(fieldBuffer, handleField.length);
    std::memcpy(savedHandle, fieldBuffer, handleField.length);
    savedHandle[handleField.length] = '\0';

    ApplicationFile file = openApplicationFile(fieldBuffer);
    const FormOpen open(file);
    file.write(handleField.label);
    file.write(savedHandle);
    char suffix[sizeof roleSuffixFormat + menuItemWidth];
    std::snprintf(suffix, sizeof suffix, roleSuffixFormat, role.name);
    file.write(suffix);

    file.write(phoneField.label);
    consoleGoto(phoneField.column, phoneField.row);
    readField(fieldBuffer, phoneField, true);
    file.write(fieldBuffer);
    file.write(phoneField.after);

    readAnswers(file, fieldBuffer, role.fields);

    readAnswer(file, fieldBuffer, closingField, role.closingRowOffset);
    for (int k = 0; k < freeLineCount; ++k) {
        readAnswer(file, fieldBuffer, freeLineField, role.closingRowOffset + k);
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
