#pragma once

#include "graph/KVGrDevice.h"

class KVGrapher;

// Owns the devices of the global view, the overview and the printer, and brackets every
// drawing on them. Drawing and printing keep separate nesting counts, so a paint that arrives
// while a page is printed opens its own device instead of drawing on a closed one.
class KVGrManager {
public:
    KVGrManager();
    virtual ~KVGrManager();
    KVGrManager(const KVGrManager&) = delete;
    KVGrManager& operator=(const KVGrManager&) = delete;

    virtual void* reducedPixmap() { return nullptr; }
    virtual void* createReducedPixmap() { return nullptr; }
    virtual void setReducedPixmap(void*) {}
    virtual void copyReducedPixmap() {}
    virtual void freePixmap() {}

    KVGrapher* getGrapher() const { return m_grapher; }
    KVGrDevice& getGlobalDevice() { return m_global; }
    KVGrDevice& getReducedDevice() { return m_reduced; }
    KVGrDevice& getPrinterDevice() { return m_printer; }
    // The flag of the global device that marks a print job.
    void setPrinting(int on) { m_global.setPrinter(on); }
    int isPrinting() const { return m_global.isPrinter(); }
    int getDrawingCount() const { return m_drawCount; }
    int getPrintingCount() const { return m_printCount; }

    void attachGlobalView(KVGrapher* grapher, KVGrView* view);
    void detachGrapher(KVGrapher* grapher);
    void attachReducedView(KVGrView* view) { m_reduced.set(view); }
    void detachReducedView() { m_reduced.set(nullptr); }
    bool hasReducedView() const { return m_reduced.exists() != 0; }

    void prepareDrawing(QPainter* dc = nullptr, const KVPrintInfo* info = nullptr);
    void closeDrawing();
    void drawGlobal(QPainter* dc);
    void drawMetafile(QPainter* dc);
    void drawReduced(QPainter* dc);
    void openPrinting(QPainter* dc, const KVPrintInfo* info, double sx, double sy);
    void closePrinting();
    void printGlobal(QPainter* dc, const KVPrintInfo* info, double sx, double sy);
    void scrollToPosition();
    void clearGlobalWindow();
    void clearReducedWindow();

    void scrollGlobalView(const KVPoint&) {}
    void scrollGlobalView(int, int) {}
    void updateReduction() {}
    void updateScrollBars() {}
    void setGlobalName(const char*) {}
    void setReducedName(const char*) {}
    void updateFont() {}

private:
    struct Saved {
        QPen pen;
        QBrush brush;
        QFont font;
    };

    void selectGrapherObjects(KVGrDevice& dev, Saved& saved, bool font);
    void closeDevice(KVGrDevice& dev, int& count, const Saved& saved);

    KVGrapher* m_grapher = nullptr;
    int m_drawCount = 0;
    int m_printCount = 0;
    Saved m_savedDraw;
    Saved m_savedPrint;
    KVGrDevice m_global;
    KVGrDevice m_reduced;
    KVGrDevice m_printer;
};
