/*
 * Writes RTF in which styles and indent levels are nested groups, so closing one restores what
 * held outside it. The constructor leaves two groups open, the document and its body; bold,
 * italic, ul and tab open more, counted in m_openGroups and m_level. The destructor balances the
 * braces from these counts, so the stream must outlive this object.
 */
#include "util/rtffostream.h"

#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

// Bytes outside printable ASCII go as \'hh, so the document stays 7-bit and unambiguous.
void putHex(std::ostream& out, unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\'%02x", c);
    out << buf;
}

// Returns one of its own literals, not the caller's pointer: an unknown or null family becomes
// nil, and no foreign text enters the header as a control word.
const char* safeFamily(const char* family) {
    static const char* const known[] = {"nil",    "roman", "swiss", "modern",
                                        "script", "decor", "tech",  "bidi"};
    for (const char* k : known)
        if (family && std::strcmp(family, k) == 0) return k;
    return "nil";
}

// A face name may not end the font entry early (';') or open or close groups.
void putFontName(std::ostream& out, const char* name) {
    for (const char* p = name ? name : ""; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '\\' || c == '{' || c == '}')
            out << '\\' << *p;
        else if (c == ';' || c < 0x20 || c >= 0x7F)
            putHex(out, c);
        else
            out << *p;
    }
}

} // namespace

rtffostream::rtffostream(std::ostream& out, BusyCallback busy, int fontNumber,
                         const char* fontFamily, const char* fontName, int pointSize,
                         int tabMillimetres)
    : fostream(out, busy), m_tabTwips(static_cast<int>(tabMillimetres * 56.69291338582677)) {
    out << "{\\rtf1\\ansi{\\fonttbl\\f" << fontNumber << "\\f" << safeFamily(fontFamily) << ' ';
    putFontName(out, fontName);
    // \fs counts half-points, so 12 points give \fs24; \deftab counts twips, 566 for a 10 mm tab.
    out << ";}\\f" << fontNumber << "\\fs" << pointSize * 2 << "\\deftab" << m_tabTwips << "\\li0{";
}

rtffostream::~rtffostream() {
    // The extra brace ends the body group; the line after the loop ends the document group.
    for (int i = 0; i < m_openGroups + m_level + 1; ++i)
        *m_out << '}';
    *m_out << "\n\\par }\n";
}

void rtffostream::openGroup(const char* control) {
    *m_out << control;
    ++m_openGroups;
}

void rtffostream::normal() {
    if (m_openGroups > 0) {
        *m_out << '}';
        --m_openGroups;
    }
}
void rtffostream::bold() {
    openGroup("{\\b ");
}
void rtffostream::italic() {
    openGroup("{\\i ");
}
void rtffostream::ul() {
    openGroup("{\\ul ");
}

void rtffostream::tab() {
    // The level is raised first: with 10 mm tabs the second level writes \li1132.
    ++m_level;
    *m_out << "{\\li" << m_level * m_tabTwips << ' ';
}

void rtffostream::endtab() {
    if (m_level > 0) {
        *m_out << '}';
        --m_level;
    }
}

void rtffostream::endOfPage() {
    *m_out << "\n\\page\n";
}

void rtffostream::putcpasmacro(char ch) {
    // Where char is signed, bytes from 0x80 up would be negative; the cast makes 0xE9 come out as
    // \'e9.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
    case '\t':
        *m_out << "\\tab ";
        break;
    case '\n':
        *m_out << "\n\\par ";
        break;
    case '\\':
    case '{':
    case '}':
        *m_out << '\\' << ch;
        break;
    default:
        if (c < 0x20 || c >= 0x7F)
            putHex(*m_out, c);
        else
            *m_out << ch;
    }
}
