#pragma once
#include <QPrintDialog>

// The program's print and print-setup dialog: pages 1 to 65535 may be chosen.
class KVSysPrintDialog : public QPrintDialog {
    Q_OBJECT
public:
    KVSysPrintDialog(bool printSetupOnly, int flags, QWidget* parent, QPrinter* printer);
    // Runs the dialog through the prompt service; 1 for OK, 2 for Cancel.
    int Run();
    bool SetupOnly() const { return m_setupOnly; }

private:
    bool m_setupOnly;
};
