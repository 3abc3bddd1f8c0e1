/*
 * Implements an owned text whose buffer comes from new[] and is never null. Changes that need a
 * new buffer build it first and pass it to adopt, which frees the old one last, so an argument may
 * point into the text being replaced. upper, lower and trimRight edit in place instead. The length
 * is not stored: it is counted up to the first NUL when needed. Numbers become text through
 * to_chars and then take the same path as strings.
 */
#include "util/cstr.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>

namespace {

// Copies n bytes and adds the terminator; with n at 0, text may be null.
char* makeBuffer(const char* text, std::size_t n) {
    char* r = new char[n + 1];
    if (n) std::memcpy(r, text, n);
    r[n] = 0;
    return r;
}

// Locale-free printf-like real forms: to_chars follows the "C" locale by definition.
std::string realText(double x, std::chars_format fmt, int precision) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, x, fmt, precision);
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

std::string autoReal(double x) {
    if (std::isnan(x)) return std::signbit(x) ? "-nan" : "nan";
    if (x >= 1e10) return realText(x, std::chars_format::general, 6);
    if (x >= 1e8) return realText(x, std::chars_format::fixed, 0);
    if (x >= 1e6) return realText(x, std::chars_format::fixed, 2);
    return realText(x, std::chars_format::general, 6);
}

template <class T> std::string intText(T v) {
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

} // namespace

cstr::cstr() : m_text(makeBuffer("", 0)) {}
cstr::cstr(const char* text) : m_text(KVStrDup(text)) {}
cstr::cstr(const cstr& other) : m_text(KVStrDup(other.m_text)) {}
cstr::~cstr() {
    delete[] m_text;
}

void cstr::del() {
    delete[] m_text;
    m_text = makeBuffer("", 0);
}

// The buffer must be terminated and come from new[], since it is later released with delete[].
void cstr::adopt(char* buffer) {
    char* old = m_text;
    m_text = buffer;
    delete[] old;
}

// The copy is made before the old buffer goes, so a text may be assigned from itself.
cstr& cstr::operator=(const char* text) {
    adopt(KVStrDup(text));
    return *this;
}

cstr& cstr::operator=(const cstr& other) {
    if (this != &other) adopt(KVStrDup(other.m_text));
    return *this;
}

cstr& cstr::operator=(const std::ostringstream& stream) {
    std::string s = stream.str();
    adopt(KVStrDup(s.c_str()));
    return *this;
}

int cstr::len() const {
    return static_cast<int>(std::strlen(m_text));
}

char cstr::last() const {
    std::size_t n = std::strlen(m_text);
    return n ? m_text[n - 1] : 0;
}

char* cstr::dup() const {
    return KVStrDup(m_text);
}

// A null pointer compares as the empty text.
bool cstr::operator==(const char* text) const {
    return std::strcmp(m_text, text ? text : "") == 0;
}
bool cstr::operator==(const cstr& other) const {
    return std::strcmp(m_text, other.m_text) == 0;
}

