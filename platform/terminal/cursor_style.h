// The terminal's own cursor style, found at start and put back at every
// exit: asked with DECRQSS for DECSCUSR (DCS $ q SP q ST), which xterm and
// its kin answer with DCS 1 $ r Ps SP q ST. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cursor_style {

constexpr std::string_view query = "\x1bP$q q\x1b\\";

// The bytes that set the style named in `answers` again (CSI Ps SP q); none
// when they hold no valid answer to `query`.
std::optional<std::string> giveBackFrom(std::string_view answers);

} // namespace cursor_style
