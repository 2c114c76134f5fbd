#include "tests/terminal/vterm_screen.h"

#include <vterm.h>

namespace {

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

void colour(const VTermColor& c, bool& isDefault, bool& indexed, std::uint32_t& value,
            bool background) {
    isDefault = background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c);
    indexed = VTERM_COLOR_IS_INDEXED(&c);
    if (indexed)
        value = c.indexed.idx;
    else
        value = (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
}

int settermprop(VTermProp prop, VTermValue* value, void* user) {
    return VtScreen::onTermProp(static_cast<int>(prop), value, user);
}

} // namespace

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
    return 1;
}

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
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = settermprop;
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() {
    vterm_free(vt_);
}

std::string VtScreen::takeAnswers() {
    std::string s;
    s.swap(answers_);
    return s;
}

void VtScreen::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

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
        appendUtf8(out, c == 0 ? U' ' : c);
    }
    return out;
}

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

VtScreen::Cell VtScreen::penProbe() {
    const int column = cursorColumn(), row = cursorRow();
    feed("X");
    return cell(column, row);
}
