#pragma once
#include <cstdint>

#include "platform/CPropertySheet.h"

// Base of the program's wizards; derived wizards add their pages and choose the wizard mode.
class CWizard : public CPropertySheet {
    Q_OBJECT
public:
    CWizard(unsigned captionId, QWidget* parent = nullptr, int firstPage = 0);
    CWizard(const QString& caption, QWidget* parent = nullptr, int firstPage = 0);
    // A window message sent to the wizard: 0x11F0 is handled, any other goes unanswered (0).
    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
};
