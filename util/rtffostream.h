// fostream writing RTF: style groups, indentation by tab width, page breaks.
#pragma once

#include "util/fostream.h"

class rtffostream : public fostream {
public:
    // Font number, family (nil, roman, swiss, modern, script, decor, tech, bidi), face name,
    // point size and tab width in millimetres; writes the document header.
    rtffostream(std::ostream& out, BusyCallback busy, int fontNumber, const char* fontFamily,
                const char* fontName, int pointSize, int tabMillimetres);
    ~rtffostream() override; // closes every open group and the document

    void normal() override;
    void bold() override;
    void tab() override;
    void endtab() override;
    void italic() override;
    void ul() override;
    void endOfPage() override;
    void putcpasmacro(char c) override;

private:
    void openGroup(const char* control);

    int m_openGroups = 0;
    int m_level = 0;
    int m_tabTwips;
};
