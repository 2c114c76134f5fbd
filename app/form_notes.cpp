#include "app/form_notes.h"

#include <cstdint>

#include "app/role.h"
#include "platform/file.h"

namespace {

enum NoteAttribute : std::uint8_t {
    LightGreyOnBlack = defaultAttribute,
};

// The rows under the form are blank.
int noteRow() {
    return formTop + roles[roleChoice].formRows;
}

} // namespace

// The note has its own colour; the attribute current before it (the last
// editor's, which the scroll-away clears with) is current again after it.
void showNote(const Note& note) {
    const std::uint8_t before = consoleAttr();
    char line[noteWidth + 1];
    consoleSetAttr(LightGreyOnBlack);
    std::snprintf(line, sizeof line, "%-*.*s", noteWidth, noteWidth, note.what);
    consoleGoto(1, noteRow());
    consolePrint("%s", line);
    std::snprintf(line, sizeof line, "%-*.*s", noteWidth, noteWidth, note.next);
    consoleGoto(1, noteRow() + 1);
    consolePrint("%s", line);
    consoleSetAttr(before);
}

Note failureNote(const char* what, const char* fileName, int error) {
    Note note;
    note.say("%s %s: %s", what, fileName, fileErrorText(error));
    note.next = askAgain;
    return note;
}
