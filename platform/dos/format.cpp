// snprintf and vsnprintf for the DOS build: the conversions the program and
// this platform use (d i u x X c s %), the flags - and 0, a width and a
// precision given as digits or *, and the l, h and z sizes, which all mean
// 32 bits or less here.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// Writes what fits and counts everything, as vsnprintf answers.
struct Output {
    char* out;
    std::size_t size;
    std::size_t count = 0;

    // The test adds to count instead of taking 1 from size, so a size of 0 cannot wrap round and
    // lets nothing be stored. The last byte is kept free for the terminator.
    void put(char c) {
        if (count + 1 < size) {
            out[count] = c;
        }
        ++count;
    }
    // A zero or negative n writes nothing, so callers pass width minus length without checking
    // which is larger.
    void pad(char c, int n) {
        for (; n > 0; --n) {
            put(c);
        }
    }
};

struct Spec {
    bool left = false;
    bool zero = false;
    int width = 0;
    // Below zero means no limit; a negative precision taken from * ends up the same.
    int precision = -1;
};

int textLength(const char* s, int precision) {
    int n = 0;
    // The precision is tested before the character is read, so text without a terminator is read
    // no further than its precision.
    while ((precision < 0 || n < precision) && s[n] != '\0') {
        ++n;
    }
    return n;
}

void putText(Output& o, const Spec& spec, const char* s, int n) {
    if (!spec.left) {
        o.pad(' ', spec.width - n);
    }
    for (int i = 0; i < n; ++i) {
        o.put(s[i]);
    }
    if (spec.left) {
        o.pad(' ', spec.width - n);
    }
}

// Digits are made lowest first and put out backwards; the do loop gives zero its one digit. Spaces
// go before the sign and zeros after it: -42 in width 6 is "   -42", or "-00042" with the 0 flag.
// The - flag overrides 0.
void putNumber(Output& o, const Spec& spec, std::uint32_t value, bool negative, unsigned base,
               bool upper) {
    char digits[12];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[n++] = set[value % base];
        value /= base;
    } while (value != 0);
    const int shown = n + (negative ? 1 : 0);
    if (!spec.left && !spec.zero) {
        o.pad(' ', spec.width - shown);
    }
    if (negative) {
        o.put('-');
    }
    if (!spec.left && spec.zero) {
        o.pad('0', spec.width - shown);
    }
    while (n > 0) {
        o.put(digits[--n]);
    }
    if (spec.left) {
        o.pad(' ', spec.width - shown);
    }
}

int readCount(const char*& f, va_list& args) {
    if (*f == '*') {
        ++f;
        return va_arg(args, int);
    }
    // No digits count as 0, so "%.s" prints no characters.
    int n = 0;
    while (*f >= '0' && *f <= '9') {
        n = n * 10 + (*f++ - '0');
    }
    return n;
}

} // namespace

extern "C" int vsnprintf(char* out, std::size_t size, const char* f, va_list args) {
    Output o{out, size};
    va_list a;
    va_copy(a, args);
    while (*f != '\0') {
        if (*f != '%') {
            o.put(*f++);
            continue;
        }
        ++f;
        Spec spec;
        // Flags are taken before the width, so in "%05d" the 0 is a flag and the width is 5.
        for (;; ++f) {
            if (*f == '-') {
                spec.left = true;
            } else if (*f == '0') {
                spec.zero = true;
            } else {
                break;
            }
        }
        spec.width = readCount(f, a);
        if (spec.width < 0) {
            spec.left = true;
            spec.width = -spec.width;
        }
        if (*f == '.') {
            ++f;
            spec.precision = readCount(f, a);
        }
        while (*f == 'l' || *f == 'h' || *f == 'z') {
            ++f;
        }
        switch (*f) {
        case 'd':
        case 'i': {
            const long v = va_arg(a, long);
            // Negating as unsigned keeps the lowest value right: -2147483648 becomes 2147483648
            // without signed overflow.
            putNumber(o, spec, v < 0 ? 0u - static_cast<std::uint32_t>(v) : v, v < 0, 10, false);
            break;
        }
        case 'u':
            putNumber(o, spec, va_arg(a, unsigned long), false, 10, false);
            break;
        case 'x':
        case 'X':
            putNumber(o, spec, va_arg(a, unsigned long), false, 16, *f == 'X');
            break;
        case 'c': {
            const char c = static_cast<char>(va_arg(a, int));
            putText(o, spec, &c, 1);
            break;
        }
        case 's': {
            const char* s = va_arg(a, const char*);
            if (s == nullptr) {
                s = "(null)";
            }
            putText(o, spec, s, textLength(s, spec.precision));
            break;
        }
        case '%':
            o.put('%');
            break;
        default:
            // An unknown conversion stands as it was written.
            o.put('%');
            // The format ended after the %. Going on without the step below leaves f on the
            // terminator, which ends the loop.
            if (*f == '\0') {
                continue;
            }
            o.put(*f);
            break;
        }
        ++f;
    }
    va_end(a);
    if (size > 0) {
        // With size 4, "abcdef" leaves "abc" and the terminator in out[3], yet 6 is returned;
        // formatted in console.cpp sizes its heap buffer from that count.
        out[o.count < size ? o.count : size - 1] = '\0';
    }
    return static_cast<int>(o.count);
}

extern "C" int snprintf(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(out, size, format, args);
    va_end(args);
    return n;
}
