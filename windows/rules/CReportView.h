#pragma once
// The report window: a result's rich text in an editable text control, printed page by page
// with a header and a footer. Edits go back into the result as rich text when the window
// closes and before each save, and only when something was edited.
#include <QPointer>
#include <QTextEdit>
#include <memory>
#include <vector>

#include "platform/CPrintJob.h"
#include "platform/CProjectWindowView.h"
#include "platform/CView.h"

class CProjectDocument;
class KVReport;
class QMdiArea;
class QTextDocument;

// The text control: it draws the paragraphs' borders, which a text document does not.
class CReportEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit CReportEdit(QWidget* parent = nullptr);
    // Lines of the bordered paragraphs of the document within clip, in document units, as wide
    // as the text or width; a run of paragraphs with the same borders is one box.
    static void DrawBorders(QPainter& painter, QTextDocument& document, const QRectF& clip,
                            double width = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CReportView : public CProjectWindowView, public CPrintClient {
    Q_OBJECT
public:
    explicit CReportView(CProjectDocument* document, QWidget* parent = nullptr);
    ~CReportView() override;

    void SetReport(CProjectDocument* document, KVReport* report);
    KVReport* GetReport() const { return m_report; }
    CReportEdit* Edit() const { return m_edit; }

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int hint, CObject* hintObject) override;
    // The edited text becomes the report's, when it was edited and the report is still there.
    void StoreEdits() override;
    void DestroyFrame() override;
    // Keeps the edits before the window closes; false (told) when the project cannot keep them.
    bool CanClose();

    // Printing.
    bool OnPreparePrinting(CPrintInfo& info) override;
    void OnBeginPrinting(CPrintInfo& info) override;
    void OnPrepareDC(CPrintInfo& info) override;
    void OnPrint(CPrintInfo& info) override;
    void OnEndPrinting(CPrintInfo& info) override;

    // Margins and paper in twips.
    static constexpr int kLeftMargin = 1800, kTopMargin = 1440, kRightMargin = 1800,
                         kBottomMargin = 1440;

private:
    bool ReportAlive() const;
    // The edits become the report's; false when they are too long to keep (told when tell).
    bool KeepEdits(bool tell);
    void ApplyResultsFont();

    QPointer<CProjectDocument> m_doc;
    KVReport* m_report = nullptr;
    CReportEdit* m_edit;
    // While printing: the laid-out copy and where each page starts.
    std::unique_ptr<QTextDocument> m_printed;
    std::vector<int> m_pageStarts;
    int m_pageCount = 0;
    int m_paperWidth = 12240, m_paperHeight = 15840;
};

class CReportFrame : public CMDIChildFrame {
    Q_OBJECT
public:
    CReportFrame(CProjectDocument* document, CReportView* view);
    CReportView* ReportView() const { return m_view; }
    void OnUpdateFrameTitle(const QString& documentTitle) override;

    // Opens a result's window in the work area; null when it cannot be made.
    static CReportFrame* Open(CProjectDocument& document, KVReport* report, QMdiArea* area);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<CProjectDocument> m_doc;
    CReportView* m_view;
};
