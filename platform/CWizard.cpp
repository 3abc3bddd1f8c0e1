#include "platform/CWizard.h"

#include <QShortcut>

#include "platform/CShellServices.h"
#include "platform/CWizardPage.h"
#include "platform/VorelResources.h"

CWizard::CWizard(unsigned captionId, QWidget* parent, int firstPage)
    : CWizard(VorelRes::String(captionId), parent, firstPage) {}

CWizard::CWizard(const QString& caption, QWidget* parent, int firstPage)
    : CPropertySheet(caption, parent, firstPage) {
    // A wizard runs modally, out of the main window's reach: F1 is its own, and opens the help
    // file's contents.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { Shell::ShowHelp(0); });
}

intptr_t CWizard::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    return message == kWizardMessage11F0 ? AnswerWizardMessage11F0(wParam, lParam) : 0;
}
