/*
 * Writes troff source, tracking in m_atLineStart whether a request may begin here. A newline in
 * the text goes out at once but leaves m_breakPending set; the next character, font change or new
 * underline turns it into .br, while an indent drops it because .in breaks the line itself.
 * Underlined text is a quoted macro argument, so a newline, an indent, a page end or normal()
 * closes the quote first.
 */
#include "util/trofffostream.h"

#include <ostream>

namespace {
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
} // namespace

trofffostream::trofffostream(std::ostream& out, BusyCallback busy, const char* fontFamily,
                             int pointSize, int tabMillimetres)
    : fostream(out, busy),
      // The letter goes into "\f(xR": anything but a letter would break the escape.
      m_fontLetter(fontFamily && isLetter(fontFamily[0]) ? fontFamily[0] : 'T'),
      m_tabMillimetres(tabMillimetres) {
    out << ".ad l\n";
    out << ".ps " << pointSize << '\n';
    // Line spacing is 1.2 times the point size, rounded: 12 points give 14.4, written as 14.
    out << ".vs " << static_cast<int>(pointSize * 1.2 + 0.5) << '\n';
    out << ".po 1.4c\n.ll 18.2c\n.pl 27c\n'sp 1c\n";
    // The trap set by .wh runs NP one centimetre above the page bottom. Requests begun with '
    // instead of . do not break the line being filled.
    out << ".de NP\n'sp 0.5c\n.tl ''page %''\n'.bp\n'sp 1c\n..\n.wh -1c NP\n";
    // The doubled backslash delays $1 from the definition to the call, when the argument exists.
    out << ".de US\n\\&\\\\$1\\l'|0\\(ul\n..\n";
}

void trofffostream::write(const char* text) {
    for (const char* p = text; *p; ++p)
        write(*p);
}

void trofffostream::write(char c) {
    *m_out << c;
    m_atLineStart = c == '\n';
}

void trofffostream::flushBreak() {
    if (!m_breakPending) return;
    startRequest();
    write(".br\n");
    m_breakPending = 0;
}

void trofffostream::startRequest() {
    if (!m_atLineStart) write('\n');
}

void trofffostream::closeUnderline() {
    if (!m_inUnderline) return;
    write('"');
    m_inUnderline = 0;
}

void trofffostream::selectFont(char style) {
    flushBreak();
    // The two-character name joins family and style: H with B gives \f(HB.
    write("\\f(");
    write(m_fontLetter);
    write(style);
}

void trofffostream::normal() {
    // The newline ends the macro call, so the font escape that follows does not become part of its
    // line.
    if (m_inUnderline) {
        closeUnderline();
        write('\n');
    }
    selectFont('R');
}

void trofffostream::bold() {
    selectFont('B');
}

void trofffostream::italic() {
    selectFont('I');
}

void trofffostream::ul() {
    if (m_inUnderline) return; // the macro takes one argument; an open one goes on
    flushBreak();
    startRequest();
    write(".US \"");
    m_inUnderline = 1;
}

void trofffostream::indentBy(char sign) {
    closeUnderline();
    startRequest();
    *m_out << ".in " << sign << m_tabMillimetres * 0.1 << "c";
    write('\n');
    m_breakPending = 0;
}

void trofffostream::tab() {
    indentBy('+');
}
void trofffostream::endtab() {
    indentBy('-');
}

void trofffostream::endOfPage() {
    closeUnderline();
    if (!m_breakPending) write('\n');
    startRequest();
    write(".bp\n");
    m_breakPending = 1;
}

void trofffostream::putcpasmacro(char c) {
    if (c == '\n') {
        closeUnderline();
        write('\n');
        m_breakPending = 1;
        return;
    }
    flushBreak();
    switch (c) {
    case '-':
    case '\\':
        write('\\');
        write(c);
        break;
    case '.':
        // The zero-width \& comes first, so a period at a line start is not read as a request.
        write("\\&\\.");
        break;
    case '\'':
        // At a line start a quote would make the line a request.
        if (m_atLineStart) write("\\&");
        write(c);
        break;
    case '"':
        if (m_inUnderline)
            write("\\(dq"); // a bare quote would end the macro argument
        else
            write(c);
        break;
    default:
        write(c);
    }
}
