/*
 * Adds the picture to an option or wizard page after the base page has initialised, and hands spin
 * scrolling to the step shared with CPictureDialog.
 */
#include "platform/CKVPropertyPage.h"

#include "platform/CPictureCtrl.h"
#include "platform/CPictureDialog.h"
#include "platform/CommandIds.h"

CKVPropertyPage::CKVPropertyPage(int templateId, QWidget* parent)
    : CPropertyPage(templateId, parent) {}

CKVPropertyPage::~CKVPropertyPage() = default; // the picture is a child widget

bool CKVPropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // A page without the placeholder gets no picture, and a repeated OnInitDialog does not add a
    // second one.
    if (QWidget* placeholder = FindControl(this, Res::PicturePlaceholder);
        placeholder && !m_picture)
        m_picture = new CPictureCtrl(243, placeholder);
    return true;
}

void CKVPropertyPage::OnVScroll(int code, int position, QWidget* control) {
    ForwardSpinScroll(code, position, control);
}
