/*
 * Measures the terminal against the smallest size the picture can be shown in, and builds the
 * message that takes the picture's place. The text is wrapped word by word to the width; the
 * height is named in it but does not limit the number of lines.
 */
#include "platform/terminal/size_check.h"

#include <cstddef>

#include "platform/terminal/tty.h"

namespace size_check {

bool tooSmall(int fd) {
    const tty::Size s = tty::size(fd);
    // Only two zeros count as no size reported; a single zero is too small.
    if (s.columns == 0 && s.rows == 0)
        return false;
    return s.columns < minimumColumns || s.rows < minimumRows;
}

std::string tooSmallText(int columns, int rows) {
    const std::string text =
        "zorvapp needs a terminal of at least " + std::to_string(minimumColumns) + " columns and " +
        std::to_string(minimumRows) + " rows; this one has " + std::to_string(columns) +
        " columns and " + std::to_string(rows) +
        " rows. Make it larger and the program goes on by itself. Ctrl+C leaves.";
    // With no width known the whole text goes on one line.
    const std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : text.size();
    std::string out;
    std::size_t lineLength = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t wordEnd = text.find(' ', i);
        if (wordEnd == std::string::npos)
            wordEnd = text.size();
        std::string word = text.substr(i, wordEnd - i);
        i = wordEnd + 1;
        // The 1 is the space before the word; a line may fill the width exactly.
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += "\r\n";
            lineLength = 0;
        }
        if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        // A word longer than the line is cut; it is never wider than the terminal.
        if (word.size() > width)
            word.resize(width);
        out += word;
        lineLength += word.size();
    }
    return out;
}

std::string tooSmallScreen(int fd) {
    const tty::Size size = tty::size(fd);
    // The pen is reset first because some terminals erase with the current background colour.
    return "\x1b[0m\x1b[H\x1b[2J" + tooSmallText(size.columns, size.rows);
}

} // namespace size_check
