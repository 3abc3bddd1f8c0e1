#pragma once
#include "app/platform/CPropertySheet.h"

// Base of the program's wizards; derived wizards add their pages and choose the wizard mode.
class CWizard : public CPropertySheet {
    Q_OBJECT
public:
    CWizard(unsigned captionId, QWidget* parent = nullptr, int firstPage = 0);
    CWizard(const QString& caption, QWidget* parent = nullptr, int firstPage = 0);
};
