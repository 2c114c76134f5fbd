// The window's icon, set on the window for the panel and the task switcher:
// the 128-pixel picture the desktop's icon theme has too, embedded at build
// time (embed_icon.cpp) so that the program reads no picture file.
#pragma once

#include <cstdint>

extern const int windowIconWidth;
extern const int windowIconHeight;
// 0xAARRGGBB, rows from the top.
extern const std::uint32_t windowIconPixels[];
