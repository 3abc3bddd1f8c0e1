// The small rich-text writer of the rules report: a font table, fonts, sizes, bold and plain
// runs, escaped text and paragraph ends, written straight to a stream.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "util/KVStrList.h"
#include "util/T_KVList.h"

class RtfBuilder {
public:
    // Font kinds: 0 and 1 roman, 2 symbol, any other nil. Colours are platform colour values.
    RtfBuilder(std::ostream* out, const T_KVList<int32_t>& fontKinds, const KVStrList& fontNames,
               const T_KVList<int32_t>& colors);

    RtfBuilder& header();
    RtfBuilder& setFont(const char* name);
    RtfBuilder& setSize(int points);
    RtfBuilder& setDefaultSize(int points);
    // The same in half points, the unit of the format: 9.5 points is 19.
    RtfBuilder& setDefaultHalfPoints(int halfPoints);
    RtfBuilder& bold();
    RtfBuilder& plain();
    RtfBuilder& text(const char* s);
    RtfBuilder& raw(const char* s);
    RtfBuilder& par();
    RtfBuilder& end();

    // Text as the writer escapes it: backslash and braces escaped, bytes above 0x7F as \'xx
    // (the text is Windows-1252); inFontTable also escapes the name terminator ';'.
    static void escape(std::ostream& out, const char* s, bool inFontTable);

private:
    int32_t indexOf(const char* name) const;

    T_KVList<int32_t> m_fontKinds;
    KVStrList m_fontNames;
    T_KVList<int32_t> m_colors;
    std::ostream* m_out;
    int32_t m_font = 0;
    int32_t m_symbolFont = -1;
    int m_defaultHalfPoints = 20;
};
