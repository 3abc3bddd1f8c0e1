// fostream writing troff: font changes, an underline macro, indentation and page footers.
#pragma once

#include "util/fostream.h"

class trofffostream : public fostream {
public:
    // Font family (its first letter names the font), point size, tab width in millimetres.
    trofffostream(std::ostream& out, BusyCallback busy, const char* fontFamily, int pointSize,
                  int tabMillimetres);

    void normal() override;
    void bold() override;
    void tab() override;
    void endtab() override;
    void italic() override;
    void ul() override;
    void endOfPage() override;
    void putcpasmacro(char c) override;

private:
    void flushBreak();
    void startRequest(); // a request must begin a line
    void write(const char* text);
    void write(char c);
    void closeUnderline();
    void indentBy(char sign);
    void selectFont(char style); // R, B or I of the family

    int m_breakPending = 0;
    int m_atLineStart = 1;
    int m_inUnderline = 0;
    char m_fontLetter;
    int m_tabMillimetres;
};
