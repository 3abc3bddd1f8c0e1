#pragma once
// Dialog base with the platform's dialog contract: controls found by number, an initialisation
// step before the dialog shows, data exchange that may fail and keep the dialog open.
#include <QDialog>
#include <functional>

class QWidget;

// Control numbers of the dialogs; a widget without one answers -1 (a plain static text).
void SetControlId(QWidget* control, int id);
int ControlId(const QWidget* control);
QWidget* FindControl(QWidget* parent, int id);

struct CDataExchangeFailed {};

class CDataExchange {
public:
    CDataExchange(QWidget* dialog, bool save) : m_bSaveAndValidate(save), m_pDlgWnd(dialog) {}
    // The control being exchanged; the one that gets the focus when the exchange fails.
    QWidget* PrepareCtrl(int id);
    void PrepareCtrl(QWidget* control) { m_lastControl = control; }
    [[noreturn]] void Fail();

    bool m_bSaveAndValidate;
    QWidget* m_pDlgWnd;
    QWidget* m_lastControl = nullptr;
};

// Runs one data exchange; false when it failed (the failing control then has the focus).
bool ExchangeData(QWidget* window, bool save, const std::function<void(CDataExchange*)>& exchange);

// Receives the vertical-scroll notifications of its spin controls.
class CVScrollSink {
public:
    virtual ~CVScrollSink() = default;
    virtual void OnVScroll(int code, int position, QWidget* control) = 0;
};

class CDialog : public QDialog, public CVScrollSink {
    Q_OBJECT
public:
    explicit CDialog(int templateId, QWidget* parent = nullptr);

    int TemplateId() const { return m_templateId; }
    // Modal run: initialises, shows, answers 1 (OK) or 2 (Cancel).
    virtual int DoModal();
    // Modeless creation; false when the dialog cannot be made.
    bool CreateModeless(QWidget* parent = nullptr);
    virtual bool DestroyWindow();
    bool IsCreated() const { return m_created; }

    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange*) {}
    bool UpdateData(bool save = true);
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    void OnVScroll(int, int, QWidget*) override {}

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    bool m_initialised = false;

private:
    int m_templateId;
    bool m_created = false;
};
