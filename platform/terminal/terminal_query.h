// Questions to the terminal itself: a request written to it, its answer read
// back within a time limit. Bytes that arrive meanwhile and are not the
// answer (keys typed ahead) are kept for the input decoder. The terminal must
// be in raw mode, so that the answer is neither echoed nor held for a line.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace terminal_query {

// Finds an answer in `bytes`: on success sets [begin, end) to its span.
using Matcher = std::function<bool(std::string_view bytes, std::size_t& begin, std::size_t& end)>;

class Asker {
  public:
    explicit Asker(int fd) : fd_(fd) {}

    // Writes `request` and reads until `match` finds an answer (returned, the
    // bytes of the span) or `timeoutMs` passes (nullopt).
    std::optional<std::string> ask(std::string_view request, const Matcher& match, int timeoutMs);

    // Bytes read that were no answer, in the order they came.
    std::string takeTypeahead();

    // Cursor position questions that went unanswered in their time.
    int unansweredCursorQuestions = 0;

  private:
    int fd_;
    std::string buffer_;
};

// Cursor position report: ESC [ row ; column R (1-based).
struct CursorPosition {
    int row = 0;
    int column = 0;
};
bool matchCursorPosition(std::string_view bytes, std::size_t& begin, std::size_t& end);
std::optional<CursorPosition> parseCursorPosition(std::string_view answer);
std::optional<CursorPosition> askCursorPosition(Asker& asker, int timeoutMs);

} // namespace terminal_query
