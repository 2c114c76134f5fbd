/*
 * Emulates a terminal on top of libvterm so that output can be fed in and the resulting screen
 * inspected. Bytes enter through feed(), which holds back unfinished sequences, treats the Linux
 * console palette commands itself if asked to, and passes the rest to libvterm. libvterm calls
 * back with replies, property changes and the OSC strings it does not know; osc() turns the colour
 * ones into changes of libvterm's own colours. Replies from both sources gather in answers_ until
 * takeAnswers() collects them. Columns and rows are 1-based at this interface and 0-based in
 * libvterm.
 */
#include "tests/terminal/vterm_screen.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <vterm.h>

namespace {

// The lead byte holds the top bits and each further byte six more, so U+2588 becomes E2 96 88.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// value is a palette index when indexed comes out true and 0xRRGGBB otherwise, so two values
// compare meaningfully only if their indexed flags agree. The default flag is reported separately
// from both.
void colour(const VTermColor& c, bool& isDefault, bool& indexed, std::uint32_t& value,
            bool background) {
    isDefault = background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c);
    indexed = VTERM_COLOR_IS_INDEXED(&c);
    if (indexed)
        value = c.indexed.idx;
    else
        value = (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
}

// Has the exact signature libvterm expects and hands on to the static member, which takes a plain
// int and void pointers.
int settermprop(VTermProp prop, VTermValue* value, void* user) {
    return VtScreen::onTermProp(static_cast<int>(prop), value, user);
}

// Reads the RGB fields without looking at the colour's type, so indexed colours must be resolved
// through the palette first.
std::uint32_t rgbOf(const VTermColor& c) {
    return (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
}

VTermColor colourOfRgb(std::uint32_t rgb) {
    VTermColor c{};
    c.type = VTERM_COLOR_RGB;
    c.rgb.red = static_cast<std::uint8_t>(rgb >> 16);
    c.rgb.green = static_cast<std::uint8_t>(rgb >> 8);
    c.rgb.blue = static_cast<std::uint8_t>(rgb);
    return c;
}

// "rgb:" with 1-4 hex digits a component, or "#rrggbb"; false otherwise.
bool parseSpec(std::string_view spec, std::uint32_t& rgb) {
    // Scales one hex component of any permitted length to 0-255.
    auto component = [](std::string_view digits, std::uint32_t& out) {
        if (digits.empty() || digits.size() > 4)
            return false;
        unsigned long v = 0;
        for (char c : digits) {
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0)
                return false;
            v = v * 16 + static_cast<unsigned long>(d);
        }
        // full is the largest number that many digits can hold, and adding half of it rounds to
        // nearest. "f" gives 15 of 15, so 255; "8" gives (8 * 255 + 7) / 15 = 136; "8000" gives
        // 128. At least one digit is needed, or full would be zero and the division fail.
        const unsigned long full = (1ul << (4 * digits.size())) - 1;
        out = static_cast<std::uint32_t>((v * 255 + full / 2) / full);
        return true;
    };
    std::uint32_t r = 0, g = 0, b = 0;
    if (spec.substr(0, 4) == "rgb:") {
        spec.remove_prefix(4);
        const std::size_t s1 = spec.find('/');
        // A missing first slash carries over as npos, so the one test of s2 below covers either
        // slash missing. A third slash ends up in the last component and is refused there as no
        // hex digit.
        const std::size_t s2 = s1 == std::string_view::npos ? s1 : spec.find('/', s1 + 1);
        if (s2 == std::string_view::npos || !component(spec.substr(0, s1), r) ||
            !component(spec.substr(s1 + 1, s2 - s1 - 1), g) || !component(spec.substr(s2 + 1), b))
            return false;
    } else if (spec.size() == 7 && spec[0] == '#') {
        if (!component(spec.substr(1, 2), r) || !component(spec.substr(3, 2), g) ||
            !component(spec.substr(5, 2), b))
            return false;
    } else {
        return false;
    }
    // rgb is written only here, so a refused spec leaves the caller's value as it was.
    rgb = (r << 16) | (g << 8) | b;
    return true;
}

// Splits "a;b;c" at the semicolons.
std::vector<std::string_view> fields(std::string_view s) {
    // There is at least one field even for an empty string, which lets osc() read f[0] unchecked;
    // "104;" gives two, the second empty. The views point into the caller's text and must not
    // outlive it.
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t at = s.find(';');
        out.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return out;
        s.remove_prefix(at + 1);
    }
}

} // namespace

