/*
 * Shows a segment's text in a read-only box and writes it to a file the user picks. The caller
 * fills m_text before the dialog is initialised, because the load exchange copies it to the box.
 * Saving goes back to m_text and not to the box, so the changes made for display never reach the
 * file.
 */
#include "dialogs/tree/CSegmentDlg.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/tree/SegmentFile.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "platform/CPrompt.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"

using namespace TreeDialogIds;

CSegmentDlg::CSegmentDlg(QWidget* parent) : CTreeDialogBase(SegmentTemplate, parent) {
    auto* layout = new QVBoxLayout(this);
    QBoxLayout* top = AddPictureRow(layout);
    auto* text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setMinimumSize(360, 160);
    SetControlId(text, SegmentText);
    top->addWidget(text, 1);
    auto* buttons = new QVBoxLayout;
    // Save and Close carry the ids 1 and 2 of OK and Cancel and lead to OnOK and OnCancel.
    QPushButton* save = AddButton(buttons, 1, "&Save...");
    QPushButton* close = AddButton(buttons, 2, "&Close");
    close->setDefault(true);
    buttons->addStretch(1);
    top->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void CSegmentDlg::DoDataExchange(CDataExchange* dx) {
    // Read-only: shown, never read back, so the bytes saved are the segment's own.
    if (dx->m_bSaveAndValidate) return;
    // The line ends are changed in a copy for the text box; m_text keeps its carriage returns.
    QString shown = DataToQString(m_text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    DDX_Text(dx, SegmentText, shown);
}

void CSegmentDlg::OnOK() {
    const QString path = Prompt::GetSaveFileName(
        VorelRes::String(SaveSegmentCaption), Prompt::FileFilterToQt(VorelRes::String(TextFilter)),
        QString(), QStringLiteral("txt"));
    // An empty path means that no file was chosen: nothing is written, and the dialog still ends
    // with 1. After a failed write it stays open, so the user can try another file.
    if (!path.isEmpty()) {
        if (const int error = WriteSegmentFile(QFile::encodeName(path).toStdString(), m_text)) {
            Prompt::MessageBox(FileErrorText(error, path), Prompt::OK, Prompt::Exclamation);
            return;
        }
    }
    EndDialog(1);
}
