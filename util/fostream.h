// Styled text output: writers send text with put and style orders with <<; each derived
// stream turns the orders into its own markup and escapes what its format reserves.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <streambuf>

class KVStrList;

enum forder : int {
    FO_NORMAL = 0,
    FO_BOLD = 1,
    FO_TAB = 2, // indent one more level
    FO_ENDTAB = 3,
    FO_ITALIC = 4,
    FO_UL = 5,
    FO_END_OF_PAGE = 6,
};

class fostream {
public:
    using BusyCallback = int (*)();

    fostream(std::ostream& out, BusyCallback busy = nullptr);
    fostream(const fostream& other) = default;
    virtual ~fostream();

    virtual void normal() = 0;
    virtual void bold() = 0;
    virtual void tab() = 0;
    virtual void endtab() = 0;
    virtual void italic() = 0;
    virtual void ul() = 0;
    virtual void endOfPage() = 0;
    virtual void putcpasmacro(char c) = 0; // one character of text, escaped as the format needs

    fostream& operator<<(forder order); // values outside 0..6 do nothing

    void put(const char* text);
    void put(const KVStrList& list); // straight to the stream, ", " between
    void put(int v);
    void put(long v);
    void put(long long v);
    void put(unsigned int v);
    void put(unsigned long v);
    void put(unsigned long long v);
    void put(short v);
    void put(unsigned short v);
    void put(double v);
    void put(float v);
    void put(const void* v);
    void put(std::streambuf* v);

    void busy(); // asks the callback, when there is one, whether to stop
    int stopped() const { return m_stop; }
    std::ostream& stream() { return *m_out; }

protected:
    std::ostream* m_out; // not owned
    int m_stop = 0;
    BusyCallback m_busy;
};