// Called by libvterm when a terminal property changes; user is the object registered in the
// constructor.
int VtScreen::onTermProp(int prop, void* value, void* user) {
    auto* self = static_cast<VtScreen*>(user);
    auto* v = static_cast<VTermValue*>(value);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
        self->cursorVisible_ = v->boolean != 0;
        break;
    case VTERM_PROP_CURSORBLINK:
        self->cursorBlink_ = v->boolean != 0;
        break;
    case VTERM_PROP_MOUSE:
        self->mouseMode_ = v->number;
        break;
    case VTERM_PROP_CURSORSHAPE:
        self->cursorShape_ = v->number;
        break;
    default:
        break;
    }
    // libvterm keeps a property's new value only if the callback returns non-zero, so the ignored
    // properties need the 1 as well.
    return 1;
}

// Registers this with libvterm as the user pointer of its callbacks, so the object has to stay at
// its address while vt_ lives.
VtScreen::VtScreen(int rows, int columns, bool utf8) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    vterm_output_set_callback(
        vt_,
        [](const char* bytes, size_t length, void* user) {
            static_cast<VtScreen*>(user)->answers_.append(bytes, length);
        },
        this);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm keeps the pointer to this table instead of copying it, hence static. Instances can
    // share it because their state comes through the user pointer.
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = settermprop;
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    static VTermParserCallbacks fallbacks{};
    fallbacks.osc = onOsc;
    vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks, this);
    // The reset comes after the callbacks are set, so the starting cursor properties it announces
    // reach onTermProp.
    vterm_screen_reset(screen_, 1);
    setStartColours(themeEntries(), themeForeground, themeBackground);
}

const std::array<std::uint32_t, 16>& VtScreen::themeEntries() {
    // A dark theme of the kind terminals ship: none of it is a VGA colour.
    static const std::array<std::uint32_t, 16> theme = {
        0x2E3436, 0xCC0000, 0x4E9A06, 0xC4A000, 0x3465A4, 0x75507B, 0x06989A, 0xD3D7CF,
        0x555753, 0xEF2929, 0x8AE234, 0xFCE94F, 0x729FCF, 0xAD7FA8, 0x34E2E2, 0xEEEEEC,
    };
    return theme;
}

// Keeps the colours as the ones later resets go back to, and applies them at once. paletteSets is
// not raised, so it counts only changes that came in as terminal output.
void VtScreen::setStartColours(const std::array<std::uint32_t, 16>& entries,
                               std::uint32_t foreground, std::uint32_t background) {
    startEntries_ = entries;
    startForeground_ = foreground;
    startBackground_ = background;
    for (int n = 0; n < 16; ++n)
        setColour(n, entries[n]);
    setColour(-1, foreground);
    setColour(-2, background);
}

// A length of -1 arrives in the unsigned parameter as its largest value, so the 4096 limit drops
// it together with overlong strings, before a view is built on it.
int VtScreen::onOsc(const char* command, std::size_t length, void* user) {
    // This libvterm passes a length of -1 when a string's ESC \\ comes
    // split across two writes.
    if (length > 4096)
        return 1;
    static_cast<VtScreen*>(user)->osc(std::string_view(command, length));
    return 1;
}

// Indexes from 0 up are palette entries, -1 is the default foreground and -2 the default
// background; colourOf() reads by the same numbering.
void VtScreen::setColour(int index, std::uint32_t rgb) {
    VTermState* state = vterm_obtain_state(vt_);
    VTermColor c = colourOfRgb(rgb);
    if (index >= 0) {
        vterm_state_set_palette_color(state, index, &c);
        return;
    }
    // libvterm sets both defaults in one call, so the current pair is read first and the one not
    // meant is written back unchanged.
    VTermColor fg{}, bg{};
    vterm_state_get_default_colors(state, &fg, &bg);
    if (index == -1)
        fg = c;
    else
        bg = c;
    vterm_state_set_default_colors(state, &fg, &bg);
}

std::uint32_t VtScreen::colourOf(int index) const {
    if (index >= 0)
        return paletteEntry(index);
    return index == -1 ? defaultForeground() : defaultBackground();
}

std::string VtScreen::colourAnswer(std::uint32_t rgb) const {
    // As xterm writes it: four hex digits a component.
    char text[40];
    const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Multiplying by 257 repeats the byte: 0xCC becomes cccc, which parseSpec() scales back to
    // exactly 0xCC.
    std::snprintf(text, sizeof text, "rgb:%04x/%04x/%04x", r * 257, g * 257, b * 257);
    return text;
}

