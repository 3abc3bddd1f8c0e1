/*
 * Hands a wizard's caption, given as text or looked up by string id, to the property sheet.
 */
#include "app/CWizard.h"

#include "app/platform/VorelResources.h"

CWizard::CWizard(unsigned captionId, QWidget* parent, int firstPage)
    : CPropertySheet(VorelRes::String(captionId), parent, firstPage) {}

CWizard::CWizard(const QString& caption, QWidget* parent, int firstPage)
    : CPropertySheet(caption, parent, firstPage) {}
