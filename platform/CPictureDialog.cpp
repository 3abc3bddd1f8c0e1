/*
 * Adds the picture once the base dialog has initialised, passes on spin scrolling and fills in the
 * caption.
 */
#include "platform/CPictureDialog.h"

#include "platform/CPictureCtrl.h"
#include "platform/CommandIds.h"
#include "platform/KVSpinCtrl.h"

CPictureDialog::CPictureDialog(int templateId, QWidget* parent, unsigned bitmapId)
    : CDialog(templateId, parent), m_bitmapId(bitmapId) {}

CPictureDialog::~CPictureDialog() = default; // the picture is a child widget

bool CPictureDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (QWidget* placeholder = FindControl(this, Res::PicturePlaceholder);
        placeholder && !m_picture)
        m_picture = new CPictureCtrl(int(m_bitmapId), placeholder);
    return true;
}

void ForwardSpinScroll(int code, int position, QWidget* control) {
    // Null or another kind of widget makes the cast null and is ignored, as is any code but 4.
    if (auto* spin = qobject_cast<KVSpinCtrl*>(control); spin && code == 4)
        spin->OnThumbPosition(code, position);
}

void CPictureDialog::OnVScroll(int code, int position, QWidget* control) {
    ForwardSpinScroll(code, position, control);
}

void CPictureDialog::FormatCaption(const QString& text) {
    QString caption = windowTitle();
    // Replaces the first "%s" only: "Edit %s" with "Plan" becomes "Edit Plan". That uses the
    // placeholder up, so a second call leaves this caption unchanged.
    const qsizetype at = caption.indexOf(QLatin1String("%s"));
    if (at >= 0) caption.replace(at, 2, text);
    setWindowTitle(caption);
}
