#include "platform/KVSysPrintDialog.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>

#include "platform/CPrompt.h"

KVSysPrintDialog::KVSysPrintDialog(bool printSetupOnly, int, QWidget* parent, QPrinter* printer)
    : QPrintDialog(printer, parent), m_setupOnly(printSetupOnly) {
    setMinMax(1, 0xFFFF);
    // Printed to a file, the pages go into the work's folder, not the process's.
    const QString folder = Prompt::StartFolder();
    if (!printSetupOnly && !folder.isEmpty() && printer && printer->outputFileName().isEmpty())
        if (auto* file = findChild<QLineEdit*>(QStringLiteral("filename"))) {
            QString name = QFileInfo(file->text()).fileName();
            if (name.isEmpty())
                name =
                    (printer->docName().isEmpty() ? QStringLiteral("print") : printer->docName()) +
                    QStringLiteral(".pdf");
            file->setText(folder + QLatin1Char('/') + name);
        }
    if (printSetupOnly) {
        // Choosing the printer only: no page numbers, no selection, no print to file.
        setOption(QAbstractPrintDialog::PrintToFile, false);
        setOption(QAbstractPrintDialog::PrintSelection, false);
        setOption(QAbstractPrintDialog::PrintPageRange, false);
        setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    }
}

int KVSysPrintDialog::Run() {
    const int answer =
        Prompt::PrintDialog(windowTitle(), [this] { return exec() == Accepted ? 1 : 2; });
    return answer == Prompt::IdOK ? 1 : 2;
}
