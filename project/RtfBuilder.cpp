/*
 * Writes a rich-text document piece by piece to a stream the caller owns, with calls that can be
 * chained. header() comes first, since it opens the group and writes the font table that setFont()
 * refers to by number; end() comes last and closes that group. text() escapes what it is given,
 * while raw() passes control words through. Bold lasts until plain(), which also goes back to the
 * default size.
 */
#include "project/RtfBuilder.h"

#include <cstring>
#include <ostream>

RtfBuilder::RtfBuilder(std::ostream* out, const T_KVList<int32_t>& fontKinds,
                       const KVStrList& fontNames, const T_KVList<int32_t>& colors)
    : m_fontKinds(fontKinds), m_fontNames(fontNames), m_colors(colors), m_out(out) {}

int32_t RtfBuilder::indexOf(const char* name) const {
    for (int32_t i = 0; i < m_fontNames.getCount(); ++i)
        if (std::strcmp(m_fontNames[i], name) == 0) return i;
    return -1;
}

void RtfBuilder::escape(std::ostream& out, const char* s, bool inFontTable) {
    static const char kHex[] = "0123456789abcdef";
    for (const char* p = s; *p; ++p) {
        // Unsigned, so that bytes above 0x7F stay positive for the range test and the hex table:
        // 0xE9 comes out as \'e9.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\' || c == '{' || c == '}') {
            out.put('\\').put(char(c));
        } else if (c >= 0x80 || (inFontTable && c == ';')) {
            out.put('\\').put('\'').put(kHex[c >> 4]).put(kHex[c & 15]);
        } else {
            out.put(char(c));
        }
    }
}

RtfBuilder& RtfBuilder::header() {
    *m_out << "{\\rtf1\\ansi\\deff0\\deftab1440"
           << "{\\fonttbl";
    // Kind and name are added together to keep the two lists in step.
    if (!m_fontNames.on("Symbol")) {
        m_fontKinds.push(2);
        m_fontNames.add("Symbol");
    }
    m_symbolFont = indexOf("Symbol");
    m_font = 0;
    for (int32_t i = 0; i < m_fontNames.getCount(); ++i) {
        const int32_t kind = i < m_fontKinds.getCount() ? m_fontKinds[i] : 0;
        *m_out << "{\\f" << i;
        if (kind == 0 || kind == 1)
            *m_out << "\\froman\\fcharset0";
        else if (kind == 2)
            *m_out << "\\ftech\\fcharset2";
        else
            *m_out << "\\fnil\\fcharset0";
        *m_out << " ";
        escape(*m_out, m_fontNames[i], true);
        *m_out << ";}\n";
    }
    *m_out << "}";
    // The table opens with an empty entry for the automatic colour, so the list's colour 0 is
    // number 1 in the document.
    if (m_colors.getCount() > 0) {
        *m_out << "{\\colortbl;";
        for (int32_t i = 0; i < m_colors.getCount(); ++i) {
            // Red is the low byte: 0x804020 gives red 32, green 64 and blue 128.
            const uint32_t c = uint32_t(m_colors[i]);
            *m_out << "\\red" << (c & 0xff) << "\\green" << ((c >> 8) & 0xff) << "\\blue"
                   << ((c >> 16) & 0xff) << ";";
        }
        *m_out << "}";
    }
    return *this;
}

// A null or unlisted name falls back to font 0.
RtfBuilder& RtfBuilder::setFont(const char* name) {
    const int32_t i = name ? indexOf(name) : -1;
    m_font = i < 0 ? 0 : i;
    *m_out << "\\f" << m_font << " ";
    return *this;
}

RtfBuilder& RtfBuilder::setSize(int points) {
    *m_out << "\\fs" << 2 * points << " ";
    return *this;
}

RtfBuilder& RtfBuilder::setDefaultSize(int points) {
    m_defaultHalfPoints = 2 * points;
    return *this;
}

RtfBuilder& RtfBuilder::setDefaultHalfPoints(int halfPoints) {
    m_defaultHalfPoints = halfPoints;
    return *this;
}

RtfBuilder& RtfBuilder::bold() {
    *m_out << "\\b ";
    return *this;
}

// The control word resets the size too, so the default size is written again right after it.
RtfBuilder& RtfBuilder::plain() {
    *m_out << "\\plain\\fs" << m_defaultHalfPoints << " ";
    return *this;
}

RtfBuilder& RtfBuilder::text(const char* s) {
    if (s) escape(*m_out, s, false);
    return *this;
}

// Nothing is escaped, and a control word needs its closing space: without it, \tab followed by the
// text 20 would read as \tab20.
RtfBuilder& RtfBuilder::raw(const char* s) {
    if (s) *m_out << s;
    return *this;
}

RtfBuilder& RtfBuilder::par() {
    *m_out << "\n\\par ";
    return *this;
}

RtfBuilder& RtfBuilder::end() {
    // The in-memory stream's text is taken whole; no terminator goes into it.
    *m_out << "}\n";
    return *this;
}
