// The terminal's size against the screen's: below 80x22 the picture cannot
// be shown, and the terminal says so instead, in words that fit it.
#pragma once

#include <string>

#include "platform/pc/text_screen.h"
#include "platform/terminal/screen_view.h"

namespace size_check {

constexpr int minimumColumns = TextScreen::columns;
// A terminal of 22 to 24 rows shows that many of the screen's 25
// (screen_view.h).
constexpr int minimumRows = ScreenView::fewestRows;

// Whether the terminal on `fd` is smaller than the screen. A terminal that
// reports no size is taken to be large enough.
bool tooSmall(int fd);

// The words of the size message, wrapped to the terminal's width (the
// machine's modes have autowrap off) with CR LF between the lines.
std::string tooSmallText(int columns, int rows);

// The bytes that clear the terminal on `fd` and show the message.
std::string tooSmallScreen(int fd);

} // namespace size_check
