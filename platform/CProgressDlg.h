#pragma once
#include <QPointer>

#include "platform/CDialog.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QPushButton;

// Disables the top-level owner of a long operation's dialog and enables it again afterwards;
// while held, commands and window closes are refused.
class COwnerLock {
public:
    void Lock(QWidget* parent);
    void Unlock();
    bool Held() const { return m_held; }
    QWidget* Owner() const { return m_owner; }

private:
    QWidget* m_owner = nullptr;
    bool m_disabledOwner = false;
    bool m_held = false;
    // What had the focus and the active window of the work area, given back at the end.
    QPointer<QWidget> m_focus;
    QPointer<QMdiArea> m_area;
    QPointer<QMdiSubWindow> m_active;
    bool m_wasActive = false;
};

// Pumps the pending events of the whole program without waiting.
void PumpMessages();

// The modeless progress dialog of a long operation: a bar, a line of text and a Cancel button
// (template 103) or no button (template 214).
class CProgressDlg : public CDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(unsigned captionId = 0);
    ~CProgressDlg() override;

    int Create(QWidget* parent = nullptr, int templateId = 0);
    bool DestroyWindow() override;
    bool OnInitDialog() override;
    void SetText(const QString& text);
    int SetPos(int position);
    int CheckCancel();
    void OnOK() override {}
    void OnCancel() override { m_cancel = 1; }

    // The conversions' callback: 0 stops.
    static int ProgressCallback(int percent, void* dialog);

    QProgressBar* Bar() const { return m_bar; }
    QLabel* TextLine() const { return m_text; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    QWidget* Owner() const { return m_lock.Owner(); }

    int m_lower = 0;
    int m_upper = 100;
    int m_step = 10;

private:
    void Build(int templateId);
    COwnerLock m_lock;
    unsigned m_captionId;
    int m_cancel = 0;
    QProgressBar* m_bar = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
