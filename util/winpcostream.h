// Output stream that prints text pages through a winpcbuf it owns, and the fostream over it
// whose style orders become the buffer's fonts.
#pragma once

#include <ostream>

#include "util/fostream.h"
#include "util/winpcbuf.h"

class winpcostream : public std::ostream {
public:
    // Face, point size and tab width in millimetres (the program passes "Arial", 12 and 10).
    winpcostream(winpcPrintInfo* info, QPainter* painter, const char* face, int pointSize,
                 int tabMillimetres);
    ~winpcostream() override; // lays out what is pending; the printing loop ends the page
    winpcostream(const winpcostream&) = delete; // one owner for the buffer
    winpcostream& operator=(const winpcostream&) = delete;

    winpcbuf& buffer() { return *m_buf; }
    void endOfPage() { m_buf->endOfPage(); }
    void setFont(int font) { m_buf->setFont(font); }
    void tab() { m_buf->tab(); }
    void unTab() { m_buf->unTab(); }

private:
    winpcbuf* m_buf;
};

class winpcfostream : public fostream {
public:
    winpcfostream(winpcostream& out, BusyCallback busy = nullptr)
        : fostream(out, busy), m_out(&out) {}

    void normal() override { m_out->setFont(0); }
    void bold() override { m_out->setFont(1); }
    void tab() override { m_out->tab(); }
    void endtab() override { m_out->unTab(); }
    void italic() override { m_out->setFont(2); }
    void ul() override { m_out->setFont(4); }
    void endOfPage() override { m_out->endOfPage(); }
    void putcpasmacro(char c) override;

    void setMargins(int left, int right, int top, int bottom) {
        m_out->buffer().setMargins(left, right, top, bottom);
    }
    void printPageInfo(const char* title, int distance) {
        m_out->buffer().printPageInfo(title, distance);
    }
    void printOnePage(unsigned page) { m_out->buffer().printOnePage(page); }
    void endOfPrint();
    int mustContinue(unsigned page) const { return m_out->buffer().mustContinue(page); }
    void keepOrders(bool on) { m_out->buffer().keepOrders(on); }
    bool replayPage() { return m_out->buffer().replayPage(); }

private:
    winpcostream* m_out; // not owned
};
