#pragma once
// A picture window: one view holding the chart control, filled from the picture's series. It
// follows the "Pictures" font, prints through the control, and renames the picture when the
// user edits the chart's title.
#include <memory>

#include "platform/CProjectWindowView.h"

class CProjectDocument;
class KVChartData;
class QPrinter;
class QtChartControl;

class CChartView : public CProjectWindowView {
    Q_OBJECT
public:
    explicit CChartView(CProjectDocument* document);
    ~CChartView() override;

    void SetChartData(CProjectDocument* document, KVChartData* chart);
    KVChartData* GetChartData() const { return m_chart; }
    // The control, once the first update made it.
    QtChartControl* Control() const { return m_control; }

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int hint, CObject* hintObject) override;

    // Fills the control again from the picture (fonts included); 0 or the picture's code.
    int Fill();
    void ApplyFonts();
    // Print: the print dialog, then the chart on one page. Print Setup: the choice of printer
    // and page, kept for this window's later prints.
    bool Print();
    bool PrintSetup();
    // The control reported an edited title.
    void TitleEdited();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateFrameTitle();

    CProjectDocument* m_doc;
    KVChartData* m_chart = nullptr; // the project's
    QtChartControl* m_control = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};

// Its frame: the document's title, " - " and the picture's name.
class CChartFrame : public CMDIChildFrame {
    Q_OBJECT
public:
    CChartFrame(CProjectDocument* document, CChartView* view);
    CChartView* View() const { return m_view; }
    void OnUpdateFrameTitle(const QString& documentTitle) override;

private:
    CProjectDocument* m_doc;
    CChartView* m_view;
};

// Makes the window of a picture in the document's work area, attached and filled; null when it
// cannot be made.
CProjectWindow* OpenChartWindow(CProjectDocument& document, KVChartData* chart);
