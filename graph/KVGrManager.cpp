/*
 * Brackets each drawing on a KVGrDevice: open it, select the grapher's pen, brush and font, let
 * the grapher draw, then restore and close. drawGlobal and drawMetafile do this on m_global
 * through prepareDrawing and closeDrawing, printGlobal on m_printer through openPrinting and
 * closePrinting, while drawReduced opens m_reduced directly and keeps no count. Every opening call
 * needs its closing call, because m_drawCount and m_printCount decide when the device is really
 * closed.
 */
#include "graph/KVGrManager.h"

#include "graph/KVGrapher.h"

KVGrManager::KVGrManager() : m_global(0), m_reduced(0), m_printer(1) {
    m_global.init(this);
    m_reduced.init(this);
    m_printer.init(this);
}

KVGrManager::~KVGrManager() = default;

void KVGrManager::attachGlobalView(KVGrapher* grapher, KVGrView* view) {
    m_grapher = grapher;
    m_global.set(view);
    if (m_grapher && view) m_grapher->setGlobalWRect(view->getClientRect());
}

void KVGrManager::detachGrapher(KVGrapher* grapher) {
    if (m_grapher == grapher) m_grapher = nullptr;
}

void KVGrManager::selectGrapherObjects(KVGrDevice& dev, Saved& saved, bool font) {
    saved.pen = dev.selectPen(m_grapher->getEdgeStyle());
    saved.brush = dev.selectBrush(m_grapher->getEdgeStyle());
    saved.font = font ? dev.selectFont(m_grapher->getLabelFont()) : dev.getFont();
}

// Brackets nest: the device closes, its objects put back, when the outermost one ends.
void KVGrManager::closeDevice(KVGrDevice& dev, int& count, const Saved& saved) {
    // A close without a matching open is ignored, so the count never drops below zero.
    if (count == 0) return;
    if (--count == 0) {
        // If the grapher was detached inside the bracket, the saved objects are not put back, but
        // the device is still closed.
        if (m_grapher) {
            dev.unselectPen(saved.pen);
            dev.unselectBrush(saved.brush);
            dev.unselectFont(saved.font);
        }
        dev.closeg();
    }
}

void KVGrManager::prepareDrawing(QPainter* dc, const KVPrintInfo* info) {
    // Only the outermost call opens the device; dc and info of a nested call have no effect.
    if (m_drawCount == 0) {
        m_global.open(dc, info);
        if (m_grapher) {
            selectGrapherObjects(m_global, m_savedDraw, true);
            // Print output takes the whole graph as its visible area. On screen it is the client
            // rectangle shifted by the scroll position: a view 400 wide scrolled to 250 covers 250
            // to 650.
            if (info || m_global.isPrintingContext()) {
                m_grapher->setGlobalWRect(m_grapher->getGraphBounds());
            } else if (m_global.exists()) {
                KVRect r = m_global.getClientRect();
                r.move(m_global.getScrollPoint());
                m_grapher->setGlobalWRect(r);
            }
        }
    }
    ++m_drawCount;
    m_global.setOffset(KVPoint());
    if (m_grapher) m_global.setBorder(m_grapher->getInsideBorder());
}

void KVGrManager::closeDrawing() {
    closeDevice(m_global, m_drawCount, m_savedDraw);
}

void KVGrManager::drawGlobal(QPainter* dc) {
    if (!m_grapher || m_grapher->getLocked()) return;
    prepareDrawing(dc, nullptr);
    if (m_grapher->getDirty()) m_grapher->layout();
    m_grapher->draw();
    // The fresh picture has covered the ghost of a running drag, so it is drawn again for the next
    // drag step to erase.
    m_grapher->drawDragGhost();
    closeDrawing();
}

void KVGrManager::drawMetafile(QPainter* dc) {
    if (!m_grapher || m_grapher->getLocked()) return;
    prepareDrawing(dc, nullptr);
    m_grapher->calcNodesSize();
    m_grapher->layout();
    // Layout may have changed the bounds that prepareDrawing used, so they are read again before
    // drawing.
    m_grapher->setGlobalWRect(m_grapher->getGraphBounds());
    m_grapher->draw();
    closeDrawing();
}

void KVGrManager::drawReduced(QPainter* dc) {
    if (!m_grapher || m_grapher->getLocked()) return;
    m_reduced.open(dc, nullptr);
    const QPen pen = m_reduced.selectPen(m_grapher->getEdgeStyle());
    const QBrush brush = m_reduced.selectBrush(m_grapher->getEdgeStyle());
    m_grapher->drawReduced();
    m_reduced.unselectPen(pen);
    m_reduced.unselectBrush(brush);
    m_reduced.closeg();
}

void KVGrManager::openPrinting(QPainter* dc, const KVPrintInfo* info, double sx, double sy) {
    if (m_printCount == 0) {
        m_printer.open(dc, info);
        m_printer.setScale(sx, sy);
        if (m_grapher) {
            selectGrapherObjects(m_printer, m_savedPrint, true);
            m_grapher->setGlobalWRect(m_grapher->getGraphBounds());
        }
    }
    ++m_printCount;
    // A nested call replaces the scale too, and closing it does not bring the outer scale back.
    m_printer.setScale(sx, sy);
    m_printer.setOffset(KVPoint());
    if (m_grapher) m_printer.setBorder(m_grapher->getInsideBorder());
}

void KVGrManager::closePrinting() {
    closeDevice(m_printer, m_printCount, m_savedPrint);
}

void KVGrManager::printGlobal(QPainter* dc, const KVPrintInfo* info, double sx, double sy) {
    if (!m_grapher) return;
    openPrinting(dc, info, sx, sy);
    m_grapher->doPrint();
    closePrinting();
}

void KVGrManager::scrollToPosition() {
    if (m_grapher) m_global.scrollTo(m_grapher->getScrollPoint());
}

void KVGrManager::clearGlobalWindow() {
    if (KVGrView* v = m_global.getView()) v->invalidate(true);
}

void KVGrManager::clearReducedWindow() {
    if (KVGrView* v = m_reduced.getView()) v->invalidate(true);
}
