// How many colours the terminal shows, from what it and its terminfo entry
// say rather than from a guess: the depth that the renderer draws in where
// the terminal's palette cannot stand in for the DAC.
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/renderer.h"

struct ColourEvidence {
    const char* colorterm = nullptr; // COLORTERM, null when unset
    const char* term = nullptr;      // TERM
    // GNU screen's window (STY set, or a screen TERM outside tmux): screen
    // passes on no 24-bit colour and answers no colour query, and COLORTERM
    // there is the outer terminal's.
    bool insideScreen = false;
    // The terminfo entry: its RGB or Tc flag, its colours (-1 unknown).
    bool terminfoDirect = false;
    int terminfoColours = -1;
    // The terminal drew a 24-bit colour and said so when asked (DECRQSS).
    bool answeredDirect = false;
};

// The terminal's own word and terminfo's first, then COLORTERM (not inside
// screen), then the names of terminals known for 24-bit colour; 256 colours
// where terminfo or TERM says so; else the 16 ANSI colours.
ColourDepth chooseColourDepth(const ColourEvidence& evidence);

// The evidence from the environment and the terminfo entry of TERM.
ColourEvidence colourEvidenceFromEnvironment();

// Draws in a 24-bit colour, asks the terminal what it draws in (DECRQSS of
// SGR), and resets the pen; whether `answer` shows the 24-bit colour back.
std::string directColourQuery();
bool answersDirectColour(std::string_view answer);
