/*
 * Runs the bytes past the marker that would change the paste state, keeping that state and the
 * match so far between calls, and notes a Ctrl+C met outside a paste.
 */
#include "platform/terminal/break_scan.h"

namespace {

constexpr char endOfText = '\x03'; // Ctrl+C
constexpr std::string_view pasteStart = "\x1b[200~";
constexpr std::string_view pasteEnd = "\x1b[201~";

} // namespace

bool BreakScan::scan(std::string_view bytes) {
    bool found = false;
    for (const char c : bytes) {
        const std::string_view marker = pasting_ ? pasteEnd : pasteStart;
        if (c == marker[matched_]) {
            if (++matched_ == marker.size()) {
                pasting_ = !pasting_;
                matched_ = 0;
            }
            continue;
        }
        // The byte that breaks a match may begin the next: of ESC ESC [200~ the second ESC counts
        // as byte 1.
        matched_ = c == marker[0] ? 1 : 0;
        if (c == endOfText && !pasting_)
            found = true;
    }
    return found;
}
