#pragma once
// The records window: one line per record of set 0 and one column per object, read on demand
// as the grid scrolls. The program never writes through it.
#include "platform/CProjectWindowView.h"

class CRecordModel;
class QTableView;

class CExamplesView : public CProjectWindowView {
    Q_OBJECT
public:
    explicit CExamplesView(CProjectDocument* document);
    ~CExamplesView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int hint, CObject* hintObject) override;
    void SetGridFont();

    QTableView* Grid() const { return m_grid; }
    CRecordModel* Model() const { return m_model; }

private:
    QTableView* m_grid;
    CRecordModel* m_model = nullptr;
};

// Its frame: the document's title followed by " - Records".
class CExamplesFrame : public CMDIChildFrame {
    Q_OBJECT
public:
    CExamplesFrame(CDocument* document, CView* view);
    void OnUpdateFrameTitle(const QString& documentTitle) override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Opens the records window of the document (the document's factory).
CProjectWindow* OpenRecordsWindow(CProjectDocument& document);
