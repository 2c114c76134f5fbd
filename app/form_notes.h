// The notes under the form about the application file: two rows, what
// happened, then how to go on.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "platform/console.h"

// A row stops short of the last column so that it never wraps or scrolls
// the screen.
constexpr int noteWidth = screenColumns - 1;

inline constexpr char askAgain[] = "Type another abbreviation.";
inline constexpr char answersKept[] =
    "Every answer is kept; the whole file is written again at the end.";
inline constexpr char answersShownAtTheEnd[] =
    "Every answer is kept: the application is shown at the end.";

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

// On the first two blank rows under the role's form; an empty note clears
// them. The attribute current before it is current again after it.
void showNote(const Note& note);

// "<what> <file>: <the error's text>", then: another abbreviation.
Note failureNote(const char* what, const char* fileName, int error);
