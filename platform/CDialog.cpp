/*
 * Finds controls by a number kept as a Qt property and moves data between them and the dialog in
 * either direction. DoModal and CreateModeless run OnInitDialog the first time only, which fills
 * the controls through UpdateData(false). OnOK runs UpdateData(true) and ends the dialog only if
 * that succeeds. A failing exchange leaves DoDataExchange by the exception Fail throws, which
 * ExchangeData turns into false.
 */
#include "platform/CDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include "platform/VorelResources.h"

namespace {
const char* const kIdProperty = "vorelControlId";
}

void SetControlId(QWidget* control, int id) {
    if (control) control->setProperty(kIdProperty, id);
}

int ControlId(const QWidget* control) {
    if (!control) return -1;
    const QVariant v = control->property(kIdProperty);
    return v.isValid() ? v.toInt() : -1;
}

// Searches every descendant, so controls inside nested groups are found; if two share a number,
// the first found wins.
QWidget* FindControl(QWidget* parent, int id) {
    if (!parent) return nullptr;
    for (QWidget* w : parent->findChildren<QWidget*>())
        if (ControlId(w) == id) return w;
    return nullptr;
}

QWidget* CDataExchange::PrepareCtrl(int id) {
    m_lastControl = FindControl(m_pDlgWnd, id);
    return m_lastControl;
}

void CDataExchange::Fail() {
    // Back to the offending field, its text selected so the user can type over it.
    if (m_bSaveAndValidate && m_lastControl) {
        m_lastControl->setFocus();
        QLineEdit* edit = qobject_cast<QLineEdit*>(m_lastControl);
        // A combo box is no line edit itself, so its inner editor is used; one that is not
        // editable has none and gets the focus only.
        if (auto* combo = qobject_cast<QComboBox*>(m_lastControl)) edit = combo->lineEdit();
        if (edit) edit->selectAll();
    }
    throw CDataExchangeFailed{};
}

CDialog::CDialog(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {
    if (templateId) setWindowTitle(VorelRes::DialogText(templateId, 0, ""));
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

bool ExchangeData(QWidget* window, bool save, const std::function<void(CDataExchange*)>& exchange) {
    CDataExchange dx(window, save);
    try {
        exchange(&dx);
    } catch (const CDataExchangeFailed&) {
        return false;
    }
    return true;
}

bool CDialog::UpdateData(bool save) {
    return ExchangeData(this, save, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

int CDialog::DoModal() {
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    return exec();
}

bool CDialog::CreateModeless(QWidget* parent) {
    // Plain setParent would reset the window flags and embed the dialog in its parent; Qt::Dialog
    // keeps it a window of its own.
    if (parent && parent != parentWidget()) setParent(parent, windowFlags() | Qt::Dialog);
    setModal(false);
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    m_created = true;
    show();
    return true;
}

bool CDialog::DestroyWindow() {
    // Only hides: the object and m_initialised stay, so a later CreateModeless shows it again
    // without running OnInitDialog.
    if (!m_created) return false;
    m_created = false;
    hide();
    return true;
}

void CDialog::OnOK() {
    if (UpdateData(true)) EndDialog(1);
}

void CDialog::OnCancel() {
    EndDialog(2);
}

void CDialog::EndDialog(int result) {
    // exec() returns this number, so a cancelled dialog answers 2 and not QDialog::Rejected, which
    // is 0.
    QDialog::done(result);
}
