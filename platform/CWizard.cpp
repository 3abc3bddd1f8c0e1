#include "platform/CWizard.h"

#include "platform/CWizardPage.h"
#include "platform/VorelResources.h"

CWizard::CWizard(unsigned captionId, QWidget* parent, int firstPage)
    : CPropertySheet(VorelRes::String(captionId), parent, firstPage) {}

CWizard::CWizard(const QString& caption, QWidget* parent, int firstPage)
    : CPropertySheet(caption, parent, firstPage) {}

intptr_t CWizard::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    return message == kWizardMessage11F0 ? AnswerWizardMessage11F0(wParam, lParam) : 0;
}
