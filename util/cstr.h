// The string value of every deliverable: one owned, NUL-terminated Latin-1 buffer, never null.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>

#include "util/KVText.h"

class cstr;

// One argument of cstr::format. Typed, so a directive never reads a value of the wrong width.
struct cstrFormatArg {
    enum Kind { Integer, Real, Text };
    Kind kind;
    long long i = 0;
    double d = 0;
    const char* s = nullptr;
    cstrFormatArg(int v) : kind(Integer), i(v) {}
    cstrFormatArg(long v) : kind(Integer), i(v) {}
    cstrFormatArg(long long v) : kind(Integer), i(v) {}
    cstrFormatArg(unsigned v) : kind(Integer), i(v) {}
    cstrFormatArg(unsigned long v) : kind(Integer), i(static_cast<long long>(v)) {}
    cstrFormatArg(double v) : kind(Real), d(v) {}
    cstrFormatArg(const char* v) : kind(Text), s(v) {}
    cstrFormatArg(const cstr& v);
};

class cstr {
public:
    cstr();
    cstr(const char* text);
    cstr(const cstr& other);
    ~cstr();

    cstr& operator=(const char* text);
    cstr& operator=(const cstr& other);
    // Takes the stream's text up to its first NUL.
    cstr& operator=(const std::ostringstream& stream);

    const char* c() const { return m_text; }
    operator const char*() const { return m_text; }
    int len() const;
    char last() const;
    char* dup() const; // shared allocator; free with KVStrFree

    bool operator==(const char* text) const;
    bool operator==(const cstr& other) const;
    // Three-way: -1, 0 or 1 from the first differing byte taken unsigned.
    int operator!=(const char* text) const;
    int operator!=(const cstr& other) const;

    int casequal(const char* text) const { return strcasequal(m_text, text); }
    int ncasequal(const char* text, int n) const { return strncasequal(m_text, text, n); }
    int casecmp(const char* text) const { return strcasecomp(m_text, text); }
    int numcasecmp(const char* text) const { return strnumcasecmp(m_text, text); }

    cstr& operator<<(const char* text);
    cstr& operator<<(const cstr& other) { return *this << other.m_text; }
    cstr& operator+=(const char* text) { return *this << text; }
    cstr& operator+=(const cstr& other) { return *this << other.m_text; }
    cstr& operator<<(char) = delete; // would append the code as a number
    cstr& operator<<(int value);     // int32_t
    cstr& operator<<(long value);
    cstr& operator<<(long long value);
    cstr& operator<<(unsigned int value);
    cstr& operator<<(unsigned long value);
    cstr& operator<<(unsigned long long value);
    cstr& operator<<(double value);

    // The concatenation of every argument up to the first null pointer.
    template <class... Rest> cstr& set(const char* first, Rest... rest) {
        return setList({first, static_cast<const char*>(rest)...});
    }
    cstr& setList(std::initializer_list<const char*> parts);
    cstr& set(int value);
    cstr& set(unsigned int value);
    cstr& set(long value);
    cstr& set(unsigned long value);
    cstr& set(long long value);
    cstr& set(unsigned long long value);
    cstr&
    set(double value); // automatic form: "%g", "%.2f" from 1e6, "%.f" from 1e8, "%g" from 1e10
    cstr& set(double value, int decimals); // halves round away from zero

    // Directives %% %d %ld %s %f %g; anything else after '%' stays literal and takes no argument.
    template <class... A> cstr& format(const char* fmt, const A&... args) {
        const cstrFormatArg list[] = {cstrFormatArg(args)..., cstrFormatArg(0)};
        return formatArgs(fmt, list, sizeof...(A));
    }
    cstr& formatArgs(const char* fmt, const cstrFormatArg* args, int count);
    cstr& prepareFormat(); // doubles every '%'

    cstr& lower();
    cstr& upper();
    cstr& copy(const char* src, int n); // at most n bytes, never past the source's end
    cstr& trimRight();
    cstr& trimLeft();
    int isAlNum() const;
    void putId(std::ostream& out) const;
    void truncate(std::ostream& out, int max) const;

protected:
    void del();
    void adopt(char* buffer); // frees the old text, owns buffer

private:
    char* m_text;
};

std::ostream& operator<<(std::ostream& out, const cstr& s);

inline cstrFormatArg::cstrFormatArg(const cstr& v) : kind(Text), s(v.c()) {}
