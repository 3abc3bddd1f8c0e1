/*
 * Writes plain text with m_level TABs before the first character of a line; tab() writes them at
 * once and clears m_atLineStart, so the next character does not indent again.
 */
#include "util/textefostream.h"

#include <ostream>

void textefostream::indent() {
    for (int i = 0; i < m_level; ++i)
        *m_out << '\t';
}

void textefostream::tab() {
    ++m_level;
    indent();
    m_atLineStart = 0;
}

void textefostream::endtab() {
    if (m_level > 0) --m_level;
}

void textefostream::endOfPage() {
    *m_out << '\f';
}

void textefostream::putcpasmacro(char c) {
    if (c == '\n') {
        *m_out << c;
        m_atLineStart = 1;
        return;
    }
    if (m_atLineStart) indent();
    m_atLineStart = 0;
    *m_out << c;
}
