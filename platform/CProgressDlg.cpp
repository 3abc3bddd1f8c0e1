/*
 * Shows the progress of a long operation while its owner window is disabled. Create locks the
 * owner and builds the dialog; the working code then reports through ProgressCallback, or through
 * SetPos and CheckCancel. Both of these pump events, which is how a click on Cancel gets to
 * OnCancel while the work runs on the same thread. DestroyWindow gives the owner back, and the
 * destructor calls it if the dialog still exists.
 */
#include "platform/CProgressDlg.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/CLongOperation.h"
#include "platform/CShellServices.h"
#include "platform/CStartupSplash.h"
#include "platform/CommandIds.h"
#include "platform/VorelResources.h"

void PumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void COwnerLock::Lock(QWidget* parent) {
    QWidget* owner = parent ? parent->window() : Shell::OwnerWindow();
    m_owner = owner;
    // An owner that was already disabled is left so by Unlock: whoever disabled it first is the
    // one to enable it.
    m_disabledOwner = owner && owner->isEnabled();
    if (m_disabledOwner) {
        // Disabling moves the focus to whatever widget follows, which activates another
        // window of the work area: the one the user was in must stay the active one.
        m_focus = owner->focusWidget();
        m_wasActive = owner->isActiveWindow();
        m_area = owner->findChild<QMdiArea*>();
        m_active = m_area ? m_area->activeSubWindow() : nullptr;
        if (m_focus) m_focus->clearFocus();
        owner->setEnabled(false);
    }
    CLongOperation::Begin();
    m_held = true;
}

void COwnerLock::Unlock() {
    // A second Unlock does nothing, so each CLongOperation::Begin is matched by a single End.
    if (!m_held) return;
    m_held = false;
    CLongOperation::End();
    if (m_disabledOwner && m_owner) {
        m_owner->setEnabled(true);
        // The pointer turns null if the sub-window was deleted meanwhile; the list check covers
        // one that left the area. Activation comes before the focus is restored because it can
        // move the focus itself.
        if (m_area && m_active && m_area->subWindowList().contains(m_active.data()))
            m_area->setActiveSubWindow(m_active);
        if (m_focus && m_focus->isVisible() && m_focus->isEnabled())
            m_focus->setFocus(Qt::OtherFocusReason);
        // The dialog had no owner: the window manager need not give the activation back.
        if (m_wasActive) m_owner->activateWindow();
    }
    m_disabledOwner = false;
    m_wasActive = false;
    m_focus = nullptr;
    m_active = nullptr;
    m_area = nullptr;
}

CProgressDlg::CProgressDlg(unsigned captionId)
    : CDialog(0, nullptr), m_captionId(captionId ? captionId : Ids::ProgressCaption) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

CProgressDlg::~CProgressDlg() {
    if (IsCreated()) DestroyWindow();
}

void CProgressDlg::Build(int templateId) {
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    SetControlId(m_text, 1005);
    m_bar = new QProgressBar(this);
    SetControlId(m_bar, 1003);
    m_bar->setTextVisible(false);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    if (templateId == 103) {
        m_cancelButton = new QPushButton(VorelRes::DialogText(103, 2, "Cancel"), this);
        SetControlId(m_cancelButton, 2);
        // Otherwise Qt could make it the dialog's default button, pressed by Enter.
        m_cancelButton->setAutoDefault(false);
        connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
        layout->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    }
    setMinimumWidth(320);
}

int CProgressDlg::Create(QWidget* parent, int templateId) {
    // Returning before the lock keeps the owner state saved by the first Create.
    if (IsCreated()) return 0;
    m_lock.Lock(parent);
    // The dialog is its own window: a disabled owner must not disable it too.
    Build(templateId ? templateId : 103);
    if (!CDialog::CreateModeless(nullptr)) {
        m_lock.Unlock();
        return 0;
    }
    return 1;
}

bool CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bar->setRange(m_lower & 0xFFFF, m_upper & 0xFFFF);
    m_bar->setValue(m_lower & 0xFFFF);
    setWindowTitle(VorelRes::String(m_captionId));
    CStartupSplash::HideSplash();
    return true;
}

bool CProgressDlg::DestroyWindow() {
    // The owner is enabled while the dialog still exists, so it can take the activation when the
    // dialog goes.
    m_lock.Unlock();
    return CDialog::DestroyWindow();
}

void CProgressDlg::SetText(const QString& text) {
    if (m_text) m_text->setText(text);
}

int CProgressDlg::SetPos(int position) {
    PumpMessages();
    if (!m_bar) return 0;
    const int previous = m_bar->value() & 0xFFFF;
    // Only the low 16 bits count: 70000 becomes 4464, which a bar of 0 to 100 ignores, keeping its
    // old value.
    m_bar->setValue(position & 0xFFFF);
    return previous;
}

int CProgressDlg::CheckCancel() {
    PumpMessages();
    // Reading the press also clears it, so one click is reported once; a caller that gets non-zero
    // must act on it.
    const int pressed = m_cancel;
    m_cancel = 0;
    return pressed;
}

int CProgressDlg::ProgressCallback(int percent, void* dialog) {
    auto* dlg = static_cast<CProgressDlg*>(dialog);
    dlg->SetPos(percent);
    return dlg->CheckCancel() ? 0 : 1;
}
