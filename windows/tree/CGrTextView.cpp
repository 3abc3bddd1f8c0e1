/*
 * Shows text in a read-only, fixed-pitch edit that fills the view and takes its focus, with Copy
 * enabled whenever something is selected and SetText replacing the whole content.
 */
#include "windows/tree/CGrTextView.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/CShellServices.h"
#include "platform/CommandIds.h"

namespace {
// Delete of the Edit menu.
constexpr int kEditDelete = 32802;
} // namespace

CGrTextView::CGrTextView(CDocument* document, QWidget* parent)
    : CView(document, parent), m_edit(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    m_edit->setReadOnly(true);
    // Long lines scroll sideways instead of breaking, which keeps columns aligned in the
    // fixed-pitch font.
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"), 9);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    m_edit->setFont(font);
    setFocusProxy(m_edit);
    // These commands would change the text, so they stay grey whatever is selected.
    for (int id : {int(Cmd::EditCut), int(Cmd::EditPaste), kEditDelete})
        OnUpdateCommand(id, [](CCmdUI& ui) { ui.Enable(false); });
    OnCommand(
        Cmd::EditCopy, [this] { m_edit->copy(); },
        [this](CCmdUI& ui) { ui.Enable(m_edit->textCursor().hasSelection()); });
}

void CGrTextView::SetText(const QString& text) {
    m_edit->setPlainText(text);
}

QString CGrTextView::Text() const {
    return m_edit->toPlainText();
}
