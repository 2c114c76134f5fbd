// Ctrl+C looked for in bytes held behind a flood, pastes' markers split
// across the pieces.
#include "platform/terminal/break_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BreakScan, FindsCtrlCOutsidePastesOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        bool found;
    };
    // In the split case "\x1b[20" and "0~" join into the start marker, so the \x03 after it is
    // pasted text. In the last case \x03 interrupts the marker, no paste begins, and it counts.
    const Case cases[] = {
        {"plain keys", {"abc", "\x1b[A"}, false},
        {"Ctrl+C after a flood", {std::string(5000, 'x'), "yy\x03"}, true},
        {"inside a paste", {"\x1b[200~a\x03b\x1b[201~"}, false},
        {"after a paste", {"\x1b[200~a\x1b[201~\x03"}, true},
        {"markers split across pieces", {"\x1b[20", "0~\x03\x1b[2", "01", "~x"}, false},
        {"after a split end marker", {"\x1b[200~\x1b[2", "01~", "\x03"}, true},
        {"a marker broken off", {"\x1b[20\x03"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BreakScan scan;
        bool found = false;
        // One scanner sees all pieces in order. scan stands left of ||, so it still runs after a
        // hit.
        for (const std::string& piece : c.pieces)
            found = scan.scan(piece) || found;
        EXPECT_EQ(found, c.found);
    }
}

} // namespace
