// fostream writing plain text: indentation as TABs at line starts, form feeds between pages.
#pragma once

#include "util/fostream.h"

class textefostream : public fostream {
public:
    textefostream(std::ostream& out, BusyCallback busy = nullptr) : fostream(out, busy) {}

    void normal() override {}
    void bold() override {}
    void tab() override;
    void endtab() override;
    void italic() override {}
    void ul() override {}
    void endOfPage() override;
    void putcpasmacro(char c) override;

private:
    void indent();

    int m_level = 0;
    int m_atLineStart = 1;
};