void VtScreen::osc(std::string_view command) {
    const std::vector<std::string_view> f = fields(command);
    // A field that is no number reads as 0 and falls to the default case.
    const int code = std::atoi(std::string(f[0]).c_str());
    auto answer = [&](const std::string& body) {
        if (answersPalette)
            answers_ += "\x1b]" + body + "\x1b\\";
    };
    // A command without a '?' asks nothing, so this drops the resets 104, 110 and 111 as well as
    // the sets, and none of them is counted.
    if (ignoresOscColourSets && command.find('?') == std::string_view::npos)
        return;
    switch (code) {
    case 4:
        // Index and spec come in pairs: "4;1;?;2;#ff0000" answers for entry 1 and then sets entry
        // 2. A last index without a spec is passed over.
        for (std::size_t i = 1; i + 1 < f.size(); i += 2) {
            const int index = std::atoi(std::string(f[i]).c_str());
            if (index < 0 || index > 255)
                continue;
            std::uint32_t rgb = 0;
            if (f[i + 1] == "?") {
                answer("4;" + std::to_string(index) + ";" + colourAnswer(colourOf(index)));
            } else if (parseSpec(f[i + 1], rgb)) {
                setColour(index, rgb);
                ++paletteSets;
            }
        }
        return;
    case 10:
    case 11: {
        // Each further field is the next of the dynamic colours.
        for (std::size_t i = 1; i < f.size() && code + static_cast<int>(i) - 1 <= 11; ++i) {
            // The field's place decides the colour: in "10;?;#000000" the first asks for the
            // foreground (10) and the second sets the background (11). The loop ends after 11.
            const int which = code + static_cast<int>(i) - 1 == 10 ? -1 : -2;
            std::uint32_t rgb = 0;
            if (f[i] == "?") {
                // The answer carries the number of the colour itself, so a question in the second
                // field of a 10 is answered as 11. It takes answersPalette too, which answer()
                // checks.
                if (answersDefaultColours)
                    answer(std::to_string(code + i - 1) + ";" + colourAnswer(colourOf(which)));
            } else if (parseSpec(f[i], rgb)) {
                setColour(which, rgb);
                ++paletteSets;
            }
        }
        return;
    }
    case 104:
        // Without any entry named, all 16 go back to their starting colours.
        if (f.size() == 1 || (f.size() == 2 && f[1].empty())) {
            for (int n = 0; n < 16; ++n)
                setColour(n, startEntries_[n]);
        } else {
            for (std::size_t i = 1; i < f.size(); ++i) {
                const int n = std::atoi(std::string(f[i]).c_str());
                if (n >= 0 && n < 16)
                    setColour(n, startEntries_[n]);
            }
        }
        // A reset counts once however many entries it names, while case 4 counts each entry set.
        ++paletteSets;
        return;
    case 110:
        setColour(-1, startForeground_);
        ++paletteSets;
        return;
    case 111:
        setColour(-2, startBackground_);
        ++paletteSets;
        return;
    default:
        return;
    }
}

std::uint32_t VtScreen::paletteEntry(int index) const {
    VTermColor c{};
    vterm_state_get_palette_color(vterm_obtain_state(vt_), index, &c);
    return rgbOf(c);
}

std::uint32_t VtScreen::defaultForeground() const {
    VTermColor fg{}, bg{};
    vterm_state_get_default_colors(vterm_obtain_state(vt_), &fg, &bg);
    return rgbOf(fg);
}

std::uint32_t VtScreen::defaultBackground() const {
    VTermColor fg{}, bg{};
    vterm_state_get_default_colors(vterm_obtain_state(vt_), &fg, &bg);
    return rgbOf(bg);
}

// Gives the RGB colour a cell shows now. Default and indexed colours are looked up at the time of
// the call, so a later palette change also shows in cells written before it.
std::uint32_t VtScreen::shownForeground(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    if (VTERM_COLOR_IS_DEFAULT_FG(&c.fg))
        return defaultForeground();
    if (VTERM_COLOR_IS_INDEXED(&c.fg))
        return paletteEntry(c.fg.indexed.idx);
    return rgbOf(c.fg);
}

std::uint32_t VtScreen::shownBackground(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    if (VTERM_COLOR_IS_DEFAULT_BG(&c.bg))
        return defaultBackground();
    if (VTERM_COLOR_IS_INDEXED(&c.bg))
        return paletteEntry(c.bg.indexed.idx);
    return rgbOf(c.bg);
}

// This frees the screen and state obtained from vt_ too; screen_ must not be freed on its own.
VtScreen::~VtScreen() {
    vterm_free(vt_);
}

// Swapping leaves answers_ empty, so each reply is handed out once.
std::string VtScreen::takeAnswers() {
    std::string s;
    s.swap(answers_);
    return s;
}

