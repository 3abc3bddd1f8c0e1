#include "platform/KVSysPrintDialog.h"

#include "platform/CPrompt.h"

KVSysPrintDialog::KVSysPrintDialog(bool printSetupOnly, int, QWidget* parent, QPrinter* printer)
    : QPrintDialog(printer, parent), m_setupOnly(printSetupOnly) {
    setMinMax(1, 0xFFFF);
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
