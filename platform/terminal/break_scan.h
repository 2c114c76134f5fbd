// Ctrl+C found in bytes not yet decoded: the byte 03h outside a bracketed
// paste (a paste's controls are text, and never break the run). Pure; the
// paste's markers may be split across the pieces it is given.
#pragma once

#include <cstddef>
#include <string_view>

class BreakScan {
  public:
    // Whether `bytes` hold a Ctrl+C, after the pieces given before.
    bool scan(std::string_view bytes);

  private:
    bool pasting_ = false;
    std::size_t matched_ = 0; // bytes of the marker looked for, seen so far
};
