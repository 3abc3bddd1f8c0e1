#pragma once
// The objects window: one line per object with its code, label, type and range; a double
// click or Enter opens the object's definition dialog.
#include <functional>

#include "platform/CProjectWindowView.h"

class CReportListCtrl;
class KVAttributeArray;

class CAttributesView : public CProjectWindowView {
    Q_OBJECT
public:
    // The object definition dialogs: edits object i in a copy of the dictionary, true on OK.
    using ObjectDialog = std::function<bool(KVAttributeArray* dictionary, int object)>;
    static ObjectDialog& ObjectDialogHook();

    explicit CAttributesView(CProjectDocument* document);
    ~CAttributesView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int hint, CObject* hintObject) override;
    void SetListFont();
    void FillList();
    void RefreshRow(int object);
    void EditSelectedObject();
    void Print(bool preview);

    CReportListCtrl* List() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CReportListCtrl* m_list;
};

// Its frame: the document's title followed by " - Objects".
class CAttributesFrame : public CMDIChildFrame {
    Q_OBJECT
public:
    CAttributesFrame(CDocument* document, CView* view);
    void OnUpdateFrameTitle(const QString& documentTitle) override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

CProjectWindow* OpenObjectsWindow(CProjectDocument& document);
