/*
 * Wraps a winpcbuf in an ostream and turns style orders into calls on that buffer, which lays out
 * pending text before it applies them.
 */
#include "util/winpcostream.h"

#include <QPaintDevice>
#include <QPainter>

namespace {
int tabDeviceUnits(QPainter* painter, int millimetres) {
    int dpiX = painter && painter->device() ? painter->device()->logicalDpiX() : 72;
    // Inches per millimetre times dpi: 10 mm at 600 dpi give 236 units.
    return static_cast<int>(millimetres * dpiX * 0.03937007874015748);
}
} // namespace

winpcostream::winpcostream(winpcPrintInfo* info, QPainter* painter, const char* face, int pointSize,
                           int tabMillimetres)
    : std::ostream(nullptr),
      m_buf(new winpcbuf(info, painter, face, pointSize, tabDeviceUnits(painter, tabMillimetres))) {
    rdbuf(m_buf);
}

winpcostream::~winpcostream() {
    // Pending text is laid out while the buffer still exists; the stream lets go of it before the
    // delete.
    m_buf->pubsync();
    rdbuf(nullptr);
    delete m_buf;
}

void winpcfostream::putcpasmacro(char c) {
    if (c == '\t')
        *m_out << "  ";
    else
        *m_out << c;
}

void winpcfostream::endOfPrint() {
    m_out->flush();
    m_out->buffer().endOfPrint();
}
