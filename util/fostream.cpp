/*
 * Writes text, numbers and layout orders to a stream it borrows. Orders are passed to one method
 * each, and plain text goes character by character through putcpasmacro, while numbers and lists
 * go straight to the stream.
 */
#include "util/fostream.h"

#include <ostream>

#include "util/KVStrList.h"

// Keeps the stream's address, so the stream must outlive this object; busy may be null.
fostream::fostream(std::ostream& out, BusyCallback busy) : m_out(&out), m_busy(busy) {}
fostream::~fostream() = default;

fostream& fostream::operator<<(forder order) {
    switch (order) {
    case FO_NORMAL:
        normal();
        break;
    case FO_BOLD:
        bold();
        break;
    case FO_TAB:
        tab();
        break;
    case FO_ENDTAB:
        endtab();
        break;
    case FO_ITALIC:
        italic();
        break;
    case FO_UL:
        ul();
        break;
    case FO_END_OF_PAGE:
        endOfPage();
        break;
    // An unknown order writes nothing.
    default:
        break;
    }
    return *this;
}

void fostream::put(const char* text) {
    if (!text) return;
    for (const char* p = text; *p; ++p)
        putcpasmacro(*p);
}

// The items bypass putcpasmacro and reach the stream as they are.
void fostream::put(const KVStrList& list) {
    for (int32_t i = 0; i < list.getCount(); ++i) {
        if (i) *m_out << ", ";
        *m_out << list[i];
    }
}

void fostream::put(int v) {
    *m_out << v;
}
void fostream::put(long v) {
    *m_out << v;
}
void fostream::put(long long v) {
    *m_out << v;
}
void fostream::put(unsigned int v) {
    *m_out << v;
}
void fostream::put(unsigned long v) {
    *m_out << v;
}
void fostream::put(unsigned long long v) {
    *m_out << v;
}
void fostream::put(short v) {
    *m_out << v;
}
void fostream::put(unsigned short v) {
    *m_out << v;
}
void fostream::put(double v) {
    *m_out << v;
}
void fostream::put(float v) {
    *m_out << v;
}
void fostream::put(const void* v) {
    *m_out << v;
}
void fostream::put(std::streambuf* v) {
    // Inserting a null buffer would set the stream's badbit and block later output.
    if (v) *m_out << v;
}

// Keeps the callback's latest answer in m_stop; without a callback m_stop is unchanged.
void fostream::busy() {
    if (m_busy) m_stop = m_busy();
}
