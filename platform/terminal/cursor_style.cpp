#include "platform/terminal/cursor_style.h"

namespace cursor_style {
namespace {

constexpr std::string_view validAnswer = "\x1bP1$r";
constexpr std::string_view styleFinal = " q";
// DECSCUSR's styles: 0 the terminal's default, 1 to 6 blinking and steady
// block, underline and bar.
constexpr int highestStyle = 6;

} // namespace

std::optional<std::string> giveBackFrom(std::string_view answers) {
    // Other DECRQSS answers (the pen's) may come in the same round trip.
    for (std::size_t at = answers.find(validAnswer); at != std::string_view::npos;
         at = answers.find(validAnswer, at + 1)) {
        const std::string_view rest = answers.substr(at + validAnswer.size());
        const std::size_t end = rest.find_first_of("\x1b\a");
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view body = rest.substr(0, end);
        if (body.size() < styleFinal.size() ||
            body.substr(body.size() - styleFinal.size()) != styleFinal) {
            continue;
        }
        // One digit, or none (the default style, as the terminal said it).
        const std::string_view number = body.substr(0, body.size() - styleFinal.size());
        const bool style = number.empty() || (number.size() == 1 && number[0] >= '0' &&
                                              number[0] <= '0' + highestStyle);
        if (!style) {
            return std::nullopt;
        }
        return "\x1b[" + std::string(number) + std::string(styleFinal);
    }
    return std::nullopt;
}

} // namespace cursor_style