// Any difference is nonzero, so the result works both as a condition and as a sort order: abc
// against abd gives -1.
int cstr::operator!=(const char* text) const {
    int r = std::strcmp(m_text, text ? text : ""); // strcmp compares as unsigned char
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
int cstr::operator!=(const cstr& other) const {
    return *this != other.m_text;
}

cstr& cstr::operator<<(const char* text) {
    if (!text) text = "";
    std::size_t a = std::strlen(m_text), b = std::strlen(text);
    char* r = new char[a + b + 1];
    std::memcpy(r, m_text, a);
    // Copies b + 1 bytes to include the terminator. The old buffer is still alive here, so a text
    // can be appended to itself.
    std::memcpy(r + a, text, b + 1);
    adopt(r);
    return *this;
}

cstr& cstr::operator<<(int value) {
    return *this << intText(value).c_str();
}
cstr& cstr::operator<<(long value) {
    return *this << intText(value).c_str();
}
cstr& cstr::operator<<(long long value) {
    return *this << intText(value).c_str();
}
cstr& cstr::operator<<(unsigned int value) {
    return *this << intText(value).c_str();
}
cstr& cstr::operator<<(unsigned long value) {
    return *this << intText(value).c_str();
}
cstr& cstr::operator<<(unsigned long long value) {
    return *this << intText(value).c_str();
}
cstr& cstr::operator<<(double value) {
    return *this << autoReal(value).c_str();
}

cstr& cstr::setList(std::initializer_list<const char*> parts) {
    adopt(KVStrCreateList(parts));
    return *this;
}

cstr& cstr::set(int value) {
    return *this = intText(value).c_str();
}
cstr& cstr::set(unsigned int value) {
    return *this = intText(value).c_str();
}
cstr& cstr::set(long value) {
    return *this = intText(value).c_str();
}
cstr& cstr::set(unsigned long value) {
    return *this = intText(value).c_str();
}
cstr& cstr::set(long long value) {
    return *this = intText(value).c_str();
}
cstr& cstr::set(unsigned long long value) {
    return *this = intText(value).c_str();
}
cstr& cstr::set(double value) {
    return *this = autoReal(value).c_str();
}

// Scales, rounds and scales back: 2.125 with 2 decimals becomes 212.5, then 213, then 2.13. modf
// gives the fraction the sign of the value, hence the two tests. The result is printed by
// autoReal, so zeros are not padded and its digit limit still applies: 1234.5678 with 4 decimals
// prints 1234.57.
cstr& cstr::set(double value, int decimals) {
    double p = std::pow(10.0, decimals);
    double i = 0;
    double f = std::modf(value * p, &i);
    if (f <= -0.5)
        i -= 1;
    else if (f >= 0.5)
        i += 1;
    return set(i / p);
}

// Expands into a separate string, so arguments may point into this text. Arguments are used in
// order, and a directive left without one prints nothing.
cstr& cstr::formatArgs(const char* fmt, const cstrFormatArg* args, int count) {
    std::string out;
    int next = 0;
    auto take = [&]() -> const cstrFormatArg* { return next < count ? &args[next++] : nullptr; };
    // A real is cut toward zero, so 3.9 gives 3, and an infinity or NaN gives 0. Text is inserted
    // unchanged.
    auto asInteger = [](const cstrFormatArg& a) -> std::string {
        switch (a.kind) {
        case cstrFormatArg::Integer:
            return intText(a.i);
        case cstrFormatArg::Real:
            return intText(static_cast<long long>(std::isfinite(a.d) ? a.d : 0));
        case cstrFormatArg::Text:
            return a.s ? a.s : "";
        }
        return {};
    };
    // Integers go through autoReal as well, so 1234567 under %f or %s prints 1234567.00.
    auto asReal = [](const cstrFormatArg& a) -> std::string {
        switch (a.kind) {
        case cstrFormatArg::Integer:
            return autoReal(static_cast<double>(a.i));
        case cstrFormatArg::Real:
            return autoReal(a.d);
        case cstrFormatArg::Text:
            return a.s ? a.s : "";
        }
        return {};
    };
    for (const char* p = fmt ? fmt : ""; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // At worst this is the terminator: a '%' at the very end falls to the last branch and
        // stays literal. p[2] is read only after an 'l', so it stays within the text.
        char d = p[1];
        if (d == '%') {
            out += '%';
            ++p;
        } else if (d == 'd' || (d == 'l' && p[2] == 'd')) {
            if (const cstrFormatArg* a = take()) out += asInteger(*a);
            // Stops on the directive's last letter; the loop's own step then passes it.
            p += d == 'l' ? 2 : 1;
        } else if (d == 's') {
            if (const cstrFormatArg* a = take())
                out += a->kind == cstrFormatArg::Text ? (a->s ? a->s : "") : asReal(*a);
            ++p;
        } else if (d == 'f' || d == 'g') {
            if (const cstrFormatArg* a = take()) out += asReal(*a);
            ++p;
        } else {
            out += '%'; // not a directive: the '%' and what follows stay as they are
        }
    }
    return *this = out.c_str();
}

// Makes the text usable as a format that reproduces it: 50% becomes 50%%, which formatArgs turns
// back into 50%.
cstr& cstr::prepareFormat() {
    std::string out;
    for (const char* p = m_text; *p; ++p) {
        out += *p;
        if (*p == '%') out += '%';
    }
    return *this = out.c_str();
}

cstr& cstr::lower() {
    for (char* p = m_text; *p; ++p) {
        // Plain char may be signed, so without the cast an accented letter could give a negative
        // index.
        auto c = static_cast<unsigned char>(*p);
        if (gCharClass[c] & KVCharUpper) *p = static_cast<char>(isotolower(c));
    }
    return *this;
}

// The fold drops accents along with case, so lower cannot restore the earlier text.
cstr& cstr::upper() {
    for (char* p = m_text; *p; ++p)
        *p = static_cast<char>(gCaseFold[static_cast<unsigned char>(*p)]);
    return *this;
}

// strnlen stops at n, so src needs no terminator if it has n bytes. A null src or an n of 0 or
// less gives the empty text.
cstr& cstr::copy(const char* src, int n) {
    std::size_t k = (src && n > 0) ? strnlen(src, static_cast<std::size_t>(n)) : 0;
    adopt(makeBuffer(src, k));
    return *this;
}

cstr& cstr::trimRight() {
    std::size_t n = std::strlen(m_text);
    while (n && KVIsSpace(static_cast<unsigned char>(m_text[n - 1])))
        --n;
    m_text[n] = 0;
    return *this;
}

cstr& cstr::trimLeft() {
    const char* p = m_text;
    while (*p && KVIsSpace(static_cast<unsigned char>(*p)))
        ++p;
    // Copies the rest rather than advancing m_text, because delete[] needs the address that new[]
    // returned.
    if (p != m_text) adopt(KVStrDup(p));
    return *this;
}

// Tests for an identifier: a letter or underscore, then letters, digits or underscores. _a1 passes
// and 1a does not.
int cstr::isAlNum() const {
    auto letter = [](unsigned char c) {
        return (gCharClass[c] & (KVCharUpper | KVCharLower)) != 0;
    };
    auto c0 = static_cast<unsigned char>(m_text[0]);
    if (!(letter(c0) || c0 == '_')) return 0;
    for (const char* p = m_text + 1; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (!(letter(c) || c == '_' || (gCharClass[c] & KVCharDigit))) return 0;
    }
    return 1;
}

void cstr::putId(std::ostream& out) const {
    for (const char* p = m_text; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        // Tested before white space so that a newline comes out as a backslash and the letter n,
        // not as a backslash and a raw line break.
        if (c == '\n')
            out << "\\n";
        else if (c == '\\' || KVIsSpace(c))
            out << '\\' << *p;
        else
            out << *p;
    }
}

// Cuts at max bytes or at an earlier line break, and the dots come on top of max: ten letters with
// max 8 print eight and the dots. A max of 0 or less prints just the dots for a non-empty text.
void cstr::truncate(std::ostream& out, int max) const {
    std::size_t n = std::strlen(m_text);
    std::size_t cut = max > 0 ? static_cast<std::size_t>(max) : 0;
    if (const char* nl = std::strchr(m_text, '\n');
        nl && static_cast<std::size_t>(nl - m_text) < cut)
        cut = nl - m_text;
    else if (const char* cr = std::strchr(m_text, '\r');
             cr && static_cast<std::size_t>(cr - m_text) < cut)
        cut = cr - m_text;
    if (n > cut) {
        out.write(m_text, static_cast<std::streamsize>(cut));
        out << "...";
    } else {
        out << m_text;
    }
}

std::ostream& operator<<(std::ostream& out, const cstr& s) {
    return out << s.c();
}