void VtScreen::feed(std::string_view bytes) {
    // libvterm 0.1 hands an OSC split across two writes to its fallback in
    // pieces, and the colour sequences would be lost: an unfinished one (or
    // an Escape that may start one) waits for the rest.
    unfinished_.append(bytes);
    // Has to run before libvterm sees the bytes: these console commands have no terminator, and as
    // an ordinary OSC they would swallow the text after them.
    if (takesLinuxPalette)
        takeLinuxPalette();
    if (showsDcsAsText)
        for (std::size_t at = unfinished_.find("\x1bP"); at != std::string::npos;
             at = unfinished_.find("\x1bP", at))
            unfinished_.erase(at, 2);
    std::size_t ready = unfinished_.size();
    const std::size_t osc = unfinished_.rfind("\x1b]");
    if (osc != std::string::npos && unfinished_.find('\x07', osc) == std::string::npos &&
        unfinished_.find("\x1b\\", osc) == std::string::npos) {
        ready = osc;
    } else if (!unfinished_.empty() && unfinished_.back() == '\x1b') {
        ready = unfinished_.size() - 1;
    }
    vterm_input_write(vt_, unfinished_.data(), ready);
    unfinished_.erase(0, ready);
}

void VtScreen::takeLinuxPalette() {
    constexpr std::size_t setLength = 10; // ESC ] P, the entry, rrggbb
    for (std::size_t at = unfinished_.find("\x1b]"); at != std::string::npos;
         at = unfinished_.find("\x1b]", at)) {
        // The third byte tells the kinds apart. Until it comes the sequence stays in unfinished_,
        // and the next feed() scans it again.
        if (at + 2 >= unfinished_.size())
            return;
        const char kind = unfinished_[at + 2];
        // The reset has no digits, so three bytes go, and the search resumes at the same place,
        // where the following text now stands.
        if (kind == 'R') {
            for (int n = 0; n < 16; ++n)
                setColour(n, startEntries_[n]);
            ++paletteSets;
            unfinished_.erase(at, 3);
            continue;
        }
        // Any other OSC is left in place for libvterm.
        if (kind != 'P') {
            at += 2;
            continue;
        }
        if (at + setLength > unfinished_.size())
            return;
        // One digit for the entry and six for the colour: "1CC0000" sets entry 1 to 0xCC0000.
        // Checking them all first keeps stoi and stoul from throwing.
        const std::string digits = unfinished_.substr(at + 3, 7);
        if (digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
            const int entry = std::stoi(digits.substr(0, 1), nullptr, 16);
            setColour(entry, static_cast<std::uint32_t>(std::stoul(digits.substr(1), nullptr, 16)));
            ++paletteSets;
            ++linuxPaletteSets;
        }
        // The ten bytes are removed even when the digits were refused and nothing was set or
        // counted.
        unfinished_.erase(at, setLength);
    }
}

// rows_ and columns_ bound the loops of screenText() and rowText(), so they have to change
// together with libvterm's size.
void VtScreen::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
}

VtScreen::Cell VtScreen::cell(int column, int row) const {
    VTermScreenCell c{};
    VTermPos pos{row - 1, column - 1};
    vterm_screen_get_cell(screen_, pos, &c);
    Cell out;
    // Only the cell's first code point is kept, without combining marks; a cell never written
    // gives 0.
    out.ch = c.chars[0];
    out.blink = c.attrs.blink != 0;
    out.width = c.width;
    colour(c.fg, out.defaultForeground, out.foregroundIndexed, out.foreground, false);
    colour(c.bg, out.defaultBackground, out.backgroundIndexed, out.background, true);
    return out;
}

std::string VtScreen::rowText(int row) const {
    std::string out;
    for (int column = 1; column <= columns_; ++column) {
        char32_t c = cell(column, row).ch;
        // Empty cells become spaces, so a row keeps its trailing blanks.
        appendUtf8(out, c == 0 ? U' ' : c);
    }
    return out;
}

// Rows are joined by a newline with none after the last, so text that wraps at the right edge is
// not found as one string.
std::string VtScreen::screenText() const {
    std::string out;
    for (int row = 1; row <= rows_; ++row) {
        if (row > 1)
            out += '\n';
        out += rowText(row);
    }
    return out;
}

int VtScreen::cursorColumn() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

int VtScreen::cursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

// Shows which colours and attributes are in force by writing an X and reading its cell. The
// position is taken first because writing moves the cursor. It alters the screen, and needs feed()
// to be holding no unfinished sequence, which the X would join.
VtScreen::Cell VtScreen::penProbe() {
    const int column = cursorColumn(), row = cursorRow();
    feed("X");
    return cell(column, row);
}
